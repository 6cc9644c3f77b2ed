// Registering a compound base of arbitrary bytes: comp.bin is written whole with one record per
// record of the base, or the registration fails with an input/output error and writes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "app/structure_base_registry.h"
#include "fuzz/scratch_folder.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("fuzz_comp_bin");
    const std::filesystem::path& folder = scratch.path();
    std::filesystem::remove(folder / "comp.bin");
    scratch.write("comp.ldb", std::span(data, size));
    app::ClearStructureBaseRegistry();
    try {
        const app::StructureBaseEntry* entry = app::RegisterStructureBase(folder / "comp.ldb", false);
        if (!entry) std::abort();
        const auto written = std::filesystem::file_size(folder / "comp.bin");
        const auto ends = entry->structureEnds;
        if ((ends.empty() ? 0 : static_cast<std::uintmax_t>(ends.back())) != written) std::abort();
        const int fields = entry->fieldNames.Count();
        if (fields > 0 && entry->values.Count() != fields * static_cast<int>(ends.size())) std::abort();
    } catch (const platform::EInOutError&) {
        if (std::filesystem::exists(folder / "comp.bin")) std::abort();
    }
    return 0;
}
