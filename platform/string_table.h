#pragma once
// The program's string table: user messages and captions by identifier. The numbers carry no
// meaning, except where a table is numbered by rule (menu items, accelerator lines).
#include <string>
#include <string_view>

namespace platform {

namespace strings {
// The structure display control: its context menu, item n captioned by StructureMenuCaption + n
// and hinted by StructureMenuHint + n (n = 1..19), and its commands' messages.
inline constexpr int StructureMenuCaption = 2000;
inline constexpr int StructureMenuHint = 2030;
inline constexpr int StructureBadFileFormat = 2064;
inline constexpr int StructureSaveTitle = 2065;
inline constexpr int StructureMetafileFilter = 2066;
inline constexpr int StructureCannotSave = 2067;
inline constexpr int StructureRegisterTitle = 2068;
inline constexpr int StructureLibraryFilter = 2069;
inline constexpr int StructureLibraryRefusedStart = 2070;
inline constexpr int StructureLibraryRefusedEnd = 2071;
inline constexpr int PasteWindowInsert = 2073;
inline constexpr int PasteWindowDelete = 2074;
inline constexpr int PasteWindowSpace = 2075;
inline constexpr int SyntaxNoError = 2076;
inline constexpr int SyntaxErrorsMarked = 2077;
inline constexpr int StructureAbsent = 2078;
// Structure editor: prompts, refusals and configurations of the editing surface.
inline constexpr int EditorBondDragPrompt = 2079;
inline constexpr int EditorUnconnectedAtom = 2080;
inline constexpr int EditorAtomLimit = 2081;
inline constexpr int EditorBondLimit = 2082;
inline constexpr int EditorCannotBond = 2083;
inline constexpr int EditorChainLength = 2084;
inline constexpr int EditorTurnDragPrompt = 2085;
inline constexpr int EditorNoConfiguration = 2086;
inline constexpr int EditorZConfiguration = 2087;
inline constexpr int EditorEConfiguration = 2088;
inline constexpr int EditorNonChiralAtom = 2089;
inline constexpr int EditorRConfiguration = 2090;
inline constexpr int EditorSConfiguration = 2091;
inline constexpr int EditorRotatePrompt = 2092;
inline constexpr int EditorNoCommonAtom = 2093;
inline constexpr int EditorRingBond = 2094;
inline constexpr int EditorMovePrompt = 2095;
inline constexpr int EditorChargeTooHigh = 2096;
inline constexpr int EditorChargeTooLow = 2097;
inline constexpr int EditorIsotopeTooFar = 2098;
inline constexpr int EditorMassTooLow = 2099;
inline constexpr int EditorDistanceTooShort = 2100;
inline constexpr int TemplateFileTypeName = 2201;
inline constexpr int TemplateFileExtension = 2202;
// Exchange-format host: a file that its format's reader refuses, a file that cannot be written.
inline constexpr int ExchangeBadFormat = 2203;
inline constexpr int ExchangeCannotSave = 2204;
inline constexpr int StructureOpenTitle = 2205;
// A structure file read with changes: what the reader dropped or changed follows, one a line.
inline constexpr int ExchangeReadWithChanges = 2206;
// An address that no program of the desktop opens; the address follows, to be copied.
inline constexpr int DesktopCannotOpenAddress = 2207;
// Editing limits.
inline constexpr int FragmentAtomsOverLimit = 2208;
inline constexpr int FragmentBondsOverLimit = 2209;
// Molfile reading.
inline constexpr int MolfileUnexpectedEnd = 2210;
inline constexpr int MolfileAtomCount = 2211;
inline constexpr int MolfileBondCount = 2212;
inline constexpr int MolfileChiralFlag = 2213;
inline constexpr int MolfileXCoordinate = 2214;
inline constexpr int MolfileYCoordinate = 2215;
inline constexpr int MolfileIsotope = 2216;
inline constexpr int MolfileCharge = 2217;
inline constexpr int MolfileValency = 2218;
inline constexpr int MolfileAtomSymbol = 2219;
inline constexpr int MolfileBondAtom = 2220;
inline constexpr int MolfileBondType = 2221;
inline constexpr int MolfileBondStereo = 2222;
inline constexpr int MolfileCommentCount = 2223;
// Structure editor window: status lines, captions, prompts of the armed commands, refusals.
inline constexpr int EditorBruttoFormula = 2503;
inline constexpr int EditorMolecularWeight = 2504;
inline constexpr int EditorComposition = 2505;
inline constexpr int EditorAtomCaption = 2507;
inline constexpr int EditorTemplateCaption = 2508;
inline constexpr int EditorCycleSizeTitle = 2510;
inline constexpr int EditorValenceTitle = 2511;
inline constexpr int EditorPromptAtomOrBond = 2512;
inline constexpr int EditorNumberMessage = 2513;
inline constexpr int EditorPeriodicTableTitle = 2514;
inline constexpr int EditorPeriodicTableMessage = 2515;
inline constexpr int EditorPromptAtomOrEmptyButtons = 2516;
inline constexpr int EditorPromptBondOrEmpty = 2517;
inline constexpr int EditorSameGroupBond = 2518;
inline constexpr int EditorOtherFragment = 2519;
inline constexpr int EditorCyclicBond = 2520;
inline constexpr int EditorPromptAtomOrEmpty = 2521;
inline constexpr int EditorPromptCompassCentre = 2522;
inline constexpr int EditorPromptCompassDraw = 2523;
inline constexpr int EditorCycleSizeCaption = 2524;
inline constexpr int EditorPromptBondToChange = 2525;
inline constexpr int EditorPromptChain = 2526;
inline constexpr int EditorPromptBond = 2527;
inline constexpr int EditorPromptGroupBond = 2528;
inline constexpr int EditorPromptInsideGroup = 2529;
inline constexpr int EditorPromptInFragment = 2530;
inline constexpr int EditorPromptAtom = 2531;
inline constexpr int EditorPromptRotationCentre = 2532;
inline constexpr int EditorPromptAcyclicBond = 2533;
inline constexpr int EditorPromptAcyclicSameAtom = 2534;
inline constexpr int EditorPromptEnlarge = 2535;
inline constexpr int EditorPromptReduce = 2536;
inline constexpr int EditorPromptMeasureBond = 2537;
inline constexpr int EditorPromptBondInMolecule = 2538;
inline constexpr int EditorDeletedStart = 2539;
inline constexpr int EditorDeletedEnd = 2540;
inline constexpr int EditorNoUnconnected = 2541;
inline constexpr int EditorDeleteCustomQuestion = 2544;
inline constexpr int EditorDeleteCustomHint = 2545;
// The editor's template files and fast templates, as the dialogs report them.
inline constexpr int EditorTemplateFileUnreadable = 2550;
inline constexpr int EditorTemplateRecordMissing = 2551;
inline constexpr int EditorTemplateFileDamaged = 2552;
inline constexpr int FastTemplateShortcutEmpty = 2553;
// The editor's accelerator lines: the format at 2600, the rows from 2601 up to the first missing one.
inline constexpr int EditorAcceleratorFormat = 2600;
inline constexpr int EditorAcceleratorFirst = 2601;
// Formula index.
inline constexpr int UrbNotFormulaIndex = 5101;
inline constexpr int UrbTooOld = 5102;
inline constexpr int UrbTooNew = 5103;
// Formula-index searches.
inline constexpr int UrbNoInChILibrary = 5141;
inline constexpr int UrbQueryTooLarge = 5142;
// Stage conditions pictures.
inline constexpr int StageTemperature = 5161;
inline constexpr int StagePressure = 5162;
inline constexpr int StageTime = 5163;
inline constexpr int StageCaption = 5164;
inline constexpr int StageReactants = 5165;
inline constexpr int StageSolvents = 5166;
inline constexpr int StageCatalysts = 5167;
inline constexpr int StageOtherParticipants = 5168;
// Main window of the formula index.
inline constexpr int MainNoDataFile = 5201;
inline constexpr int MainFound = 5202;
inline constexpr int MainNothingFound = 5203;
inline constexpr int MainTryWithoutFound = 5204;
inline constexpr int MainQueryUnreadable = 5205;
inline constexpr int MainPictureTooLarge = 5206;
// The web search used without a list of searches, and the catalogue page of a publication: the
// percent-encoded InChIKey follows the first, the catalogue identifier goes between the other two.
inline constexpr int MainWebSearchAddress = 5211;
inline constexpr int MainCatalogueAddressStart = 5212;
inline constexpr int MainCatalogueAddressEnd = 5213;
// The editor as a component of a host, and its modal dialog.
inline constexpr int EditorDialogCaption = 65075;
inline constexpr int BracketIllegalValue = 65088;
inline constexpr int BracketBadLabel = 65089;
inline constexpr int EditorIllegalHin = 65090;
inline constexpr int EditorIllegalMol = 65091;
inline constexpr int EditorIllegalSmd = 65092;
inline constexpr int EditorIllegalJcamp = 65093;
inline constexpr int EditorNoClipboardStructure = 65094;
inline constexpr int EditorBadFile = 65097;
inline constexpr int FastTemplatesPrompt = 65099;
inline constexpr int EditorClickToEdit = 65102;
inline constexpr int EditorDoubleClickToEdit = 65103;
inline constexpr int FastTemplatesFile = 65114;
inline constexpr int FastTemplateShortcutUsed = 65115;
inline constexpr int FastTemplatesNotInitialized = 65116;
inline constexpr int FastTemplateCannotSave = 65117;
inline constexpr int FastTemplateRemoveWarning = 65118;
inline constexpr int BracketNoComponent = 65119;
inline constexpr int MolfileListAtom = 65150;
inline constexpr int MolfileEmptyList = 65151;
inline constexpr int UnbalancedBrackets = 65158;
inline constexpr int KekuleBondsOverValency = 65161;
}  // namespace strings

// The text of an identifier (UTF-8); empty for an identifier the table does not hold.
std::string_view loadResString(int id);
// The same text as a string of its own, for messages built from it.
std::string text(int id);

}  // namespace platform
