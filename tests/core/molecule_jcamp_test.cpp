/*
 * Checks the JCAMP chemical structure blocks that TSimpleMolecule writes with JCAMP_Save and reads
 * with JCAMP_Load. The Jcamp fixture pins the program folder, date and time so that written text
 * can be compared exactly or fed back to the reader. The reader tests build their blocks from
 * lines, load them and look at the atoms, bonds, header values and warnings that result. Rows are
 * read in file order, so a row can refer only to atoms listed before it, and a row that cannot be
 * used leaves a warning in the molecule's last error while the read goes on.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/string_list.h"
#include "core/text_file.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

// Blocks are written with the program folder, date and time fixed, so that the text is known.
class Jcamp : public ::testing::Test {
protected:
    // The folder is printed in the block's second line. It is set outside the fixture object, so
    // TearDown has to reset it or later tests would see it.
    void SetUp() override { platform::setProgramFolder("/opt/q"); }
    void TearDown() override { platform::setProgramFolder({}); }

    static TDateTime date() { return ParseDateText("2024:5:17"); }
    static TDateTime time() { return ParseTimeText("13:45:30"); }

    // Passes no optional header, so the block holds only what the molecule and the fixed values
    // supply. The owner "(C) Lab" is written unchanged, while a plain "Lab" is expanded with the
    // current year, which would make the text depend on the clock.
    static std::string save(TSimpleMolecule& mol) {
        std::ostringstream out;
        TextWriter writer(out);
        EXPECT_TRUE(mol.JCAMP_Save(writer, "", "", "", "", "(C) Lab", "", "", 0, "", date(), time(), nullptr, nullptr));
        return out.str();
    }
};

// Lines joined as a file holds them.
std::string block(const std::vector<std::string>& lines) {
    // The last line gets its line end too, so a block compares equal to what the writer produces.
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Everything one JCAMP_Load call hands back. The ids start at -1 so that an id the reader never
// set can be told from one it read.
struct Read {
    std::unique_ptr<TSimpleMolecule> mol = std::make_unique<TSimpleMolecule>();
    std::int32_t blockId = -1, crossId = -1;
    TStringList names, values, lines;
    std::string value(const std::string& name) const {
        for (int k = 0; k < names.Count(); ++k)
            if (names.Strings(k) == name) return values.Strings(k);
        return "<none>";
    }
};

// A false result is reported but does not stop the test, so the caller still gets whatever was
// read.
Read load(const std::string& text) {
    std::istringstream in(text);
    TextReader reader(in);
    Read read;
    EXPECT_TRUE(read.mol->JCAMP_Load(reader, read.blockId, read.crossId, &read.names, &read.values, &read.lines));
    return read;
}

std::vector<int> bondTypes(const TSimpleMolecule& mol) {
    std::vector<int> types;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) types.push_back(mol.bonds().GetBondType(b));
    return types;
}

TEST_F(Jcamp, WritesTheBlockOfASmallMolecule) {
    // The larger side of the drawing, here 30, is spread over 30000 raster units, which gives the
    // factor 30 / 30000 = 0.001. The raster's y runs the other way, measured from ymin plus that
    // extent: (0 + 30 - 0) / 0.001 = 30000 for both atoms.
    auto methanol = molecule({{"C", 0, 0}, {"O", 30, 0}}, {{1, 2}});
    EXPECT_EQ(save(*methanol), block({
                                   "##TITLE= CHEMICAL STRUCTURE",
                                   "##JCAMP-CS= 3.7 $$Program /opt/q/",
                                   "##$DATA_TYPE= CHEMICAL STRUCTURE",
                                   "##OWNER= (C) Lab",
                                   "##DATE= 24/05/17",
                                   "##TIME= 13:45:30",
                                   "##MOLFORM= C H4 O ",
                                   "##MW= 32.04",
                                   "##ATOMLIST=$$ AN      AS    NH",
                                   "    1      C      3",
                                   "    2      O      1",
                                   "##BONDLIST=$$ AN1   AN2   BT",
                                   "     1     2   S",
                                   "##MAX_RASTER= 30000",
                                   "##XY_RASTER_FACTOR= 0.0010000",
                                   "##XY_RASTER= ",
                                   "$$  AN     X     Y     Z",
                                   "     1     0 30000     0",
                                   "     2 30000 30000     0",
                                   "##END=",
                               }));
}

TEST_F(Jcamp, WritesTheHeaderRecordsItIsGivenAndReadsThemBack) {
    TSimpleMolecule empty;
    TStringList keys, values;
    // The writer trims and upper-cases the extra labels, so " ##$Solvent " becomes "##$SOLVENT=".
    // The second pair has an empty value and leaves no line in the block.
    keys.Add(" ##$Solvent ");
    values.Add("water ");
    keys.Add("##$Empty");
    values.Add("");
    std::ostringstream out;
    TextWriter writer(out);
    ASSERT_TRUE(empty.JCAMP_Save(writer, "5.01", "67-56-1", "Methanol", "methanol\r\nmethyl alcohol", "Lab", "Synthesis", "IR", 3,
                                 "4", date(), time(), &keys, &values));
    // The owner line carries the current year, the one part of the block the fixture cannot fix.
    const int year = static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())).year());
    // No atoms: no formula, weight, tables or raster.
    EXPECT_EQ(out.str(), block({
                             "##TITLE= CHEMICAL STRUCTURE",
                             "##JCAMP-CS= 5.01 $$Program /opt/q/",
                             "##$DATA_TYPE= CHEMICAL STRUCTURE",
                             "##BLOCK_ID= 3",
                             "##ORIGIN= Synthesis",
                             "##OWNER= Copyright(C) by Lab (" + std::to_string(year) + ")",
                             "##CROSS_REFERENCE=IR:BLOCK_ID= 4",
                             "##DATE= 24/05/17",
                             "##TIME= 13:45:30",
                             "##NAMES=",
                             "methanol",
                             "methyl alcohol",
                             "##CAS REGISTRY NO= 67-56-1",
                             "##CAS NAME= Methanol",
                             "##$SOLVENT= water",
                             "##END=",
                         }));

    const Read read = load(out.str());
    // The same text goes back through the reader. Labels come back without their "##" and "$",
    // underscores in them as spaces, and the version without the program comment after "$$".
    EXPECT_EQ(read.mol->nAtoms(), 0u);
    EXPECT_EQ(read.blockId, 3);
    EXPECT_EQ(read.crossId, 4);  // the writer's "BLOCK_ID=" is understood as well as "BLOCK ID="
    EXPECT_EQ(read.value("TITLE"), "CHEMICAL STRUCTURE");
    EXPECT_EQ(read.value("JCAMP-CS"), "5.01");
    EXPECT_EQ(read.value("DATA TYPE"), "CHEMICAL STRUCTURE");
    EXPECT_EQ(read.value("ORIGIN"), "Synthesis");
    EXPECT_EQ(read.value("NAMES"), "methanol\r\nmethyl alcohol");
    EXPECT_EQ(read.value("CAS REGISTRY NO"), "67-56-1");
    EXPECT_EQ(read.value("CAS NAME"), "Methanol");
    EXPECT_EQ(read.value("SOLVENT"), "water");
    EXPECT_EQ(read.value("DATE"), "24/05/17");  // slashes are no date the reader converts
    EXPECT_EQ(read.value("TIME"), "13:45:30");
}

TEST_F(Jcamp, RoundTripKeepsAtomsBondsChargesIsotopesStereoAndShape) {
    // Eight atoms and eleven bonds, each bond with a type of its own from 1 to 11, so that one
    // round trip shows what becomes of every type.
    auto mol = molecule(
        {{"C", 0, 0}, {"C", 30, 0}, {"O", 60, 0}, {"N", 0, 30}, {"D", 30, 30}, {"Cl", 60, 30}, {"C", 15, 45}, {"C", 45, 45}},
        {{1, 2, 1},
         {2, 3, 2},
         {1, 4, 3},
         {4, 5, 4},
         {5, 6, 6},
         {2, 7, 9},
         {3, 8, 10},
         {6, 8, 11},
         {7, 8, 5},
         {1, 6, 7},
         {1, 8, 8}});
    TAtomArray& atoms = mol->atoms();
    atoms.SetIzotopDifference(1, 1);
    atoms.SetCharge(2, 1);
    atoms.SetCharge(3, -1);
    atoms.SetRadical(4, 2);
    atoms.SetStereo(7, 1);
    atoms.SetStereo(8, 2);
    atoms.SetZCoor(7, 3);
    mol->bonds().SetStereo(2, 2);
    mol->DefineConn();

    const Read read = load(save(*mol));
    const TSimpleMolecule& back = *read.mol;
    ASSERT_EQ(back.nAtoms(), 8u);
    struct AtomExpect {
        int code, isotope, charge, radical, stereo;
    };
    // Two atoms come back in another form than they were given. Atom 4 was marked with radical 2
    // and returns with 1, and atom 5, built as "D", returns as element 1 with an isotope
    // difference of 1.
    const AtomExpect atomsBack[] = {{6, 1, 0, 0, 0}, {6, 0, 1, 0, 0},  {8, 0, -1, 0, 0}, {7, 0, 0, 1, 0},
                                    {1, 1, 0, 0, 0}, {17, 0, 0, 0, 0}, {6, 0, 0, 0, 1},  {6, 0, 0, 0, 2}};
    for (std::uint32_t a = 1; a <= 8; ++a) {
        SCOPED_TRACE(a);
        const AtomExpect& e = atomsBack[a - 1];
        EXPECT_EQ(back.atoms().GetPeriodicPosition(a), e.code);
        EXPECT_EQ(back.atoms().GetIzotopDifference(a), e.isotope);
        EXPECT_EQ(back.atoms().GetCharge(a), e.charge);
        EXPECT_EQ(back.atoms().GetRadical(a), e.radical);
        EXPECT_EQ(back.atoms().GetStereo(a), e.stereo);
        // x moved by -xmin, y by -(ymin + extent), depth kept in raster units of the extent 60.
        EXPECT_NEAR(back.atoms().GetXCoor(a), mol->atoms().GetXCoor(a), 1e-9);
        // With ymin 0 and an extent of 60 the shift is -60, so atom 4 at y 30 returns at -30. The
        // factor 60 / 30000 = 0.002 fits in seven decimals and divides these coordinates evenly
        // (15 is 7500 units), which is why the tolerance can be so small.
        EXPECT_NEAR(back.atoms().GetYCoor(a), mol->atoms().GetYCoor(a) - 60, 1e-9);
        EXPECT_NEAR(back.atoms().GetZCoor(a), mol->atoms().GetZCoor(a), 1e-9);
    }
    // The last three bonds were built with types 5, 7 and 8 and come back as 1; the other eight
    // keep their types.
    EXPECT_EQ(bondTypes(back), (std::vector<int>{1, 2, 3, 4, 6, 9, 10, 11, 1, 1, 1}));
    for (std::uint32_t b = 1; b <= back.nBonds(); ++b) {
        EXPECT_EQ(back.bonds().GetAtomNumber(b, 1), mol->bonds().GetAtomNumber(b, 1));
        EXPECT_EQ(back.bonds().GetAtomNumber(b, 2), mol->bonds().GetAtomNumber(b, 2));
        EXPECT_EQ(back.bonds().GetStereo(b), b == 2 ? 2 : 0);
    }
}

TEST_F(Jcamp, OneAtomHasTheUnitRaster) {
    // A single atom has no extent to scale by, so 1 is used: the factor is 1 / 30000, printed as
    // 0.0000333. The atom's own position, 12 and 7, is lost; it is written at 0 and 30000.
    auto atom = molecule({{"N", 12, 7}}, {});
    const std::string text = save(*atom);
    EXPECT_NE(text.find("\r\n##XY_RASTER_FACTOR= 0.0000333\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n     1     0 30000     0\r\n"), std::string::npos) << text;
}

// A depth of more raster units than its field has columns used to run into the field before it, and
// came back as 0.
TEST_F(Jcamp, ADepthBeyondTheDrawingsExtentComesBack) {
    auto carbonMonoxide = molecule({{"C"}, {"O"}}, {{1, 2, 3}});
    // At 30000 units to the unit extent, -4 becomes -120000, seven characters in a column six
    // wide. Read back with the rounded factor it is -120000 * 0.0000333 = -3.996, within the
    // tolerance below.
    carbonMonoxide->atoms().SetZCoor(2, -4);
    carbonMonoxide->DefineConn();
    const Read read = load(save(*carbonMonoxide));
    ASSERT_EQ(read.mol->nAtoms(), 2u);
    // The raster factor keeps seven decimals: 1/30000 is written 0.0000333.
    EXPECT_NEAR(read.mol->atoms().GetZCoor(2), -4, 0.01);
    EXPECT_NEAR(read.mol->atoms().GetYCoor(2), -1, 0.01);
}

TEST_F(Jcamp, AFailingFileRaisesTheInputOutputError) {
    auto methanol = molecule({{"C"}, {"O"}}, {{1, 2}});
    std::ostringstream out;
    // The stream is broken before the first write, so the error has to come from the writer
    // noticing the stream's state, as the stream itself does not throw by default.
    out.setstate(std::ios::badbit);
    TextWriter writer(out);
    EXPECT_THROW(methanol->JCAMP_Save(writer, "", "", "", "", "(C) Lab", "", "", 0, "", date(), time(), nullptr, nullptr),
                 platform::EInOutError);
}

// ---- reading ----

const std::string kAtomHeader = "##ATOMLIST=$$ AN      AS    NH";
// The column titles after "$$" are a comment to the reader. Blocks further down use a bare
// "##BONDLIST=" or "##ATOMLIST=" and are read the same way.
const std::string kBondHeader = "##BONDLIST=$$ AN1   AN2   BT";

TEST(JcampReader, ALabelThatContainsEndDoesNotEndTheBlock) {
    // The label holds the letters "END" inside "VENDOR". The atom table stands after it, so
    // stopping there would lose the atom.
    const Read read = load(block({"##TITLE= t", "##$VENDOR= Acme", kAtomHeader, "    1      C      4", "##END="}));
    EXPECT_EQ(read.mol->nAtoms(), 1u);
    EXPECT_EQ(read.value("VENDOR"), "Acme");
}

TEST(JcampReader, ReadsOneBlockPerCall) {
    std::istringstream in(block({"##TITLE= first", kAtomHeader, "    1      C      4", "##END=", "", "##TITLE= second",
                                 kAtomHeader, "    1      N      3", "    2      O      2", "##END="}));
    TextReader reader(in);
    std::vector<std::uint32_t> sizes;
    // All three calls share one reader. Each stops at its block's "##END=", so the next call
    // starts at the line after it; the blank line between the blocks is skipped. The third call
    // finds nothing left and still returns true.
    for (int k = 0; k < 3; ++k) {
        TSimpleMolecule mol;
        std::int32_t id = 0, crossId = 0;
        EXPECT_TRUE(mol.JCAMP_Load(reader, id, crossId, nullptr, nullptr, nullptr));
        sizes.push_back(mol.nAtoms());
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{1, 2, 0}));  // an exhausted file gives an empty molecule
}

TEST(JcampReader, TheRasterFactorLabelIsNotTheRasterTable) {
    // The two labels begin alike, so they have to be told apart by their full text. With the
    // factor 0.5, atom 1 at 10, 20 is read as x 5 and y -10, as y changes its sign, and the depth
    // -6 of atom 2 becomes -3.
    const Read read =
        load(block({kAtomHeader, "    1      C", "    2      C", "##XY_RASTER_FACTOR= 0.5",
                    "##XY_RASTER=$$  AN     X     Y     Z", "     1    10    20     0", "     2     4     8    -6", "##END="}));
    ASSERT_EQ(read.mol->nAtoms(), 2u);
    EXPECT_DOUBLE_EQ(read.mol->atoms().GetXCoor(1), 5);
    EXPECT_DOUBLE_EQ(read.mol->atoms().GetYCoor(1), -10);
    EXPECT_DOUBLE_EQ(read.mol->atoms().GetZCoor(2), -3);
}

TEST(JcampReader, ValencyFollowsTheHydrogenCountAndTheBonds) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int atom, valency;
    };
    // A hydrogen count is added to the bond orders: carbon with three hydrogens and one single
    // bond has 3 + 1 = 4. Without a count the bonds alone decide, up to the usual valency: a
    // carbon with one double bond gets 2, but a nitrogen with 2 + 2 + 1 = 5 keeps 3. In the
    // aromatic blocks the ring carbon gets 1 + 3 = 4 and the carbene 2 + 1 = 3.
    const Case cases[] = {
        {"isotope and hydrogens",
         {kAtomHeader, "    1   ^13C      3", "    2      O      1", kBondHeader, "     1     2   S"},
         1,
         4},
        {"hydrogens on a heteroatom",
         {kAtomHeader, "    1   ^13C      3", "    2      O      1", kBondHeader, "     1     2   S"},
         2,
         2},
        {"no hydrogens, fewer bonds than usual",
         {kAtomHeader, "    1      C", "    2      C", kBondHeader, "     1     2   D"},
         1,
         2},
        {"no hydrogens, more bonds than usual",
         {kAtomHeader, "    1      N", "    2      O", "    3      O", "    4      C", kBondHeader, "     1     2   D",
          "     1     3   D", "     1     4   S"},
         1,
         3},
        // The usual valency, from which an ammonium nitrogen takes its four by the default of its charge.
        {"a charge counts as a bond", {kAtomHeader, "    1      N      4", "##CHARGE=", "    +1     1"}, 1, 3},
        {"hydrogen count 15 counts as none",
         {kAtomHeader, "    1      C     15", "    2      C", kBondHeader, "     1     2   S"},
         1,
         1},
        // Aromatic bonds count by the orders of a Kekule structure: a benzene carbon with its one
        // hydrogen, and a carbene carbon beside the ring with the two its row names.
        {"aromatic block: a ring carbon",
         {kAtomHeader, "1 C 2", "2 C 1", "3 C 1", "4 C 1", "5 C 1", "6 C 1", "7 C", kBondHeader, "1 2 S", "2 3 A", "3 4 A",
          "4 5 A", "5 6 A", "6 7 A", "7 2 A"},
         3,
         4},
        {"aromatic block: a carbene beside the ring",
         {kAtomHeader, "1 C 2", "2 C", "3 C 1", "4 C 1", "5 C 1", "6 C 1", "7 C 1", kBondHeader, "1 2 S", "2 3 A", "3 4 A",
          "4 5 A", "5 6 A", "6 7 A", "7 2 A"},
         1,
         3},
        // Past the valency field's range, which stores 0; the sum must not overflow on the way there.
        {"hydrogen count beyond any number",
         {kAtomHeader, "    1      C 99999999999999999999", "    2      C", kBondHeader, "     1     2   S"},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = c.rows;
        rows.push_back("##END=");
        const Read read = load(block(rows));
        // Has to be fatal, as the next line would otherwise ask for an atom that was not read.
        ASSERT_GE(read.mol->nAtoms(), static_cast<std::uint32_t>(c.atom));
        EXPECT_EQ(read.mol->atoms().GetValency(static_cast<std::uint32_t>(c.atom)), c.valency);
    }
}

TEST(JcampReader, AtomRowsNameTheirElementAndIsotope) {
    const Read read = load(block({kAtomHeader, "    1      Cl", "    2      CL", "    3   ^168Er", "    4      H", "    5    ^2H",
                                  "    6    ??    1", "    7      R1", "##END="}));
    ASSERT_EQ(read.mol->nAtoms(), 6u);  // the row without an element is passed over
    const TAtomArray& atoms = read.mol->atoms();
    const int codes[] = {17, 17, 68, 1, 1, 141};
    const int isotopes[] = {0, 0, 1, 0, 1, 0};
    for (std::uint32_t a = 1; a <= 6; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(atoms.GetPeriodicPosition(a), codes[a - 1]);
        EXPECT_EQ(atoms.GetIzotopDifference(a), isotopes[a - 1]);  // "^168Er" is no exponent
    }
}

TEST(JcampReader, BondTypesFromLettersNumberedCommentsAndWedgeComments) {
    std::vector<std::string> rows = {kAtomHeader};
    // Twelve atoms give every bond row a pair of its own, so none is dropped as a repeat of an
    // earlier bond.
    for (int k = 1; k <= 12; ++k) rows.push_back(std::to_string(k) + " C");
    rows.insert(rows.end(), {kBondHeader, "     1     2   S", "     2     3   d", "     3     4   T", "     4     5   K",
                             "     5     6   S  $$ 6", "     6     7   S  $$ 7", "     7     8   S  $$ 8",
                             "     8     9   D  $$ 10", "     9    10   S  $$EITHER", "    10    11   D  $$UP",
                             "    11    12   S  $$DOWN", "    12     1   X", "##END="});
    const Read read = load(block(rows));
    // In row order, K gives 6; S with the comments 6, 7 and 8 gives 9, 10 and 11; and D with the
    // comment 10 gives 6. EITHER, UP and DOWN give 11, 9 and 10 and override the letter, as the D
    // beside UP shows. The X row is passed over, so twelve rows leave eleven bonds.
    EXPECT_EQ(bondTypes(*read.mol), (std::vector<int>{1, 2, 3, 6, 9, 10, 11, 6, 11, 9, 10}));
}

TEST(JcampReader, RowsThatNameNoAtomArePassedOver) {
    // Charge and radical rows give the value first and the atom second, stereocentre rows the atom
    // first. The bond table comes twice: its first row is lost because no atom has been read yet,
    // while the same row after the atoms makes the only bond.
    const Read read = load(block(
        {kBondHeader,           "     1     2   S",  // before the atoms
         kAtomHeader,           "    1      C",        "    2      C",    kBondHeader,    "     1     3   S", "     2     2   S",
         "     1     2   Q",    "     1     2   S",    "##CHARGE=",       "    -1     9", "    -2     1",     "##RADICAL=",
         "     3     2",        "     1     2",        "##STEREOCENTER=", "     7     R", "     2    RS",     "##STEREOPAIR=",
         "     1     2      X", "     1     5      E", "##END="}));
    ASSERT_EQ(read.mol->nAtoms(), 2u);
    ASSERT_EQ(read.mol->nBonds(), 1u);
    const TAtomArray& atoms = read.mol->atoms();
    EXPECT_EQ(atoms.GetCharge(1), -2);
    EXPECT_EQ(atoms.GetRadical(1), 0);  // three electrons is no radical the block knows
    EXPECT_EQ(atoms.GetRadical(2), 1);
    EXPECT_EQ(atoms.GetStereo(2), 3);
    EXPECT_EQ(read.mol->bonds().GetStereo(1), 0);
}

// What the molecule holds, in short: each atom's symbol with its mass number, charge, radical mark,
// stereo descriptor and valency; each bond's atoms and type with its configuration.
std::string contents(const TSimpleMolecule& mol) {
    // Ethane reads "C/4 C/4 | 1-2:1": two carbons of valency 4, then a bond from atom 1 to atom 2
    // of type 1. The valency is printed for each atom, the other marks only when set, so "CS/3" is
    // a carbon with descriptor S and valency 3, not two elements. Coordinates are left out, so the
    // raster cases below are judged by their warnings and by the atoms surviving.
    const TAtomArray& atoms = mol.atoms();
    std::string text;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int code = atoms.GetPeriodicPosition(a), isotope = atoms.GetIzotopDifference(a);
        text += (a > 1 ? " " : "") + TAtomArray::SymbolOfAtom(code);
        // The isotope is stored as a difference from the rounded element mass, so carbon with 1 is
        // printed as 12 + 1 = 13.
        if (isotope != 0) text += "^" + std::to_string(std::lround(TAtomArray::MassOfAtom(code)) + isotope);
        if (const int charge = atoms.GetCharge(a); charge != 0) text += (charge > 0 ? "+" : "") + std::to_string(charge);
        if (atoms.GetRadical(a) != 0) text += "*";
        if (const int stereo = atoms.GetStereo(a); stereo != 0) text += stereo == 1 ? "R" : stereo == 2 ? "S" : "RS";
        text += "/" + std::to_string(atoms.GetValency(a));
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        text += (b == 1 ? " | " : ", ") + std::to_string(mol.bonds().GetAtomNumber(b, 1)) + "-" +
                std::to_string(mol.bonds().GetAtomNumber(b, 2)) + ":" + std::to_string(mol.bonds().GetBondType(b));
        if (const int pair = mol.bonds().GetStereo(b); pair != 0) text += pair == 1 ? "E" : pair == 2 ? "Z" : "EZ";
    }
    return text;
}

// Every row passed over and every value changed is said with its line, and the read goes on with
// the rest of the block.
TEST(JcampReader, EachRowPassedOverOrValueChangedIsSaidWithItsLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string says;  // the warnings, one a line
        std::string holds;
    };
    const std::string ethane[] = {"##ATOMLIST=", "1 C 3", "2 C 3"};  // lines 1 to 3
    const auto withEthane = [&](std::vector<std::string> rest) {
        rest.insert(rest.begin(), std::begin(ethane), std::end(ethane));
        rest.push_back("##END=");
        return rest;
    };
    // Some values are changed instead of dropped. The mass number 500 is read as 139, which is 12
    // + 127, the largest difference kept. Charges are held to -7 and 8. Hydrogens and bonds may
    // make a valency of 8 at most: the carbon with 7 hydrogens and a double bond reaches 9 and is
    // stored as 0, while the oxygen with 6 and the same bond reaches 8 and keeps it. A stereo pair
    // may name its atoms in either order, as "2 1 Z" marks bond 1-2.
    const Case cases[] = {
        {"a clean block", withEthane({"##BONDLIST=", "1 2 S"}), "", "C/4 C/4 | 1-2:1"},
        {"atom line without an element", withEthane({"3 ??"}), "line 4: the atom line names no element; the line is passed over",
         "C/3 C/3"},
        {"mass number the atom cannot hold",
         {"##ATOMLIST=", "1 ^500C", "##END="},
         "line 2: the mass number 500 is too far from the mass of C; read as 139",
         "C^139/0"},
        {"negative hydrogen count",
         {"##ATOMLIST=", "1 O -2", "##END="},
         "line 2: the hydrogen count \"-2\" is no count; read as 0",
         "O/0"},
        {"hydrogen count past any valency",
         {"##ATOMLIST=", "1 C 7", "2 N 3000", "3 O 6", "##BONDLIST=", "1 3 D", "##END="},
         "line 2: the hydrogen count 7 with the atom's bonds and charge makes its valency more than 8; its valency is read as 0\n"
         "line 3: the hydrogen count 3000 with the atom's bonds and charge makes its valency more than 8; its valency is read "
         "as 0",
         "C/0 N/0 O/8 | 1-3:2"},
        {"unknown bond letter", withEthane({"##BONDLIST=", "1 2 Q"}),
         "line 5: the bond type \"Q\" is unknown; the line is passed over", "C/3 C/3"},
        {"bond without a type", withEthane({"##BONDLIST=", "1 2"}),
         "line 5: the bond has no type letter; the line is passed over", "C/3 C/3"},
        {"bond to a missing atom", withEthane({"##BONDLIST=", "1 2 S", "3 1 S"}),
         "line 6: the bond names atom 3, but 2 atoms are read before it; the line is passed over", "C/4 C/4 | 1-2:1"},
        {"bond before the atoms",
         {"##BONDLIST=", "1 2 S", "##ATOMLIST=", "1 C", "2 C", "##END="},
         "line 2: the bond names atom 1, but 0 atoms are read before it; the line is passed over",
         "C/0 C/0"},
        {"bond from an atom to itself", withEthane({"##BONDLIST=", "1 2 S", "2 2 S"}),
         "line 6: the bond joins atom 2 to itself; the line is passed over", "C/4 C/4 | 1-2:1"},
        {"charge beyond the range",
         {"##ATOMLIST=", "1 C", "2 C", "##CHARGE=", "+9 1", "-12 2", "##END="},
         "line 5: the charge 9 is beyond the range -7 to 8; read as 8\n"
         "line 6: the charge -12 is beyond the range -7 to 8; read as -7",
         "C+8/4 C-7/4"},
        {"charge of a missing atom", withEthane({"##CHARGE=", "-1 9"}),
         "line 5: the charge line names atom 9, but 2 atoms are read before it; the line is passed over", "C/3 C/3"},
        {"radical of a missing atom, and one of three electrons", withEthane({"##RADICAL=", "1 3", "3 2", "2 1"}),
         "line 5: the radical line names atom 3, but 2 atoms are read before it; the line is passed over\n"
         "line 6: 3 unpaired electrons are no radical the block knows; the line is passed over",
         "C*/4 C/3"},
        {"stereocentre of a missing atom, and one of no configuration", withEthane({"##STEREOCENTER=", "7 R", "1 ?", "2 S"}),
         "line 5: the stereocentre line names atom 7, but 2 atoms are read before it; the line is passed over\n"
         "line 6: the stereocentre line gives neither R nor S; the line is passed over",
         "C/3 CS/3"},
        {"stereo pairs of no configuration or of atoms no bond joins",
         withEthane({"##BONDLIST=", "1 2 D", "##STEREOPAIR=", "1 2 X", "1 5 E", "2 1 Z"}),
         "line 7: the stereo pair gives neither E nor Z; the line is passed over\n"
         "line 8: the stereo pair names atoms 1 and 5, which no bond joins; the line is passed over",
         "C/5 C/5 | 1-2:2Z"},
        {"raster line of a missing atom", withEthane({"##XY_RASTER=", "1 0 0 0", "3 10 0 0"}),
         "line 6: the raster line names atom 3, but 2 atoms are read before it; the line is passed over", "C/3 C/3"},
        {"raster values beyond any drawing or not a number", withEthane({"##XY_RASTER=", "1 10 20 0", "2 1e303 0 0", "2 5 y 0"}),
         "line 6: the raster's x 1e303 lies beyond any drawing; the line is passed over\n"
         "line 7: the raster's y \"y\" is not a number; the line is passed over",
         "C/3 C/3"},
        {"raster factor that is not a number", withEthane({"##XY_RASTER_FACTOR= abc", "##XY_RASTER=", "1 10 20 0"}),
         "line 4: the raster factor \"abc\" is not a number; the line is passed over", "C/3 C/3"},
        {"raster factor that puts an atom beyond any drawing",
         withEthane({"##XY_RASTER_FACTOR= 1e300", "##XY_RASTER=", "1 10 20 0"}),
         "line 4: the raster factor puts an atom beyond any drawing; the line is passed over", "C/3 C/3"},
        {"text cut before its end",
         {"##ATOMLIST=", "1 C 4", "##BONDLIST="},
         "line 4: the text ends before its \"##END=\" line",
         "C/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(block(c.lines));
        TextReader reader(in);
        TSimpleMolecule mol;
        // An old message is planted so that the clean block, which expects no warnings, shows that
        // each read clears the last error first.
        mol.SetLastError("from an earlier read");
        std::int32_t id = 0, crossId = 0;
        // Rows passed over do not make the load fail; the result stays true and the last error is
        // the only sign of them.
        EXPECT_TRUE(mol.JCAMP_Load(reader, id, crossId, nullptr, nullptr, nullptr));
        std::string said = mol.GetLastError();
        // The molecule separates its warnings with "\r\n" and the table above uses "\n". Each pass
        // removes one character, so the loop ends.
        for (std::size_t at; (at = said.find("\r\n")) != std::string::npos;) said.replace(at, 2, "\n");
        EXPECT_EQ(said, c.says);
        EXPECT_EQ(contents(mol), c.holds);
    }
}

// The lines are the file's: a second block's warnings count from the top of the file.
TEST(JcampReader, WarningsOfALaterBlockNameTheLinesOfTheFile) {
    std::istringstream in(block({"##ATOMLIST=", "1 C", "2 X", "##END=", "##ATOMLIST=", "1 C", "2 ??", "##END="}));
    TextReader reader(in);
    std::int32_t id = 0, crossId = 0;
    TSimpleMolecule first, second;
    ASSERT_TRUE(first.JCAMP_Load(reader, id, crossId, nullptr, nullptr, nullptr));
    ASSERT_TRUE(second.JCAMP_Load(reader, id, crossId, nullptr, nullptr, nullptr));
    EXPECT_EQ(first.GetLastError(), "line 3: the atom line names no element; the line is passed over");
    EXPECT_EQ(second.GetLastError(), "line 7: the atom line names no element; the line is passed over");
}

TEST(JcampReader, StereoPairsMarkTheFirstBondBetweenTheirAtoms) {
    // The rows "3 2 D" and "2 3 D" name the same pair in opposite order, and only the first makes
    // a bond. The stereo pair names 2 before 3 and still finds it as bond 2.
    const Read read = load(block({kAtomHeader, "    1      C", "    2      C", "    3      C", kBondHeader, "     1     2   S",
                                  "     3     2   D", "     2     3   D", "##STEREOPAIR=", "     2     3      Z", "##END="}));
    // The repeated bond between 2 and 3 is passed over: the pair marks the one kept.
    ASSERT_EQ(read.mol->nBonds(), 2u);
    EXPECT_EQ(read.mol->bonds().GetStereo(1), 0);
    EXPECT_EQ(read.mol->bonds().GetStereo(2), 2);
}

// Centre 1 with neighbours 2 to 5; 3 is double-bonded to it; 4 also bonds to 6.
std::string depthBlock(const std::string& bondComment) {
    // The last raster column is the depth: 1 for atoms 2 and 4, -1 for atom 3, 0 for the rest. The
    // row "4 1" names the centre second, so a wedge drawn from depth would have to cope with
    // either order. The bond comment is added to the first bond row alone.
    return block({kAtomHeader,
                  "    1      C",
                  "    2      C",
                  "    3      C",
                  "    4      C",
                  "    5      O",
                  "    6      C",
                  kBondHeader,
                  "     1     2   S" + bondComment,
                  "     1     3   D",
                  "     4     1   S",
                  "     1     5   S",
                  "     4     6   S",
                  "##XY_RASTER=",
                  "     1     0     0     0",
                  "     2    10     0     1",
                  "     3    20     0    -1",
                  "     4    30     0     1",
                  "     5    40     0     0",
                  "     6    50     0     0",
                  "##END="});
}

TEST(JcampReader, DepthMakesNoWedgeAwayFromAStereocentre) {
    // Atoms 2, 3 and 4 stand off the plane, but atom 1 carries two terminal carbons and is no
    // stereocentre: no bond becomes a wedge, and the double bond stays double. The configurations
    // that z gives are judged by their InChIKeys in the exchange tests.
    const Read read = load(depthBlock(""));
    EXPECT_EQ(bondTypes(*read.mol), (std::vector<int>{1, 2, 1, 1, 1}));
}

TEST(JcampReader, WedgeCommentsTurnOffWedgesFromDepth) {
    const Read read = load(depthBlock("  $$DOWN"));
    // The comment turns its own bond, 1-2, into type 10. Bond 4-1 stays plain although atom 4 has
    // a depth too.
    EXPECT_EQ(bondTypes(*read.mol), (std::vector<int>{10, 2, 1, 1, 1}));
}

TEST(JcampReader, LabelsOfNoTableGoToTheNamesAndValues) {
    Read read;
    // Leftover entries show that the reader empties the caller's lists before it fills them;
    // neither may appear in the names below.
    read.names.Add("stale");
    read.values.Add("stale");
    std::istringstream in(
        block({"", "##TITLE= Two names", "##NAMES= first", "  second  ", "$$ only a comment", "",
               "##.Solvent_Name= water $$ not this", "##DATE= 2024:05:17", "##TIME= 25:00:00", "##Empty=", "##BLOCK_ID= 12",
               "##CROSS REFERENCE= MS: BLOCK ID= 7", "no label line", "##LAST= cut by the end of the file"}));
    TextReader reader(in);
    EXPECT_TRUE(read.mol->JCAMP_Load(reader, read.blockId, read.crossId, &read.names, &read.values, &read.lines));
    std::vector<std::string> names;
    for (int k = 0; k < read.names.Count(); ++k) names.push_back(read.names.Strings(k));
    // The leading dot of ".Solvent_Name" is dropped and its underscore becomes a space, but its
    // case is kept. "Empty" is left out for having no value, the block ids go to their own
    // outputs, and "LAST" is not stored because the text ends before another label or "##END="
    // closes it.
    EXPECT_EQ(names, (std::vector<std::string>{"TITLE", "NAMES", "Solvent Name", "DATE", "TIME"}));
    // Continuation lines are trimmed and joined with "\r\n"; the comment line and the blank line
    // after "second" add nothing.
    EXPECT_EQ(read.value("NAMES"), "first\r\nsecond");
    EXPECT_EQ(read.value("Solvent Name"), "water");
    EXPECT_EQ(read.value("DATE"), "2024-05-17");
    EXPECT_EQ(read.value("TIME"), "25:00:00");  // no time of day: kept as written
    EXPECT_EQ(read.blockId, 12);
    EXPECT_EQ(read.crossId, 7);
    EXPECT_EQ(read.lines.Count(), 13);  // every line but the blank one before the first record
}

TEST(JcampReader, WithoutNameListsOtherLabelsAreSkipped) {
    std::istringstream in(block({"##TITLE= t", "continued", "##BLOCK_ID= 4", kAtomHeader, "    1      C", "##END="}));
    TextReader reader(in);
    TSimpleMolecule mol;
    std::int32_t id = 0, crossId = 0;
    // The raw lines are collected even without name lists, and the block id is still read. All six
    // lines count, including "continued", which follows a label nobody asked for, and "##END=".
    TStringList lines;
    EXPECT_TRUE(mol.JCAMP_Load(reader, id, crossId, nullptr, nullptr, &lines));
    EXPECT_EQ(mol.nAtoms(), 1u);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(lines.Count(), 6);
}

}  // namespace
}  // namespace core
