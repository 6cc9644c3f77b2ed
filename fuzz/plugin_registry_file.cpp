// The plug-in registry file "DLLDat1.dat": whatever its bytes, the registries are read or the read
// fails with a parse error; no length or count makes it allocate more than the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "exchange/plugin_registries.h"
#include "platform/errors.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::byte> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::byte>(data[k]);
    platform::MemoryStream stream(std::move(bytes));
    exchange::PluginRegistries registries;
    try {
        // Records are kept only for libraries in the program's folder; "/" lets real paths through.
        exchange::ReadPluginRegistries(registries, stream, "fuzz", "/");
    } catch (const platform::EInOutError&) {
        return 0;
    }
    return 0;
}
