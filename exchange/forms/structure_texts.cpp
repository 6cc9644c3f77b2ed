#include "exchange/forms/structure_texts.h"

#include <sstream>

#include "core/text_file.h"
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
    (void)text;
    (void)molecule;
    return false;
}

}  // namespace exchange::forms
