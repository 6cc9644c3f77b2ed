// The name search, which compares the names as the file stores them, answers exactly what a scan of
// every name converted to UTF-8 answers: over the names of the sample compounds, for fragments of
// names and for odd fragments (cut characters, characters outside the code page) that no name can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/formula_index.h"
#include "platform/stream.h"
#include "platform/text_codec.h"
#include "tests/app/urb_fixture.h"
#include "tools/urb_builder.h"

namespace app::testing {
namespace {

std::unique_ptr<TFormulaUkazatel> sampleIndex() {
    const std::filesystem::path sample = SAMPLE_COMPOUNDS;
    const std::vector<std::byte> sd = platform::readWholeFile(sample);
    std::istringstream in(std::string(reinterpret_cast<const char*>(sd.data()), sd.size()));
    tools::UrbBuildInput build = tools::readUrbSdFile(in, sample.string());
    const auto bytes = tools::buildUrb(build, {.computeIndices = false, .computeKeys = false});
    return std::make_unique<TFormulaUkazatel>(
        std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(bytes), "sample.urb"));
}

// Every structure whose upper-cased name holds the upper-cased fragment, by looking at each name.
std::vector<std::int32_t> scanned(TFormulaUkazatel& engine, const std::string& fragment) {
    std::vector<std::int32_t> ids;
    if (fragment.empty()) return ids;
    const std::string wanted = platform::upperCaseUtf8(fragment);
    for (std::int32_t s = 1; s <= engine.file().structureCount(); ++s)
        if (platform::upperCaseUtf8(engine.file().structureName(s)).find(wanted) != std::string::npos) ids.push_back(s);
    return ids;
}

TEST(NameSearch, FindsWhatAScanOfEveryNameFinds) {
    auto engine = sampleIndex();
    std::string longest;
    std::vector<std::string> fragments = {"",   "а",      "Я",      "x",     "1",    "-",       "|", " ",   "ол",
                                          "ОЛ", "бензол", "БеНзОл", "спирт", "(R)-", "кислота", "ё", "zzz", "ещёщ",
                                          "ol", "ane",    "\xD0",   "ѐ",     "α",    "ў",       "Ё"};
    for (std::int32_t s = 1; s <= engine->file().structureCount(); ++s) {
        const std::string name = engine->file().structureName(s);
        if (name.size() > longest.size()) longest = name;
        // Pieces of every seventh name, from two characters long to the whole name.
        if (s % 7 == 0)
            for (std::size_t length : {2u, 3u, 4u, 7u, 12u}) fragments.push_back(name.substr(name.size() / 3, length));
        if (s % 50 == 0) fragments.push_back(name);
    }
    ASSERT_FALSE(longest.empty());
    fragments.push_back(longest + "а");
    fragments.push_back(longest + longest);

    for (const std::string& fragment : fragments) {
        engine->clearSearchResuts();
        const std::vector<std::int32_t> expected = scanned(*engine, fragment);
        EXPECT_EQ(engine->nameSearch(fragment, false), !expected.empty()) << fragment;
        EXPECT_EQ(expected.empty() ? std::vector<std::int32_t>{} : engine->structureIndexList(), expected) << fragment;
    }
    // The fragments exercise both ways: names that hold one and names that hold none.
    EXPECT_FALSE(scanned(*engine, "бензол").empty());
    EXPECT_TRUE(scanned(*engine, longest + "а").empty());
}

// A name that holds the one byte the code page leaves unassigned is compared converted, as every
// name once was: the letters around it are found as ever, and no query matches the byte itself.
TEST(NameSearch, ANameWithAnUnassignedByteIsComparedConverted) {
    GoldenIndex golden = goldenIndex();
    // "метан" becomes "\x98етан".
    golden.file.bytes()[golden.file.at("names") + 4 + 2 + kEthanolCp.size() + 2] = std::byte{0x98};
    TFormulaUkazatel engine(std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(golden.file.bytes()), "golden"));
    ASSERT_EQ(scanned(engine, "етан"), (std::vector<std::int32_t>{2}));
    for (const std::string fragment : {"етан", "ЕТ", "м", "метан"}) {
        engine.clearSearchResuts();
        const std::vector<std::int32_t> expected = scanned(engine, fragment);
        EXPECT_EQ(engine.nameSearch(fragment, false), !expected.empty()) << fragment;
        EXPECT_EQ(expected.empty() ? std::vector<std::int32_t>{} : engine.structureIndexList(), expected) << fragment;
    }
}

}  // namespace
}  // namespace app::testing
