/*
 * Runs V3000 connection tables through the molfile reader and checks the stored molecule, the
 * message it leaves, or the line it blames. Valid input comes from fixture files or from v3000,
 * passes through readRecord and is then queried atom by atom and bond by bond. Broken input goes
 * through expectEachFaultAt, which needs a ParseError with the right line and wording. The last
 * test calls SDF3000Load directly. Tests share no molecule, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "platform/errors.h"
#include "tests/core/molfile_test_support.h"

namespace core::testing {
namespace {

std::string v3000(const std::string& table) {
    return "case\n  hand-written\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n" + table +
           "M  V30 END CTAB\nM  END\n";
}

TEST(MolfileV3000, ReadsTheSameMoleculesAsV2000) {
    for (const char* name : {"alanine", "glycine_zwitterion", "isotopes", "radicals", "atom_lists"}) {
        SCOPED_TRACE(name);
        const ReadResult v2 = readRecord(readFixture(std::string(name) + ".mol"));
        const ReadResult v3 = readRecord(readFixture(std::string(name) + "_v3000.mol"));
        // A failed read ends the whole test, so the fixtures after it in the list are not tried.
        ASSERT_TRUE(v2.ok) << v2.mol->GetLastError();
        ASSERT_TRUE(v3.ok) << v3.mol->GetLastError();
        EXPECT_EQ(v3.name, v2.name);
        EXPECT_EQ(v3.mol->Chiral(), v2.mol->Chiral());
        expectSameStructure(*v2.mol, *v3.mol);
        // Connections are built as for V2000.
        for (std::uint32_t a = 1; a <= v3.mol->nAtoms(); ++a) EXPECT_EQ(v3.mol->atoms().GetNB(a), v2.mol->atoms().GetNB(a));
    }
}

// The stored y has the opposite sign to the file's. If one format flipped y and the other did not,
// the same wedges would describe the mirror image and the two stereo values would differ.
TEST(MolfileV3000, ROrSIsNotMirrored) {
    const ReadResult v2 = readRecord(readFixture("alanine.mol"));
    const ReadResult v3 = readRecord(readFixture("alanine_v3000.mol"));
    v2.mol->CalculateStereo();
    v3.mol->CalculateStereo();
    // Without this check, two molecules with no stereo found at atom 2 would agree at 0 and the
    // comparison below would prove nothing.
    EXPECT_NE(v2.mol->atoms().GetStereo(2), 0);
    EXPECT_EQ(v3.mol->atoms().GetStereo(2), v2.mol->atoms().GetStereo(2));
}

TEST(MolfileV3000, OptionsAreMatchedByTheirWholeName) {
    const ReadResult r =
        readRecord(v3000("M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\n"
                         "M  V30 1 C 0 0 0 0 EXACHG=1 RAD=1\n"
                         "M  V30 2 C 1.5 0 0 3 CHG=-1 VAL=-1 MASS=13 CFG=3\n"
                         "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\n"));
    ASSERT_TRUE(r.ok) << r.mol->GetLastError();
    // EXACHG=1 ends in the text CHG=1, so a search for the bare substring would give this atom a
    // charge of 1.
    EXPECT_EQ(r.mol->atoms().GetCharge(1), 0);
    EXPECT_EQ(r.mol->atoms().GetRadical(1), 2);  // singlet: a biradical
    EXPECT_EQ(r.mol->atoms().GetCharge(2), -1);
    // The stored value is the distance from the element's usual mass: MASS=13 on carbon gives 13 -
    // 12 = 1.
    EXPECT_EQ(r.mol->atoms().GetIzotopDifference(2), 1);
    // This is the number after the three coordinates, a position and not a named option.
    EXPECT_EQ(r.mol->atoms().GetEnumerator(2), 3);
    EXPECT_EQ(r.mol->atomicDescriptors().getAsLongint(1), 0);  // 3 is no parity
}

// Atom 5 is split over two lines: the trailing hyphen joins "5" to "O 0 -1.5 0 0" on the next one,
// whose M  V30 prefix must be dropped before the fields are read.
TEST(MolfileV3000, BondConfigurationsAndContinuedLines) {
    // A centre of four neighbours, so that no wedge is a stray one.
    const ReadResult r =
        readRecord(v3000("M  V30 COUNTS 5 4 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\n"
                         "M  V30 2 C 1.5 0 0 0\nM  V30 3 C -1.5 0 0 0\nM  V30 4 C 0 1.5 0 0\n"
                         "M  V30 5 -\nM  V30 O 0 -1.5 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n"
                         "M  V30 1 1 1 2 CFG=1\nM  V30 2 1 1 3 CFG=3\nM  V30 3 1 1 4 CFG=2\n"
                         "M  V30 4 2 1 5 CFG=1\nM  V30 END BOND\n"));
    ASSERT_TRUE(r.ok) << r.mol->GetLastError();
    ASSERT_EQ(r.mol->nAtoms(), 5u);
    // The file says -1.5; the reader negates y.
    EXPECT_DOUBLE_EQ(r.mol->atoms().GetYCoor(5), 1.5);
    EXPECT_EQ(r.mol->atoms().GetPeriodicPosition(5), 8);
    // The configuration is folded into the type of a single bond: CFG=1 gives 9, CFG=3 gives 10
    // and CFG=2 gives 11. The double bond keeps type 2 although it also carries CFG=1.
    EXPECT_EQ(r.mol->bonds().GetBondType(1), 9);
    EXPECT_EQ(r.mol->bonds().GetBondType(2), 10);
    EXPECT_EQ(r.mol->bonds().GetBondType(3), 11);
    EXPECT_EQ(r.mol->bonds().GetBondType(4), 2);
}

// Both an out-of-range number and a word are tolerated: the read succeeds, the bond stays plain
// single, and the complaint is left in GetLastError. A non-empty message therefore does not by
// itself mean a failed read.
TEST(MolfileV3000, ABondConfigurationOfNoMeaningIsSaid) {
    for (const char* value : {"5", "abc"}) {
        SCOPED_TRACE(value);
        const ReadResult r =
            readRecord(v3000(std::string("M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\n"
                                         "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2 CFG=") +
                             value + "\nM  V30 END BOND\n"));
        ASSERT_TRUE(r.ok) << r.mol->GetLastError();
        EXPECT_EQ(r.mol->bonds().GetBondType(1), chem::kSingleBond);
        EXPECT_TRUE(contains(r.mol->GetLastError(), std::string("bond 1: the configuration CFG=") + value))
            << r.mol->GetLastError();
    }
}

TEST(MolfileV3000, ReportsTheLineOfEachFault) {
    const std::string atoms = "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\nM  V30 END ATOM\n";
    const FaultCase cases[] = {
        {"atom block before the counts", v3000(atoms), 6, "before the COUNTS line"},
        {"no counts at all", v3000(""), 6, "no COUNTS line"},
        {"more atoms announced than atom numbers", v3000("M  V30 COUNTS 65536 0 0 0 0\n"), 6, "number of atoms"},
        {"more bonds announced than can be", v3000("M  V30 COUNTS 2 65536 0 0 0\n"), 6, "number of bonds"},
        {"letters in the atom count", v3000("M  V30 COUNTS x 0 0 0 0\n"), 6, "number of atoms"},
        {"fewer atoms than announced", v3000("M  V30 COUNTS 3 0 0 0 0\n" + atoms), 10, "holds 2 atoms"},
        {"atoms announced and no atom block", v3000("M  V30 COUNTS 2 0 0 0 0\n"), 7, "no atom block"},
        {"counts raised again after the atom block", v3000("M  V30 COUNTS 2 0 0 0 0\n" + atoms + "M  V30 COUNTS 3 0 0 0 0\n"), 12,
         "no atom block"},
        {"more atoms than announced", v3000("M  V30 COUNTS 1 0 0 0 0\n" + atoms), 9, "more atoms"},
        {"atoms out of order", v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 2 C 0 0 0 0\nM  V30 END ATOM\n"), 8,
         "atom index 2"},
        {"a coordinate that is no number",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 y 0 0\nM  V30 END ATOM\n"), 8, "Y-coordinate"},
        {"a valence above 14", v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 VAL=15\nM  V30 END ATOM\n"),
         8, "valency 15"},
        {"a valence below -1", v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 VAL=-2\nM  V30 END ATOM\n"),
         8, "valency -2"},
        {"a charge beyond what an atom holds",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 CHG=9\nM  V30 END ATOM\n"), 8, "charge 9"},
        {"a charge below what an atom holds",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 CHG=-8\nM  V30 END ATOM\n"), 8, "charge -8"},
        {"a charge that is no number",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 CHG=abc\nM  V30 END ATOM\n"), 8, "charge abc"},
        {"a radical that is none",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 RAD=7\nM  V30 END ATOM\n"), 8,
         "radical 7 is none of 0-3"},
        {"an x no drawing reaches",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 1.0e308 0 0 0\nM  V30 END ATOM\n"), 8,
         "X--coordinate 1.0e308"},
        {"a chiral flag beyond a byte", v3000("M  V30 COUNTS 1 0 0 0 300\n"), 6, "Illegal chiral specification 300"},
        {"a mass far from the element's",
         v3000("M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 MASS=200\nM  V30 END ATOM\n"), 8, "mass 200"},
        {"bond to a missing atom",
         v3000("M  V30 COUNTS 2 1 0 0 0\n" + atoms + "M  V30 BEGIN BOND\nM  V30 1 1 1 3\nM  V30 END BOND\n"), 12, "names atom 3"},
        {"bond of an unknown type",
         v3000("M  V30 COUNTS 2 1 0 0 0\n" + atoms + "M  V30 BEGIN BOND\nM  V30 1 12 1 2\nM  V30 END BOND\n"), 12, "bond's type"},
        {"bond given twice",
         v3000("M  V30 COUNTS 2 2 0 0 0\n" + atoms + "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 1 2 1\nM  V30 END BOND\n"), 15,
         "again"},
    };
    expectEachFaultAt(cases);
}

// SDF3000Load gets the complete file, header included, and so must read the name itself.
TEST(MolfileV3000, TheConnectionTableAlone) {
    std::istringstream in(readFixture("alanine_v3000.mol"));
    TextReader reader(in);
    TSimpleMolecule mol;
    std::string name, comment;
    ASSERT_TRUE(mol.SDF3000Load(reader, name, comment, nullptr, false, nullptr, false)) << mol.GetLastError();
    EXPECT_EQ(name, "alanine");
    EXPECT_EQ(mol.nAtoms(), 6u);
    EXPECT_EQ(mol.bonds().GetBondType(2), 9);
    EXPECT_DOUBLE_EQ(mol.atoms().GetYCoor(3), 1.5);
}

}  // namespace
}  // namespace core::testing
