#include "app/fingerprint_cache.h"

#include <cstdio>
#include <system_error>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "platform/stream.h"

namespace app {

namespace {

constexpr std::uint32_t kCacheMagic = 0x50465651;  // "QVFP"
constexpr std::uint16_t kCacheVersion = 2;
constexpr std::size_t kFingerprintBytes = geometry::kFingerprintWords * 8;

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

std::vector<std::byte> writeFingerprintCache(const FingerprintCacheKey& key, std::span<const geometry::PathFingerprint> prints) {
    platform::MemoryStream stream;
    platform::ByteWriter out(stream);
    out.u32(kCacheMagic);
    out.u16(kCacheVersion);
    out.u64(key.indexSize);
    out.i64(key.indexTime);
    out.u32(key.structures);
    for (const geometry::PathFingerprint& print : prints)
        for (const std::uint64_t word : print) out.u64(word);
    const auto bytes = stream.data();
    return {bytes.begin(), bytes.end()};
}

std::optional<std::vector<geometry::PathFingerprint>> readFingerprintCache(std::span<const std::byte> bytes,
                                                                           const FingerprintCacheKey& key) {
    platform::SpanStream stream(bytes);
    platform::ByteReader in(stream, "fingerprint cache");
    try {
        if (in.u32() != kCacheMagic || in.u16() != kCacheVersion) return std::nullopt;
        FingerprintCacheKey stored;
        stored.indexSize = in.u64();
        stored.indexTime = in.i64();
        stored.structures = in.u32();
        if (stored != key) return std::nullopt;
        std::vector<geometry::PathFingerprint> prints(in.count(stored.structures, kFingerprintBytes));
        for (geometry::PathFingerprint& print : prints)
            for (std::uint64_t& word : print) word = in.u64();
        if (in.remaining() != 0) return std::nullopt;
        return prints;
    } catch (const platform::ParseError&) {
        return std::nullopt;
    }
}

}  // namespace app
