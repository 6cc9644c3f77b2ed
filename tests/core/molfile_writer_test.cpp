/*
 * Checks the text SDFSave produces for a molecule, down to single columns, and what a reader makes
 * of that text. Molecules are built in code or read from fixtures; write() captures the text with
 * the success flag, and linesOf() splits it for indexing. Indices 0 to 2 are the header, 3 is the
 * counts line, and atom a, numbered from 1, stands at index a + 3. SDFSave stops before "M  END",
 * so a test that reads the text back appends that line first, as roundTrip() does.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/core/molfile_test_support.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/system_conditions.h"

namespace core::testing {
namespace {

// Flag and text are kept together so that a refused write can also be checked for leaving no
// output.
struct Written {
    bool ok;
    std::string text;
};

// The defaults give the V2000 form with a name and no comment. With v2000 false the same call
// gives the older form, which has no property lines after the bonds.
Written write(TSimpleMolecule& mol, bool v2000 = true, const std::string& name = "name", const std::string& comment = "",
              const TStringList* texts = nullptr) {
    std::ostringstream out;
    TextWriter writer(out, TextEncoding::Utf8, "\n");
    const bool ok = mol.SDFSave(writer, name, comment, texts, 0, v2000);
    return {ok, out.str()};
}

// The line ends are dropped, and a final "\n" adds no empty entry, so the column checks see just
// the characters of each line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Written, then read back as the record the caller completes with "M  END".
ReadResult roundTrip(TSimpleMolecule& mol, bool v2000 = true) {
    // A failed write is reported with EXPECT, because ASSERT can only be used in a function
    // returning void; the read then still runs on whatever text there is.
    const Written w = write(mol, v2000);
    EXPECT_TRUE(w.ok) << mol.GetLastError();
    return readRecord(w.text + "M  END\n");
}

TEST(MolfileWriter, HeaderAndCountsLine) {
    auto benzene = ring(6);
    const std::vector<std::string> lines = linesOf(write(*benzene, true, "Benzene").text);
    // Stops the test before index 3 is used on a shorter text.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Benzene");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "  6  6  0  0  0  0  0  0  0  0999 V2000");
    // Eleven fields of three columns make 33, and " V2000" adds six. The older form ends after the
    // 33.
    EXPECT_EQ(lines[3].size(), 39u);
    // Without a name the program line stands in line 2.
    EXPECT_EQ(linesOf(write(*benzene, true, "", "a comment").text)[1], "  -ISIS-  -- Vexil -- ");
    EXPECT_EQ(linesOf(write(*benzene, false).text)[3], "  6  6  0  0  0  0  0  0  0  0  0");
}

// In an atom line the coordinates take columns 0 to 29, then come a blank, three columns of symbol
// and two of mass difference, so the charge code starts at 36. With one atom and no bonds, index 5
// is the first property line. The model's radical 1 is written as 2 in "M  RAD" and has to come
// back as 1.
TEST(MolfileWriter, ChargeAndRadicalTogether) {
    auto mol = molecule({{"C"}}, {});
    mol->atoms().SetCharge(1, 1);
    mol->atoms().SetRadical(1, 1);
    // The older form has one code for both: the radical's.
    EXPECT_EQ(linesOf(write(*mol, false).text)[4].substr(36, 3), "  4");
    const std::vector<std::string> lines = linesOf(write(*mol).text);
    EXPECT_EQ(lines[4].substr(36, 3), "  0");
    EXPECT_EQ(lines[5], "M  CHG  1   1   1");
    EXPECT_EQ(lines[6], "M  RAD  1   1   2");
    const ReadResult back = roundTrip(*mol);
    EXPECT_EQ(back.mol->atoms().GetCharge(1), 1);
    EXPECT_EQ(back.mol->atoms().GetRadical(1), 1);
}

// The field at column 48 stays 0 when the valency is the one a reader assumes anyway, as for
// carbon with 4 or N+ with 4. Since 0 is taken for that, a real valency of 0 is written as 15.
TEST(MolfileWriter, ValenceField) {
    struct Case {
        const char* name;
        const char* symbol;
        int valency;
        int charge;
        const char* field;
    };
    const Case cases[] = {
        {"carbon of valency 4", "C", 4, 0, "  0"}, {"carbon of valency 3", "C", 3, 0, "  3"},
        {"valency 0", "C", 0, 0, " 15"},           {"valency 14, the largest the field holds", "C", 14, 0, " 14"},
        {"ammonium nitrogen", "N", 4, 1, "  0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule({{c.symbol}}, {});
        TSingleAtom atom = mol->atoms().GetData(1);  // readers keep valences above what SetValency takes
        atom.NV = static_cast<std::uint8_t>(c.valency);
        atom.NC = static_cast<std::int8_t>(c.charge);
        // GetData gave a copy, so the changed valency and charge reach the molecule only through
        // PutData.
        mol->atoms().PutData(1, atom);
        EXPECT_EQ(linesOf(write(*mol).text)[4].substr(48, 3), c.field);
    }
}

// Other readers take a valence field as the valence of the bonds and the hydrogens together, and
// 15 as no hydrogens; ours reads the model's hydrogens back from what is written for them too.
TEST(MolfileWriter, ValenceFieldGivesEveryReaderTheHydrogensOfChargedAtoms) {
    // The expected field is the sum of bond orders and hydrogens at atom 2. For the iminium this
    // is 2 + 1 + 1 = 4, for the oxonium 1 + 2 = 3, whatever valency the model stores.
    // Trimethylsulfonium has three bonds and no hydrogen, which gives 15 instead of 3.
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        int valency, charge;  // of atom 2
        bool v2000;
        const char* field;
        int hydrogens;
    };
    const std::vector<Case> cases = {
        {"iminium C=[NH+]C kept at valency 0", {{"C"}, {"N", 1}, {"C", 2}}, {{1, 2, 2}, {2, 3}}, 0, 1, true, "  4", 1},
        {"the same in the older form", {{"C"}, {"N", 1}, {"C", 2}}, {{1, 2, 2}, {2, 3}}, 0, 1, false, "  4", 1},
        {"sulfonium C[SH+]C kept at valency 0", {{"C"}, {"S", 1}, {"C", 2}}, {{1, 2}, {2, 3}}, 0, 1, true, "  3", 1},
        {"oxonium C[OH2+] kept at valency 0", {{"C"}, {"O", 1}}, {{1, 2}}, 0, 1, true, "  3", 2},
        {"phosphonium C[PH+](C)C of valency 5",
         {{"C"}, {"P", 1}, {"C", 2}, {"C", 1, 1}},
         {{1, 2}, {2, 3}, {2, 4}},
         5,
         1,
         true,
         "  4",
         1},
        {"carbocation C[CH+] of valency 3", {{"C"}, {"C", 1}}, {{1, 2}}, 3, 1, true, "  2", 1},
        // Without property lines nothing raises the valency again: NV, as before.
        {"carbocation in the older form", {{"C"}, {"C", 1}}, {{1, 2}}, 3, 1, false, "  3", 1},
        {"trimethylsulfonium, no hydrogen",
         {{"C"}, {"S", 1}, {"C", 2}, {"C", 1, 1}},
         {{1, 2}, {2, 3}, {2, 4}},
         0,
         1,
         true,
         " 15",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        TSingleAtom atom = mol->atoms().GetData(2);
        atom.NV = static_cast<std::uint8_t>(c.valency);
        atom.NC = static_cast<std::int8_t>(c.charge);
        mol->atoms().PutData(2, atom);
        mol->DefineConn();
        // Checks the starting point first: if the model itself had another hydrogen count, the
        // field and the round trip would be compared with the wrong number.
        ASSERT_EQ(mol->GetNH(2), c.hydrogens);
        // Atom 2 is the second atom line, index 5 after the four lines of header and counts.
        EXPECT_EQ(linesOf(write(*mol, c.v2000).text)[5].substr(48, 3), c.field);
        const ReadResult back = roundTrip(*mol, c.v2000);
        ASSERT_TRUE(back.ok);
        // The molecule read back gets the same DefineConn call as the written one, so both
        // hydrogen counts are taken in the same state.
        back.mol->DefineConn();
        EXPECT_EQ(back.mol->GetNH(2), c.hydrogens);
        EXPECT_EQ(back.mol->atoms().GetCharge(2), c.charge);
    }
}

// A property line holds at most eight atom and value pairs. Nine charged atoms therefore need a
// line with count 8 and another with count 1. The atom lines take indices 4 to 12 and there are no
// bonds, so the charges start at 13.
TEST(MolfileWriter, NineChargesFillOneLineAndStartAnother) {
    std::vector<AtomSpec> atoms(9, AtomSpec{"C"});
    auto mol = molecule(atoms, {});
    for (std::uint32_t a = 1; a <= 9; ++a) mol->atoms().SetCharge(a, a % 2 == 0 ? -1 : 1);
    const std::vector<std::string> lines = linesOf(write(*mol).text);
    EXPECT_EQ(lines[13], "M  CHG  8   1   1   2  -1   3   1   4  -1   5   1   6  -1   7   1   8  -1");
    EXPECT_EQ(lines[14], "M  CHG  1   9   1");
}

// The symbol field is three columns wide, so one, two or three letters must be padded to the same
// width. A full atom line is 30 + 1 + 3 + 2 columns and eleven fields of three, 69 in all. If
// "Uut" pushed the rest along, its isotope difference of 2 would be read from the wrong columns.
TEST(MolfileWriter, SymbolsOfEveryLengthKeepTheColumns) {
    auto mol = molecule({{"C", 0, 0}, {"Cl", 30, 0}, {"Uut", 60, 0}}, {{1, 2}, {2, 3}});
    mol->atoms().SetIzotopDifference(3, 2);
    const std::vector<std::string> lines = linesOf(write(*mol).text);
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(k)].size(), 69u) << lines[static_cast<std::size_t>(k)];
    const ReadResult back = roundTrip(*mol);
    ASSERT_TRUE(back.ok) << back.mol->GetLastError();
    EXPECT_EQ(back.mol->atoms().GetPeriodicPosition(3), 113);
    EXPECT_EQ(back.mol->atoms().GetIzotopDifference(3), 2);
}

TEST(MolfileWriter, RoundTripsKeepAtomsBondsChargesIsotopesAndStereo) {
    for (const char* fixture :
         {"alanine.mol", "glycine_zwitterion.mol", "isotopes.mol", "radicals.mol", "atom_lists.mol", "alanine_v3000.mol"}) {
        for (bool v2000 : {true, false}) {
            SCOPED_TRACE(std::string(fixture) + (v2000 ? " V2000" : " older form"));
            const ReadResult first = readRecord(readFixture(fixture));
            ASSERT_TRUE(first.ok) << first.mol->GetLastError();
            // Scaling is switched off before writing, because the comparison below undoes a shift
            // only, not a change of size.
            first.mol->SetscaleCoor(false);
            const ReadResult second = roundTrip(*first.mol, v2000);
            ASSERT_TRUE(second.ok) << second.mol->GetLastError();
            // Coordinates are written centred; move the first read the same way before comparing.
            double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
            // Finds the box around the atoms. Its middle is subtracted below: x values from 1 to 5
            // move by 3 and become -2 to 2.
            for (std::uint32_t a = 1; a <= first.mol->nAtoms(); ++a) {
                lo[0] = std::min(lo[0], first.mol->atoms().GetXCoor(a));
                hi[0] = std::max(hi[0], first.mol->atoms().GetXCoor(a));
                lo[1] = std::min(lo[1], first.mol->atoms().GetYCoor(a));
                hi[1] = std::max(hi[1], first.mol->atoms().GetYCoor(a));
            }
            // The shift comes after the write, so the text was made from the coordinates as first
            // read.
            for (std::uint32_t a = 1; a <= first.mol->nAtoms(); ++a) {
                first.mol->atoms().SetXCoor(a, first.mol->atoms().GetXCoor(a) - (lo[0] + hi[0]) / 2);
                first.mol->atoms().SetYCoor(a, first.mol->atoms().GetYCoor(a) - (lo[1] + hi[1]) / 2);
            }
            expectSameStructure(*first.mol, *second.mol);
            // The descriptors are computed anew on both molecules, so equal values show that the
            // written wedges and coordinates still describe the same configuration.
            first.mol->CalculateStereo();
            second.mol->CalculateStereo();
            for (std::uint32_t a = 1; a <= first.mol->nAtoms(); ++a)
                EXPECT_EQ(first.mol->atoms().GetStereo(a), second.mol->atoms().GetStereo(a)) << "atom " << a;
        }
    }
}

TEST(MolfileWriter, ParitiesWrittenOnRequestGiveTheSameWedgesBack) {
    ReadResult first = readRecord(readFixture("alanine.mol"));
    first.mol->CalculateStereo();
    const int rs = first.mol->atoms().GetStereo(2);
    // With a descriptor of 0 the last check would also pass for a molecule that had lost its
    // stereo.
    ASSERT_NE(rs, 0);
    // The request has to stand before the write; the parity of atom 2 then appears at column 39 of
    // its line.
    first.mol->SetCalculateAtomicStereodescriptors(true);
    const Written w = write(*first.mol);
    EXPECT_NE(linesOf(w.text)[5].substr(39, 3), "  0");
    // Without the wedge the parity alone must give the configuration back.
    std::string text = w.text;
    // The bond line reads atoms 2 and 3, order 1, stereo 1. Only the last field is changed to 0,
    // and the twelve characters stay twelve, so no later column moves.
    const std::size_t wedge = text.find("  2  3  1  1");
    ASSERT_NE(wedge, std::string::npos);
    text.replace(wedge, 12, "  2  3  1  0");
    const ReadResult back = readRecord(text + "M  END\n");
    ASSERT_TRUE(back.ok);
    back.mol->CalculateStereo();
    EXPECT_EQ(back.mol->atoms().GetStereo(2), rs);
}

// The line gives absolute masses, not differences: carbon 12 + 1 = 13 and uranium 238 - 30 = 208.
// The carbon's small difference is listed too, next to the one that needs the line.
TEST(MolfileWriter, IsotopesTheAtomBlockCannotHoldGoToIsoLines) {
    auto mol = molecule({{"C"}, {"U", 30, 0}}, {{1, 2}});
    mol->atoms().SetIzotopDifference(1, 1);
    mol->atoms().SetIzotopDifference(2, -30);
    const Written w = write(*mol);
    EXPECT_NE(w.text.find("M  ISO  2   1  13   2 208"), std::string::npos) << w.text;
    const ReadResult back = readRecord(w.text + "M  END\n");
    EXPECT_EQ(back.mol->atoms().GetIzotopDifference(1), 1);
    EXPECT_EQ(back.mol->atoms().GetIzotopDifference(2), -30);
    EXPECT_FALSE(write(*mol, false).ok);  // the older form has no such line
}

TEST(MolfileWriter, RefusesWhatNoRecordHoldsAndWritesNothing) {
    // The cases own their molecules through unique_ptr, which cannot be copied, so they are moved
    // into the vector one by one instead of coming from an initializer list.
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
    };
    std::vector<Case> cases;
    cases.push_back({"1000 atoms", chain(1000, 0.001)});
    // Centring puts the atoms at -150000 and 150000, and with four decimals even the positive one
    // needs eleven columns. Scaling is off so that the distance is not reduced first.
    auto far = molecule({{"C", 0, 0}, {"C", 300000, 0}}, {{1, 2}});
    far->SetscaleCoor(false);
    cases.push_back({"a coordinate wider than ten columns", std::move(far)});
    auto list = molecule({{"C"}}, {});
    list->atoms().SetSpecial(1, 0x08);
    cases.push_back({"an atom list without elements", std::move(list)});
    auto dangling = molecule({{"C"}, {"C"}}, {});
    // The molecule has two atoms, so atom 3 does not exist.
    addBond(*dangling, {1, 3});
    cases.push_back({"a bond to a missing atom", std::move(dangling)});
    auto overvalent = molecule({{"C"}}, {});
    TSingleAtom atom = overvalent->atoms().GetData(1);
    atom.NV = 16;  // 15, no hydrogens, is the field's 15
    overvalent->atoms().PutData(1, atom);
    cases.push_back({"a valence the field cannot hold", std::move(overvalent)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = write(*c.mol);
        EXPECT_FALSE(w.ok);
        // Empty text means the refusal came before the first output, so no half record is left
        // behind for the caller.
        EXPECT_EQ(w.text, "");
        EXPECT_NE(c.mol->GetLastError(), "");
    }
    // The other side of the limit: 999 still fits the three columns of the atom count, 1000 does
    // not.
    EXPECT_TRUE(write(*chain(999, 0.001)).ok);
}

TEST(MolfileWriter, AbbreviationsStayNamedAndTheMoleculeUnchanged) {
    auto mol = molecule({{"R1", 0, 0}, {"C", 30, 0}, {"R1", 60, 0}, {"C", 90, 0}}, {{1, 2}, {2, 3}, {3, 4}});
    TSingleAtom group = mol->atoms().GetData(4);
    // Turns atom 4 into a group atom. The write must not replace it in the molecule, which is why
    // both fields are read again afterwards.
    group.NA = 139;
    group.GroupID = 7;
    mol->atoms().PutData(4, group);
    const Written w = write(*mol);
    ASSERT_TRUE(w.ok) << mol->GetLastError();
    EXPECT_EQ(mol->atoms().GetPeriodicPosition(4), 139);
    EXPECT_EQ(mol->atoms().GetData(4).GroupID, 7);
    const ReadResult back = readRecord(w.text + "M  END\n");
    ASSERT_TRUE(back.ok) << back.mol->GetLastError();
    // Two R1 atoms come back as R1, not R1 and R2; the group atom unexpanded as an "A" atom.
    EXPECT_EQ(back.mol->atoms().GetPeriodicPosition(1), 141);
    EXPECT_EQ(back.mol->atoms().GetPeriodicPosition(3), 141);
    EXPECT_EQ(back.mol->atoms().GetPeriodicPosition(4), 213);
}

TEST(MolfileWriter, CommentsComeBackWithTheirPlaces) {
    auto mol = molecule({{"C"}, {"O", 30, 0}}, {{1, 2}});
    TStringList texts;
    // Packs the place into one number: 1500 (0x05DC) in the low 16 bits and -250, as 0xFF06, in
    // the high 16. The whole is 0xFF0605DC, and it must come back unchanged.
    texts.Add("placed", static_cast<std::int32_t>(1500u | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(-250)) << 16)));
    texts.Add("anywhere", MissingInteger);
    std::ostringstream out;
    TextWriter writer(out, TextEncoding::Utf8, "\n");
    ASSERT_TRUE(mol->SDFSave(writer, "n", "", &texts, 0, true));
    // Adds a property line behind the comments before closing the record, to show that reading the
    // comments stops where they end.
    out << "M  CHG  1   2  -1\nM  END\n";
    const ReadResult back = readRecord(out.str());
    ASSERT_TRUE(back.ok) << back.mol->GetLastError();
    ASSERT_EQ(back.texts.Count(), 2);
    EXPECT_EQ(back.texts.Strings(0), "placed");
    EXPECT_EQ(back.texts.number(0), texts.number(0));
    EXPECT_EQ(back.texts.Strings(1), "anywhere");
    EXPECT_EQ(back.mol->atoms().GetCharge(2), -1);  // the property lines after the comments are read as such
}

TEST(MolfileWriter, NumbersInTheCLocaleWhateverTheUsersLocale) {
    // Stays in scope to the end of the test, so writing and reading both happen under the decimal
    // comma.
    const platform::testing::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (scripts/setup makes de_DE.UTF-8)";
    auto mol = molecule({{"C", 0, 0}, {"O", 45, 0}}, {{1, 2}});
    mol->SetscaleCoor(false);
    const Written w = write(*mol);
    const ReadResult back = readRecord(w.text + "M  END\n");
    // The atoms at 0 and 45 are centred to -22.5 and 22.5. The first is padded to ten columns and
    // keeps its decimal point.
    EXPECT_EQ(linesOf(w.text)[4].substr(0, 10), "  -22.5000");
    EXPECT_DOUBLE_EQ(back.mol->atoms().GetXCoor(2), 22.5);
}

}  // namespace
}  // namespace core::testing
