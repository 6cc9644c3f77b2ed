#pragma once
// The query of a fragment search, read from a molfile as urb-query and the search benchmarks take it.
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"

namespace tools {

inline std::unique_ptr<core::TSimpleMolecule> readQueryMolfile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + fileName);
    core::TextReader reader(in);
    auto molecule = std::make_unique<core::TSimpleMolecule>();
    std::string name, comment;
    if (!molecule->SDFLoad(reader, name, comment, nullptr, false, nullptr, false))
        throw std::runtime_error(fileName + ": " + molecule->GetLastError());
    molecule->DefineConn();
    molecule->AllAboutCycles();
    return molecule;
}

}  // namespace tools
