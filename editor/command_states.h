#pragma once
// Which commands can run now: the rule behind the enabled state of every button and menu item, by
// the availability each command has in editor/command_registry.h.
#include <cstdint>

namespace editor {

// What the rule looks at.
struct CommandContext {
    std::uint32_t atoms = 0, bonds = 0;
    bool modified = false;
    std::size_t undoSnapshots = 0;
    bool redoAvailable = false;
    int armedCommands = 0;  // commands in the history, 0 to 4
    bool clipboardHasStructure = false;
    bool templateFileFound = false;   // the predefined template sets
    bool fastTemplatesExist = false;  // the fast-template index has entries
    bool glossaryBound = false;
    bool aminoAcidsAvailable = false;  // the template file holds every amino acid
    bool helpFileFound = false;
};

bool IsCommandEnabled(int number, const CommandContext& context);

}  // namespace editor
