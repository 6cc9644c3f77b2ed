/*
 * Answers questions about the editor's commands from one constant table and turns a command number
 * into the rules for the mouse clicks that carry it out. The lookups by number go through one
 * binary search, so the table has to stay in strictly ascending order, which is checked at compile
 * time. Each of those lookups falls back to a neutral value when the number is unknown, so callers
 * need no check of their own. Arming a command takes its click row and preset from the table and
 * writes the accepted targets, prompts and parameter into a TSelection that the caller owns.
 */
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
using Op = Operation;
using Flip = BondFlip;

using platform::text;

// The elements whose buttons have no name in the chemistry vocabulary: their atomic numbers.
constexpr int kFluorine = 9, kSilicon = 14, kChlorine = 17, kBromine = 35;

// Sorted by number.
constexpr CommandInfo kCommands[] = {
    {CustomTemplate, "CustomTemplate", false, T, kNoPreset, Always, Op::None, Flip::Never},
    {CustomAtom, "CustomAtom", false, A, 0, Always, Op::None, Flip::Never},
    {Ring, "Ring", false, T, kNoPreset, RoomAndTemplateFile, Op::Template, Flip::SecondClickOrRight},
    {StereoRing, "StereoRing", false, T, kNoPreset, RoomAndTemplateFile, Op::Template, Flip::SecondClickOrRight},
    {CondencedRings, "CondencedRings", false, T, kNoPreset, RoomAndTemplateFile, Op::Template, Flip::SecondClickOrRight},
    {ChainIons, "ChainIons", false, T, kNoPreset, RoomAndTemplateFile, Op::Template, Flip::SecondClickOrRight},
    {Groups, "Groups", false, T, kNoPreset, RoomAndTemplateFile, Op::Template, Flip::SecondClickOrRight},
    {UserDefine, "UserDefine", false, T, kNoPreset, Room, Op::Template, Flip::SecondClickOrRight},
    {ScreenTemplates, "ScreenTemplates", false, T, kNoPreset, RoomAndAtoms, Op::Template, Flip::SecondClickOrRight},
    {Normal, "Normal", false, D2, kNoPreset, Room, Op::MakeBond, Flip::Never},
    {Continous, "Continous", false, D2, kNoPreset, Room, Op::MakeBond, Flip::Never},
    {RubberBend, "RubberBend", false, D1, kNoPreset, Room, Op::MakeBond, Flip::Never},
    {Grid, "Grid", false, C, kNoPreset, Room, Op::MakeBond, Flip::Never},
    {DrawCycle, "DrawCycle", false, R, kNoPreset, Always, Op::DrawRing, Flip::Never},
    {DrawChain, "DrawChain", false, H, kNoPreset, Room, Op::DrawChain, Flip::Never},
    {AtomC, "AtomC", false, A, chem::kCarbon, Always, Op::NewAtom, Flip::Always},
    {AtomH, "AtomH", false, A, chem::kHydrogen, Always, Op::NewAtom, Flip::Always},
    {AtomN, "AtomN", false, A, chem::kNitrogen, Always, Op::NewAtom, Flip::Always},
    {AtomO, "AtomO", false, A, chem::kOxygen, Always, Op::NewAtom, Flip::Always},
    {AtomP, "AtomP", false, A, chem::kPhosphorus, Always, Op::NewAtom, Flip::Always},
    {AtomSulp, "AtomSulp", false, A, chem::kSulfur, Always, Op::NewAtom, Flip::Always},
    {AtomCl, "AtomCl", false, A, kChlorine, Always, Op::NewAtom, Flip::Always},
    {AtomBr, "AtomBr", false, A, kBromine, Always, Op::NewAtom, Flip::Always},
    {AtomF, "AtomF", false, A, kFluorine, Always, Op::NewAtom, Flip::Always},
    {AtomSi, "AtomSi", false, A, kSilicon, Always, Op::NewAtom, Flip::Always},
    {AtomD, "AtomD", false, A, chem::kDeuterium, Always, Op::NewAtom, Flip::Always},
    {AtomAmin, "AtomAmin", false, T, kNoPreset, AminoAcids, Op::Template, Flip::Always},
    {AtomPeriodic, "AtomPeriodic", false, A, kNoPreset, Always, Op::NewAtom, Flip::Always},
    {AtomAny, "AtomAny", false, A, chem::kAnyAtom, Always, Op::NewAtom, Flip::Always},
    {AtomHetero, "AtomHetero", false, A, chem::kAnyHetero, Always, Op::NewAtom, Flip::Always},
    {AtomExactlyCoordianted, "AtomExactlyCoordianted", false, A, parameter::ExactlyCoordinated, Always, Op::NewAtom,
     Flip::Always},
    {AtomHalogen, "AtomHalogen", false, A, chem::kAnyHalogen, Always, Op::NewAtom, Flip::Always},
    {AtomMetall, "AtomMetall", false, A, chem::kAnyMetal, Always, Op::NewAtom, Flip::Always},
    {BondSingle, "BondSingle", false, B1, chem::kSingleBond, Always, Op::NewBond, Flip::RightButton},
    {BondDouble, "BondDouble", false, B1, chem::kDoubleBond, Always, Op::NewBond, Flip::RightButton},
    {BondTriple, "BondTriple", false, B1, chem::kTripleBond, Always, Op::NewBond, Flip::RightButton},
    {BondUp, "BondUp", false, B1, chem::kWedgeUp, Always, Op::NewBond, Flip::RightButton},
    {BondDown, "BondDown", false, B1, chem::kWedgeDown, Always, Op::NewBond, Flip::RightButton},
    {BondEither, "BondEither", false, B1, chem::kEitherBond, Always, Op::NewBond, Flip::RightButton},
    {BondCoordinational, "BondCoordinational", false, B1, chem::kCoordinationBond, Always, Op::NewBond, Flip::RightButton},
    {BondAny, "BondAny", false, B1, chem::kAnyBond, Always, Op::NewBond, Flip::RightButton},
    {BondAromatic, "BondAromatic", false, B1, chem::kAromaticBond, Always, Op::NewBond, Flip::RightButton},
    {BondSD, "BondSD", false, B1, chem::kSingleOrDoubleBond, Always, Op::NewBond, Flip::RightButton},
    {BondChain, "BondChain", false, B2, parameter::ChainBond, Always, Op::NewBond, Flip::RightButton},
    {BondRing, "BondRing", false, B2, parameter::RingBond, Always, Op::NewBond, Flip::RightButton},
    {BondCisTrans, "BondCisTrans", false, B2, parameter::CisTransBond, Always, Op::NewBond, Flip::RightButton},
    {StereoRS, "StereoRS", false, S1, kNoPreset, Atoms, Op::DetermineRS, Flip::RightButton},
    {StereoZE, "StereoZE", false, B3, kNoPreset, Bonds, Op::DetermineZE, Flip::Never},
    {StereoR, "StereoR", false, S2, kNoPreset, Atoms, Op::NewStereo, Flip::Always},
    {StereoS, "StereoS", false, S2, kNoPreset, Atoms, Op::NewStereo, Flip::Always},
    {StereoRorS, "StereoRorS", false, S2, kNoPreset, Atoms, Op::NewStereo, Flip::Always},
    {StereoE, "StereoE", false, B2, parameter::StereoE, Bonds, Op::NewBond, Flip::RightButton},
    {StereoZ, "StereoZ", false, B2, parameter::StereoZ, Bonds, Op::NewBond, Flip::RightButton},
    {StereoZorE, "StereoZorE", false, B2, parameter::StereoEorZ, Bonds, Op::NewBond, Flip::RightButton},
    {StereoAuto, "StereoAuto", true, Defaults, kNoPreset, Atoms, Op::None, Flip::RightButton},
    {ResizeLarger, "ResizeLarger", false, Z1, kNoPreset, Atoms, Op::Resize, Flip::Never},
    {ResizeSmaller, "ResizeSmaller", false, Z1, kNoPreset, Atoms, Op::Resize, Flip::Never},
    {ResizeBondEnlarge, "ResizeBondEnlarge", false, Z2, kNoPreset, Bonds, Op::Resize, Flip::Never},
    {ResizeBondReduce, "ResizeBondReduce", false, Z2, kNoPreset, Bonds, Op::Resize, Flip::Never},
    {ResizeLikeBond, "ResizeLikeBond", false, Z3, kNoPreset, Bonds, Op::Resize, Flip::Never},
    {ResizeFullScreen, "ResizeFullScreen", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {MoveAtom, "MoveAtom", false, M1, kNoPreset, Atoms, Op::Move, Flip::Never},
    {MoveBond, "MoveBond", false, B3, kNoPreset, Bonds, Op::Move, Flip::Never},
    {MoveGroup, "MoveGroup", false, G, kNoPreset, Bonds, Op::Move, Flip::Never},
    {MoveMolecule, "MoveMolecule", false, F, kNoPreset, Atoms, Op::Move, Flip::Never},
    {RotateHorizontal, "RotateHorizontal", false, B3, kNoPreset, Bonds, Op::Rotate, Flip::Never},
    {RorateVertical, "RorateVertical", false, B3, kNoPreset, Bonds, Op::Rotate, Flip::Never},
    {RotateGroup, "RotateGroup", false, G, kNoPreset, Bonds, Op::Rotate, Flip::Never},
    {RotateMolecule, "RotateMolecule", false, F, kNoPreset, Bonds, Op::Rotate, Flip::Never},
    {RotateFlipGroup, "RotateFlipGroup", false, G, kNoPreset, Bonds, Op::Rotate, Flip::Never},
    {FlipSmall, "FlipSmall", false, B3, kNoPreset, Bonds, Op::None, Flip::Never},
    {RotateZ, "RotateZ", false, Z1, kNoPreset, Bonds, Op::RotateZ, Flip::Never},
    {RotateClearZ, "RotateClearZ", false, Defaults, kNoPreset, Bonds, Op::None, Flip::Never},
    {MirrorX, "MirrorX", false, D1, kNoPreset, Atoms, Op::Mirror, Flip::Never},
    {MirrorY, "MirrorY", false, D1, kNoPreset, Atoms, Op::Mirror, Flip::Never},
    {MirrorExchangeGroups, "MirrorExchangeGroups", false, X, kNoPreset, Bonds, Op::Mirror, Flip::Never},
    {DeleteAtom, "DeleteAtom", false, M2, kNoPreset, Atoms, Op::Delete, Flip::Never},
    {DeleteBond, "DeleteBond", false, B3, kNoPreset, Bonds, Op::Delete, Flip::Never},
    {DeleteGroup, "DeleteGroup", false, G, kNoPreset, Bonds, Op::Delete, Flip::Never},
    {DeleteFragment, "DeleteFragment", false, F, kNoPreset, Atoms, Op::Delete, Flip::Never},
    {DeleteUnconnected, "DeleteUnconnected", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {AttributesChargePlus, "AttributesChargePlus", false, M2, kNoPreset, Atoms, Op::ChangeAtom, Flip::Never},
    {AttributesChargeMinus, "AttributesChargeMinus", false, M2, kNoPreset, Atoms, Op::ChangeAtom, Flip::Never},
    {AttributesRadical, "AttributesRadical", false, M2, kNoPreset, Atoms, Op::ChangeAtom, Flip::Never},
    {AttributesIsotopePlus, "AttributesIsotopePlus", false, M2, kNoPreset, Atoms, Op::ChangeAtom, Flip::Never},
    {AttributesIsotopeEasy, "AttributesIsotopeEasy", false, M2, kNoPreset, Atoms, Op::ChangeAtom, Flip::Never},
    {AttributesValence, "AttributesValence", false, M2, kNoPreset, Always, Op::ChangeAtom, Flip::Never},
    {RedrawStructure, "RedrawStructure", true, Defaults, kNoPreset, Bonds, Op::None, Flip::Never},
    {RedrawMolecule, "RedrawMolecule", false, F, kNoPreset, Bonds, Op::Redraw, Flip::Never},
    {RedrawGroup, "RedrawGroup", false, G, kNoPreset, Bonds, Op::Redraw, Flip::Never},
    {RedrawBond, "RedrawBond", true, Defaults, kNoPreset, Bonds, Op::None, Flip::Never},
    {QueryAtomList, "QueryAtomList", false, A, parameter::AtomList, Always, Op::NewAtom, Flip::Never},
    {QueryAtomNotList, "QueryAtomNotList", false, A, parameter::NotList, Always, Op::NewAtom, Flip::Never},
    {QueryAtomNonSaturated, "QueryAtomNonSaturated", false, A, parameter::Unsaturated, Always, Op::NewAtom, Flip::Never},
    {BondDoubleAromatic, "BondDoubleAromatic", false, B2, chem::kDoubleOrAromaticBond, Always, Op::NewBond, Flip::Never},
    {QueryAtomSaturated, "QueryAtomSaturated", false, A, parameter::Saturated, Always, Op::NewAtom, Flip::Never},
    {ShortReflectGroups, "ShortReflectGroups", false, Y, kNoPreset, Always, Op::ReflectGroups, Flip::Never},
    {ShortSpeedPodlozka, "ShortSpeedPodlozka", false, A, chem::kPpAtom, Always, Op::NewAtom, Flip::Never},
    {ShortSpeedMarkush, "ShortSpeedMarkush", false, A, kNoPreset, Always, Op::NewAtom,
     Flip::Never},  // the R-group dialog gives it
    {ShortSpeedReactionCenter, "ShortSpeedReactionCenter", false, M2, kNoPreset, Always, Op::ChangeAtom, Flip::Never},
    {ShortSpeedPolymerAtom, "ShortSpeedPolymerAtom", false, A, chem::kStarAtom, Always, Op::NewAtom, Flip::Never},
    {ShortSpeedGroup, "ShortSpeedGroup", false, A, chem::kGroupAtom, Always, Op::NewAtom, Flip::Never},
    {ShortSpeedRandom, "ShortSpeedRandom", false, K1, kNoPreset, Always, Op::AddBrackets, Flip::Never},
    {ShortSpeedHeadtoTail, "ShortSpeedHeadtoTail", false, K2, kNoPreset, Always, Op::ChooseBracket, Flip::Never},
    {ShortSpeedDeleteBrackets, "ShortSpeedDeleteBrackets", false, K2, kNoPreset, Always, Op::DeleteBrackets, Flip::Never},
    {SpeedFastTemplates, "SpeedFastTemplates", false, T, kNoPreset, FastTemplatesOrAtoms, Op::None, Flip::Never},
    {GlossaryTemplates, "GlossaryTemplates", false, T, kNoPreset, Glossary, Op::Template, Flip::Never},
    {SpeedFileNew, "SpeedFileNew", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedFileOpen, "SpeedFileOpen", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedFileSave, "SpeedFileSave", true, Defaults, kNoPreset, AtomsModified, Op::None, Flip::Never},
    {SpeedFileSaveAs, "SpeedFileSaveAs", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {SpeedPrint, "SpeedPrint", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {SpeedFilePrinterSetup, "SpeedFilePrinterSetup", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedEditUndoAction, "SpeedEditUndoAction", true, Defaults, kNoPreset, UndoSnapshot, Op::None, Flip::Never},
    {SpeedEditUndoIcon, "SpeedEditUndoIcon", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {SpeedEditCommand, "SpeedEditCommand", true, Defaults, kNoPreset, PreviousCommand, Op::None, Flip::Never},
    {SpeedEditCut, "SpeedEditCut", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {SpeedEditCopy, "SpeedEditCopy", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {SpeedEditPaste, "SpeedEditPaste", true, Defaults, kNoPreset, ClipboardStructure, Op::None, Flip::Never},
    {SpeedEditSyntax, "SpeedEditSyntax", true, Defaults, kNoPreset, Atoms, Op::None, Flip::Never},
    {SpeedOptionsEditor, "SpeedOptionsEditor", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedOptionsSpeedbar, "SpeedOptionsSpeedbar", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedOptionsFormats, "SpeedOptionsFormats", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedHelpIndex, "SpeedHelpIndex", false, Defaults, kNoPreset, HelpFile, Op::None, Flip::Never},
    {SpeedHelpKeyboard, "SpeedHelpKeyboard", false, Defaults, kNoPreset, HelpFile, Op::None, Flip::Never},
    {SpeedHelpCommands, "SpeedHelpCommands", false, Defaults, kNoPreset, HelpFile, Op::None, Flip::Never},
    {SpeedHelpOnHelp, "SpeedHelpOnHelp", false, Defaults, kNoPreset, HelpFile, Op::None, Flip::Never},
    {SpeedHelpAbout, "SpeedHelpAbout", false, Defaults, kNoPreset, Always, Op::None, Flip::Never},
    {SpeedEditRedo, "SpeedEditRedo", true, Defaults, kNoPreset, RedoCopy, Op::None, Flip::Never},
};

// Compares each entry with the one before it, starting at index 1 because the first has no
// predecessor. The test is >=, so two entries with the same number fail as well as two in the
// wrong order.
constexpr bool sortedByNumber() {
    for (std::size_t k = 1; k < std::size(kCommands); ++k)
        if (kCommands[k - 1].number >= kCommands[k].number) return false;
    return true;
}
// A new command put in the wrong place, or one that reuses a number, stops the build here instead
// of making some lookups miss at run time.
static_assert(sortedByNumber(), "findCommand searches the table by number");

// The targets one click may hit. All default to false, so a designated initializer names only what
// is accepted: {.atom = true} refuses bonds, empty canvas and brackets. The second click is
// described with it too.
struct FirstClick {
    bool atom = false, bond = false, empty = false, bracket = false;
};

}  // namespace

// The span views the table itself, which has static storage, so it stays valid for the whole run.
// Entries come in ascending number order.
std::span<const CommandInfo> commandRegistry() { return kCommands; }

const CommandInfo* findCommand(int number) {
    // lower_bound gives the first entry whose number is not less than the one sought, which for a
    // gap in the numbering is the next command and for a number above them all is the end.
    const auto* found = std::lower_bound(std::begin(kCommands), std::end(kCommands), number,
                                         [](const CommandInfo& c, int n) { return c.number < n; });
    // The end test has to come first, since the end pointer must not be dereferenced. The equality
    // test then rejects the neighbour found for a number that lies in a gap.
    return found != std::end(kCommands) && found->number == number ? found : nullptr;
}

// A linear scan, because the table is ordered by number and not by name. The match is exact and
// case-sensitive, so callers must use the spelling in the table, such as "Continous" or
// "RorateVertical".
const CommandInfo* findCommand(std::string_view name) {
    for (const CommandInfo& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// An unknown number gets the Defaults row, so fillArmedSelection treats it like a command that
// adds no click rules of its own.
ClickRow clickRowOf(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->row : Defaults;
}

// The immediate entries all have the Defaults row and Op::None, but the reverse does not hold:
// SpeedFileNew and RotateClearZ have both and are not immediate. The flag therefore cannot be
// derived from the other columns.
bool isImmediateCommand(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr && c->immediate;
}

// kNoPreset comes back both for an unknown number and for a command without a preset, so the
// result cannot tell the two apart. 0 is a real preset, the one CustomAtom has.
int presetParameter(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->preset : kNoPreset;
}

// Here the fallback is the permissive one: a number missing from the table counts as available at
// all times.
Availability availabilityOf(int number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->availability : Always;
}

// Op::None does not mean that the command is unknown; many entries carry it, among them all the
// immediate ones.
Operation operationOf(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->operation : Op::None;
}

BondFlip bondFlipOf(std::uint16_t number) {
    const CommandInfo* c = findCommand(number);
    return c != nullptr ? c->flip : Flip::Never;
}

// Row G covers the commands that take a bond and then a click inside the group.
// MirrorExchangeGroups has row X, as it needs two bonds, so it has to be named separately. The
// Groups template command has row T and does not count.
bool isGroupCommand(std::uint16_t number) { return clickRowOf(number) == G || number == MirrorExchangeGroups; }

// Works in three steps: it resets the fields to a common starting state, then lets the command's
// click row change what differs, with the preset replacing the passed parameter where the row uses
// it. Where a row heeds flipElsewhere, it either adds bonds to the accepted targets or, if the row
// takes bonds anyway, makes the two mouse buttons differ.
void fillArmedSelection(TSelection& s, std::uint16_t number, const std::string& caption, const std::string& parameterText,
                        std::uint16_t parameter, bool flipElsewhere) {
    // Both values must be read before the next statement clears them. Row T puts them back; for
    // the other rows they stay 0, so an attachment chosen for a template does not leak into the
    // next command.
    const std::uint16_t attachmentAtom = s.CHA2, attachmentBond = s.CHB2;
    s.CHA1 = s.CHB1 = s.CHA2 = s.CHB2 = s.CHC1 = s.CHC2 = 0;
    s.CommandNo = number;
    // The caption and parameter text are stored twice, once beside the first click's prompt in CM3
    // and once beside the second's in CM6. Both prompts start empty, so a row that sets none shows
    // no text left from an earlier command.
    s.CM1 = caption;
    s.CM2 = parameterText;
    s.CM3.clear();
    s.CM4 = caption;
    s.CM5 = parameterText;
    s.CM6.clear();
    // Rows A, B1 and B2 may replace this with the command's preset; the other rows keep the
    // caller's value.
    s.TransferNumber = parameter;
    // The starting state is a single click on empty canvas, or also on a bond with flipElsewhere,
    // with either button. Rows Defaults and T without an attachment keep it as it is.
    s.SecondRequired = false;
    s.FirstDone = false;
    s.IsAtomSelection = false;
    s.IsBondSelection = flipElsewhere;
    s.IsEmptySelection = true;
    s.IsBracketSelection = false;
    s.FirstButtonsEquivalent = true;
    // The second click's fields are filled even though no second click is required yet, so that
    // nothing from the previously armed command survives in them.
    s.SecondAtomSelection = false;
    s.SecondBondSelection = flipElsewhere;
    s.SecondEmptySelection = true;
    s.SecondBracketSelection = false;
    s.SecondButtonsEquivalent = true;

    // Overwrites all four targets and does not add to the starting state. A row that still wants
    // empty canvas, or bonds for flipElsewhere, must say so in its initializer.
    const auto first = [&s](FirstClick accepts, bool buttonsEquivalent, int prompt) {
        s.IsAtomSelection = accepts.atom;
        s.IsBondSelection = accepts.bond;
        s.IsEmptySelection = accepts.empty;
        s.IsBracketSelection = accepts.bracket;
        s.FirstButtonsEquivalent = buttonsEquivalent;
        // 0 stands for no string id: CM3 stays empty and the row may write a literal prompt
        // afterwards, as Y and K2 do.
        if (prompt != 0) s.CM3 = text(prompt);
    };
    // Calling this is what makes a command need two clicks. It takes finished text where first
    // takes a string id, so a row can pass either a table string or a literal.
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

    // There is no default label, so a click row without a case of its own would silently keep the
    // starting state.
    switch (clickRowOf(number)) {
        case ClickRow::Defaults: break;
        // Restores the attachment saved above, then picks the targets from it. With attachment
        // atom 3 and bond 0, the click may hit an atom or empty canvas, plus a bond with
        // flipElsewhere, and the buttons differ. If both are set, the atom decides. With neither,
        // the starting state stands and no prompt is set.
        case ClickRow::T:
            s.CHA2 = attachmentAtom;
            s.CHB2 = attachmentBond;
            if (attachmentAtom != 0)
                first({.atom = true, .bond = flipElsewhere, .empty = true}, false, strings::EditorPromptAtomOrEmptyButtons);
            else if (attachmentBond != 0) first({.bond = true, .empty = true}, !flipElsewhere, strings::EditorPromptBondOrEmpty);
            break;
        case ClickRow::A: {
            // These two commands need an atom that already exists, so empty canvas is refused; the
            // other commands of this row accept it.
            const bool empty = number != command::AtomExactlyCoordianted && number != command::QueryAtomNonSaturated;
            // AtomCl, for example, replaces the caller's parameter with 17. AtomPeriodic and
            // ShortSpeedMarkush have no preset, so the value passed in, such as the user's choice
            // in a dialog, must survive. The test is >= and not > because 0 is a valid preset.
            if (preset >= 0) s.TransferNumber = static_cast<std::uint16_t>(preset);
            first({.atom = true, .bond = flipElsewhere, .empty = empty}, false, strings::EditorPromptAtomOrEmptyButtons);
            break;
        }
        case ClickRow::D1: first({.atom = true, .empty = true}, true, strings::EditorPromptAtomOrEmpty); break;
        // Both clicks take the same targets, so a bond can run between any mix of existing atoms
        // and empty places.
        case ClickRow::D2:
            first({.atom = true, .empty = true}, true, strings::EditorPromptAtomOrEmpty);
            second({.atom = true, .empty = true}, true, text(strings::EditorPromptAtomOrEmpty));
            break;
        // The first click must be on an atom, as it sets the centre. Only the second one tells the
        // buttons apart and, with flipElsewhere, takes a bond.
        case ClickRow::C:
            first({.atom = true}, true, strings::EditorPromptCompassCentre);
            second({.atom = true, .bond = flipElsewhere}, false, text(strings::EditorPromptCompassDraw));
            break;
        case ClickRow::R:
            first({.atom = true, .bond = true, .empty = true}, true, strings::EditorPromptAtomOrBond);
            // The caption and parameterText passed in are dropped here. With parameter 6 the
            // parameter text becomes "6", and TransferNumber keeps the 6 set above.
            s.CM1 = s.CM4 = text(strings::EditorCycleSizeCaption);
            s.CM2 = s.CM5 = std::to_string(parameter);
            break;
        case ClickRow::H: first({.atom = true, .empty = true}, false, strings::EditorPromptChain); break;
        case ClickRow::B1:
            // No test for a missing preset is made, unlike in row A, because all B1 entries have
            // one. An entry added without it would have kNoPreset cast to 16 bits and passed on as
            // a bond type.
            s.TransferNumber = static_cast<std::uint16_t>(preset);
            // Bonds are accepted whatever flipElsewhere says, so here it only decides whether the
            // two buttons act alike.
            first({.atom = true, .bond = true}, !flipElsewhere, strings::EditorPromptBondToChange);
            break;
        case ClickRow::B2:
            // Relies on a preset in the same way as B1, but takes bonds only: these commands have
            // no use for an atom.
            s.TransferNumber = static_cast<std::uint16_t>(preset);
            first({.bond = true}, !flipElsewhere, strings::EditorPromptBond);
            break;
        case ClickRow::B3: first({.bond = true}, true, strings::EditorPromptBond); break;
        case ClickRow::S1: first({.atom = true}, false, strings::EditorPromptAtom); break;
        // Differs from S1 only in letting the click land on a bond when flipElsewhere is set.
        case ClickRow::S2: first({.atom = true, .bond = flipElsewhere}, false, strings::EditorPromptAtom); break;
        // Three commands share this row and differ only in the prompt. The last branch serves
        // RotateZ, and would also serve a further command given this row.
        case ClickRow::Z1:
            first({.atom = true, .empty = true}, true,
                  number == command::ResizeLarger    ? strings::EditorPromptEnlarge
                  : number == command::ResizeSmaller ? strings::EditorPromptReduce
                                                     : strings::EditorPromptRotationCentre);
            break;
        // The same scheme as Z1 for two commands that measure by a bond; whatever is not
        // ResizeBondEnlarge gets the reduce prompt.
        case ClickRow::Z2:
            first({.bond = true, .empty = true}, true,
                  number == command::ResizeBondEnlarge ? strings::EditorPromptEnlarge : strings::EditorPromptReduce);
            break;
        // The first click may miss the structure, but the second has to hit a bond.
        case ClickRow::Z3:
            first({.bond = true, .empty = true}, true, strings::EditorPromptMeasureBond);
            second({.bond = true}, true, text(strings::EditorPromptBondInMolecule));
            break;
        case ClickRow::M1: first({.atom = true}, true, strings::EditorPromptAtom); break;
        // Unlike M1, a click on empty canvas is accepted too, although the prompt asks for an
        // atom.
        case ClickRow::M2: first({.atom = true, .empty = true}, true, strings::EditorPromptAtom); break;
        case ClickRow::F: first({.atom = true, .bond = true}, true, strings::EditorPromptInFragment); break;
        // A bond has a group on either side, so one click cannot say which is meant. The second
        // click, on an atom or bond inside the group, settles it.
        case ClickRow::G:
            first({.bond = true}, true, strings::EditorPromptGroupBond);
            second({.atom = true, .bond = true}, true, text(strings::EditorPromptInsideGroup));
            break;
        // Two bonds are needed to name the two groups to exchange, and the second prompt asks for
        // one at the same atom.
        case ClickRow::X:
            first({.bond = true}, true, strings::EditorPromptAcyclicBond);
            second({.bond = true}, true, text(strings::EditorPromptAcyclicSameAtom));
            break;
        case ClickRow::Y:
            // The 0 leaves CM3 to the next line, because this prompt is a literal and has no
            // string id.
            first({.atom = true}, true, 0);
            s.CM3 = "Select first atom";
            second({.atom = true}, true, "Select second atom");
            break;
        // Two atoms mark the extent of the brackets, and neither click may land on a bond or on
        // empty canvas.
        case ClickRow::K1:
            first({.atom = true}, true, strings::EditorPromptAtom);
            second({.atom = true}, true, "Click at second atom to finish polymer brackets");
            break;
        case ClickRow::K2:
            // The only row that accepts brackets, and it accepts nothing else. It serves both
            // choosing a bracket and deleting one, and the operation in the table tells these
            // apart.
            first({.bracket = true}, true, 0);
            s.CM3 = "Click at brackets";
            break;
    }
}

}  // namespace editor
