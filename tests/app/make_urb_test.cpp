/*
 * Builds a structure index from SD text and reads it back to compare it with what went in. The
 * usual path is text to readUrbSdFile, its UrbBuildInput to buildUrb, and the resulting bytes
 * through load into an app::UrbFile; makeUrb is tested on real files instead. Records, references
 * and reactions are numbered from 1 in the index, while the input's structures vector counts from
 * 0. Comparisons with known InChI keys run when the InChI library can be loaded.
 */
#include "tools/urb_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <map>
#include "app/local_database_manager.h"
#include "app/urb_file.h"
#include "core/formula.h"
#include "geometry/inchi_binding.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text_codec.h"
#include "tests/app/ldb_fixture.h"
#include "tools/ldb_builder.h"

namespace tools {
namespace {

// Gives a V2000 molfile whose atoms lie on a zigzag line, 1.3 apart in x and alternating between 0
// and 0.75 in y. A bond is {first atom, second atom, order} with atoms numbered from 1; order 4
// marks an aromatic bond. The name goes on the first line, which the reader falls back on when a
// record has no NAME item.
std::string molfile(const std::string& name, const std::vector<std::string>& atoms,
                    const std::vector<std::array<int, 3>>& bonds) {
    char counts[64];
    std::snprintf(counts, sizeof counts, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds.size());
    std::string text = name + "\n  test\n\n" + counts;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        char line[128];
        // The symbol is padded to three columns, so nitrogen gives " N   0  0". The ammonium test
        // searches for exactly these nine characters to set a charge, so a change of this format
        // must be carried over there.
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                      1.3 * static_cast<double>(i), (i % 2) * 0.75, 0.0, atoms[i].c_str());
        text += line;
    }
    for (const auto& bond : bonds) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0\n", bond[0], bond[1], bond[2]);
        text += line;
    }
    return text + "M  END\n";
}

// The value may span several lines and must bring its own final newline; the one added here makes
// the empty line that ends the item.
std::string item(const std::string& name, const std::string& lines) { return "> <" + name + ">\n" + lines + "\n"; }

// The part before the bar becomes the description and the part after it the catalogue number. The
// second reference has no bar, so its catalogue number stays empty.
const std::string kRef1 = "ЖОрХ 85 21:512 Иванов И.И. Синтез спиртов|RU-1985-21-512";
const std::string kRef2 = "Tetrahedron 1990, 46, 1";

// Four records: ethanol and dimethyl ether, which share the formula C2H6O, then acetic acid, which
// carries the reaction, and methane without any items. The reaction names its participants by
// record number, so "1=3/85" makes acetic acid from ethanol with a yield of 85. Adding or moving a
// record shifts these numbers and the expectations of several tests.
std::string sdFile() {
    return molfile("ethanol", {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}}) + item("NAME", "этанол|спирт этиловый\n") +
           item("REFS", kRef1 + "\n") + item("TERMS", "A 12|чистота 99%\nB 3\n") +
           item("DICTIONARY", "A 12 ИК-спектр\nA 7 ЯМР-спектр\nB 3 синтез\n") + "$$$$\n" +
           molfile("dimethyl ether", {"C", "O", "C"}, {{1, 2, 1}, {2, 3, 1}}) + item("REFS", kRef1 + "\n" + kRef2 + "\n") +
           "$$$$\n" + molfile("acetic acid", {"C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}}) +
           item("NAME", "уксусная кислота\n") + item("REFS", kRef1 + "\n") + item("GLOSSARY", "1\n") +
           item("REACTION",
                "1=3/85\nSOLVENT 1 вода\nCATALYST 1 #4 KMnO4\nOTHER 1 *#99001 пероксид водорода\nOTHER 2 *#2 эфир\n"
                "T 1 80-85\nTIME 2 3 ч\nTERM A 7|окисление\n"
                "COMMENT кипячение\nNAMED окисление спиртов\n") +
           "$$$$\n" + molfile("methane", {"C"}, {}) + "$$$$\n";
}

// Parses the text anew on every call, so no test builds from an input that an earlier build has
// already used.
UrbBuildInput input() {
    std::istringstream in(sdFile());
    return readUrbSdFile(in, "fixture.sdf");
}

app::UrbFile load(const std::vector<std::byte>& bytes) {
    return app::UrbFile(std::make_unique<platform::MemoryStream>(bytes), "built.urb");
}

TEST(MakeUrb, WritesAnIndexWithEveryTableAsDescribed) {
    UrbBuildInput build = input();
    app::UrbFile file = load(buildUrb(build));

    ASSERT_EQ(file.structureCount(), 4);
    EXPECT_EQ(file.structureName(1), "этанол|спирт этиловый");
    EXPECT_EQ(file.structureName(2), "dimethyl ether");  // no NAME: the molfile's name line
    EXPECT_EQ(file.readDisplayName(3), "уксусная кислота");

    // Structures of one formula share its entry; formulas are listed in formula order.
    EXPECT_EQ(file.structure(1).formulaNumber, file.structure(2).formulaNumber);
    std::vector<std::string> listed;
    // The enumerator holds formula numbers in listing order, not in the order of storing. CH4
    // comes first although its record is the last one, and although plain text comparison would
    // put "C2H4O2" before it.
    for (std::int32_t number : file.tables().fformulaEnumerator) listed.push_back(file.formula(number).text);
    EXPECT_EQ(listed, (std::vector<std::string>{"CH4", "C2H4O2", "C2H6O"}));

    // The GLOSSARY item of the third record is what clears this property; the first record has no
    // such item.
    EXPECT_TRUE(file.structure(1).isNonGlossary());
    EXPECT_FALSE(file.structure(3).isNonGlossary());

    // Three records cite the first reference, yet it is stored once: equal reference lines are
    // merged.
    ASSERT_EQ(file.referenceCount(), 2);
    // A label is the first 13 characters of the reference. "ЖОрХ 85 21:512" loses its last digit,
    // and "Tetrahedron 1990" keeps just the 1 of the year. The count is in characters, not in
    // UTF-8 bytes, where a Cyrillic letter takes two.
    EXPECT_EQ(file.referenceLabel(1), "ЖОрХ 85 21:51");
    EXPECT_EQ(file.referenceLabel(2), "Tetrahedron 1");
    EXPECT_EQ(file.readBibliography(1).catalogueId, "RU-1985-21-512");
    EXPECT_EQ(file.readBibliography(1).description, "ЖОрХ 85 21:512 Иванов И.И. Синтез спиртов");
    EXPECT_EQ(file.readBibliography(2).description, kRef2);
    EXPECT_EQ(file.readBibliography(2).catalogueId, "");

    // Terms of a structure in each of its references; structures without terms tied by plain rows;
    // a reaction participant listed under the reaction's reference.
    ASSERT_EQ(file.termCount(), 2);
    // Terms are counted from 0 here, unlike structures and references. The two entries are A 12
    // and B 3 from the TERMS item; A 7, which appears in the dictionary and in the reaction, adds
    // no entry.
    EXPECT_EQ(file.term(0).code, "A");
    EXPECT_EQ(file.term(0).number, 12);
    struct Row {
        std::int32_t s, r, t;
    };
    // Structure, reference and term index of the expected rows, where -1 means no term. Ethanol
    // has two terms in one reference and so two rows; the ether has no terms but two references,
    // also two rows. Methane cites nothing and gets none.
    const Row rows[] = {{1, 1, 0}, {1, 1, 1}, {2, 1, -1}, {2, 2, -1}, {3, 1, -1}};
    ASSERT_EQ(file.termRowCount(), 5);
    for (std::int32_t t = 1; t <= 5; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(file.termRow(t).structureId, rows[t - 1].s);
        EXPECT_EQ(file.termRow(t).referenceId, rows[t - 1].r);
        EXPECT_EQ(file.termRow(t).termIndex, rows[t - 1].t);
    }
    EXPECT_EQ(file.getTermComment(1), "чистота 99%");
    EXPECT_EQ(file.getTermComment(2), "");

    const app::UrbReactionEntry reactions = file.readReactions(1);
    // Reagents appear with their record number and products with the negated one, so "1=3" gives 1
    // and -3.
    EXPECT_EQ(reactions.participants, (std::vector<std::int32_t>{1, -3}));
    ASSERT_EQ(reactions.records.size(), 1u);
    const app::TReactionData& record = *reactions.records[0];
    EXPECT_EQ(record.GetReactionString(), "1=3/85");
    ASSERT_EQ(record.FCatalysts.size(), 1u);
    // "CATALYST 1 #4 KMnO4" reads as stage 1, compound 4, then the text. Without a star before the
    // number sign the participant is not registered.
    EXPECT_EQ(record.FCatalysts[0].compound, 4);
    EXPECT_EQ(record.FCatalysts[0].text, "KMnO4");
    EXPECT_EQ(record.FCatalysts[0].registered, 0);
    EXPECT_EQ(record.FSolvents[0].text, "вода");
    // "*#k": registered, a record of the file or a compound only the compound base holds.
    ASSERT_EQ(record.FNonIndex.size(), 2u);
    EXPECT_EQ(record.FNonIndex[0].compound, 99001);
    EXPECT_EQ(record.FNonIndex[0].registered, 1);
    EXPECT_EQ(record.FNonIndex[0].text, "пероксид водорода");
    EXPECT_EQ(record.FNonIndex[1].compound, 2);
    EXPECT_EQ(record.FNonIndex[1].registered, 1);
    // "TIME 2 3 ч" starts with the stage, so the number kept beside the text is 2.
    EXPECT_EQ(record.FTime.number(0), 2);
    ASSERT_EQ(record.FCharact.size(), 1u);
    EXPECT_EQ(record.FCharact[0].Text, "окисление");
    EXPECT_EQ(record.fNamedReaction, "окисление спиртов");
    // A reference without reactions gives an empty entry and does not throw.
    EXPECT_TRUE(file.readReactions(2).participants.empty());

    core::TSimpleMolecule acid;
    file.readStructure(3, acid);
    // The four atoms are the two carbons and two oxygens; the hydrogens are not stored as atoms.
    EXPECT_EQ(acid.nAtoms(), 4u);
    EXPECT_EQ(acid.nBonds(), 3u);
}

TEST(MakeUrb, StoredStructuresCarryTheirScreens) {
    const auto anyScreen = [](const core::TSimpleMolecule::TRecordIdentifiers& ids) {
        return std::any_of(ids.screens.begin(), ids.screens.end(), [](std::uint32_t w) { return w != 0; });
    };
    // The two builds differ in their options alone, so screens present in one and absent in the
    // other must come from computeIndices. Each build gets a freshly parsed input.
    UrbBuildInput withIndices = input();
    app::UrbFile indexed = load(buildUrb(withIndices));
    UrbBuildInput without = input();
    app::UrbFile bare = load(buildUrb(without, {.computeIndices = false, .computeKeys = false}));
    // Methane, a lone carbon, sets no screen bit.
    for (std::int32_t s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(anyScreen(indexed.readIdentifiers(s)));
        EXPECT_FALSE(anyScreen(bare.readIdentifiers(s)));
    }
}

TEST(MakeUrb, RefusesDataItemsItCannotRead) {
    // A valid methane record, so the item added in a case is the sole reason for the refusal.
    const std::string base = molfile("m", {"C"}, {});
    struct Case {
        const char* name;
        std::string text;
    };
    // The REFS item in several cases is there so that the missing reference does not cause the
    // error instead. The participant cases mark the border of the numbers: sdFile may use
    // "*#99001", but here the same number without the star is refused, and so is 98999 with it.
    const Case cases[] = {
        {"reaction naming a missing record", base + item("REFS", "x\n") + item("REACTION", "1=9\n") + "$$$$\n"},
        {"reaction without a reference", base + item("REACTION", "1=1\n") + "$$$$\n"},
        {"term key with a digit", base + item("TERMS", "A1 5\n") + "$$$$\n"},
        {"term code that is no number", base + item("TERMS", "A x\n") + "$$$$\n"},
        {"unknown reaction line", base + item("REFS", "x\n") + item("REACTION", "1=1\nHEAT 5\n") + "$$$$\n"},
        {"stored participant beyond the records",
         base + item("REFS", "x\n") + item("REACTION", "1=1\nOTHER 1 #99001 x\n") + "$$$$\n"},
        {"registered participant neither a record nor in the compound base",
         base + item("REFS", "x\n") + item("REACTION", "1=1\nOTHER 1 *#98999 x\n") + "$$$$\n"},
        {"dictionary code of six digits", base + item("DICTIONARY", "A 123456 text\n") + "$$$$\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        // The error must already come from reading; no index is built for these texts.
        EXPECT_THROW(readUrbSdFile(in, "bad.sdf"), platform::ParseError);
    }
}

TEST(MakeUrb, WritesTheIndexAndItsDictionariesToFiles) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "make_urb_test";
    // The folder has a fixed name, so files left by an interrupted run are removed before they can
    // be mistaken for new output.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        // The enclosing block ends the writer's life before makeUrb opens the same file.
        platform::FileStream sd(folder / "in.sdf", platform::FileStream::Mode::Create);
        const std::string text = sdFile();
        sd.writeExact(text.data(), text.size());
    }
    const UrbBuildSummary summary = makeUrb(folder / "in.sdf", folder / "out.urb");
    EXPECT_EQ(summary.structures, 4u);
    EXPECT_EQ(summary.formulas, 3u);
    EXPECT_EQ(summary.references, 2u);
    EXPECT_EQ(summary.reactions, 1u);
    // One dictionary for each key of the DICTIONARY item, here A and B.
    EXPECT_EQ(summary.dictionaries, 2u);
    EXPECT_EQ(app::UrbFile(folder / "out.urb").tables().fstructures.size(), 4u);  // every table checked

    const std::vector<std::byte> dictionary = platform::readWholeFile(folder / "comp.A");
    const std::string text =
        platform::cp1251ToUtf8(std::string(reinterpret_cast<const char*>(dictionary.data()), dictionary.size()));
    // The dictionary lies beside the index, in code page 1251 with CRLF line ends. Codes are
    // padded to five digits, which is why a code of six digits is refused on reading. The entries
    // keep the order of the input, 12 before 7.
    EXPECT_EQ(text, "00012 ИК-спектр\r\n00007 ЯМР-спектр\r\n");
    std::filesystem::remove_all(folder);
}

// A record from a 3-D file (a ligand as docking sets hold it, every hydrogen an atom) is stored as a
// drawing: hydrogens become counts, the atoms lie in the plane apart from each other, bonds of one
// length; the formula and the key are those of the molecule. A flat record keeps its coordinates.
TEST(MakeUrb, ARecordWithDepthIsStoredAsADrawing) {
    const std::vector<std::byte> sd = platform::readWholeFile(std::filesystem::path(TEST_DATA) / "anilinopyrimidine_3d.sdf");
    // The 3-D record comes first, so it is structures[0] in the input and structure 1 in the
    // index, and the flat ethanol follows it.
    std::istringstream in(std::string(reinterpret_cast<const char*>(sd.data()), sd.size()) + sdFile());
    UrbBuildInput build = readUrbSdFile(in, "anilinopyrimidine_3d.sdf");
    const core::TSimpleMolecule& flat = *build.structures[1].molecule;
    EXPECT_DOUBLE_EQ(flat.atoms().GetXCoor(2), 1.3);
    EXPECT_DOUBLE_EQ(flat.atoms().GetYCoor(2), -0.75);  // the model's y runs down

    const core::TSimpleMolecule& drawn = *build.structures[0].molecule;
    ASSERT_EQ(drawn.nAtoms(), 13u) << "10 carbons and 3 nitrogens, no hydrogen atom";
    const auto position = [&](std::uint32_t a) { return std::pair(drawn.atoms().GetXCoor(a), drawn.atoms().GetYCoor(a)); };
    const auto distance = [&](std::uint32_t a, std::uint32_t b) {
        const auto [xa, ya] = position(a);
        const auto [xb, yb] = position(b);
        return std::hypot(xa - xb, ya - yb);
    };
    // Starts above any bond length that can occur, so the first bond replaces it.
    double shortest = 1e9, longest = 0;
    for (std::uint32_t b = 1; b <= drawn.nBonds(); ++b) {
        const double length = distance(drawn.bonds().GetAtomNumber(b, 1), drawn.bonds().GetAtomNumber(b, 2));
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    // Bond lengths may differ by less than five percent, which leaves room for rounding in the
    // layout.
    EXPECT_LT(longest, shortest * 1.05);
    for (std::uint32_t a = 1; a <= drawn.nAtoms(); ++a) {
        EXPECT_EQ(drawn.atoms().GetZCoor(a), 0.0) << a;
        // Compares every pair of atoms, bonded or not. A bonded pair passes by the definition of
        // shortest, so the test bites on atoms without a common bond that the layout has put on
        // top of each other.
        for (std::uint32_t b = a + 1; b <= drawn.nAtoms(); ++b) EXPECT_GT(distance(a, b), 0.8 * shortest) << a << "-" << b;
    }

    app::UrbFile file = load(buildUrb(build));
    // The nine hydrogens are no longer atoms of the structure but still count in the formula.
    EXPECT_EQ(file.formula(file.structure(1).formulaNumber).text, "C10H9N3");
    if (geometry::LoadInChILibrary()) {
        EXPECT_EQ(file.inChIKey(1), "XGXNTJHZPBRBHJ-UHFFFAOYSA-N");
    }
}

// Rings drawn with aromatic bonds are stored under the key of their Kekule structure: the search
// indices leave every aromatic bond the ring value of a benzene ring, which hid the five-membered
// rings that keep the NH, and the key told of another compound.
TEST(MakeUrb, AromaticBondsAreKeyedAsTheirKekuleStructure) {
    if (!geometry::LoadInChILibrary()) GTEST_SKIP() << "no InChI library";
    // Both molecules are fused rings with order 4 on every ring bond and no hydrogens given. In
    // the first, both nitrogens must be found to carry a hydrogen; in the second the methyl group
    // sits on the middle nitrogen and no ring nitrogen has one.
    const std::string text =
        molfile("pyrrolo[3,2-b]pyrrole", {"C", "C", "C", "N", "C", "C", "C", "N"},
                {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 7, 4}, {7, 3, 4}, {7, 8, 4}, {8, 1, 4}}) +
        "$$$$\n" +
        molfile("2-methylbenzotriazole", {"C", "N", "N", "C", "C", "C", "C", "C", "C", "N"},
                {{1, 2, 1},
                 {2, 3, 4},
                 {3, 4, 4},
                 {4, 5, 4},
                 {5, 6, 4},
                 {6, 7, 4},
                 {7, 8, 4},
                 {8, 9, 4},
                 {9, 4, 4},
                 {9, 10, 4},
                 {10, 2, 4}}) +
        "$$$$\n";
    std::istringstream in(text);
    UrbBuildInput build = readUrbSdFile(in, "aromatic.sdf");
    app::UrbFile file = load(buildUrb(build));
    // Four CH and two NH give the six hydrogens. A nitrogen that lost its hydrogen would already
    // show here, before the keys are compared.
    EXPECT_EQ(file.formula(file.structure(1).formulaNumber).text, "C6H6N2");
    EXPECT_EQ(file.inChIKey(1), "AGTXZUSQQMGXGX-UHFFFAOYSA-N");
    EXPECT_EQ(file.formula(file.structure(2).formulaNumber).text, "C7H7N3");
    EXPECT_EQ(file.inChIKey(2), "PWORFEDVDWBHSJ-UHFFFAOYSA-N");
}

// One SD file built twice gives the same bytes: the hydrogens the reader adds to an ammonium
// nitrogen and the new layout of a 3-D record take no choice from the clock.
TEST(MakeUrb, TheSameFileGivesTheSameIndexEveryTime) {
    const std::vector<std::byte> sd = platform::readWholeFile(std::filesystem::path(TEST_DATA) / "anilinopyrimidine_3d.sdf");
    // The charge in the atom block (code 3), where the repair sees it.
    std::string ammonium = molfile("methylammonium", {"C", "N"}, {{1, 2, 1}});
    ammonium.replace(ammonium.find(" N   0  0"), 9, " N   0  3");
    const std::string text = std::string(reinterpret_cast<const char*>(sd.data()), sd.size()) + ammonium + "$$$$\n";
    const auto build = [&] {
        std::istringstream in(text);
        UrbBuildInput input = readUrbSdFile(in, "twice.sdf");
        // Carbon, nitrogen and three hydrogens on the nitrogen make five; those of the methyl
        // group stay a count.
        EXPECT_EQ(input.structures.at(1).molecule->nAtoms(), 5u) << "the ammonium nitrogen gets its hydrogens as atoms";
        return buildUrb(input);
    };
    // The lambda parses the text again on each call, so the comparison covers the reader as well
    // as the builder.
    const std::vector<std::byte> first = build();
    EXPECT_TRUE(build() == first);
}

}  // namespace
}  // namespace tools

namespace tools {
namespace {

TEST(MakeUrb, TheSampleCompoundsBuildAnIndexWhoseEveryEntryReads) {
    const std::filesystem::path sample = SAMPLE_COMPOUNDS;
    const std::vector<std::byte> sd = platform::readWholeFile(sample);
    std::istringstream in(std::string(reinterpret_cast<const char*>(sd.data()), sd.size()));
    UrbBuildInput build = readUrbSdFile(in, sample.string());
    app::UrbFile file = load(buildUrb(build));
    EXPECT_GE(file.structureCount(), 300);
    std::map<std::string, std::string> keys;
    for (std::int32_t s = 1; s <= file.structureCount(); ++s) {
        // A key has 14, 10 and 1 letters joined by two hyphens, 27 characters in all. The length
        // is checked whether or not the InChI library loads.
        EXPECT_EQ(file.inChIKey(s).size(), 27u) << s;
        keys[file.structureName(s)] = file.inChIKey(s);
    }
    // Stereoisomers share the first block of their keys, and only that, when the library gives keys.
    if (geometry::LoadInChILibrary()) {
        // The lookup throws if the sample has no compound of that exact name, so renaming one in
        // the sample data breaks the test.
        const std::string r = keys.at("(R)-бутан-2-ол|(R)-втор-бутиловый спирт");
        const std::string s = keys.at("(S)-бутан-2-ол|(S)-втор-бутиловый спирт");
        EXPECT_NE(r, s);
        // The first 14 letters encode the skeleton, which both isomers share; the stereochemistry
        // goes into the second block.
        EXPECT_EQ(r.substr(0, 14), s.substr(0, 14));
        EXPECT_EQ(keys.at("бензол"), "UHOVQNZJYSORNB-UHFFFAOYSA-N");
    }
    for (std::int32_t s = 1; s <= file.structureCount(); ++s) {
        core::TSimpleMolecule molecule;
        std::string name;
        file.readStructure(s, molecule, &name);
        EXPECT_GT(molecule.nAtoms(), 0u) << s;
        EXPECT_FALSE(name.empty()) << s;
        // The formula counted from the stored structure must equal the one in the formula table.
        // The lambda is called on the spot because ParseFormulaText fills an argument and returns
        // no formula to compare with.
        EXPECT_EQ(molecule.BFormula(),
                  [&] {
                      std::string text = file.formula(file.structure(s).formulaNumber).text;
                      core::TFormula formula;
                      core::ParseFormulaText(text, formula);
                      return formula;
                  }())
            << s << " " << name;
    }
    // The sum over the references must match the number of input reactions, which shows a reaction
    // that was lost or listed twice.
    std::size_t reactions = 0;
    for (std::int32_t r = 1; r <= file.referenceCount(); ++r) reactions += file.readReactions(r).records.size();
    EXPECT_EQ(reactions, build.reactions.size());
}

// The sample's reactions name their reagents, solvents and catalysts by registered numbers that
// only the compound base holds: each is found in the base made from the sample's reagents, with a
// structure and its own name, so the stage pictures draw them from there.
TEST(MakeUrb, TheSampleReagentsAreFoundInTheCompoundBase) {
    const std::filesystem::path sample = SAMPLE_COMPOUNDS;
    const std::vector<std::byte> sd = platform::readWholeFile(sample);
    std::istringstream in(std::string(reinterpret_cast<const char*>(sd.data()), sd.size()));
    const UrbBuildInput build = readUrbSdFile(in, sample.string());
    const std::filesystem::path folder = app::testing::scratchFolder("sample-reagents");
    LdbBuildOptions options;
    options.nameItem = "NAME";
    ASSERT_TRUE(makeLdb(SAMPLE_REAGENTS, folder / "comp.ldb", options).written);
    const auto base = app::TLocalDatabaseManager::Create(nullptr, folder / "comp.ldb");

    int found = 0;
    for (const UrbReactionInput& reaction : build.reactions)
        for (const auto* group : {&reaction.record->FSolvents, &reaction.record->FCatalysts, &reaction.record->FNonIndex})
            for (const app::TParticipantItem& item : *group) {
                // Participants that are not registered, or whose number is not reserved for the
                // compound base, are passed over.
                if (!item.registered || !app::onlyInCompoundBase(item.compound)) continue;
                SCOPED_TRACE(item.text);
                core::TSimpleMolecule structure;
                std::string name, russian;
                base->getData(item.compound, &structure, name, russian);
                EXPECT_GT(structure.nAtoms(), 0u);
                EXPECT_EQ(name, item.text);
                ++found;
            }
    // Keeps the loops from passing without having checked anything. The count is of uses, so a
    // reagent named in two reactions counts twice.
    EXPECT_GE(found, 20);
}

}  // namespace
}  // namespace tools
