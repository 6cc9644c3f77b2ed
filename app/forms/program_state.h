#pragma once
// What Quorvex loads before its window exists and frees after the window is gone, in the reverse
// order: the InChI binding, the plug-in registries ("DLLDat1.dat", written back at exit), the
// web-search list, the subject-term dictionaries, the registration of the compound base "comp.ldb"
// (which rewrites "comp.bin" beside it) and the compound base itself.
#include <filesystem>
#include <string>

namespace app::forms {

// A start-up message that names the file it is about: "FILE: text", unless text names it already.
std::string aboutFile(const std::filesystem::path& file, const std::string& text);

class ProgramState {
public:
    // A "comp.bin" that cannot be written is said in a message box and the program goes on without
    // it (nothing reads it back). An unreadable "comp.ldb" raises, its message naming the file: the
    // program does not start.
    ProgramState();
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
};

}  // namespace app::forms
