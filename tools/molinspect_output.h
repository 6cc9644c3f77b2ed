#pragma once
// molinspect --write: the structures read, written into one file of a built-in type through the
// writers of the file dialogs, so that every writer and its reader can be checked from outside.
#include <filesystem>
#include <string>

#include "core/molecule.h"

namespace tools {

class StructureOutput {
public:
    // The file's type by its extension; UsageError for a type the file dialogs do not write.
    explicit StructureOutput(std::filesystem::path file);

    // Writes the molecule after those before it; false, with the writer's reason, when the writer
    // refuses it (the molecule is not changed either way).
    bool add(core::TSimpleMolecule& molecule, const std::string& name, std::string& reason);
    // The file written whole, or not at all (EInOutError).
    void save() const;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::string format_;
    std::string text_;
    int count_ = 0;
};

}  // namespace tools
