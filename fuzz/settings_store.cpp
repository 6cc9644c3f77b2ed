// The user's settings files: whatever the bytes, reading keeps what it can, and a store written and
// read back writes the same file again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/settings_store.h"

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("fuzz_settings_store");
    const std::filesystem::path file = folder.write("input.ini", std::span(data, size));
    const platform::SettingsStore store = platform::SettingsStore::ofFile(file);
    (void)store.readInteger("StrDisplay", "Width", 0);
    (void)store.readBool("StrDisplay", "ShowH", false);
    store.save();
    const std::string written = contents(file);
    platform::SettingsStore::ofFile(file).save();
    if (contents(file) != written) std::abort();
    return 0;
}
