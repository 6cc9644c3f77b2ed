/*
 * Sorts command numbers into rows of click rules and fills a selection with the rules and prompts
 * of the armed command. fillArmedSelection first writes defaults, then asks presetParameter and
 * clickRowOf about the number and lets the row overwrite what differs. Row membership goes by
 * lists and number ranges, so it depends on the values in editor/commands.h. For the template row
 * the attachment words must be in the selection before the call, because they decide which clicks
 * it accepts.
 */
#include "editor/command_table.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "editor/commands.h"
#include "platform/string_table.h"

namespace editor {

namespace {

namespace strings = platform::strings;

std::string text(int id) { return std::string(platform::loadResString(id)); }

bool among(std::uint16_t number, std::initializer_list<std::uint16_t> numbers) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}
// Both ends count: within(number, Ring, ScreenTemplates) covers 601 to 607. A new command numbered
// inside such a range joins its row without being listed.
bool within(std::uint16_t number, std::uint16_t first, std::uint16_t last) { return number >= first && number <= last; }

// The parameters of the commands that carry their own: atom codes, bond types, query and stereo marks.
constexpr std::pair<std::uint16_t, std::uint16_t> kPresetParameters[] = {
    {24, 0},    {614, 6},   {615, 1},   {616, 7},   {617, 8},   {618, 15},  {619, 16},  {620, 17},
    {621, 35},  {622, 9},   {623, 14},  {624, 135}, {627, 213}, {628, 214}, {629, 300}, {630, 212},
    {631, 211}, {632, 1},   {633, 2},   {634, 3},   {635, 9},   {636, 10},  {637, 11},  {638, 6},
    {639, 8},   {640, 4},   {641, 5},   {642, 200}, {643, 201}, {644, 202}, {650, 210}, {651, 211},
    {652, 212}, {690, 301}, {691, 302}, {692, 303}, {693, 7},   {694, 304}, {767, 137}, {770, 138},
    {771, 139},
};

// The targets a click may land on; despite the name it describes second clicks too. A target left
// out of the braces is refused, so {.atom = true} accepts atoms alone.
struct FirstClick {
    bool atom = false, bond = false, empty = false, bracket = false;
};

}  // namespace

// The rows are disjoint, so the order of the tests does not change the result. Anything unmatched,
// such as 671 or the immediate commands, gets Defaults.
ClickRow clickRowOf(std::uint16_t number) {
    using namespace command;
    // 625 belongs to the templates although its number lies among the atoms, which is why row A
    // below takes two ranges, 614 to 624 and 627 to 631, and lists 626 singly.
    if (among(number, {6, 625, SpeedFastTemplates, GlossaryTemplates}) || within(number, Ring, ScreenTemplates))
        return ClickRow::T;
    if (among(number, {24, 626, 690, 691, 692, 694, 767, 768, 770, 771}) || within(number, AtomC, AtomD) ||
        within(number, AtomAny, AtomMetall))
        return ClickRow::A;
    if (among(number, {RubberBend, MirrorX, MirrorY})) return ClickRow::D1;
    if (among(number, {Normal, Continous})) return ClickRow::D2;
    if (number == Grid) return ClickRow::C;
    if (number == DrawCycle) return ClickRow::R;
    if (number == DrawChain) return ClickRow::H;
    if (within(number, BondSingle, 641)) return ClickRow::B1;
    if (within(number, 642, BondCisTrans) || within(number, StereoE, StereoZorE) || number == BondDoubleAromatic)
        return ClickRow::B2;
    if (among(number, {StereoZE, MoveBond, RotateHorizontal, RorateVertical, FlipSmall, DeleteBond})) return ClickRow::B3;
    if (number == StereoRS) return ClickRow::S1;
    if (within(number, StereoR, StereoRorS)) return ClickRow::S2;
    if (among(number, {ResizeLarger, ResizeSmaller, RotateZ})) return ClickRow::Z1;
    if (among(number, {ResizeBondEnlarge, ResizeBondReduce})) return ClickRow::Z2;
    if (number == ResizeLikeBond) return ClickRow::Z3;
    if (number == MoveAtom) return ClickRow::M1;
    if (number == DeleteAtom || within(number, AttributesChargePlus, AttributesValence) || number == ShortSpeedReactionCenter)
        return ClickRow::M2;
    if (among(number, {MoveMolecule, RotateMolecule, DeleteFragment, RedrawMolecule})) return ClickRow::F;
    if (among(number, {MoveGroup, RotateGroup, RotateFlipGroup, DeleteGroup, RedrawGroup})) return ClickRow::G;
    if (number == MirrorExchangeGroups) return ClickRow::X;
    if (number == ShortReflectGroups) return ClickRow::Y;
    if (number == ShortSpeedRandom) return ClickRow::K1;
    if (among(number, {ShortSpeedHeadtoTail, ShortSpeedDeleteBrackets})) return ClickRow::K2;
    return ClickRow::Defaults;
}

bool isImmediateCommand(std::uint16_t number) {
    return among(number, {653, 659, 679, 686, 689, 804, 805, 806, 809, 810, 811, 812, 814, 815, 816, 835});
}

// Looks the number up by a linear scan. 24 yields 0, which is a real parameter, so callers must
// test for a negative result and not for zero.
int presetParameter(std::uint16_t number) {
    for (const auto& [command, parameter] : kPresetParameters)
        if (command == number) return parameter;
    return -1;
}

bool isGroupCommand(std::uint16_t number) {
    using namespace command;
    return among(number, {MoveGroup, RotateGroup, RotateFlipGroup, MirrorExchangeGroups, DeleteGroup, RedrawGroup});
}

void fillArmedSelection(TSelection& s, std::uint16_t number, const std::string& caption, const std::string& parameterText,
                        std::uint16_t parameter, bool flipElsewhere) {
    // Saved before the next line zeroes all click words. Row T puts them back; without the copies
    // a template would lose its attachment and be armed as if it had none.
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
    // The defaults describe a single click on empty space, with bonds added when flipElsewhere is
    // on. The second-click fields are reset as well, so nothing from the previously armed command
    // is left in them.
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

    // Replaces all four targets, so a row that wants bond clicks to flip must pass flipElsewhere
    // itself; the default set above is lost. Prompt 0 loads nothing and leaves CM3 empty for the
    // row to fill.
    const auto first = [&s](FirstClick accepts, bool buttonsEquivalent, int prompt) {
        s.IsAtomSelection = accepts.atom;
        s.IsBondSelection = accepts.bond;
        s.IsEmptySelection = accepts.empty;
        s.IsBracketSelection = accepts.bracket;
        s.FirstButtonsEquivalent = buttonsEquivalent;
        if (prompt != 0) s.CM3 = text(prompt);
    };
    // Calling this is what makes a command need two clicks, as nothing else here sets
    // SecondRequired to true. It takes finished text instead of a string id, so that loaded
    // strings and literals both fit.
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
            // The atom wins if both words are set. With attachment atom 3, atoms and empty space
            // are accepted and the mouse buttons are told apart; with neither word set, the
            // defaults stay and CM3 is empty.
            if (attachmentAtom != 0)
                first({.atom = true, .bond = flipElsewhere, .empty = true}, false, strings::EditorPromptAtomOrEmptyButtons);
            else if (attachmentBond != 0)
                first({.bond = true, .empty = true}, !flipElsewhere, strings::EditorPromptBondOrEmpty);
            break;
        case ClickRow::A: {
            const bool empty = number != command::AtomExactlyCoordianted && number != command::QueryAtomNonSaturated;
            // Zero must pass this test because 24 has the parameter 0. For 626 and 768 the preset
            // is -1 and the caller's parameter stays: 626 armed with 26 keeps 26.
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
            // Replaces the caller's caption for both clicks and shows the size as digits:
            // parameter 6 gives the text "6", while TransferNumber keeps the number.
            s.CM1 = s.CM4 = text(strings::EditorCycleSizeCaption);
            s.CM2 = s.CM5 = std::to_string(parameter);
            break;
        case ClickRow::H: first({.atom = true, .empty = true}, false, strings::EditorPromptChain); break;
        case ClickRow::B1:
            // Cast without a test because each command of this row has a preset; 635 gives 9, for
            // example. A number added to the row without one would turn -1 into 65535.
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
        // Differs from M1 only in accepting empty space.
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
            // The one row that accepts a bracket, and it is done after one click, since
            // SecondRequired stays false.
            first({.bracket = true}, true, 0);
            s.CM3 = "Click at brackets";
            break;
    }
}

}  // namespace editor
