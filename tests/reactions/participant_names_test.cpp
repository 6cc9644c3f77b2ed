/*
 * Checks how the numbers stored in a reaction turn into names, and how a name leads back to its
 * line. The fixture writes the shared name files and one reaction folder, then builds a NameLookup
 * over them, which the tests query by folder, number and glossary flag. The last test covers term
 * lists and the choice made from them.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "reactions/participant_names.h"
#include "reactions/query_terms.h"
#include "tests/reactions/sdr_fixture.h"

namespace reactions {
namespace {

// Name files written byte for byte (Windows-1251, CRLF) to pin the line formats.
class NameFiles : public ::testing::Test {
protected:
    // The files must be written before the lookup is built, because the negative names are read at
    // that point.
    NameFiles() : fixture_("") {
        // Line n of this file is the name for number -n.
        fixture_.write("Texts/F_999.txt", "\xC2\xEE\xE4\xE0\r\nEther\r\n^Cond. UV light\r\n");  // Вода
        // The code takes the first four columns and the name starts at the fifth. Code 1 appears
        // twice, and one code is padded on the left, to pin which lines match.
        fixture_.write("Texts/Gloss_Names.txt",
                       "1   Bromine\r\n12  Pd/C\r\n  7 Padded code\r\n1   Second bromine\r\n14  Acetic acid\r\n");
        fixture_.write("Texts/Gloss_Names_.txt", "Bromine\r\nShared\r\n");
        fixture_.write("Texts/rx000001/NAMES.TXT", "Benzene\r\nBromobenzene\r\n Shared\r\nShared\r\n");
        names_ = std::make_unique<NameLookup>(fixture_.sdr(), readNegativeNames(fixture_.sdr()));
    }
    // Declared before the lookup, so the files are still there when the lookup is destroyed.
    testing::SdrFixture fixture_;
    std::unique_ptr<NameLookup> names_;
};

TEST_F(NameFiles, ParticipantNames) {
    struct Case {
        const char* name;
        std::int32_t line, code;
        bool flag;
        std::string expected;
    };
    // With the flag set the code picks a glossary line; without it the line number picks from the
    // folder's own names. Anything not found gives an empty name, not an error.
    const Case cases[] = {
        {"name line", 2, 12, false, "Bromobenzene"},
        {"glossary code, line ignored", 2, 12, true, "Pd/C"},
        {"first line with the code wins", 0, 1, true, "Bromine"},
        {"blanks left of a code are part of it", 0, 7, true, ""},
        {"unknown code: empty, not the last line", 0, 99, true, ""},
        {"line 0", 0, 1, false, ""},
        {"negative line", -1, 1, false, ""},
        {"line past the end", 5, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names_->participantName("RX000001", c.line, c.code, c.flag), c.expected);
    }
}

TEST_F(NameFiles, CompoundNames) {
    EXPECT_EQ(names_->compoundName("RX000001", -1, false), "Вода");
    // A negative number leads to the shared negative names even with the glossary flag set.
    EXPECT_EQ(names_->compoundName("RX000001", -3, true), "^Cond. UV light");
    EXPECT_EQ(names_->compoundName("RX000001", -4, false), "");  // three lines: names for -1..-3 only
    EXPECT_EQ(names_->compoundName("RX000001", -300, false), "");
    // This value has no positive counterpart in 32 bits, so simply negating it to get a line
    // number would overflow.
    EXPECT_EQ(names_->compoundName("RX000001", INT32_MIN, false), "");
    EXPECT_EQ(names_->compoundName("RX000001", 1, false), "Benzene");
    EXPECT_EQ(names_->compoundName("RX000001", 14, true), "Acetic acid");
}

TEST_F(NameFiles, StructureNames) {
    // Names.txt first, compared unchanged; then Gloss_Names_.txt, compared without leading blanks.
    const auto found = names_->structureName("RX000001", "Shared");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, 4);
    EXPECT_FALSE(found->glossary);
    const auto padded = names_->structureName("RX000001", " Shared");
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->number, 3);
    const auto glossary = names_->structureName("RX000001", "  Bromine");
    ASSERT_TRUE(glossary);
    EXPECT_EQ(glossary->number, 1);
    EXPECT_TRUE(glossary->glossary);
    EXPECT_FALSE(names_->structureName("RX000001", "Toluene"));
}

TEST_F(NameFiles, FolderNamesFromTheBaseStayInsideTheFolder) {
    // A folder name of "." or "" would reach this file, so the calls below cannot fail merely
    // because there is nothing to read.
    fixture_.write("Texts/Names.txt", "Outside\r\n");
    for (const char* folder : {"..", ".", "", "RX/../..", "a\\b"}) {
        SCOPED_TRACE(folder);
        EXPECT_THROW(names_->participantName(folder, 1, 0, false), platform::EInOutError);
    }
    EXPECT_THROW(names_->participantName("RX000009", 1, 0, false), platform::EInOutError);  // no such folder
}

TEST_F(NameFiles, TermListsAndChoice) {
    fixture_.write("Texts/TERMS/Z.txt", "Z001 First\r\nZ2   Second\r\nZ003 Third\r\n#    Placeholder\r\nZ005 Fifth\r\n");
    const std::vector<TermLine> terms = readTermList(fixture_.sdr(), 'Z');
    ASSERT_EQ(terms.size(), 5u);
    // The code loses its padding blanks, while the text keeps the whole line.
    EXPECT_EQ(terms[1].code, "Z2");
    EXPECT_EQ(terms[1].text, "Z2   Second");
    // Choices match terms by position: the third and fifth are set, giving Z003 and Z005. This is
    // why the placeholder line must stay in the list.
    const ChosenTermCodes chosen = chooseTerms(terms, {false, false, true, false, true});
    EXPECT_EQ(chosen.codes, (std::vector<std::string>{"Z003", "Z005"}));
    // A choice list shorter than the terms is allowed and selects nothing beyond its end.
    EXPECT_TRUE(chooseTerms(terms, {}).empty());
    std::filesystem::remove(fixture_.path("Texts/TERMS/E.txt"));
    std::filesystem::remove(fixture_.path("R_info.txt"));
    // A missing list is an error, so it cannot be mistaken for a list without terms.
    EXPECT_THROW(readTermList(fixture_.sdr(), 'E'), platform::EInOutError);
    EXPECT_THROW(readBaseInfo(fixture_.sdr()), platform::EInOutError);
}

}  // namespace
}  // namespace reactions
