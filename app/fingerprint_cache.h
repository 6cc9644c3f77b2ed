#pragma once
// The structures' path fingerprints of a formula index (geometry/path_fingerprint.h), kept between
// runs in a file under the user's cache folder, since the index's own folder may be read-only:
// "<cache folder>/Ostrelin/Quorvex/<hash of the index's full path>.fingerprints". The file names the
// size and modification time of the index it was made from, and its structure count; when any of
// them differs, or the file is damaged, the fingerprints are built again and the file replaced
// (whole or not at all).
//
// Layout, little-endian:
//   0   u32  magic "QVFP"
//   4   u16  layout version (2: fingerprints as the current rules make them)
//   6   u64  index size in bytes
//   14  i64  index modification time, nanoseconds of the file clock
//   22  u32  structure count n
//   26  n fingerprints of 16 u64 words each, structure 1 first
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/path_fingerprint.h"

namespace app {

// What a cache file must name to belong to an index as it now is.
struct FingerprintCacheKey {
    std::uint64_t indexSize = 0;
    std::int64_t indexTime = 0;
    std::uint32_t structures = 0;
    friend bool operator==(const FingerprintCacheKey&, const FingerprintCacheKey&) = default;
};

// The key of the index file as it stands, for structures structures; nullopt when the file cannot
// be looked at.
std::optional<FingerprintCacheKey> fingerprintCacheKey(const std::filesystem::path& index, std::uint32_t structures);
std::filesystem::path fingerprintCacheFile(const std::filesystem::path& index);

std::vector<std::byte> writeFingerprintCache(const FingerprintCacheKey& key, std::span<const geometry::PathFingerprint> prints);
// The fingerprints of the bytes when they are a whole cache file for key; nullopt for anything else
// (another index or state of it, another layout, a damaged or cut file): the caller builds them again.
std::optional<std::vector<geometry::PathFingerprint>> readFingerprintCache(std::span<const std::byte> bytes,
                                                                           const FingerprintCacheKey& key);

}  // namespace app
