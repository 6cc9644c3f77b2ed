#pragma once
// The structures' path fingerprints of a formula index (geometry/path_fingerprint.h) and the screen
// words of their records, kept between runs in a file under the user's cache folder, since the
// index's own folder may be read-only:
// "<cache folder>/Ostrelin/Quorvex/<hash of the index's full path>.fingerprints". The file names the
// size and modification time of the index it was made from, and its structure count; when any of
// them differs, or the file is damaged, the fingerprints are built again and the file replaced
// (whole or not at all). The file is mapped and used where it lies: a search reads the screens of
// every structure and the fingerprints of those the screens pass, and none of the index's records.
//
// Layout, little-endian:
//   0   u32  magic "QVFP"
//   4   u16  layout version (4: fingerprints as the current rules make them, then screens)
//   6   u64  index size in bytes
//   14  i64  index modification time, nanoseconds of the file clock
//   22  u32  structure count n
//   26  n fingerprints of 16 u64 words each, structure 1 first
//   26 + 128 n  n screens of 5 u32 words each, structure 1 first
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/path_fingerprint.h"
#include "geometry/screens.h"
#include "platform/mapped_file.h"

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

// prints and screens hold one entry a structure.
std::vector<std::byte> writeFingerprintCache(const FingerprintCacheKey& key, std::span<const geometry::PathFingerprint> prints,
                                             std::span<const geometry::ScreenWords> screens);

// The fingerprints and screens of a whole cache file, decoded one structure at a time where the
// bytes lie.
class FingerprintTable {
public:
    // The table of the bytes when they are a whole cache file for key; nullopt for anything else
    // (another index or state of it, another layout, a damaged or cut file): the caller builds them again.
    static std::optional<FingerprintTable> of(std::shared_ptr<const platform::MappedFile> bytes, const FingerprintCacheKey& key);

    std::size_t size() const { return count_; }
    geometry::PathFingerprint fingerprint(std::size_t k) const;  // 0-based: structure k + 1
    // geometry::FingerprintContains(fingerprint(k), query), read where it lies.
    bool contains(std::size_t k, const geometry::PathFingerprint& query) const;
    geometry::ScreenWords screens(std::size_t k) const;

private:
    FingerprintTable(std::shared_ptr<const platform::MappedFile> bytes, std::size_t count) : bytes_(std::move(bytes)), count_(count) {}
    std::shared_ptr<const platform::MappedFile> bytes_;
    std::size_t count_ = 0;
};

struct FingerprintCacheContents {
    std::vector<geometry::PathFingerprint> prints;
    std::vector<geometry::ScreenWords> screens;
    friend bool operator==(const FingerprintCacheContents&, const FingerprintCacheContents&) = default;
};
// Everything a cache file holds, when it is a whole one for key (FingerprintTable::of).
std::optional<FingerprintCacheContents> readFingerprintCache(std::span<const std::byte> bytes, const FingerprintCacheKey& key);

}  // namespace app
