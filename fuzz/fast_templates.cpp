// The fast-template file from outside: whatever the bytes, building the index writes nothing, every
// indexed record lies inside the file, and loading each template either succeeds or changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/fast_templates.h"
#include "fuzz/scratch_folder.h"

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("fuzz_fast_templates");
    const std::filesystem::path file = folder.write("FTempl.tdb", std::span(data, size));
    editor::TFastTemplates index(file);
    index.load();
    check(std::filesystem::file_size(file) == size);
    std::int32_t previous = -1;
    for (const editor::FastTemplateItem& item : index.items()) {
        check(item.offset > previous && static_cast<std::size_t>(item.offset) + editor::kFastTemplateHeadSize <= size);
        previous = item.offset;
    }
    for (const editor::FastTemplateItem& item : index.items()) {
        core::TSimpleMolecule mol;
        std::int16_t bond = 0, atom = 0;
        if (!editor::LoadFastTemplate(item.ShortCut, index, mol, bond, atom)) check(mol.nAtoms() == 0);
    }
    return 0;
}
