// The fingerprint cache file: read back whole, refused in every other case, and used by the
// engine only while it belongs to the index as it stands.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/fingerprint_cache.h"
#include "app/formula_index.h"
#include "platform/atomic_file.h"
#include "platform/stream.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
namespace {

using geometry::PathFingerprint;

const FingerprintCacheKey kKey{123456, 987654321, 2};

FingerprintCacheContents twoStructures() {
    FingerprintCacheContents contents{std::vector<PathFingerprint>(2), std::vector<geometry::ScreenWords>(2)};
    contents.prints[0].fill(0x0123456789ABCDEFull);
    contents.prints[1][15] = 42;
    contents.screens[0] = {1, 2, 3, 4, 0x80000000u};
    contents.screens[1].fill(0xFEDCBA98u);
    return contents;
}

std::vector<std::byte> written(const FingerprintCacheKey& key, const FingerprintCacheContents& contents) {
    return writeFingerprintCache(key, contents.prints, contents.screens);
}

TEST(FingerprintCache, ReadsBackWhatItWrote) {
    const auto bytes = written(kKey, twoStructures());
    EXPECT_EQ(readFingerprintCache(bytes, kKey), twoStructures());
    // Mapped, the table decodes each structure where the bytes lie.
    const auto table = FingerprintTable::of(platform::MappedFile::holding(bytes), kKey);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->fingerprint(1), twoStructures().prints[1]);
    EXPECT_EQ(table->screens(0), twoStructures().screens[0]);
    PathFingerprint part{};
    part[15] = 2;
    EXPECT_TRUE(table->contains(0, twoStructures().prints[0]));
    EXPECT_TRUE(table->contains(1, part));
    EXPECT_FALSE(table->contains(1, twoStructures().prints[0]));
}

TEST(FingerprintCache, AnythingButAWholeFileOfTheSameIndexIsRefused) {
    const std::vector<std::byte> whole = written(kKey, twoStructures());
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        FingerprintCacheKey key;
    };
    auto patched = [&](std::size_t at, std::byte value) {
        auto bytes = whole;
        bytes[at] = value;
        return bytes;
    };
    auto longer = whole;
    longer.push_back(std::byte{0});
    const Case cases[] = {
        {"index of another size", whole, {123457, 987654321, 2}},
        {"index written since", whole, {123456, 987654322, 2}},
        {"another structure count", whole, {123456, 987654321, 3}},
        {"wrong magic", patched(0, std::byte{0}), kKey},
        {"another layout", patched(4, std::byte{9}), kKey},
        {"a count beyond the bytes", patched(22, std::byte{0xFF}), {123456, 987654321, 255}},
        {"bytes after the last screens", longer, kKey},
        {"the layout of fingerprints alone", writeFingerprintCache(kKey, twoStructures().prints, {}), kKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readFingerprintCache(c.bytes, c.key));
    }
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(readFingerprintCache(std::span(whole).first(n), kKey)) << "cut after " << n << " bytes";
}

class FingerprintCacheOfAnIndex : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testFolder("fingerprint_cache");
        setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
        index_ = writeSearchFixture(folder_);
    }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    std::vector<std::int32_t> benzeneHits() {
        auto engine = TFormulaUkazatel::createFromFile(index_);
        auto query = benzeneQuery();
        query->AllAboutCycles();
        engine->subStructureSearch(*query, false);
        return engine->structureIndexList();
    }

    std::filesystem::path folder_, index_;
};

// The first search writes the cache; one that holds nothing (every fingerprint empty) is then
// believed while its key fits the index, and passed over once the index has changed.
TEST_F(FingerprintCacheOfAnIndex, IsUsedWhileItFitsTheIndexAndBuiltAgainAfter) {
    const std::vector<std::int32_t> hits = benzeneHits();
    ASSERT_FALSE(hits.empty());
    const auto cacheFile = fingerprintCacheFile(index_);
    const auto bytes = platform::readWholeFile(cacheFile);
    const auto key = fingerprintCacheKey(index_, static_cast<std::uint32_t>((bytes.size() - 26) / (128 + 20)));
    ASSERT_TRUE(key);
    const auto cached = readFingerprintCache(bytes, *key);
    ASSERT_TRUE(cached);

    // Empty fingerprints beside the true screens: nothing passes.
    platform::writeFileAtomically(cacheFile,
                                  writeFingerprintCache(*key, std::vector<PathFingerprint>(key->structures), cached->screens));
    EXPECT_TRUE(benzeneHits().empty());

    std::filesystem::last_write_time(index_, std::filesystem::last_write_time(index_) + std::chrono::seconds(5));
    EXPECT_EQ(benzeneHits(), hits);
    EXPECT_EQ(readFingerprintCache(platform::readWholeFile(cacheFile), *fingerprintCacheKey(index_, key->structures)), cached);
}

}  // namespace
}  // namespace app::testing
