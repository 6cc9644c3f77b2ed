#include "exchange/forms/structure_texts.h"

#include "exchange/inchi_reader.h"
#include "exchange/molfile_exchange.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "platform/errors.h"

namespace exchange::forms {

namespace {
constexpr std::uint32_t kLargestV2000Count = 999;
}  // namespace

std::string molfileTextOf(const core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule copy;
    copy.MoleculeCopy(&molecule);
    std::string text;
    // Query atoms and bonds are written as plain ones: the programs that take the text know none.
    WriteMolfileV2000(copy, nullptr, true, text);
    // A record whose counts the V2000 counts line cannot hold goes as V3000, which has no such limit.
    if (text.empty() && (copy.nAtoms() > kLargestV2000Count || copy.nBonds() > kLargestV2000Count))
        WriteMolfileV3000(copy, nullptr, true, text);
    if (text.empty()) throw platform::EInOutError("the structure cannot be written as a molfile: " + copy.GetLastError());
    return text;
}

bool readMolfileText(std::string_view text, core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule read;
    if (!ReadMolfile(read, text, nullptr) || read.nAtoms() == 0) return false;
    molecule.MoleculeCopy(&read);
    return true;
}

bool readInChIOrSmiles(const std::string& text, core::TSimpleMolecule& molecule) {
    core::TSimpleMolecule read;
    // A text the library takes for a standard InChI but cannot turn into atoms is tried as SMILES,
    // as any other text; a molecule half built by a failure is dropped.
    const bool inchi = geometry::LoadInChILibrary() && geometry::CheckInChI(text, false) == 0 &&
                       platform::absorbAnyFailure(
                           [&] {
                               std::string message;
                               MoleculeFromInChI(text, read, message);
                               return read.nAtoms() > 0;
                           },
                           [](const std::exception&) { return false; });
    if (!inchi) {
        read.MoleculeZero();
        // A text that is no SMILES either way (refused, or an atom that cannot be read) gives nothing.
        const bool smiles =
            platform::absorbAnyFailure([&] { return ReadSmiles(text, read, true); }, [](const std::exception&) { return false; });
        if (!smiles || read.nAtoms() == 0) return false;
    }
    molecule.MoleculeCopy(&read);
    return true;
}

}  // namespace exchange::forms
