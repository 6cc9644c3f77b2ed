// "VEXIL.TPL" from outside: whatever the bytes, every record number gives the record or leaves the
// molecule as it was, and the amino acid check never reads past the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/predefined_templates.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("fuzz_predefined_templates");
    const std::filesystem::path file = folder.write(editor::kTemplateFileName, std::span(data, size));
    for (int n = 1; n <= editor::kAminoAcidRecord; ++n) {
        core::TSimpleMolecule mol;
        if (editor::readTemplateRecord(file, n, mol) == editor::TemplateRecordProblem::None) {
            if (mol.nAtoms() == 0) std::abort();
        } else if (mol.nAtoms() != 0) {
            std::abort();
        }
    }
    (void)editor::aminoAcidsAvailable(file);
    return 0;
}
