#pragma once
// The structures' path fingerprints of a formula index (geometry/path_fingerprint.h) and the screen
// words of their records, kept between runs in a file under the user's cache folder, since the
// index's own folder may be read-only:
// "<cache folder>/Ostrelin/Quorvex/<hash of the index's full path>.fingerprints". The file names the
// size and modification time of the index it was made from, and its structure count; when any of
// them differs, or the file is damaged, the fingerprints are built again and the file replaced
// (whole or not at all). The file is mapped, and a search copies out of it, of each bit the query
// sets, the column of that bit over all structures, and reads none of the index's records.
//
// The bits are stored by column rather than by structure: a query sets a few dozen of the 1 184
// bits, so a search reads some hundreds of kilobytes instead of the screens of every structure and
// the fingerprints of every structure they pass.
//
// Layout, little-endian:
//   0   u32  magic "QVFP"
//   4   u16  layout version (5: columns of bits, fingerprints as the current rules make them)
//   6   u64  index size in bytes
//   14  i64  index modification time, nanoseconds of the file clock
//   22  u32  structure count n
//   26  6 zero bytes, so that the columns start on a word
//   32  1 024 fingerprint columns, then 160 screen columns (screen bit b + 1 in column 1 024 + b),
//       each of w = (n + 63) / 64 u64 words: structure k + 1 has the bit when bit k mod 64 of word
//       k / 64 is set; the bits past structure n are clear.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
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

// The fingerprints and screens of a whole cache file, read where the bytes lie.
class FingerprintTable {
public:
    // The table of the bytes when they are a whole cache file for key; nullopt for anything else
    // (another index or state of it, another layout, a damaged or cut file): the caller builds them again.
    static std::optional<FingerprintTable> of(std::shared_ptr<const platform::MappedFile> bytes, const FingerprintCacheKey& key);

    std::size_t size() const { return count_; }
    geometry::PathFingerprint fingerprint(std::size_t k) const;  // 0-based: structure k + 1
    geometry::ScreenWords screens(std::size_t k) const;
    // Maps and reads the pages of the table now (platform::MappedFile::readAhead), ending early once
    // stop is asked.
    void readAhead(std::stop_token stop) const;

    struct Candidates {
        std::vector<std::int32_t> ids;  // structure ids, ascending
        std::size_t passedScreens = 0;  // structures the screen test alone lets pass
    };
    // The structures whose screens hold the query's (ScreensContain) and whose fingerprints hold
    // its fingerprint (FingerprintContains).
    Candidates candidates(const geometry::ScreenWords& screens, const geometry::PathFingerprint& print) const;

private:
    FingerprintTable(std::shared_ptr<const platform::MappedFile> bytes, std::size_t count)
        : bytes_(std::move(bytes)), count_(count) {}
    std::size_t columnOffset(std::size_t bit) const;
    const std::byte* column(std::size_t bit) const;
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
