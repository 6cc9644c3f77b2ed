/*
 * Checks the folder builder from both ends: a valid description must give files with exact bytes,
 * and a faulty one must be refused with the right line number before anything is written.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/reactions/sdr_fixture.h"

namespace reactions {
namespace {

// Returns the bytes unconverted, so the tests compare the encoding and the line ends too.
std::string fileText(const std::filesystem::path& file) {
    const std::vector<std::byte> bytes = platform::readWholeFile(file);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(SdrBuilder, WritesTheTextFilesInTheirLineFormats) {
    const testing::SdrFixture fixture(R"(
info: База
negative: Вода
gloss: 12 | Бром
term-list Y: Y001 Каталитическая реакция
reaction: RX000001.RDF | 1
sid: J2 | 01.07 | Текст
reactant: 1 | Br2 | Бром
)");
    // The description is UTF-8 but the files are Windows-1251, one byte for each Cyrillic letter,
    // with CR LF after each line.
    EXPECT_EQ(fileText(fixture.path("R_info.txt")), "\xC1\xE0\xE7\xE0\r\n");
    EXPECT_EQ(fileText(fixture.path("Texts/Gloss_Names.txt")), "12  \xC1\xF0\xEE\xEC\r\n");
    EXPECT_EQ(fileText(fixture.path("Texts/Gloss_Names_.txt")), "\xC1\xF0\xEE\xEC\r\n");
    EXPECT_EQ(fileText(fixture.path("Texts/RX000001/Names.txt")), "\xC1\xF0\xEE\xEC\r\n");
    // The number is padded to 16 columns and the abstract number to 13; three blanks then put the
    // text at column 33.
    EXPECT_EQ(fileText(fixture.path("Texts/RX000001/Библио.txt")),
              "J2" + std::string(14, ' ') + "01.07" + std::string(8, ' ') + "   \xD2\xE5\xEA\xF1\xF2\r\n");
    EXPECT_EQ(fileText(fixture.path("Texts/TERMS/Y.txt")).substr(0, 5), "Y001 ");
    // A term list without entries still gets its file, with nothing in it.
    EXPECT_EQ(fileText(fixture.path("Texts/TERMS/E.txt")), "");
}

TEST(SdrBuilder, NamesTheLineAtFault) {
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t line;
        std::string_view says;
    };
    const Case cases[] = {
        {"no colon", "info: x\nreaction RX1.RDF", 2, "\":\""},
        {"reactant before a reaction", "\nreactant: 1 | C | N", 2, "no reaction"},
        {"stage out of range", "reaction: RX000001.RDF | 1\nreactant: 7 | C | N", 2, "1 to 6"},
        {"formula too long", "reaction: RX000001.RDF | 1\nproduct: C123456789012345678901 | | N", 2, "longer than 20"},
        {"short source file name", "reaction: .RDF | 1", 1, "folder"},
        {"number with letters", "reaction: RX000001.RDF | 1a", 1, "not a number"},
        {"sixteenth reactant",
         "reaction: RX000001.RDF | 1\n" +
             [] {
                 std::string lines;
                 for (int i = 0; i < 16; ++i) lines += "reactant: 1 | C | N\n";
                 return lines;
             }(),
         17, "15 reactants"},
        {"unknown directive", "reaction: RX000001.RDF | 1\nyield: 5", 2, "unknown"},
        // Columns 17-29 of the bibliography line: a longer number would push the text out of column 33.
        {"abstract number too long", "reaction: RX000001.RDF | 1\nsid: J2 | 01.07.123456789 | Text", 2, "longer than 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = std::filesystem::temp_directory_path() / "sdr_builder_fault";
        // A folder left by an earlier run would make the check for "nothing written" fail.
        std::filesystem::remove_all(folder);
        try {
            tools::buildSdrFolder(c.text, "case.txt", folder, {.drawPictures = false});
            // Reached only when the builder accepts the faulty text.
            ADD_FAILURE() << "accepted";
        } catch (const platform::ParseError& e) {
            EXPECT_EQ(e.at, c.line);
            EXPECT_NE(std::string_view(e.what()).find(c.says), std::string_view::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(folder));  // nothing written
    }
}

}  // namespace
}  // namespace reactions
