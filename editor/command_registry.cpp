#include "editor/command_registry.h"

#include <algorithm>

#include "core/chem_codes.h"
#include "editor/commands.h"
#include "platform/string_table.h"

namespace editor {

namespace {

namespace strings = platform::strings;
namespace chem = core::chem;
using namespace command;
using enum ClickRow;
using enum Availability;

using platform::text;

// The elements whose buttons have no name in the chemistry vocabulary: their atomic numbers.
constexpr int kFluorine = 9, kSilicon = 14, kChlorine = 17, kBromine = 35;

// Sorted by number.
constexpr CommandInfo kCommands[] = {
    {CustomTemplate, "CustomTemplate", false, T, kNoPreset, Always},
    {CustomAtom, "CustomAtom", false, A, 0, Always},
    {Ring, "Ring", false, T, kNoPreset, RoomAndTemplateFile},
    {StereoRing, "StereoRing", false, T, kNoPreset, RoomAndTemplateFile},
    {CondencedRings, "CondencedRings", false, T, kNoPreset, RoomAndTemplateFile},
    {ChainIons, "ChainIons", false, T, kNoPreset, RoomAndTemplateFile},
    {Groups, "Groups", false, T, kNoPreset, RoomAndTemplateFile},
    {UserDefine, "UserDefine", false, T, kNoPreset, Room},
    {ScreenTemplates, "ScreenTemplates", false, T, kNoPreset, RoomAndAtoms},
    {Normal, "Normal", false, D2, kNoPreset, Room},
    {Continous, "Continous", false, D2, kNoPreset, Room},
    {RubberBend, "RubberBend", false, D1, kNoPreset, Room},
    {Grid, "Grid", false, C, kNoPreset, Room},
    {DrawCycle, "DrawCycle", false, R, kNoPreset, Always},
    {DrawChain, "DrawChain", false, H, kNoPreset, Room},
    {AtomC, "AtomC", false, A, chem::kCarbon, Always},
    {AtomH, "AtomH", false, A, chem::kHydrogen, Always},
    {AtomN, "AtomN", false, A, chem::kNitrogen, Always},
    {AtomO, "AtomO", false, A, chem::kOxygen, Always},
    {AtomP, "AtomP", false, A, chem::kPhosphorus, Always},
    {AtomSulp, "AtomSulp", false, A, chem::kSulfur, Always},
    {AtomCl, "AtomCl", false, A, kChlorine, Always},
    {AtomBr, "AtomBr", false, A, kBromine, Always},
    {AtomF, "AtomF", false, A, kFluorine, Always},
    {AtomSi, "AtomSi", false, A, kSilicon, Always},
    {AtomD, "AtomD", false, A, chem::kDeuterium, Always},
    {AtomAmin, "AtomAmin", false, T, kNoPreset, AminoAcids},
    {AtomPeriodic, "AtomPeriodic", false, A, kNoPreset, Always},
    {AtomAny, "AtomAny", false, A, chem::kAnyAtom, Always},
    {AtomHetero, "AtomHetero", false, A, chem::kAnyHetero, Always},
    {AtomExactlyCoordianted, "AtomExactlyCoordianted", false, A, parameter::ExactlyCoordinated, Always},
    {AtomHalogen, "AtomHalogen", false, A, chem::kAnyHalogen, Always},
    {AtomMetall, "AtomMetall", false, A, chem::kAnyMetal, Always},
    {BondSingle, "BondSingle", false, B1, chem::kSingleBond, Always},
    {BondDouble, "BondDouble", false, B1, chem::kDoubleBond, Always},
    {BondTriple, "BondTriple", false, B1, chem::kTripleBond, Always},
    {BondUp, "BondUp", false, B1, chem::kWedgeUp, Always},
    {BondDown, "BondDown", false, B1, chem::kWedgeDown, Always},
    {BondEither, "BondEither", false, B1, chem::kEitherBond, Always},
    {BondCoordinational, "BondCoordinational", false, B1, chem::kCoordinationBond, Always},
    {BondAny, "BondAny", false, B1, chem::kAnyBond, Always},
    {BondAromatic, "BondAromatic", false, B1, chem::kAromaticBond, Always},
    {BondSD, "BondSD", false, B1, chem::kSingleOrDoubleBond, Always},
    {BondChain, "BondChain", false, B2, parameter::ChainBond, Always},
    {BondRing, "BondRing", false, B2, parameter::RingBond, Always},
    {BondCisTrans, "BondCisTrans", false, B2, parameter::CisTransBond, Always},
    {StereoRS, "StereoRS", false, S1, kNoPreset, Atoms},
    {StereoZE, "StereoZE", false, B3, kNoPreset, Bonds},
    {StereoR, "StereoR", false, S2, kNoPreset, Atoms},
    {StereoS, "StereoS", false, S2, kNoPreset, Atoms},
    {StereoRorS, "StereoRorS", false, S2, kNoPreset, Atoms},
    {StereoE, "StereoE", false, B2, parameter::StereoE, Bonds},
    {StereoZ, "StereoZ", false, B2, parameter::StereoZ, Bonds},
    {StereoZorE, "StereoZorE", false, B2, parameter::StereoEorZ, Bonds},
    {StereoAuto, "StereoAuto", true, Defaults, kNoPreset, Atoms},
    {ResizeLarger, "ResizeLarger", false, Z1, kNoPreset, Atoms},
    {ResizeSmaller, "ResizeSmaller", false, Z1, kNoPreset, Atoms},
    {ResizeBondEnlarge, "ResizeBondEnlarge", false, Z2, kNoPreset, Bonds},
    {ResizeBondReduce, "ResizeBondReduce", false, Z2, kNoPreset, Bonds},
    {ResizeLikeBond, "ResizeLikeBond", false, Z3, kNoPreset, Bonds},
    {ResizeFullScreen, "ResizeFullScreen", true, Defaults, kNoPreset, Atoms},
    {MoveAtom, "MoveAtom", false, M1, kNoPreset, Atoms},
    {MoveBond, "MoveBond", false, B3, kNoPreset, Bonds},
    {MoveGroup, "MoveGroup", false, G, kNoPreset, Bonds},
    {MoveMolecule, "MoveMolecule", false, F, kNoPreset, Atoms},
    {RotateHorizontal, "RotateHorizontal", false, B3, kNoPreset, Bonds},
    {RorateVertical, "RorateVertical", false, B3, kNoPreset, Bonds},
    {RotateGroup, "RotateGroup", false, G, kNoPreset, Bonds},
    {RotateMolecule, "RotateMolecule", false, F, kNoPreset, Bonds},
    {RotateFlipGroup, "RotateFlipGroup", false, G, kNoPreset, Bonds},
    {FlipSmall, "FlipSmall", false, B3, kNoPreset, Bonds},
    {RotateZ, "RotateZ", false, Z1, kNoPreset, Bonds},
    {RotateClearZ, "RotateClearZ", false, Defaults, kNoPreset, Bonds},
    {MirrorX, "MirrorX", false, D1, kNoPreset, Atoms},
    {MirrorY, "MirrorY", false, D1, kNoPreset, Atoms},
    {MirrorExchangeGroups, "MirrorExchangeGroups", false, X, kNoPreset, Bonds},
    {DeleteAtom, "DeleteAtom", false, M2, kNoPreset, Atoms},
    {DeleteBond, "DeleteBond", false, B3, kNoPreset, Bonds},
    {DeleteGroup, "DeleteGroup", false, G, kNoPreset, Bonds},
    {DeleteFragment, "DeleteFragment", false, F, kNoPreset, Atoms},
    {DeleteUnconnected, "DeleteUnconnected", true, Defaults, kNoPreset, Atoms},
    {AttributesChargePlus, "AttributesChargePlus", false, M2, kNoPreset, Atoms},
    {AttributesChargeMinus, "AttributesChargeMinus", false, M2, kNoPreset, Atoms},
    {AttributesRadical, "AttributesRadical", false, M2, kNoPreset, Atoms},
    {AttributesIsotopePlus, "AttributesIsotopePlus", false, M2, kNoPreset, Atoms},
    {AttributesIsotopeEasy, "AttributesIsotopeEasy", false, M2, kNoPreset, Atoms},
    {AttributesValence, "AttributesValence", false, M2, kNoPreset, Always},
    {RedrawStructure, "RedrawStructure", true, Defaults, kNoPreset, Bonds},
    {RedrawMolecule, "RedrawMolecule", false, F, kNoPreset, Bonds},
    {RedrawGroup, "RedrawGroup", false, G, kNoPreset, Bonds},
    {RedrawBond, "RedrawBond", true, Defaults, kNoPreset, Bonds},
    {QueryAtomList, "QueryAtomList", false, A, parameter::AtomList, Always},
    {QueryAtomNotList, "QueryAtomNotList", false, A, parameter::NotList, Always},
    {QueryAtomNonSaturated, "QueryAtomNonSaturated", false, A, parameter::Unsaturated, Always},
    {BondDoubleAromatic, "BondDoubleAromatic", false, B2, chem::kDoubleOrAromaticBond, Always},
    {QueryAtomSaturated, "QueryAtomSaturated", false, A, parameter::Saturated, Always},
    {ShortReflectGroups, "ShortReflectGroups", false, Y, kNoPreset, Always},
    {ShortSpeedPodlozka, "ShortSpeedPodlozka", false, A, chem::kPpAtom, Always},
    {ShortSpeedMarkush, "ShortSpeedMarkush", false, A, kNoPreset, Always},  // the R-group dialog gives it
    {ShortSpeedReactionCenter, "ShortSpeedReactionCenter", false, M2, kNoPreset, Always},
    {ShortSpeedPolymerAtom, "ShortSpeedPolymerAtom", false, A, chem::kStarAtom, Always},
    {ShortSpeedGroup, "ShortSpeedGroup", false, A, chem::kGroupAtom, Always},
    {ShortSpeedRandom, "ShortSpeedRandom", false, K1, kNoPreset, Always},
    {ShortSpeedHeadtoTail, "ShortSpeedHeadtoTail", false, K2, kNoPreset, Always},
    {ShortSpeedDeleteBrackets, "ShortSpeedDeleteBrackets", false, K2, kNoPreset, Always},
    {SpeedFastTemplates, "SpeedFastTemplates", false, T, kNoPreset, FastTemplatesOrAtoms},
    {GlossaryTemplates, "GlossaryTemplates", false, T, kNoPreset, Glossary},
    {SpeedFileNew, "SpeedFileNew", false, Defaults, kNoPreset, Always},
    {SpeedFileOpen, "SpeedFileOpen", false, Defaults, kNoPreset, Always},
    {SpeedFileSave, "SpeedFileSave", true, Defaults, kNoPreset, AtomsModified},
    {SpeedFileSaveAs, "SpeedFileSaveAs", true, Defaults, kNoPreset, Atoms},
    {SpeedPrint, "SpeedPrint", true, Defaults, kNoPreset, Atoms},
    {SpeedFilePrinterSetup, "SpeedFilePrinterSetup", false, Defaults, kNoPreset, Always},
    {SpeedEditUndoAction, "SpeedEditUndoAction", true, Defaults, kNoPreset, UndoSnapshot},
    {SpeedEditUndoIcon, "SpeedEditUndoIcon", true, Defaults, kNoPreset, Atoms},
    {SpeedEditCommand, "SpeedEditCommand", true, Defaults, kNoPreset, PreviousCommand},
    {SpeedEditCut, "SpeedEditCut", true, Defaults, kNoPreset, Atoms},
    {SpeedEditCopy, "SpeedEditCopy", true, Defaults, kNoPreset, Atoms},
    {SpeedEditPaste, "SpeedEditPaste", true, Defaults, kNoPreset, ClipboardStructure},
    {SpeedEditSyntax, "SpeedEditSyntax", true, Defaults, kNoPreset, Atoms},
    {SpeedOptionsEditor, "SpeedOptionsEditor", false, Defaults, kNoPreset, Always},
    {SpeedOptionsSpeedbar, "SpeedOptionsSpeedbar", false, Defaults, kNoPreset, Always},
    {SpeedOptionsFormats, "SpeedOptionsFormats", false, Defaults, kNoPreset, Always},
    {SpeedHelpIndex, "SpeedHelpIndex", false, Defaults, kNoPreset, HelpFile},
    {SpeedHelpKeyboard, "SpeedHelpKeyboard", false, Defaults, kNoPreset, HelpFile},
    {SpeedHelpCommands, "SpeedHelpCommands", false, Defaults, kNoPreset, HelpFile},
    {SpeedHelpOnHelp, "SpeedHelpOnHelp", false, Defaults, kNoPreset, HelpFile},
    {SpeedHelpAbout, "SpeedHelpAbout", false, Defaults, kNoPreset, Always},
    {SpeedEditRedo, "SpeedEditRedo", true, Defaults, kNoPreset, RedoCopy},
};

constexpr bool sortedByNumber() {
    for (std::size_t k = 1; k < std::size(kCommands); ++k)
        if (kCommands[k - 1].number >= kCommands[k].number) return false;
    return true;
}
static_assert(sortedByNumber(), "findCommand searches the table by number");

struct FirstClick {
    bool atom = false, bond = false, empty = false, bracket = false;
};

}  // namespace

std::span<const CommandInfo> commandRegistry() { return kCommands; }

const CommandInfo* findCommand(int number) {
    const auto* found = std::lower_bound(std::begin(kCommands), std::end(kCommands), number,
                                         [](const CommandInfo& c, int n) { return c.number < n; });
    return found != std::end(kCommands) && found->number == number ? found : nullptr;
}

const CommandInfo* findCommand(std::string_view name) {
    for (const CommandInfo& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

ClickRow clickRowOf(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->row : Defaults;
}

bool isImmediateCommand(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr && c->immediate;
}

int presetParameter(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->preset : kNoPreset;
}

Availability availabilityOf(int number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->availability : Always;
}

bool isGroupCommand(std::uint16_t number) { return clickRowOf(number) == G || number == MirrorExchangeGroups; }

void fillArmedSelection(TSelection& s, std::uint16_t number, const std::string& caption, const std::string& parameterText,
                        std::uint16_t parameter, bool flipElsewhere) {
    const std::uint16_t attachmentAtom = s.CHA2, attachmentBond = s.CHB2;
    s.CHA1 = s.CHB1 = s.CHA2 = s.CHB2 = s.CHC1 = s.CHC2 = 0;
    s.CommandNo = number;
    s.CM1 = caption;
    s.CM2 = parameterText;
    s.CM3.clear();
    s.CM4 = caption;
    s.CM5 = parameterText;
    s.CM6.clear();
    s.TransferNumber = parameter;
    s.SecondRequired = false;
    s.FirstDone = false;
    s.IsAtomSelection = false;
    s.IsBondSelection = flipElsewhere;
    s.IsEmptySelection = true;
    s.IsBracketSelection = false;
    s.FirstButtonsEquivalent = true;
    s.SecondAtomSelection = false;
    s.SecondBondSelection = flipElsewhere;
    s.SecondEmptySelection = true;
    s.SecondBracketSelection = false;
    s.SecondButtonsEquivalent = true;

    const auto first = [&s](FirstClick accepts, bool buttonsEquivalent, int prompt) {
        s.IsAtomSelection = accepts.atom;
        s.IsBondSelection = accepts.bond;
        s.IsEmptySelection = accepts.empty;
        s.IsBracketSelection = accepts.bracket;
        s.FirstButtonsEquivalent = buttonsEquivalent;
        if (prompt != 0) s.CM3 = text(prompt);
    };
    const auto second = [&s](FirstClick accepts, bool buttonsEquivalent, std::string prompt) {
        s.SecondRequired = true;
        s.SecondAtomSelection = accepts.atom;
        s.SecondBondSelection = accepts.bond;
        s.SecondEmptySelection = accepts.empty;
        s.SecondBracketSelection = accepts.bracket;
        s.SecondButtonsEquivalent = buttonsEquivalent;
        s.CM6 = std::move(prompt);
    };
    const int preset = presetParameter(number);

    switch (clickRowOf(number)) {
        case ClickRow::Defaults: break;
        case ClickRow::T:
            s.CHA2 = attachmentAtom;
            s.CHB2 = attachmentBond;
            if (attachmentAtom != 0)
                first({.atom = true, .bond = flipElsewhere, .empty = true}, false, strings::EditorPromptAtomOrEmptyButtons);
            else if (attachmentBond != 0) first({.bond = true, .empty = true}, !flipElsewhere, strings::EditorPromptBondOrEmpty);
            break;
        case ClickRow::A: {
            const bool empty = number != command::AtomExactlyCoordianted && number != command::QueryAtomNonSaturated;
            if (preset >= 0) s.TransferNumber = static_cast<std::uint16_t>(preset);
            first({.atom = true, .bond = flipElsewhere, .empty = empty}, false, strings::EditorPromptAtomOrEmptyButtons);
            break;
        }
        case ClickRow::D1: first({.atom = true, .empty = true}, true, strings::EditorPromptAtomOrEmpty); break;
        case ClickRow::D2:
            first({.atom = true, .empty = true}, true, strings::EditorPromptAtomOrEmpty);
            second({.atom = true, .empty = true}, true, text(strings::EditorPromptAtomOrEmpty));
            break;
        case ClickRow::C:
            first({.atom = true}, true, strings::EditorPromptCompassCentre);
            second({.atom = true, .bond = flipElsewhere}, false, text(strings::EditorPromptCompassDraw));
            break;
        case ClickRow::R:
            first({.atom = true, .bond = true, .empty = true}, true, strings::EditorPromptAtomOrBond);
            s.CM1 = s.CM4 = text(strings::EditorCycleSizeCaption);
            s.CM2 = s.CM5 = std::to_string(parameter);
            break;
        case ClickRow::H: first({.atom = true, .empty = true}, false, strings::EditorPromptChain); break;
        case ClickRow::B1:
            s.TransferNumber = static_cast<std::uint16_t>(preset);
            first({.atom = true, .bond = true}, !flipElsewhere, strings::EditorPromptBondToChange);
            break;
        case ClickRow::B2:
            s.TransferNumber = static_cast<std::uint16_t>(preset);
            first({.bond = true}, !flipElsewhere, strings::EditorPromptBond);
            break;
        case ClickRow::B3: first({.bond = true}, true, strings::EditorPromptBond); break;
        case ClickRow::S1: first({.atom = true}, false, strings::EditorPromptAtom); break;
        case ClickRow::S2: first({.atom = true, .bond = flipElsewhere}, false, strings::EditorPromptAtom); break;
        case ClickRow::Z1:
            first({.atom = true, .empty = true}, true,
                  number == command::ResizeLarger    ? strings::EditorPromptEnlarge
                  : number == command::ResizeSmaller ? strings::EditorPromptReduce
                                                     : strings::EditorPromptRotationCentre);
            break;
        case ClickRow::Z2:
            first({.bond = true, .empty = true}, true,
                  number == command::ResizeBondEnlarge ? strings::EditorPromptEnlarge : strings::EditorPromptReduce);
            break;
        case ClickRow::Z3:
            first({.bond = true, .empty = true}, true, strings::EditorPromptMeasureBond);
            second({.bond = true}, true, text(strings::EditorPromptBondInMolecule));
            break;
        case ClickRow::M1: first({.atom = true}, true, strings::EditorPromptAtom); break;
        case ClickRow::M2: first({.atom = true, .empty = true}, true, strings::EditorPromptAtom); break;
        case ClickRow::F: first({.atom = true, .bond = true}, true, strings::EditorPromptInFragment); break;
        case ClickRow::G:
            first({.bond = true}, true, strings::EditorPromptGroupBond);
            second({.atom = true, .bond = true}, true, text(strings::EditorPromptInsideGroup));
            break;
        case ClickRow::X:
            first({.bond = true}, true, strings::EditorPromptAcyclicBond);
            second({.bond = true}, true, text(strings::EditorPromptAcyclicSameAtom));
            break;
        case ClickRow::Y:
            first({.atom = true}, true, 0);
            s.CM3 = "Select first atom";
            second({.atom = true}, true, "Select second atom");
            break;
        case ClickRow::K1:
            first({.atom = true}, true, strings::EditorPromptAtom);
            second({.atom = true}, true, "Click at second atom to finish polymer brackets");
            break;
        case ClickRow::K2:
            first({.bracket = true}, true, 0);
            s.CM3 = "Click at brackets";
            break;
    }
}

}  // namespace editor
