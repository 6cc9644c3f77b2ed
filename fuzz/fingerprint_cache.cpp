// The fingerprint cache file: whatever the bytes, reading either refuses them or gives fingerprints
// that write back to the very same bytes. The key is taken from the input's own header when it has
// one, so that the fuzzer reaches the fingerprints.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/fingerprint_cache.h"

namespace {

std::uint64_t little(std::span<const std::byte> bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k) value |= std::uint64_t{std::to_integer<std::uint8_t>(bytes[at + k])} << (8 * k);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    app::FingerprintCacheKey key{1, 2, 3};
    if (size >= 26)
        key = {little(bytes, 6, 8), static_cast<std::int64_t>(little(bytes, 14, 8)),
               static_cast<std::uint32_t>(little(bytes, 22, 4))};
    const auto contents = app::readFingerprintCache(bytes, key);
    if (!contents) return 0;
    const auto written = app::writeFingerprintCache(key, contents->prints, contents->screens);
    if (written.size() != size || !std::equal(written.begin(), written.end(), bytes.begin())) std::abort();
    return 0;
}
