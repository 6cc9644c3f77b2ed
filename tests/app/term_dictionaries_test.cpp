/*
 * Writes small CP1251 dictionary files into a test folder and checks what the readers make of
 * them. ReadTermDictionary parses one file into code and text pairs, while readTermDictionaries
 * scans a folder and returns one keyed dictionary per accepted file. The last step is the
 * program-wide set: LoadTermDictionaries fills it from the program folder, lookups then work by
 * key and code, and FreeTermDictionaries empties it. That set and the program folder are global
 * state, so the folder must be set before loading, and both are reset afterwards.
 */
#include "app/term_dictionaries.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\n" and "\r" as given on any platform. The stream is a temporary, so the file
// is flushed and closed before the function returns and can be read at once.
void writeCp1251(const fs::path& file, const std::string& utf8) {
    std::ofstream(file, std::ios::binary) << platform::utf8ToCp1251(utf8);
}

std::vector<std::pair<std::int32_t, std::string>> entriesOf(const std::vector<TermEntry>& terms) {
    std::vector<std::pair<std::int32_t, std::string>> result;
    for (const TermEntry& entry : terms) result.emplace_back(entry.code, entry.text);
    return result;
}

TEST(TermDictionary, ReadsTheLinesWhoseCodeIsANumberAndWhoseTextIsNotEmpty) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::pair<std::int32_t, std::string>> read;
    };
    const Case cases[] = {
        {"code and text", "00012ИК-спектры", {{12, "ИК-спектры"}}},
        {"blanks around both", "   7    ЯМР  ", {{7, "ЯМР"}}},
        {"code that is no number", "A0012Текст", {}},
        {"code alone", "00012", {}},
        {"code and blanks", "00012      ", {}},
        {"a tab is no blank", "00012\tтекст", {{12, "\tтекст"}}},
        {"CR LF line end", "00013Масс-спектры\r", {{13, "Масс-спектры"}}},
        {"empty line", "", {}},
    };
    const fs::path folder = testFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeCp1251(folder / "comp.T", c.line + "\n");
        std::vector<TermEntry> terms;
        ReadTermDictionary(folder / "comp.T", terms);
        EXPECT_EQ(entriesOf(terms), c.read);
    }
    // A missing file is no error: the call returns and leaves the vector empty.
    std::vector<TermEntry> none;
    ReadTermDictionary(folder / "comp.missing", none);
    EXPECT_TRUE(none.empty());
}

TEST(TermDictionary, TheFolderGivesOneDictionaryPerCompFileBinaryFilesSkipped) {
    const fs::path folder = testFolder();
    writeCp1251(folder / "comp.A", "00012ИК-спектры\n00007ЯМР-спектры высокого разрешения\n00012повтор\n");
    // The mixed case of "COMP.b" and "Comp.Long" shows that the "comp" prefix is matched without
    // regard to case, while the key keeps the spelling of the extension.
    writeCp1251(folder / "COMP.b", "00003Синтез\n");
    writeCp1251(folder / "Comp.Long", "00001Длинное расширение\n");
    // The compound base and its structure file match the pattern but hold no terms; lines that
    // would read as terms show a reader that took them.
    writeCp1251(folder / "comp.ldb", "00001Не словарь\n");
    writeCp1251(folder / "COMP.BIN", "00001Не словарь\n");
    writeCp1251(folder / "other.A", "00001Не словарь\n");
    fs::create_directory(folder / "comp.dir");

    const auto dictionaries = readTermDictionaries(folder);
    std::vector<std::string> keys;
    for (const auto& dictionary : dictionaries) keys.push_back(dictionary.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "Long", "A"}));  // name order: "COMP.b" < "Comp.Long" < "comp.A"

    platform::setProgramFolder(folder);
    LoadTermDictionaries();
    EXPECT_EQ(entriesOf(GetTermDictionary("a")), entriesOf(GetTermDictionary("comp.A")));
    // Three lines give three entries: the repeated code 12 stays in the dictionary, and it is the
    // lookup that settles on the first.
    EXPECT_EQ(GetTermDictionary("A").size(), 3u);
    EXPECT_TRUE(GetTermDictionary("ldb").empty());
    EXPECT_TRUE(GetTermDictionary("Z").empty());
    EXPECT_EQ(LookupTerm("B", 3, true), "Синтез");
    EXPECT_EQ(LookupTerm("A", 12, true), "ИК-спектры");  // the first line with the code
    // With false the text is cut to its first word; the one-word "Синтез" below comes out the same
    // either way.
    EXPECT_EQ(LookupTerm("A", 7, false), "ЯМР-спектры");
    EXPECT_EQ(LookupTerm("A", 7, true), "ЯМР-спектры высокого разрешения");
    EXPECT_EQ(LookupTerm("B", 3, false), "Синтез");
    EXPECT_EQ(LookupTerm("A", 99, true), "");
    EXPECT_EQ(LookupTerm("Q", 1, true), "");
    EXPECT_TRUE(termDictionaryFileExists("a"));
    EXPECT_TRUE(termDictionaryFileExists("B"));
    EXPECT_FALSE(termDictionaryFileExists("C"));
    FreeTermDictionaries();
    EXPECT_TRUE(termDictionaries().empty());
    platform::setProgramFolder({});
}

TEST(TermDictionary, AtMostFiftyDictionariesAreRead) {
    const fs::path folder = testFolder();
    // Makes K00 to K50, one file over the limit. The leading zero makes name order agree with
    // number order, so the file left out is K50 and the last key read is K49.
    for (int k = 0; k < 51; ++k) {
        const std::string key = "K" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        writeCp1251(folder / ("comp." + key), "00001Термин\n");
    }
    const auto dictionaries = readTermDictionaries(folder);
    ASSERT_EQ(dictionaries.size(), 50u);
    EXPECT_EQ(dictionaries.back().key, "K49");
}

}  // namespace
}  // namespace app::testing
