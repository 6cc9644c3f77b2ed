// Registering a compound base of arbitrary bytes: comp.bin is written whole with one record per
// record of the base, or the registration fails with an input/output error and writes nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/structure_base_registry.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fuzz-comp-bin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "comp.bin");
    {
        std::ofstream out(folder / "comp.ldb", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
