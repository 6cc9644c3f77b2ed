// The fingerprint cache file: read back whole, refused in every other case, and used by the
// engine only while it belongs to the index as it stands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/fingerprint_cache.h"
#include "app/formula_index.h"
#include "app/urb_file.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/random.h"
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
}

// The columns give the structures that the screen test and the fingerprint test let pass, one by
// one: over more structures than a word of a column holds, the last word partly used.
TEST(FingerprintCache, CandidatesAreThoseBothTestsLetPass) {
    constexpr std::uint32_t kStructures = 150;
    platform::RandomGenerator random(7);
    FingerprintCacheContents contents;
    for (std::uint32_t k = 0; k < kStructures; ++k) {
        PathFingerprint print{};
        geometry::ScreenWords screens{};
        // Sparse bits, so that some structures pass each query and most do not.
        for (int n = 0; n < 300; ++n) print[random.below(16)] |= std::uint64_t{1} << random.below(64);
        for (int n = 0; n < 60; ++n) screens[random.below(5)] |= std::uint32_t{1} << random.below(32);
        contents.prints.push_back(print);
        contents.screens.push_back(screens);
    }
    const FingerprintCacheKey key{1, 2, kStructures};
    const auto table =
        FingerprintTable::of(platform::MappedFile::holding(writeFingerprintCache(key, contents.prints, contents.screens)), key);
    ASSERT_TRUE(table);

    struct Query {
        const char* name;
        geometry::ScreenWords screens;
        PathFingerprint print;
    };
    std::vector<Query> queries = {{"nothing asked", {}, {}}, {"every bit", {}, {}}};
    queries[1].screens.fill(~0u);
    queries[1].print.fill(~std::uint64_t{0});
    for (const std::uint32_t k : {0u, 63u, 64u, 149u}) {
        Query part{"bits of one structure", contents.screens[k], contents.prints[k]};
        for (auto& word : part.screens) word &= 0x01010101u;
        for (auto& word : part.print) word &= 0x0101010101010101ull;
        queries.push_back(part);
    }
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        std::vector<std::int32_t> expected;
        std::size_t passedScreens = 0;
        for (std::uint32_t k = 0; k < kStructures; ++k) {
            if (!geometry::ScreensContain(contents.screens[k], query.screens)) continue;
            ++passedScreens;
            if (geometry::FingerprintContains(contents.prints[k], query.print))
                expected.push_back(static_cast<std::int32_t>(k + 1));
        }
        const FingerprintTable::Candidates found = table->candidates(query.screens, query.print);
        EXPECT_EQ(found.ids, expected);
        EXPECT_EQ(found.passedScreens, passedScreens);
    }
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
        {"a byte in the padding", patched(27, std::byte{1}), kKey},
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

    std::vector<std::int32_t> benzeneHits(bool prepared = false) {
        auto engine = TFormulaUkazatel::createFromFile(index_);
        if (prepared) {
            engine->prepareFragmentSearch();
            engine->prepareFragmentSearchOnThisThread();
        }
        auto query = benzeneQuery();
        query->AllAboutCycles();
        engine->subStructureSearch(*query, false);
        return engine->structureIndexList();
    }

    // The cache the first search wrote, rewritten with every fingerprint empty beside the true
    // screens, so that nothing passes while it is believed. Gives the cache's key and what it held.
    std::pair<FingerprintCacheKey, FingerprintCacheContents> emptyTheCachedFingerprints() {
        const auto cacheFile = fingerprintCacheFile(index_);
        const auto bytes = platform::readWholeFile(cacheFile);
        const auto structures = std::to_integer<std::uint32_t>(bytes.at(22)) | std::to_integer<std::uint32_t>(bytes.at(23)) << 8;
        const auto key = fingerprintCacheKey(index_, structures);
        const auto cached = key ? readFingerprintCache(bytes, *key) : std::nullopt;
        if (!cached) throw std::runtime_error("the first search wrote no cache that fits the index");
        platform::writeFileAtomically(
            cacheFile, writeFingerprintCache(*key, std::vector<PathFingerprint>(key->structures), cached->screens));
        return {*key, *cached};
    }

    std::filesystem::path folder_, index_;
};

// The first search writes the cache; one that holds nothing (every fingerprint empty) is then
// believed while its key fits the index, and passed over once the index has changed.
TEST_F(FingerprintCacheOfAnIndex, IsUsedWhileItFitsTheIndexAndBuiltAgainAfter) {
    const std::vector<std::int32_t> hits = benzeneHits();
    ASSERT_FALSE(hits.empty());
    const auto [key, cached] = emptyTheCachedFingerprints();
    EXPECT_TRUE(benzeneHits().empty());

    std::filesystem::last_write_time(index_, std::filesystem::last_write_time(index_) + std::chrono::seconds(5));
    EXPECT_EQ(benzeneHits(), hits);
    EXPECT_EQ(
        readFingerprintCache(platform::readWholeFile(fingerprintCacheFile(index_)), *fingerprintCacheKey(index_, key.structures)),
        cached);
}

// Prepared ahead on a thread and on the searching one, the first search takes the cache that thread
// mapped while it fits the index, and builds the fingerprints as before when there is none.
TEST_F(FingerprintCacheOfAnIndex, APreparedSearchTakesTheCacheOrBuildsIt) {
    const std::vector<std::int32_t> hits = benzeneHits();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(benzeneHits(true), hits);

    emptyTheCachedFingerprints();
    EXPECT_TRUE(benzeneHits(true).empty());

    const auto cacheFile = fingerprintCacheFile(index_);
    std::filesystem::remove(cacheFile);
    EXPECT_EQ(benzeneHits(true), hits);
    EXPECT_TRUE(std::filesystem::exists(cacheFile));
}

// The preparation's thread reads the index while the program goes on: the index may be closed at
// any moment of it, and a damaged record fails the first search exactly as it does unprepared.
TEST_F(FingerprintCacheOfAnIndex, ThePreparationEndsWithTheIndexAndLeavesDamageToTheSearch) {
    const std::vector<std::int32_t> hits = benzeneHits();
    for (int k = 0; k < 16; ++k) {
        auto engine = TFormulaUkazatel::createFromFile(index_);
        engine->prepareFragmentSearch();
        std::this_thread::sleep_for(std::chrono::microseconds(k % 4 * 200));
    }
    EXPECT_EQ(benzeneHits(true), hits);

    // Structure 5's record gets a version that no reader accepts.
    std::vector<std::byte> bytes = platform::readWholeFile(index_);
    {
        UrbFile index(index_);
        const std::size_t entry =
            static_cast<std::size_t>(index.tables().fstrOffset) + static_cast<std::size_t>(index.structure(4).endOffset);
        bytes[entry] = std::byte{5};
        bytes[entry + 1] = std::byte{0};
    }
    const auto damaged = folder_ / "damaged.urb";
    platform::writeFileAtomically(damaged, bytes);
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared);
        std::filesystem::remove(fingerprintCacheFile(damaged));
        auto engine = TFormulaUkazatel::createFromFile(damaged);
        if (prepared) {
            engine->prepareFragmentSearch();
            EXPECT_NO_THROW(engine->prepareFragmentSearchOnThisThread());
        }
        if (const auto e = benzeneSearchError(*engine, false)) {
            EXPECT_EQ(std::string(e->what()), urbDamagedMessage());
            EXPECT_EQ(e->file(), damaged.string());
            EXPECT_NE(e->detail().find(": structure 5: molecule record unreadable"), std::string::npos) << e->detail();
        } else {
            ADD_FAILURE() << "a damaged record was searched";
        }
    }
}

}  // namespace
}  // namespace app::testing
