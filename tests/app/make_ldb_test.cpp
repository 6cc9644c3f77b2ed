/*
 * Writes small SD files into a scratch folder, turns them into a compound base with makeLdb and
 * reads the result back through TLocalDatabaseManager. The molecule and item helpers build the
 * text of a record, and the tests close it with the "$$$$" line themselves. What is checked is how
 * records get their keys, which fields the base offers, what happens to a record that cannot be
 * read, and how numbers are written under another locale.
 */
#include "tools/ldb_builder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/local_database_manager.h"
#include "tests/app/ldb_fixture.h"
#include "tests/support/system_conditions.h"

namespace tools {
namespace {

using app::testing::scratchFolder;

// Gives a molfile of an unbranched carbon chain with single bonds and no hydrogens. The V2000
// columns have fixed widths, so the counts need "%3d". One carbon gives zero bonds and the bond
// loop does not run.
std::string molecule(int carbons) {
    std::string text = "\n  test\n\n";
    char counts[64];
    std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", carbons, carbons - 1);
    text += counts;
    for (int a = 0; a < carbons; ++a) {
        char line[128];
        std::snprintf(line, sizeof line, "%10.4f%10.4f    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n", 1.3 * a,
                      (a % 2) * 0.75);
        text += line;
    }
    for (int b = 1; b < carbons; ++b) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d%3d  1  0  0  0  0\n", b, b + 1);
        text += line;
    }
    return text + "M  END\n";
}

// The empty line after the value ends the data item, so several items can simply be joined.
std::string item(const std::string& name, const std::string& value) { return "> <" + name + ">\n" + value + "\n\n"; }

void writeText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The atom count of the structure the base gives for a key.
std::uint32_t atomsOf(const std::filesystem::path& base, std::int32_t key) {
    const auto manager = app::TLocalDatabaseManager::Create(nullptr, base);
    core::TSimpleMolecule structure;
    std::string name, russian;
    manager->getData(key, &structure, name, russian);
    return structure.nAtoms();
}

TEST(MakeLdb, NumbersRecordsWithoutTheKeyItemAndNamesThem) {
    const auto folder = scratchFolder("make-ldb-numbers");
    writeText(folder / "in.sdf", molecule(2) + item("NAME", "ethane") + "$$$$\n" + molecule(3) + item("NAME", "пропан") +
                                     item("MP", "-187.7") + "$$$$\n");
    LdbBuildOptions options;
    // The lower-case "name" has to find the item written as NAME.
    options.nameItem = "name";
    const LdbBuildSummary summary = makeLdb(folder / "in.sdf", folder / "comp.ldb", options);
    EXPECT_EQ(summary.records, 2);
    EXPECT_TRUE(summary.failures.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "comp.ldb.tmp"));

    const auto manager = app::TLocalDatabaseManager::Create(nullptr, folder / "comp.ldb");
    core::TStringList fields;
    manager->GetFieldNames(fields);
    std::vector<std::string> names;
    for (int i = 0; i < fields.Count(); ++i) names.push_back(fields.Strings(i));
    // Structure, formula and weight first; the items in the order the file first shows them.
    EXPECT_EQ(names, (std::vector<std::string>{"STRUCTURE", "MOLFORMULA", "MOLWEIGHT", "MP", "NAME", "II", "SN"}));
    EXPECT_EQ(fields.number(3), app::kFieldNumber);
    EXPECT_EQ(fields.number(4), app::kFieldText);
    EXPECT_EQ(fields.number(5), app::kFieldInteger);
    core::TSimpleMolecule structure;
    std::string name, russian;
    // Without an item for the key, the records are numbered from 1, so key 2 is the three-carbon
    // chain.
    manager->getData(2, &structure, name, russian);
    EXPECT_EQ(name, "пропан");
    EXPECT_EQ(structure.nAtoms(), 3U);
    const auto record = manager->CreateAllEntry();
    ASSERT_TRUE(manager->ReadRecord(2, *record));
    // The input holds three carbons alone; the eight hydrogens follow from the free valences.
    // Numbers come back with two decimals, so -187.7 reads as -187.70.
    EXPECT_EQ(record->SEFromName("MOLFORMULA")->AsString(), "C3H8");
    EXPECT_EQ(record->SEFromName("MOLWEIGHT")->AsString(), "44.10");
    EXPECT_EQ(record->SEFromName("MP")->AsString(), "-187.70");
}

TEST(MakeLdb, TakesTheKeyFromTheItemAskedFor) {
    const auto folder = scratchFolder("make-ldb-key");
    // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold. A key passed
    // through such a float would become 16777216 and not be found.
    writeText(folder / "in.sdf", molecule(1) + item("CAS", "74") + "$$$$\n" + molecule(2) + item("CAS", "16777217") + "$$$$\n");
    LdbBuildOptions options;
    options.idItem = "cas";
    makeLdb(folder / "in.sdf", folder / "comp.ldb", options);
    EXPECT_EQ(atomsOf(folder / "comp.ldb", 16777217), 2U);
    EXPECT_EQ(atomsOf(folder / "comp.ldb", 74), 1U);
}

// The import used to drop records it could not read without a word.
TEST(MakeLdb, RecordsThatCannotBeImportedAreCounted) {
    const auto folder = scratchFolder("make-ldb-failures");
    std::string broken = molecule(2);
    // The nine characters are three columns of three, so the replacement keeps the line's layout
    // and changes just the second atom number.
    broken.replace(broken.find("  1  2  1"), 9, "  1  1  1");  // a bond from an atom to itself
    writeText(folder / "in.sdf", molecule(1) + "$$$$\n" + broken + item("NAME", "bad") + "$$$$\n" + molecule(3) + "$$$$\n");
    const LdbBuildSummary summary = makeLdb(folder / "in.sdf", folder / "comp.ldb");
    EXPECT_EQ(summary.records, 2);
    ASSERT_EQ(summary.failures.size(), 1U);
    EXPECT_EQ(summary.failures[0].sdRecord, 2);
    EXPECT_EQ(atomsOf(folder / "comp.ldb", 3), 3U) << "the records after it keep their numbers";
}

TEST(MakeLdb, WeightsAreWrittenWithAPointUnderADecimalCommaLocale) {
    const auto folder = scratchFolder("make-ldb-locale");
    // The molecule helper formats coordinates with snprintf, which takes its decimal sign from the
    // locale. The file must therefore be written before the comma locale is set up, or 0.0000
    // would become 0,0000.
    writeText(folder / "in.sdf", molecule(2) + item("MP", "-183.3") + "$$$$\n");  // the input in the C locale
    const platform::testing::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (scripts/setup makes de_DE.UTF-8)";
    makeLdb(folder / "in.sdf", folder / "comp.ldb");
    const auto manager = app::TLocalDatabaseManager::Create(nullptr, folder / "comp.ldb");
    const auto record = manager->CreateAllEntry();
    ASSERT_TRUE(manager->ReadRecord(1, *record));
    EXPECT_EQ(record->SEFromName("MOLWEIGHT")->AsString(), "30.07");
    EXPECT_EQ(record->SEFromName("MP")->AsString(), "-183.30");
}

}  // namespace
}  // namespace tools
