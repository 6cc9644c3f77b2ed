#include "exchange/forms/structure_texts.h"

#include <sstream>

#include "core/common.h"
#include "core/text_file.h"
#include "exchange/molfile_exchange.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace exchange::forms {

std::string molfileTextOf(const core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule copy;
    copy.MoleculeCopy(&molecule);
    std::string text;
    // Query atoms and bonds are written as plain ones: the programs that take the text know none.
    WriteMolfileV2000(copy, nullptr, true, text);
    if (text.empty()) throw platform::EInOutError("the structure cannot be written as a molfile: " + copy.GetLastError());
    return text;
}

bool readMolfileText(std::string_view text, core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule read;
    if (!ReadMolfile(read, text, nullptr) || read.nAtoms() == 0) return false;
    molecule.MoleculeCopy(&read);
    return true;
}

bool readStructureText(const std::string& text, core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule read;
    // A text the library takes for a standard InChI but cannot turn into atoms is tried as SMILES,
    // as any other text; a molecule half built by a failure is dropped.
    const bool inchi = geometry::LoadInChILibrary() && geometry::CheckInChI(text, false) == 0 &&
                       platform::absorbAnyFailure(
                           [&] {
                               std::string message;
                               geometry::MoleculeFromInChI(text, read, message);
                               return read.nAtoms() > 0;
                           },
                           [](const std::exception&) { return false; });
    if (!inchi) {
        read.MoleculeZero();
        // A text that is no SMILES either way (refused, or an atom that cannot be read) gives nothing.
        const bool smiles = platform::absorbAnyFailure([&] { return ReadSmiles(text, read, true); },
                                                       [](const std::exception&) { return false; });
        if (!smiles || read.nAtoms() == 0) return false;
    }
    molecule.MoleculeCopy(&read);
    return true;
}

namespace {

bool readJcampText(std::string_view text, core::TSimpleMolecule& molecule) {
    std::istringstream in{std::string(text)};
    core::TextReader reader(in);
    core::TSimpleMolecule read;
    std::int32_t block = 0, crossBlock = 0;
    if (!read.JCAMP_Load(reader, block, crossBlock, nullptr, nullptr, nullptr) || read.nAtoms() == 0) return false;
    molecule.MoleculeCopy(&read);
    return true;
}

std::string jcampTextOf(const core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule copy;  // the writer works out the formula on the molecule it writes
    copy.MoleculeCopy(&molecule);
    copy.DefineConn();
    std::ostringstream out;
    core::TextWriter writer(out);
    copy.JCAMP_Save(writer, "", "", "", "", "", "", "", 0, "", core::MissingSingle, core::MissingSingle, nullptr, nullptr);
    return out.str();
}

}  // namespace

const std::vector<StructureTextFormat>& builtinStructureFormats() {
    static const std::vector<StructureTextFormat> formats = {
        {"MOL (Molfile MDL)", "mol", readMolfileText, molfileTextOf},
        {"JCAMP-CS", "cs", readJcampText, jcampTextOf},
    };
    return formats;
}

const StructureTextFormat* builtinStructureFormat(std::string_view name) {
    for (const StructureTextFormat& format : builtinStructureFormats())
        if (format.name == name) return &format;
    return nullptr;
}

bool readNativeStructure(std::span<const std::byte> bytes, core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule read;
    bool done = platform::absorbAnyFailure(
        [&] {
            platform::MemoryStream plain(bytes);
            return read.LoadFromFile(plain, nullptr, true, true) >= 0 && read.nAtoms() > 0;
        },
        [](const std::exception&) { return false; });
    if (!done) {
        platform::MemoryStream versioned(bytes);
        done = read.LoadFromFileEx(versioned, nullptr, true, true) >= 0 && read.nAtoms() > 0;
    }
    if (done) molecule.MoleculeCopy(&read);
    return done;
}

std::vector<std::byte> nativeStructureBytes(core::TSimpleMolecule& molecule) {
    platform::MemoryStream out;
    if (!molecule.SaveToFileEx(out)) throw platform::EInOutError("the structure cannot be stored as a record");
    return {out.data().begin(), out.data().end()};
}

}  // namespace exchange::forms
