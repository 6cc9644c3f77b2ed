#include "editor/command_states.h"

#include <algorithm>
#include <initializer_list>

#include "geometry/edited_molecule.h"

namespace editor {

namespace {

bool among(int number, std::initializer_list<int> numbers) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}
bool within(int number, int first, int last) { return number >= first && number <= last; }

}  // namespace

bool IsCommandEnabled(int number, const CommandContext& c) {
    const bool room = c.atoms != geometry::kEditedAtomLimit;
    const bool atoms = c.atoms > 0, bonds = c.bonds > 0;
    if (within(number, 601, 605)) return room && c.templateFileFound;
    if (among(number, {606, 608, 609, 610, 611, 613})) return room;
    if (number == 607) return room && atoms;
    if (among(number, {645, 647, 648, 649, 653, 654, 655, 659, 660, 663, 672, 673, 675, 805, 806, 810, 816}) ||
        within(number, 678, 684) || within(number, 812, 814))
        return atoms;
    if (among(number, {646, 650, 651, 652, 656, 657, 658, 661, 662, 674, 676, 677}) || within(number, 664, 671) ||
        within(number, 686, 689))
        return bonds;
    switch (number) {
        case 804: return atoms && c.modified;
        case 809: return c.undoSnapshots > 0;
        case 811: return c.armedCommands > 1;
        case 815: return c.clipboardHasStructure && room;
        case 835: return c.redoAvailable;
        case 798: return c.fastTemplatesExist || atoms;
        case 799: return c.glossaryBound;
        // The amino acids are cut out of the template file: a file without them would hand out a
        // wrong or missing fragment.
        case 625: return c.aminoAcidsAvailable;
        default: return true;
    }
}

}  // namespace editor
