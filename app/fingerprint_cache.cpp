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
constexpr std::uint16_t kCacheVersion = 4;
constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kFingerprintBytes = geometry::kFingerprintWords * 8;
constexpr std::size_t kScreenBytes = geometry::kScreenWordCount * 4;

}  // namespace

std::optional<FingerprintCacheKey> fingerprintCacheKey(const std::filesystem::path& index, std::uint32_t structures) {
    std::error_code error;
    const auto size = std::filesystem::file_size(index, error);
    if (error) return std::nullopt;
    const auto time = std::filesystem::last_write_time(index, error);
    if (error) return std::nullopt;
    return FingerprintCacheKey{size, static_cast<std::int64_t>(time.time_since_epoch().count()), structures};
}

std::filesystem::path fingerprintCacheFile(const std::filesystem::path& index) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(index, error).lexically_normal().string();
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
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
    for (const geometry::PathFingerprint& print : prints)
        for (const std::uint64_t word : print) out.u64(word);
    for (const geometry::ScreenWords& words : screens)
        for (const std::uint32_t word : words) out.u32(word);
    const auto bytes = stream.data();
    return {bytes.begin(), bytes.end()};
}

std::optional<FingerprintTable> FingerprintTable::of(std::shared_ptr<const platform::MappedFile> bytes, const FingerprintCacheKey& key) {
    platform::SpanStream stream(bytes->bytes());
    platform::ByteReader in(stream, "fingerprint cache");
    try {
        if (in.u32() != kCacheMagic || in.u16() != kCacheVersion) return std::nullopt;
        FingerprintCacheKey stored;
        stored.indexSize = in.u64();
        stored.indexTime = in.i64();
        stored.structures = in.u32();
        if (stored != key) return std::nullopt;
        const std::size_t count = in.count(stored.structures, kFingerprintBytes + kScreenBytes);
        if (in.remaining() != count * (kFingerprintBytes + kScreenBytes)) return std::nullopt;
        return FingerprintTable(std::move(bytes), count);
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
        std::memcpy(&value, at, sizeof value);
        return value;
    } else {
        Word value = 0;
        for (std::size_t i = sizeof(Word); i-- > 0;) value = static_cast<Word>((value << 8) | std::to_integer<Word>(at[i]));
        return value;
    }
}

}  // namespace

geometry::PathFingerprint FingerprintTable::fingerprint(std::size_t k) const {
    const std::byte* at = bytes_->bytes().data() + kHeaderBytes + k * kFingerprintBytes;
    geometry::PathFingerprint print;
    for (std::size_t w = 0; w < print.size(); ++w) print[w] = littleAt<std::uint64_t>(at + 8 * w);
    return print;
}

bool FingerprintTable::contains(std::size_t k, const geometry::PathFingerprint& query) const {
    const std::byte* at = bytes_->bytes().data() + kHeaderBytes + k * kFingerprintBytes;
    for (std::size_t w = 0; w < query.size(); ++w)
        if ((query[w] & ~littleAt<std::uint64_t>(at + 8 * w)) != 0) return false;
    return true;
}

geometry::ScreenWords FingerprintTable::screens(std::size_t k) const {
    const std::byte* at = bytes_->bytes().data() + kHeaderBytes + count_ * kFingerprintBytes + k * kScreenBytes;
    geometry::ScreenWords words;
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = littleAt<std::uint32_t>(at + 4 * w);
    return words;
}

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
