/*
 * Decides whether a command can run now by turning its number into an availability class and
 * testing that class against the caller's context, so the answer is only as current as that
 * context.
 */
#include "editor/command_states.h"

#include "editor/command_registry.h"
#include "geometry/edited_molecule.h"

namespace editor {

bool IsCommandEnabled(int number, const CommandContext& c) {
    const bool room = c.atoms != geometry::kEditedAtomLimit;
    const bool atoms = c.atoms > 0, bonds = c.bonds > 0;
    switch (availabilityOf(number)) {
        case Availability::Always: return true;
        case Availability::Room: return room;
        case Availability::RoomAndTemplateFile: return room && c.templateFileFound;
        case Availability::RoomAndAtoms: return room && atoms;
        case Availability::Atoms: return atoms;
        case Availability::Bonds: return bonds;
        case Availability::AtomsModified: return atoms && c.modified;
        case Availability::UndoSnapshot: return c.undoSnapshots > 0;
        // The count includes the current command, so 1 means there is nothing to go back to and 2
        // is the first count that enables it.
        case Availability::PreviousCommand: return c.armedCommands > 1;
        case Availability::ClipboardStructure: return c.clipboardHasStructure && room;
        case Availability::RedoCopy: return c.redoAvailable;
        case Availability::FastTemplatesOrAtoms: return c.fastTemplatesExist || atoms;
        case Availability::Glossary: return c.glossaryBound;
        // The amino acids are cut out of the template file: a file without them would hand out a
        // wrong or missing fragment.
        case Availability::AminoAcids: return c.aminoAcidsAvailable;
        case Availability::HelpFile: return c.helpFileFound;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return true;
}

}  // namespace editor
