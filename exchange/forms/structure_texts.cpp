#include "exchange/forms/structure_texts.h"

#include <sstream>

#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "platform/errors.h"

namespace exchange::forms {

std::string molfileTextOf(const core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule copy;  // the writer expands groups on the way and wants a molecule of its own
    copy.MoleculeCopy(&molecule);
    copy.DefineConn();
    std::ostringstream out;
    core::TextWriter writer(out);
    if (!copy.SDFSave(writer, copy.MoleculeName(), "", nullptr, 0, true))
        throw platform::EInOutError("the structure cannot be written as a molfile: " + copy.GetLastError());
    writer.writeLine("M  END");
    return out.str();
}

bool readMolfileText(std::string_view text, core::TSimpleMolecule& molecule) {
    std::istringstream in{std::string(text)};
    core::TextReader reader(in);
    core::TSimpleMolecule read;
    std::string name, comment;
    if (!read.SDFLoad(reader, name, comment, nullptr, false, nullptr, false) || read.nAtoms() == 0) return false;
    read.SetMoleculeName(name);
    molecule.MoleculeCopy(&read);
    return true;
}

bool readStructureText(const std::string& text, core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule read;
    // A text that is no SMILES either way (refused, or an atom that cannot be read) gives nothing.
    const bool smiles = platform::absorbAnyFailure([&] { return ReadSmiles(text, read, true); },
                                                   [](const std::exception&) { return false; });
    if (!smiles || read.nAtoms() == 0) return false;
    molecule.MoleculeCopy(&read);
    return true;
}

}  // namespace exchange::forms
