/*
 * Turns per-structure fingerprints and screens into a file of bit columns and answers searches by
 * intersecting those columns. The writer puts a key of the index in the header;
 * FingerprintTable::of accepts the bytes only when that key, the header and the exact length
 * agree, and the table's later reads rely on this check instead of making their own. A search
 * starts with every structure as a candidate and strikes out those that lack a bit of the query,
 * screens first, then fingerprints. Writer and readers share the same column order and word
 * arithmetic, so they must change together.
 */
#include "app/fingerprint_cache.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "platform/stream.h"

namespace app {

namespace {

constexpr std::uint32_t kCacheMagic = 0x50465651;  // "QVFP"
constexpr std::uint16_t kCacheVersion = 5;
// The fields of writeFingerprintCache add up to this: 4 + 2 + 8 + 8 + 4 and 6 of padding.
// columnOffset counts from it, so a changed header must change it too.
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kPaddingBytes = 6;
constexpr std::size_t kFingerprintBits = geometry::kFingerprintWords * 64;
constexpr std::size_t kColumns = kFingerprintBits + geometry::kScreenBitCount;

// Rounds up: 64 structures take one word, 65 take two, none take none.
std::size_t wordsPerColumn(std::size_t structures) { return (structures + 63) / 64; }

}  // namespace

std::optional<FingerprintCacheKey> fingerprintCacheKey(const std::filesystem::path& index, std::uint32_t structures) {
    std::error_code error;
    const auto size = std::filesystem::file_size(index, error);
    if (error) return std::nullopt;
    const auto time = std::filesystem::last_write_time(index, error);
    if (error) return std::nullopt;
    return FingerprintCacheKey{size, static_cast<std::int64_t>(time.time_since_epoch().count()), structures};
}

// The name is a hash of the absolute, normalised path, so a relative path and one with ".." in it
// lead to the same cache file. Symbolic links are not resolved: an index reached through one gets
// a file of its own.
std::filesystem::path fingerprintCacheFile(const std::filesystem::path& index) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(index, error).lexically_normal().string();
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    // 16 hex digits, the 13 characters of the suffix and the terminating zero make 30.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.fingerprints", static_cast<unsigned long long>(hash));
    return platform::userCacheFolder() / "Ostrelin" / "Quorvex" / name;
}

std::vector<std::byte> writeFingerprintCache(const FingerprintCacheKey& key, std::span<const geometry::PathFingerprint> prints,
                                             std::span<const geometry::ScreenWords> screens) {
    platform::MemoryStream stream;
    platform::ByteWriter out(stream);
    out.u32(kCacheMagic);
    out.u16(kCacheVersion);
    out.u64(key.indexSize);
    out.i64(key.indexTime);
    out.u32(key.structures);
    for (std::size_t k = 0; k < kPaddingBytes; ++k) out.u8(0);
    // Each list is turned into columns of its own length (a list that is not the key's is refused
    // on reading), bit by bit of each structure.
    const auto writeColumns = [&](std::size_t structures, std::size_t bits, auto setBits) {
        // With 130 structures a column has 3 words; bit 5 of structure index 70 then goes to word
        // 5 * 3 + 1 = 16, at position 6.
        const std::size_t words = wordsPerColumn(structures);
        std::vector<std::uint64_t> columns(bits * words);
        for (std::size_t k = 0; k < structures; ++k)
            setBits(k, [&](std::size_t bit) { columns[bit * words + k / 64] |= std::uint64_t{1} << (k % 64); });
        for (const std::uint64_t word : columns) out.u64(word);
    };
    // Clearing the lowest set bit each round visits the set bits alone, which pays when few are
    // set.
    writeColumns(prints.size(), kFingerprintBits, [&](std::size_t k, auto set) {
        for (std::size_t w = 0; w < prints[k].size(); ++w)
            for (std::uint64_t word = prints[k][w]; word != 0; word &= word - 1)
                set(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
    });
    // Screen words are 32 bits wide, not 64: position 3 of word 2 is column 67 of the screens.
    writeColumns(screens.size(), geometry::kScreenBitCount, [&](std::size_t k, auto set) {
        for (std::size_t w = 0; w < screens[k].size(); ++w)
            for (std::uint32_t word = screens[k][w]; word != 0; word &= word - 1)
                set(w * 32 + static_cast<std::size_t>(std::countr_zero(word)));
    });
    const auto bytes = stream.data();
    return {bytes.begin(), bytes.end()};
}

std::optional<FingerprintTable> FingerprintTable::of(std::shared_ptr<const platform::MappedFile> bytes,
                                                     const FingerprintCacheKey& key) {
    platform::SpanStream stream(bytes->bytes());
    platform::ByteReader in(stream, "fingerprint cache");
    try {
        if (in.u32() != kCacheMagic || in.u16() != kCacheVersion) return std::nullopt;
        FingerprintCacheKey stored;
        stored.indexSize = in.u64();
        stored.indexTime = in.i64();
        stored.structures = in.u32();
        // Compared before the count is used, so the length below is worked out from the caller's
        // own structure count, not from whatever the file claims.
        if (stored != key) return std::nullopt;
        for (std::size_t k = 0; k < kPaddingBytes; ++k)
            if (in.u8() != 0) return std::nullopt;
        const std::size_t words = wordsPerColumn(stored.structures);
        // The length must match exactly, as column reads check no bounds. For 100 structures and 1
        // 184 columns it is 2 * 1 184 * 8 = 18 944 bytes after the header.
        if (in.remaining() != words * kColumns * 8) return std::nullopt;
        return FingerprintTable(std::move(bytes), stored.structures);
    } catch (const platform::ParseError&) {
        return std::nullopt;
    }
}

namespace {

// A little-endian word of the file: one load where the host is little-endian, since the search
// reads a hundred thousand fingerprints at a time.
template <typename Word> Word littleAt(const std::byte* at) {
    if constexpr (std::endian::native == std::endian::little) {
        Word value;
        // memcpy reads the word whatever the alignment of the address.
        std::memcpy(&value, at, sizeof value);
        return value;
    } else {
        Word value = 0;
        // Runs from the last byte, the most significant one, down to the first.
        for (std::size_t i = sizeof(Word); i-- > 0;) value = static_cast<Word>((value << 8) | std::to_integer<Word>(at[i]));
        return value;
    }
}

}  // namespace

// For 100 structures column 3 starts at 32 + 3 * 2 * 8 = 80.
std::size_t FingerprintTable::columnOffset(std::size_t bit) const { return kHeaderBytes + bit * wordsPerColumn(count_) * 8; }
const std::byte* FingerprintTable::column(std::size_t bit) const { return bytes_->bytes().data() + columnOffset(bit); }

// One structure's bits lie spread over all the columns, so this reads a word from each; candidates
// is the quick way to test many structures. k must be below size(), which is not checked. For k =
// 70 the word is 8 bytes into the column and the bit is number 6.
geometry::PathFingerprint FingerprintTable::fingerprint(std::size_t k) const {
    geometry::PathFingerprint print{};
    for (std::size_t bit = 0; bit < kFingerprintBits; ++bit)
        if ((littleAt<std::uint64_t>(column(bit) + k / 64 * 8) >> (k % 64) & 1) != 0)
            print[bit / 64] |= std::uint64_t{1} << (bit % 64);
    return print;
}

// As fingerprint, but from the columns that follow the fingerprint ones, gathered into 32-bit
// words.
geometry::ScreenWords FingerprintTable::screens(std::size_t k) const {
    geometry::ScreenWords words{};
    for (std::size_t bit = 0; bit < geometry::kScreenBitCount; ++bit)
        if ((littleAt<std::uint64_t>(column(kFingerprintBits + bit) + k / 64 * 8) >> (k % 64) & 1) != 0)
            words[bit / 32] |= std::uint32_t{1} << (bit % 32);
    return words;
}

// A query with no bit set reads no column and gets every structure.
FingerprintTable::Candidates FingerprintTable::candidates(const geometry::ScreenWords& screens,
                                                          const geometry::PathFingerprint& print) const {
    const std::size_t words = wordsPerColumn(count_);
    std::vector<std::uint64_t> passing(words, ~std::uint64_t{0});
    // Clears the places past the last structure, which would otherwise come out as ids when few
    // columns are read: 70 structures keep 6 bits in the second word. An empty table has no last
    // word, and its count of 0 skips this.
    if (count_ % 64 != 0) passing.back() = (std::uint64_t{1} << (count_ % 64)) - 1;
    // Each column of a bit the query sets leaves the structures that have it; once none is left the
    // other columns are not read. A column is copied out of the file, not read where it is mapped:
    // a search reads a few dozen of the columns, a few pages each.
    bool any = words > 0;
    std::vector<std::byte> columnBytes(words * 8);
    const auto keepThoseWith = [&](std::size_t bit) {
        if (!any) return;
        bytes_->copy(columnOffset(bit), columnBytes.size(), columnBytes.data());
        const std::byte* at = columnBytes.data();
        std::uint64_t left = 0;
        // The inner assignment goes first: passing[w] is narrowed, then its new value is gathered
        // into left.
        for (std::size_t w = 0; w < words; ++w) left |= passing[w] &= littleAt<std::uint64_t>(at + 8 * w);
        any = left != 0;
    };
    const auto count = [&] {
        std::size_t n = 0;
        for (const std::uint64_t word : passing) n += static_cast<std::size_t>(std::popcount(word));
        return n;
    };
    for (std::size_t bit = 0; bit < geometry::kScreenBitCount; ++bit)
        if ((screens[bit / 32] >> (bit % 32) & 1) != 0) keepThoseWith(kFingerprintBits + bit);
    Candidates result;
    // Counted between the two passes, while only the screens have narrowed the set.
    result.passedScreens = any ? count() : 0;
    for (std::size_t bit = 0; bit < kFingerprintBits; ++bit)
        if ((print[bit / 64] >> (bit % 64) & 1) != 0) keepThoseWith(bit);
    if (!any) return result;
    result.ids.reserve(count());
    // Going up through words and bits gives ascending ids. They are 1-based: bit 6 of word 1 is id
    // 71.
    for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t word = passing[w]; word != 0; word &= word - 1)
            result.ids.push_back(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word)) + 1));
    return result;
}

void FingerprintTable::readAhead(std::stop_token stop) const { bytes_->readAhead(0, bytes_->bytes().size(), std::move(stop)); }

// The bytes are copied into a holder so that they pass the same checks as a mapped file; the
// entries then come out in structure order, entry 0 being structure 1.
std::optional<FingerprintCacheContents> readFingerprintCache(std::span<const std::byte> bytes, const FingerprintCacheKey& key) {
    const auto table = FingerprintTable::of(platform::MappedFile::holding({bytes.begin(), bytes.end()}), key);
    if (!table) return std::nullopt;
    FingerprintCacheContents contents;
    for (std::size_t k = 0; k < table->size(); ++k) {
        contents.prints.push_back(table->fingerprint(k));
        contents.screens.push_back(table->screens(k));
    }
    return contents;
}

}  // namespace app
