#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "tests/core/molfile_test_support.h"
#include "tests/core/with_groups_double.h"

namespace core::testing {
namespace {

using namespace core::chem;

TEST(MolfileReader, ReadsHeaderAtomsBondsAndWedges) {
    const ReadResult r = readRecord(readFixture("alanine.mol"));
    ASSERT_TRUE(r.ok) << r.mol->GetLastError();
    EXPECT_EQ(r.name, "alanine");
    // A record from which nothing was passed over leaves no message at all. The tests of warnings
    // below depend on this, since there a text in GetLastError() after a successful read stands
    // for something that was skipped.
    EXPECT_EQ(r.mol->GetLastError(), "");
    ASSERT_EQ(r.mol->nAtoms(), 6u);
    ASSERT_EQ(r.mol->nBonds(), 5u);
    EXPECT_EQ(r.mol->Chiral(), 1);
    EXPECT_EQ(r.mol->atoms().GetPeriodicPosition(1), kNitrogen);
    // The file's y axis points up, the molecule's down.
    EXPECT_DOUBLE_EQ(r.mol->atoms().GetYCoor(3), 1.5);
    EXPECT_EQ(r.mol->bonds().GetBondType(2), kWedgeUp);
    EXPECT_EQ(r.mol->atoms().GetNB(2), 3);
}

// Each round reads the same zwitterion twice, with its charges in the atom block and on property
// lines. The charges must agree with and without repairs, but the number of atoms need not,
// because the repairs run between the two sources of charge.
TEST(MolfileReader, ChargesReadAlikeFromTheAtomBlockAndChgLines) {
    for (bool noRepair : {true, false}) {
        SCOPED_TRACE(noRepair ? "without repairs" : "with repairs");
        const ReadResult block = readRecord(readFixture("glycine_zwitterion.mol"), noRepair);
        const ReadResult lines = readRecord(readFixture("glycine_zwitterion_chg.mol"), noRepair);
        ASSERT_TRUE(block.ok && lines.ok);
        EXPECT_EQ(block.mol->atoms().GetCharge(1), 1);
        EXPECT_EQ(block.mol->atoms().GetCharge(5), -1);
        EXPECT_EQ(lines.mol->atoms().GetCharge(1), 1);
        EXPECT_EQ(lines.mol->atoms().GetCharge(5), -1);
        // The ammonium repair gives the NH3+ group of the atom block its hydrogens as atoms; a charge
        // that only "M  CHG" gives comes after the repairs and keeps the hydrogens implicit.
        EXPECT_EQ(block.mol->nAtoms(), noRepair ? 5u : 8u);
        EXPECT_EQ(lines.mol->nAtoms(), 5u);
        EXPECT_EQ(lines.mol->GetImplicitNH(1), 3);
        // The structures can be compared only where no repair ran: both records then have 5 atoms.
        // With repairs the atom block gives 5 + 3 = 8 atoms and the property lines still give 5,
        // so the comparison would fail although both reads are right.
        if (noRepair) expectSameStructure(*block.mol, *lines.mol);
    }
}

// Charge codes of the atom block stand for 4 - code, so code 3 is a charge of +1 and code 5 one of
// -1. The repairs are on unless readRecord() gets true as its second argument.
TEST(MolfileReader, ChargeRepairs) {
    // A lone ammonium nitrogen gets four hydrogens; S+ O- with four neighbours at S becomes S=O.
    const ReadResult ammonium = readRecord(header() + counts(1, 0) + atom("N", "0.0000", 3) + end());
    ASSERT_TRUE(ammonium.ok);
    EXPECT_EQ(ammonium.mol->nAtoms(), 5u);
    // The added hydrogens sit where they sat the first time the record was read.
    const ReadResult again = readRecord(header() + counts(1, 0) + atom("N", "0.0000", 3) + end());
    // The coordinates are compared exactly and not within a tolerance: two reads of the same text
    // must place the hydrogens on identical values. Atom 1 is the nitrogen, atoms 2 to 5 are the
    // added hydrogens.
    for (std::uint32_t a = 1; a <= 5; ++a) {
        EXPECT_EQ(again.mol->atoms().GetXCoor(a), ammonium.mol->atoms().GetXCoor(a)) << a;
        EXPECT_EQ(again.mol->atoms().GetYCoor(a), ammonium.mol->atoms().GetYCoor(a)) << a;
    }
    // A valence field of 15 says it has none, as our writer marks a bare N+.
    const ReadResult bare = readRecord(header() + counts(1, 0) + atom("N", "0.0000", 3, 0, 15) + end());
    // Repairs are on here too, and the charge comes from the atom block as in the lone ammonium
    // above. The valence field alone makes the difference: 1 atom instead of 5, and no implicit
    // hydrogens in place of the explicit ones.
    ASSERT_TRUE(bare.ok) << bare.mol->GetLastError();
    EXPECT_EQ(bare.mol->nAtoms(), 1u);
    EXPECT_EQ(bare.mol->GetNH(1), 0);
    // Atom 1 is S+ with four single bonds, and bond 1 leads to O-. The repair has to change three
    // things together, the bond order and both charges; with repairs off, the bond stays single
    // and the sulfur keeps +1.
    const std::string sulfoxide = header() + counts(5, 4) + atom("S", "0.0000", 3) + atom("O", "0.0000", 5) + atom("C") +
                                  atom("C") + atom("C") + bond(1, 2) + bond(1, 3) + bond(1, 4) + bond(1, 5) + end();
    const ReadResult repaired = readRecord(sulfoxide);
    ASSERT_TRUE(repaired.ok);
    EXPECT_EQ(repaired.mol->bonds().GetBondType(1), kDoubleBond);
    EXPECT_EQ(repaired.mol->atoms().GetCharge(1), 0);
    const ReadResult kept = readRecord(sulfoxide, true);
    EXPECT_EQ(kept.mol->bonds().GetBondType(1), kSingleBond);
    EXPECT_EQ(kept.mol->atoms().GetCharge(1), 1);
}

// A charged nitrogen of the atom block with a valence field has the hydrogens the field gives, the
// bonds' and the hydrogens' valence together, as RDKit and Open Babel read it; without a field, those
// its charge implies, but beside an anion. Each is read, written and read again alike.
TEST(MolfileReader, AValenceFieldSaysTheHydrogensOfAChargedNitrogen) {
    // The expected hydrogens are the valence less the bonds at the nitrogen. A field of 4 with
    // three carbons leaves 4 - 3 = 1; a field of 3 with one carbon and the anion leaves 3 - 2 = 1.
    // A field of 15 means a valence of zero. With the field at 0 the charged nitrogen counts as
    // four-valent, so one carbon leaves 3 hydrogens, and one carbon beside the anion leaves 2.
    struct Case {
        const char* name;
        int valence;  // the field
        int carbons;  // neighbours of the nitrogen besides the anion
        bool anion, chgLine;
        int hydrogens;
    };
    const Case cases[] = {
        {"nitrenium C[N+], 15", 15, 1, false, true, 0},
        {"C[NH+] as Open Babel writes it", 2, 1, false, true, 1},
        {"C[NH2+] without property lines", 3, 1, false, false, 2},
        {"CC[NH+]C, valence 4", 4, 3, false, true, 1},
        {"beside an anion, C[NH+][O-]", 3, 1, true, true, 1},
        {"beside an anion, no field", 0, 1, true, true, 2},
        {"methylammonium, no field", 0, 1, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nitrogen is atom 1, the carbons follow, and the anion, if there is one, comes last.
        // Its number is therefore the atom count itself, which the charge line below uses. Every
        // bond starts at atom 1, so there is one bond fewer than there are atoms.
        const int atoms = 1 + c.carbons + (c.anion ? 1 : 0);
        std::string text = header() + counts(atoms, atoms - 1) + atom("N", "0.0000", 3, 0, c.valence);
        for (int k = 0; k < c.carbons; ++k) text += atom("C", std::to_string(k + 1) + ".0000");
        if (c.anion) text += atom("O", "-1.0000", 5);
        for (int k = 2; k <= atoms; ++k) text += bond(1, k);
        // With an anion the line must announce and list two entries, as in "M  CHG  2   1   1   3
        // -1" for three atoms. The atom count stays below 10 in these cases, so three blanks
        // before it fill the four columns of the field.
        if (c.chgLine) text += c.anion ? "M  CHG  2   1   1   " + std::to_string(atoms) + "  -1\n" : "M  CHG  1   1   1\n";
        const ReadResult read = readRecord(text + end());
        ASSERT_TRUE(read.ok) << read.mol->GetLastError();
        read.mol->DefineConn();
        EXPECT_EQ(read.mol->GetNH(1), c.hydrogens);

        std::ostringstream out;
        TextWriter writer(out, TextEncoding::Utf8, "\n");
        ASSERT_TRUE(read.mol->SDFSave(writer, "back", "", nullptr, 0, true));
        const ReadResult back = readRecord(out.str() + end());
        ASSERT_TRUE(back.ok) << back.mol->GetLastError();
        // The formula counts hydrogens whether they are atoms or implicit, so a valence lost in
        // writing shows up here. A bare C[N+] that came back as methylammonium would have three
        // hydrogens more. The written text is printed on failure, because the loss may lie in the
        // writing or in the second read.
        EXPECT_EQ(back.mol->DetermineFormula(), read.mol->DetermineFormula()) << out.str();
    }
}

// The atom block holds a difference from the element's usual mass, while an isotope line holds the
// mass itself, so the reader has to subtract before the two records can agree. For carbon, mass 13
// on such a line equals a difference of 1.
TEST(MolfileReader, IsotopesReadAlikeFromTheAtomBlockAndIsoLines) {
    const ReadResult block = readRecord(readFixture("isotopes.mol"));
    const ReadResult lines = readRecord(readFixture("isotopes_iso.mol"));
    ASSERT_TRUE(block.ok && lines.ok);
    expectSameStructure(*block.mol, *lines.mol);
    EXPECT_EQ(block.mol->atoms().GetIzotopDifference(1), 1);
    EXPECT_EQ(block.mol->atoms().GetIzotopDifference(2), 2);
}

TEST(MolfileReader, RadicalsFromChargeCodesAndRadLines) {
    const ReadResult r = readRecord(readFixture("radicals.mol"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.mol->atoms().GetRadical(1), 0);
    EXPECT_EQ(r.mol->atoms().GetRadical(2), 1);
    EXPECT_EQ(r.mol->atoms().GetRadical(3), 2);

    struct Case {
        const char* line;
        int radical;
        std::string_view said;  // what is passed over, with the line
    };
    // The entry quoted in a message is in capitals, so the "x" of the last case appears as "1 X".
    // An entry that is passed over does not fail the read; it leaves a message and the radical
    // from the atom block.
    const Case cases[] = {
        {"M  RAD  1   1   0", 0, ""},  // 0 is no radical, also over a radical of the atom block
        {"M  RAD  1   1   1", 2, ""},  // singlet: a biradical
        {"M  RAD  1   1   2", 1, ""},  // doublet
        {"M  RAD  1   1   3", 2, ""},  // triplet: a biradical
        // No such value, or no such atom: the atom block's stays.
        {"M  RAD  1   1   5", 1, "line 6: M  RAD: the entry \"1 5\" gives no radical value (0-3); it is passed over"},
        {"M  RAD  1   1  -1", 1, "line 6: M  RAD: the entry \"1 -1\" gives no radical value"},
        {"M  RAD  1   7   2", 1, "line 6: M  RAD: the entry \"7 2\" names no atom of the record; it is passed over"},
        {"M  RAD  1   1   x", 1, "line 6: M  RAD: the entry \"1 X\" is not two numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Charge code 4 gives the atom a radical of 1 before the property line is read. The last
        // four cases expect that 1 to survive, and the first expects the line to take it away. The
        // doublet case expects 1 as well, so it shows only that the line is accepted without a
        // message.
        const ReadResult read = readRecord(header() + counts(1, 0) + atom("C", "0.0000", 4) + c.line + "\n" + end());
        ASSERT_TRUE(read.ok) << read.mol->GetLastError();
        EXPECT_EQ(read.mol->atoms().GetRadical(1), c.radical);
        if (c.said.empty()) EXPECT_EQ(read.mol->GetLastError(), "");
        else EXPECT_TRUE(contains(read.mol->GetLastError(), c.said)) << read.mol->GetLastError();
    }
}

TEST(MolfileReader, AtomListsAndNotLists) {
    const ReadResult r = readRecord(readFixture("atom_lists.mol"));
    ASSERT_TRUE(r.ok) << r.mol->GetLastError();
    const TSingleAtom list = r.mol->atoms().GetData(1), notList = r.mol->atoms().GetData(4);
    // The mask covers both kinds of list, and the comparison is with one of them. This also proves
    // that the other bit is clear, so an atom cannot pass as a list and a not-list at once.
    EXPECT_EQ(list.Special & kAtomListBits, kAtomListBit);
    EXPECT_EQ(list.AList[0], kNitrogen);
    EXPECT_EQ(list.AList[1], kOxygen);
    // The codes stand from index 0 on and a 0 follows the last one. The atom therefore needs no
    // separate count here: two entries are followed by a 0 at index 2.
    EXPECT_EQ(list.AList[2], 0);
    EXPECT_EQ(notList.Special & kAtomListBits, kNotListBit);
    EXPECT_EQ(notList.AList[0], kSulfur);
    EXPECT_EQ(r.mol->atoms().GetAtomName(1), "L");
}

// The stereo field has a meaning that depends on the bond's order. Marks 1, 4 and 6 belong to
// single bonds, and taking them at face value on a double bond would replace its type by a wedge
// and lose the bond order, since both share the one bond type value.
TEST(MolfileReader, StrayWedgeFlagOnADoubleBondLeavesItDouble) {
    for (int stereo : {1, 4, 6}) {
        const ReadResult r = readRecord(header() + counts(2, 1) + atom("C") + atom("O") + bond(1, 2, 2, stereo) + end());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.mol->bonds().GetBondType(1), kDoubleBond) << "stereo " << stereo;
    }
    // On a single bond at a centre of three neighbours the flag is a wedge.
    const ReadResult single = readRecord(header() + counts(4, 3) + atom("C") + atom("O", "1.0000") + atom("N", "-1.0000") +
                                         atom("Cl", "0.5000") + bond(1, 2, 1, 6) + bond(1, 3) + bond(1, 4) + end());
    EXPECT_EQ(single.mol->bonds().GetBondType(1), kWedgeDown);
}

// Codes 8, 10 and 11 are the charges 4 - code; a code whose charge no atom holds is refused.
TEST(MolfileReader, ChargeCodesBeyondTheTableAreChargesWhereAnAtomHoldsThem) {
    // The last pair is the edge of the range: code 11 gives 4 - 11 = -7, which an atom still
    // holds. Code 12 would give -8 and is expected to fail in the table of faults below.
    const std::pair<int, int> codes[] = {{8, -4}, {10, -6}, {11, -7}};
    for (const auto& [code, charge] : codes) {
        const ReadResult r = readRecord(header() + counts(1, 0) + atom("C", "0.0000", code) + end(), true);
        ASSERT_TRUE(r.ok) << r.mol->GetLastError();
        EXPECT_EQ(r.mol->atoms().GetCharge(1), charge) << "code " << code;
    }
}

TEST(MolfileReader, ReportsTheLineOfEachFault) {
    const FaultCase cases[] = {
        {"letters in a coordinate", header() + counts(1, 0) + atom("C", "1.x000") + end(), 5, "X--coordinate"},
        {"letters in the atom count", header() + "  x  0  0  0  0  0  0  0  0  0999 V2000\n", 4, "number of atoms"},
        {"letters in the charge field", header() + counts(1, 0) + "    0.0000    0.0000    0.0000 C   0  x  0  0  0  0\n" + end(),
         5, "charge"},
        {"charge code out of the table", header() + counts(1, 0) + atom("C", "0.0000", 200) + end(), 5, "charge"},
        {"charge code 12", header() + counts(1, 0) + atom("C", "0.0000", 12) + end(), 5, "charge -8 is beyond"},
        {"charge line above the charge range", header() + counts(1, 0) + atom("C") + "M  CHG  1   1   9\n" + end(), 6,
         "charge 9 of atom 1"},
        {"charge line at the lowest long", header() + counts(1, 0) + atom("C") + "M  CHG  1   1 -9223372036854775808\n" + end(),
         6, "beyond what an atom holds"},
        {"isotope line far above the element", header() + counts(1, 0) + atom("C") + "M  ISO  1   1 500\n" + end(), 6,
         "mass 500 of atom 1 (C)"},
        {"isotope line far below it", header() + counts(2, 0) + atom("C") + atom("U") + "M  ISO  2   1  13   2 100\n" + end(), 7,
         "mass 100 of atom 2 (U)"},
        {"isotope line of mass 0", header() + counts(1, 0) + atom("C") + "M  ISO  1   1   0\n" + end(), 6, "mass 0"},
        {"counts wider than their columns", header() + "  21000  0  0  0  0  0  0  0  0999 V2000\n", 4,
         "counts run into each other"},
        {"a bond line beyond the bond count", header() + counts(2, 1) + atom("C") + atom("C") + bond(1, 2) + bond(2, 1) + end(),
         8, "beyond the 2 atoms and 1 bonds"},
        {"an atom line beyond the atom count", header() + counts(1, 0) + atom("C") + atom("O") + end(), 6, "table line beyond"},
        {"a list atom whose list names no atom", header() + counts(1, 0) + atom("L") + "  5 F    1   7\n" + end(), 6,
         "List definition: 5"},
        {"a list atom whose list is empty", header() + counts(1, 0) + atom("L") + "  1 F    0\n" + end(), 6, "List is empty"},
        {"a list atom without its list line", header() + counts(1, 0) + atom("L") + "M  CHG  1   1   0\n" + end(), 6,
         "List definition: M"},
        {"letters in the z coordinate", header() + counts(1, 0) + "    0.0000    0.0000    0.0z00 C   0  0  0  0  0  0\n" + end(),
         5, "Z-coordinate 0.0z00"},
        {"an x no drawing reaches", header() + counts(2, 0) + atom("C") + atom("C", "1.0e308") + end(), 6,
         "X--coordinate 1.0e308"},
        {"a chiral flag beyond a byte", header() + "  1  0  0  0300  0  0  0  0  0999 V2000\n" + atom("C") + end(), 4,
         "Illegal chiral specification 300"},
        {"a list atom whose list holds no atom code", header() + counts(1, 0) + atom("L") + "  1 F    2   0 300\n" + end(), 6,
         "List is empty"},
        {"letters in the mass difference",
         header() + counts(1, 0) + "    0.0000    0.0000    0.0000 C   x  0  0  0  0  0\n" + end(), 5, "isotope"},
        {"atom block cut short", header() + counts(2, 0) + atom("C"), 6, "Unexpected end of file"},
        {"bond block cut short", header() + counts(2, 2) + atom("C") + atom("C") + bond(1, 2), 8, "Unexpected end of file"},
        {"bond joining an atom to itself", header() + counts(2, 1) + atom("C") + atom("C") + bond(2, 2) + end(), 7, "to itself"},
        {"bond given twice", header() + counts(2, 2) + atom("C") + atom("C") + bond(1, 2) + bond(2, 1) + end(), 8, "again"},
        {"bond to atom 0", header() + counts(2, 1) + atom("C") + atom("C") + bond(0, 2) + end(), 7, "bond definition 0"},
        {"bond to the atom past the last", header() + counts(2, 1) + atom("C") + atom("C") + bond(1, 3) + end(), 7,
         "bond definition 3 (the record has 2 atoms)"},
        {"bond type 0", header() + counts(2, 1) + atom("C") + atom("C") + bond(1, 2, 0) + end(), 7, "bond's type 0"},
        {"bond type 12", header() + counts(2, 1) + atom("C") + atom("C") + bond(1, 2, 12) + end(), 7, "bond's type 12"},
        {"letters in a bond's atom", header() + counts(2, 1) + atom("C") + atom("C") + "  1  x  1  0\n" + end(), 7,
         "bond definition x"},
        {"letters in a bond's stereo mark", header() + counts(2, 1) + atom("C") + atom("C") + "  1  2  1  u\n" + end(), 7,
         "stereo bond description u"},
        {"atom block cut by the end of the record", header() + counts(2, 0) + atom("C") + "$$$$\n", 6, "Unexpected end of file"},
        {"last bond line cut", header() + counts(2, 1) + atom("C") + atom("C") + "  1  2  1", 7, "ends inside this line"},
        {"last atom line cut", header() + counts(1, 0) + "    0.0000    0.0000    0.0000 Cl  0", 5, "ends inside this line"},
    };
    expectEachFaultAt(cases);
}

TEST(MolfileReader, AFailedReadLeavesAnEmptyMoleculeAndSaysWhereAndWhy) {
    const ReadResult r = readRecord(header() + counts(2, 0) + atom("C") + atom("C", "2.y") + end());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mol->nAtoms(), 0u);
    EXPECT_TRUE(contains(r.mol->GetLastError(), "line 6: Illegal X--coordinate")) << r.mol->GetLastError();
}

TEST(MolfileReader, NonFatalMessagesStayAfterASuccessfulRead) {
    const ReadResult r =
        readRecord(header() + counts(3, 2) + atom("Qz") + atom("C") + atom("C") + bond(1, 2) + bond(2, 3, 10) + end());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.mol->atoms().GetPeriodicPosition(1), kAnyAtom);  // "A"
    // The counts line announces two bonds and one is kept. Dropping the second must not count as a
    // mismatch with that announcement, or the record would be refused.
    EXPECT_EQ(r.mol->nBonds(), 1u);                              // a hydrogen bond has no bond type of the model
    EXPECT_TRUE(contains(r.mol->GetLastError(), "line 5: Illegal atomic symbol- Qz")) << r.mol->GetLastError();
    EXPECT_TRUE(contains(r.mol->GetLastError(), "line 9: Illegal bond's type 10; the bond is dropped")) << r.mol->GetLastError();
}

// A value that the record cannot keep and that the read passes over is said with its line; the rest
// of the record is read.
TEST(MolfileReader, WhatIsPassedOverIsSaidWithItsLine) {
    const std::string carbon = header() + counts(1, 0) + atom("C");
    const std::string list = header() + counts(1, 0) + atom("L");
    // The check in each case proves what the message claims: the entry had no effect, or the part
    // that could be used was kept. A charge line that announces two entries and holds one still
    // sets that one charge.
    const struct {
        const char* name;
        std::string text;
        std::string_view said;
        std::function<void(const TSimpleMolecule&)> check;
    } cases[] = {
        {"a charge of an atom the record lacks", carbon + "M  CHG  1   2   1\n" + end(),
         "line 6: M  CHG: the entry \"2 1\" names no atom of the record",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atoms().GetCharge(1), 0); }},
        {"a charge that is no number", carbon + "M  CHG  1   1   +\n" + end(),
         "line 6: M  CHG: the entry \"1 +\" is not two numbers",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atoms().GetCharge(1), 0); }},
        {"a count that is no number", carbon + "M  CHG  x   1   1\n" + end(), "line 6: M  CHG: the count \"X\" is no number",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atoms().GetCharge(1), 0); }},
        {"a charge line shorter than its count", carbon + "M  CHG  2   1   1\n" + end(),
         "line 6: M  CHG: the count announces 2 entries, but the line holds 1",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atoms().GetCharge(1), 1); }},
        {"an isotope of an atom the record lacks", carbon + "M  ISO  1   0  13\n" + end(),
         "line 6: M  ISO: the entry \"0 13\" names no atom",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atoms().GetIzotopDifference(1), 0); }},
        {"parity 7", header() + counts(1, 0) + "    0.0000    0.0000    0.0000 C   0  0  7  0  0  0\n" + end(),
         "line 5: the stereo parity 7 of atom 1 is none of 0-3; it is passed over",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atomicDescriptors().getAsLongint(0), 0); }},
        {"a parity that is no number", header() + counts(1, 0) + "    0.0000    0.0000    0.0000 C   0  0  p  0  0  0\n" + end(),
         "line 5: the stereo parity p of atom 1",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atomicDescriptors().getAsLongint(0), 0); }},
        {"a V3000 parity 5",
         "case\n  hand-written\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\n"
         "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 CFG=5\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n",
         "line 8: the stereo parity 5 of atom 1 is none of 0-3",
         [](const TSimpleMolecule& m) { EXPECT_EQ(m.atomicDescriptors().getAsLongint(0), 0); }},
        {"a list entry beyond the atom codes", list + "  1 F    2   7 300\n" + end(),
         "line 6: entry 2 of the list of atom 1 (\"300\") is no atom code; it is passed over",
         [](const TSimpleMolecule& m) {
             // Code 7 is kept and 300 is left out, so the next place holds the 0 that ends the
             // list. An entry left out must not leave its own number or a gap behind it.
             EXPECT_EQ(m.atoms().GetData(1).AList[0], kNitrogen);
             EXPECT_EQ(m.atoms().GetData(1).AList[1], 0);
         }},
        {"a list line shorter than its count", list + "  1 F    3   7   8\n" + end(),
         "line 6: the list of atom 1 announces 3 entries, but its line ends after 2; it holds those",
         [](const TSimpleMolecule& m) {
             // The line announces three entries but has only the codes 7 and 8. Both are kept, and
             // the 0 at index 2 ends the list after what was really there, not after the announced
             // count.
             EXPECT_EQ(m.atoms().GetData(1).AList[1], kOxygen);
             EXPECT_EQ(m.atoms().GetData(1).AList[2], 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The read runs without repairs, so the charges checked afterwards are those of the text
        // alone.
        const ReadResult r = readRecord(c.text, true);
        ASSERT_TRUE(r.ok) << r.mol->GetLastError();
        EXPECT_TRUE(contains(r.mol->GetLastError(), c.said)) << r.mol->GetLastError();
        c.check(*r.mol);
    }
}

// A record may end without "M  END", so a cut after its connection table reads the table whole.
// A cut inside the table loses atoms, bonds or lists and fails cleanly; within the table's last line
// it may only drop blank fields that the line would have ended with.
TEST(MolfileReader, ACutRecordFailsUnlessItsTableIsWhole) {
    // The cut points depend on where the last line of each table starts and ends. If a fixture
    // changes, the text here has to change with it, and it should occur just once, because the
    // search takes the first match.
    const struct {
        const char* fixture;
        const char* tableEnd;  // the text the table ends with
    } fixtures[] = {{"alanine.mol", "  4  6  1  0  0  0  0\n"},
                    {"atom_lists.mol", "  4 T    1  16\n"},
                    {"alanine_v3000.mol", "M  V30 END BOND\n"}};
    for (const auto& [fixture, tableEnd] : fixtures) {
        const std::string whole = readFixture(fixture);
        const ReadResult full = readRecord(whole);
        ASSERT_TRUE(full.ok) << fixture;
        const std::size_t lastLine = whole.find(tableEnd);
        // The test must stop here if the text is missing. Adding a length to npos wraps round:
        // with the 16 characters of "M  V30 END BOND" and its line break the sum would be 15, and
        // nearly every cut would then count as one after the table.
        ASSERT_NE(lastLine, std::string::npos) << fixture;
        const std::size_t afterTable = lastLine + std::string_view(tableEnd).size();
        // Every prefix up to "M  END" is tried, from the empty text on. Before the last table line
        // a read has to fail and leave no atoms; from the end of the table on it has to succeed
        // and match the whole record. Inside the last line either result is allowed, but a success
        // must give the full structure.
        for (std::size_t n = 0; n < whole.find("M  END"); ++n) {
            SCOPED_TRACE(std::string(fixture) + " cut after " + std::to_string(n) + " bytes");
            const ReadResult r = readRecord(whole.substr(0, n));
            if (n >= afterTable) {
                ASSERT_TRUE(r.ok) << r.mol->GetLastError();
                expectSameStructure(*r.mol, *full.mol);
            } else if (r.ok) {
                EXPECT_GE(n, lastLine);
                expectSameStructure(*r.mol, *full.mol);
            } else {
                EXPECT_EQ(r.mol->nAtoms(), 0u);
            }
        }
    }
}

// Without "M  END" a record ends at the end of the text, at a data item or at "$$$$", and its
// connection table reads as it does with the line.
TEST(MolfileReader, RecordsWithoutMEndReadAsTheyDoWithIt) {
    const std::string v3000 = header() + "  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\n" +
                              "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 O 1.5 0 0 0\nM  V30 END ATOM\n" +
                              "M  V30 BEGIN BOND\nM  V30 1 2 1 2\nM  V30 END BOND\n";
    const struct {
        const char* name;
        std::string record, after;
    } cases[] = {
        {"at the end of the text", header() + counts(2, 1) + atom("C") + atom("O") + bond(1, 2, 2), ""},
        {"at a data item", header() + counts(2, 1) + atom("C") + atom("O") + bond(1, 2, 2), ">  <ID>\n1\n\n$$$$\n"},
        {"at the record separator", header() + counts(2, 1) + atom("C") + atom("O") + bond(1, 2, 2), "$$$$\n"},
        {"V3000 without END CTAB", v3000, "$$$$\n"},
        {"V3000 with END CTAB", v3000 + "M  V30 END CTAB\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult with = readRecord(c.record + end() + c.after);
        ASSERT_TRUE(with.ok) << with.mol->GetLastError();
        // The record is read through a reader held here, since the place where it stops is part of
        // the test. The two texts differ only in the end line, so a difference in structure can
        // come from nothing else.
        std::istringstream in(c.record + c.after);
        TextReader reader(in);
        TSimpleMolecule without;
        std::string name, comment;
        ASSERT_TRUE(without.SDFLoad(reader, name, comment, nullptr, false, nullptr, false)) << without.GetLastError();
        expectSameStructure(without, *with.mol);
        EXPECT_EQ(name, "case");
        // What follows the record is left to the caller.
        std::string next;
        reader.readLine(next);
        // The reader has to look ahead to find the end of the record, yet the line it saw must
        // still be there for the caller. For a record at the end of the text there is no such
        // line: find() gives npos, substr() gives an empty string, and the line read is empty too.
        EXPECT_EQ(next, c.after.substr(0, c.after.find('\n')));
    }
}

// Whether the lines after a record's tables are its property lines: always when the caller asks for
// no end check; otherwise only when the lines ahead show the record's "M  END", and the molecule
// keeps what it learnt of the file. Lines not read are said.
TEST(MolfileReader, TheEndCheckReadsPropertyLinesOnlyBeforeAnMEnd) {
    const std::string charged = header() + counts(1, 0) + atom("N") + "M  CHG  1   1   1\n";
    const struct {
        const char* name;
        std::string text;
        bool noEndCheck;
        int charge;
        int memo;
    } cases[] = {
        {"with M END", charged + end() + "$$$$\n", false, 1, 2},
        {"without, at a data item", charged + ">  <ID>\n1\n\n$$$$\n", false, 0, 1},
        {"without, at the end of the text", charged, false, 0, 1},
        {"without, no end check", charged + ">  <ID>\n1\n\n$$$$\n", true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readRecord(c.text, true, c.noEndCheck);
        ASSERT_TRUE(r.ok) << r.mol->GetLastError();
        EXPECT_EQ(r.mol->atoms().GetCharge(1), c.charge);
        // The molecule remembers what the end check found: 2 for an end line seen ahead, 1 for
        // none, and 0 where the caller asked for no check and nothing was learnt.
        EXPECT_EQ(r.mol->mEndCode(), c.memo);
        // The comparison works both ways. Where the charge is missing, the message must say so,
        // and where the charge was read, it must be absent.
        EXPECT_EQ(contains(r.mol->GetLastError(), "line 6: the record has no \"M  END\""), c.charge == 0)
            << r.mol->GetLastError();
    }
}

TEST(MolfileReader, RecordsWithoutHeaderLinesAndAtDataItems) {
    // The text begins with its counts line, so the reader has to recognise that line where the
    // name would stand. Taking it for a name would shift the rest of the record by three lines.
    const ReadResult bare = readRecord(counts(1, 0) + atom("O") + end());
    ASSERT_TRUE(bare.ok) << bare.mol->GetLastError();
    EXPECT_EQ(bare.mol->atoms().GetPeriodicPosition(1), kOxygen);

    // At a data item nothing is consumed, however often it is asked.
    std::istringstream in(">  <ID>\n1\n\n$$$$\n");
    TextReader reader(in);
    TSimpleMolecule mol;
    std::string name, comment;
    // The second round shows that the first left the reader in place. The call succeeds with an
    // empty molecule, so a caller that loops over records has to move on past the data items
    // itself, or it would get the same answer again.
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(mol.SDFLoad(reader, name, comment, nullptr, false, nullptr, false));
        EXPECT_EQ(mol.nAtoms(), 0u);
        EXPECT_EQ(reader.lineNumber(), 0u);
    }
}

TEST(MolfileReader, StructureCommentsAndTheLineLog) {
    const std::string text = header() + "  1  0  0  0  0  2  0  0  0  0999 V2000\n" + atom("C") +
                             "    1.2500   -0.5000\nfirst\n" + "   40.0000    0.0000\nfar away\n" + end();
    std::istringstream in(text);
    TextReader reader(in);
    TSimpleMolecule mol;
    std::string name, comment;
    TStringList texts, log;
    ASSERT_TRUE(mol.SDFLoad(reader, name, comment, &texts, false, &log, false)) << mol.GetLastError();
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts.Strings(0), "first");
    // The position of a comment is packed into one integer in thousandths: x in the low 16 bits, y
    // in the high 16. Here 1.25 gives 1250 and -0.5 gives -500, stored as 65036. The y keeps the
    // sign it has in the file, unlike the y of an atom.
    EXPECT_EQ(texts.number(0),
              static_cast<std::int32_t>(1250u | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(-500)) << 16)));
    // 40.0 would be 40000 thousandths, and a signed 16-bit half ends at 32767. The comment keeps
    // its text but gets the marker for no position, where packing it would wrap to a wrong place.
    EXPECT_EQ(texts.number(1), MissingInteger);
    // Three header lines, the counts, one atom, two comments of two lines each and the end line
    // make 3 + 1 + 1 + 4 + 1 = 10.
    EXPECT_EQ(log.Count(), 10);  // every line, "M  END" included
}

TEST(MolfileReader, GroupLinesNameRAtoms) {
    struct Case {
        const char* name;
        std::string lines;
        int code;
    };
    // The number after G is the atom to rename, and the name stands on the next line. R2 becomes
    // kFirstRAtom + 1 and R3 becomes kFirstRAtom + 2, so Rn lies n - 1 above the first. Letters
    // after the number are ignored, as in "R3a". A wrong atom or name leaves the carbon alone and
    // does not fail the read.
    const Case cases[] = {
        {"R2 with its neighbour", "G    2  1\nR2\n", kFirstRAtom + 1},
        {"R3 without a neighbour", "G    2\nR3a\n", kFirstRAtom + 2},
        {"an atom outside the molecule", "G    9  1\nR2\n", kCarbon},
        {"a name that is no R atom", "G    2  1\nRx\n", kCarbon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readRecord(header() + counts(2, 1) + atom("C") + atom("C") + bond(1, 2) + c.lines + end());
        ASSERT_TRUE(r.ok) << r.mol->GetLastError();
        EXPECT_EQ(r.mol->atoms().GetPeriodicPosition(2), c.code);
    }
}

// With the test double of the groups library: "Me" is C H3, "Ph" C6 H5.
class MolfileGroupLines : public WithGroupsDouble {
protected:
    // Toluene drawn in full: the methyl carbon, then the ring with its Kekule bonds.
    static std::string toluene(const std::string& groupLines) {
        std::string text = header() + counts(7, 7) + atom("C");
        for (int k = 0; k < 6; ++k) text += atom("C", std::to_string(k + 1) + ".0000");
        text += bond(1, 2);
        // The ring is atoms 2 to 7. The remainder closes it: the last round, k = 5, joins 7 to 2 +
        // 6 % 6 = 2. Even rounds give double bonds, so they alternate and the ring has the three
        // it needs. With the bond to the methyl carbon this makes the 7 bonds announced.
        for (int k = 0; k < 6; ++k) text += bond(2 + k, 2 + (k + 1) % 6, k % 2 == 0 ? 2 : 1);
        return text + groupLines + end();
    }
};

TEST_F(MolfileGroupLines, ContractTheAtomsOfALibraryGroup) {
    const ReadResult phenyl = readRecord(toluene("G    2  1\nPh\n"));
    ASSERT_TRUE(phenyl.ok) << phenyl.mol->GetLastError();
    // In the group line atom 2 is the one attached and atom 1 the neighbour that stays outside.
    // The six ring atoms become one group atom, so 7 atoms shrink to 2, and of the 7 bonds only
    // the one between methyl and ring is left.
    ASSERT_EQ(phenyl.mol->nAtoms(), 2u);
    ASSERT_EQ(phenyl.mol->nBonds(), 1u);
    EXPECT_EQ(phenyl.mol->atoms().GetPeriodicPosition(2), kGroupAtom);
    EXPECT_EQ(phenyl.mol->atoms().GetData(2).GroupID, 2);

    // The attachment atom's own hydrogens belong to the group's formula.
    const ReadResult methyl =
        readRecord(header() + counts(2, 1) + atom("C") + atom("C") + bond(1, 2) + "G    2  1\nMe\n" + end());
    ASSERT_TRUE(methyl.ok);
    // The group is a single carbon here, so no atom disappears. Its formula C H3 matches only if
    // the three implicit hydrogens of atom 2 are counted; without them the name would be refused.
    EXPECT_EQ(methyl.mol->atoms().GetPeriodicPosition(2), kGroupAtom);
}

TEST_F(MolfileGroupLines, AGroupWhoseFormulaDiffersStaysAsDrawn) {
    // The line names atom 2 as "Me", but what hangs there is C6 H5. Contracting it on the name
    // alone would lose five carbons without a word, so the formula decides and the ring stays
    // whole.
    const ReadResult r = readRecord(toluene("G    2  1\nMe\n"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.mol->nAtoms(), 7u);
    EXPECT_EQ(r.mol->atoms().GetPeriodicPosition(2), kCarbon);
    EXPECT_EQ(r.mol->atoms().GetValency(2), 4);  // and keeps its hydrogens' valency
    EXPECT_EQ(r.mol->atoms().GetData(2).GroupID, 0);
    // An atom outside the molecule, or atoms that are not bonded, change nothing.
    EXPECT_EQ(readRecord(toluene("G    9  1\nPh\n")).mol->nAtoms(), 7u);
    EXPECT_EQ(readRecord(toluene("G    3  1\nPh\n")).mol->nAtoms(), 7u);
}

TEST(SDFile, ABrokenRecordIsReportedAndTheNextOneRead) {
    const std::vector<RecordOutcome> records = readSD(readFixture("broken_middle.sdf"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].ok);
    EXPECT_EQ(records[0].atoms, 3u);
    EXPECT_FALSE(records[1].ok);
    // The line is counted from the start of the SD text and not from the start of the record, so
    // it can be looked up in the file directly.
    EXPECT_TRUE(contains(records[1].error, "line 20: Illegal X--coordinate")) << records[1].error;
    EXPECT_TRUE(records[2].ok);
    EXPECT_EQ(records[2].name, "ammonium");
}

// Molfiles joined with `cat` have no "$$$$" between them: the walk skips every record after the
// first up to the next separator, and the first record's warnings say where and why.
TEST(SDFile, TextBetweenARecordsEndAndItsSeparatorIsSaid) {
    const std::string record = header("one") + counts(1, 0) + atom("C") + end();  // lines 1 to 6
    const struct {
        const char* name;
        std::string text;
        std::string said;  // empty: nothing is said
    } cases[] = {
        {"molfiles joined", record + record + record, "line 7: a record starts here, and the record before it has no \"$$$$\""},
        {"a stray line after blank ones", record + "\n\nnotes\n$$$$\n",
         "line 9: text after the record's end that is no data item"},
        {"data items", record + ">  <ID>\n7\n\n$$$$\n", ""},
        {"blank lines at the end", record + "\n\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RecordOutcome> records = readSD(c.text);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].ok);
        if (c.said.empty()) EXPECT_EQ(records[0].error, "");
        else EXPECT_TRUE(contains(records[0].error, c.said)) << records[0].error;
    }
}

TEST(SDFile, ARecordWithoutMEndIsReadAndTheFileStaysInStep) {
    const std::vector<RecordOutcome> records = readSD(readFixture("missing_end.sdf"));
    ASSERT_EQ(records.size(), 3u);
    const std::string names[] = {"ethanol", "no end", "ammonium"};
    const std::uint32_t atoms[] = {3, 2, 5};  // the ammonium nitrogen gets its hydrogens as atoms
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_TRUE(records[k].ok) << records[k].error;
        EXPECT_EQ(records[k].name, names[k]);
        EXPECT_EQ(records[k].atoms, atoms[k]);
    }
}

// A record cut inside its table is an error of its own; the "$$$$" after it is not taken for a
// line of the table, so the record behind it is read whole.
TEST(SDFile, ARecordCutInsideItsTableLeavesTheNextRecordWhole) {
    // The first record announces three atoms and has two before its separator. The second has no
    // end line, and the third has none either and a short bond line, so the walk has to find all
    // three boundaries by "$$$$" alone.
    const std::string text = header("cut") + counts(3, 2) + atom("C") + atom("C") + "$$$$\n" + header("second") + counts(1, 0) +
                             atom("N") + "$$$$\n" + header("third") + counts(2, 1) + atom("C") + atom("O") + "  1  2  2  0\n" +
                             "$$$$\n";
    const std::vector<RecordOutcome> records = readSD(text);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_FALSE(records[0].ok);
    // The text goes on after the separator, but for the record being read its end counts as the
    // end of the file. Reading past it would take the header of the second record for table lines
    // and lose that record as well.
    EXPECT_TRUE(contains(records[0].error, "Unexpected end of file")) << records[0].error;
    EXPECT_EQ(records[1].name, "second");
    EXPECT_TRUE(records[1].ok) << records[1].error;
    EXPECT_EQ(records[2].name, "third");
    EXPECT_TRUE(records[2].ok) << records[2].error;
    EXPECT_EQ(records[2].atoms, 2u);
}

TEST(SDFile, AGroupLineAtTheEndOfARecordLeavesTheSeparatorToTheNextRecord) {
    // A group line is followed by a line with the group's name, but here the separator comes
    // instead. Taking "$$$$" for the name would join the first record to the second, and the walk
    // would find one record where there are two.
    const std::string text = header("first") + counts(2, 1) + atom("C") + atom("C") + bond(1, 2) + "G    1  2\n$$$$\n" +
                             header("second") + counts(1, 0) + atom("N") + end() + "$$$$\n";
    const std::vector<RecordOutcome> records = readSD(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].ok) << records[0].error;
    EXPECT_EQ(records[0].name, "first");
    EXPECT_TRUE(records[1].ok) << records[1].error;
    EXPECT_EQ(records[1].name, "second");
}

// The walk hands over each record where it starts, with the data items still to read: a caller
// that reads them (tools that take names and references from items) leaves the "$$$$" line to the
// walk, and the next record is read whole.
TEST(SDFile, TheRecordWalkLeavesTheDataItemsToTheCallerAndStopsWhenAsked) {
    const std::string first = header("first") + counts(1, 0) + atom("C") + end() + ">  <ID>\n7\n\n";
    const std::string second = header("second") + counts(1, 0) + atom("N") + ">  <ID>\n8\n\n";  // no M  END
    const std::string third = header("third") + counts(1, 0) + atom("O") + end();
    const std::string text = first + "$$$$\n" + second + "$$$$\n" + third + "$$$$\n\n\n";
    struct Seen {
        std::size_t number;
        std::uint64_t firstLine;
        bool ok;
        std::string name, items;
        bool operator==(const Seen&) const = default;
    };
    std::istringstream in(text);
    TextReader reader(in);
    std::vector<Seen> seen;
    // The walk and the callback share one reader. The callback looks at the next line before it
    // reads, so it stops with "$$$$" still unread; reading that line itself would send the walk on
    // to the next separator and past a whole record.
    const std::size_t count = readSdRecords(reader, {}, [&](SdRecord& r) {
        std::string line, items;
        while (!reader.nextStartsWith("$$$$") && reader.readLine(line)) items += line + "|";
        seen.push_back({r.number, r.firstLine, r.ok, r.name, items});
        return true;
    });
    EXPECT_EQ(count, 3u);
    // The first record has 6 lines, 3 lines of data item and its separator, so the second starts
    // at 11. That one has 5 + 3 + 1 = 9 lines, which puts the third at 20. The blank line ending a
    // data item shows as the empty piece before the last bar. The blank lines at the end of the
    // text make no fourth record.
    const std::vector<Seen> expected = {
        {1, 1, true, "first", ">  <ID>|7||"}, {2, 11, true, "second", ">  <ID>|8||"}, {3, 20, true, "third", ""}};
    EXPECT_EQ(seen, expected);

    std::istringstream again(text);
    TextReader stopped(again);
    // The record at which the callback asks to stop is counted. The callback read nothing, yet the
    // next line is the name of the second record: the walk still passes the data items and the
    // separator before it returns, so reading can be taken up again from there.
    EXPECT_EQ(readSdRecords(stopped, {}, [](SdRecord&) { return false; }), 1u);
    std::string line;
    ASSERT_TRUE(stopped.readLine(line));
    EXPECT_EQ(line, "second");
}

TEST(SDFile, ReadingStaysInStepWhateverTheLookAhead) {
    // An atom line past the counts was seen only where the look-ahead held its three coordinates:
    // with a short one, the record was read as one atom instead of refused.
    const std::string atomBeyondCounts =
        header("one atom too many") + counts(1, 0) + atom("C") + atom("O") + end() + "$$$$\n" + readFixture("broken_middle.sdf");
    const std::vector<std::pair<std::string, std::string>> texts = {{"broken_middle.sdf", readFixture("broken_middle.sdf")},
                                                                    {"missing_end.sdf", readFixture("missing_end.sdf")},
                                                                    {"an atom line beyond the counts", atomBeyondCounts}};
    for (const auto& [name, text] : texts) {
        // The result with the default look-ahead is the measure for the other sizes. Messages are
        // compared as well as atoms, so a size that shifts a line number or reports another fault
        // is noticed even if the same record fails.
        const std::vector<RecordOutcome> expected = readSD(text);
        for (std::size_t lookAhead : {1u, 4u, 7u, 33u, 200u}) {
            SCOPED_TRACE(name + ", look-ahead " + std::to_string(lookAhead));
            const std::vector<RecordOutcome> records = readSD(text, lookAhead);
            ASSERT_EQ(records.size(), expected.size());
            for (std::size_t k = 0; k < records.size(); ++k) {
                EXPECT_EQ(records[k].ok, expected[k].ok);
                EXPECT_EQ(records[k].name, expected[k].name);
                EXPECT_EQ(records[k].error, expected[k].error);
                EXPECT_EQ(records[k].atoms, expected[k].atoms);
            }
        }
    }
    // The loop above would also pass if every size went wrong in the same way. This pins the
    // result itself: the atom line beyond the counts is refused.
    EXPECT_TRUE(contains(readSD(atomBeyondCounts).front().error, "table line beyond"));
}

TEST(MolfileText, ReadsRecordsWhoseLineBreaksWereLost) {
    const std::string record = readFixture("alanine.mol");
    std::string flattened = record;
    for (char& c : flattened)
        if (c == '\n') c = ' ';
    // The strings are copied for each round because setMolfile() changes its argument, taking out
    // the record it read. The flattened text has blanks for line breaks, so its fields can no
    // longer be found by line, and both forms must still give the same molecule.
    for (std::string text : {record, flattened}) {
        TSimpleMolecule mol;
        ASSERT_TRUE(mol.setMolfile(text));
        ASSERT_EQ(mol.nAtoms(), 6u);
        ASSERT_EQ(mol.nBonds(), 5u);
        EXPECT_DOUBLE_EQ(mol.atoms().GetYCoor(3), 1.5);
        EXPECT_EQ(mol.bonds().GetBondType(2), kWedgeUp);
    }
    // Two SD records in one string: one call each.
    std::string both = readFixture("broken_middle.sdf");
    TSimpleMolecule first;
    // The call removes the first record from the string and leaves the rest, so "ethanol" is gone
    // and "broken" is still there. A caller reads the records by calling again with the same
    // string.
    ASSERT_TRUE(first.setMolfile(both));
    EXPECT_EQ(first.nAtoms(), 3u);
    EXPECT_NE(both.find("broken"), std::string::npos);
    EXPECT_EQ(both.find("ethanol"), std::string::npos);
}

TEST(MolfileText, CountsThatDoNotMatchGiveFalseAndKeepWhatWasRead) {
    std::string text = header() + counts(3, 1) + atom("C") + atom("O") + bond(1, 2, 2) + end();
    TSimpleMolecule mol;
    // Three atoms are announced and two are given. False here does not mean an empty molecule:
    // both atoms and the double bond stay. A caller that needs an empty molecule after a failure
    // cannot rely on this function as it can on the record reader.
    EXPECT_FALSE(mol.setMolfile(text));
    ASSERT_EQ(mol.nAtoms(), 2u);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(2), kOxygen);
    ASSERT_EQ(mol.nBonds(), 1u);
    EXPECT_EQ(mol.bonds().GetBondType(1), kDoubleBond);
}

TEST(MolfileText, AMassDifferenceNoAtomHoldsIsRefused) {
    std::string text = header() + counts(1, 0) + atom("C", "0.0000", 0, 0) + end();
    // Both texts are 6 characters long, so the columns after the mass field stay where they were.
    // Otherwise the fields behind it would shift, and the refusal might come from one of those.
    text.replace(text.find(" C   0"), 6, " C 300");
    TSimpleMolecule mol;
    EXPECT_FALSE(mol.setMolfile(text));
    EXPECT_TRUE(contains(mol.GetLastError(), "atom 1: the mass difference 300")) << mol.GetLastError();
    TSimpleMolecule web;
    EXPECT_FALSE(web.setWWWMolfile("1  0 0.0 0.0 0.0 C 300 0 0 0 0 0"));
    // For this function the message is the real check. It returns false after a good read too, as
    // the next test shows, so the result above would be the same if the mass had been accepted.
    EXPECT_TRUE(contains(web.GetLastError(), "atom 1: the mass difference 300")) << web.GetLastError();
}

TEST(MolfileText, WebMolfileText) {
    std::string text = readFixture("alanine.mol");
    for (char& c : text)
        if (c == '\n') c = ' ';
    TSimpleMolecule mol;
    // Success has to be judged by what the molecule holds afterwards, or by the message, and not
    // by the returned value.
    EXPECT_FALSE(mol.setWWWMolfile(text));  // its result says nothing
    ASSERT_EQ(mol.nAtoms(), 6u);
    ASSERT_EQ(mol.nBonds(), 5u);
    EXPECT_EQ(mol.bonds().GetBondType(2), kWedgeUp);
    EXPECT_EQ(mol.atoms().GetNB(2), 3);

    // A bond to an atom that is not there leaves the molecule as it was.
    TSimpleMolecule broken;
    // Two atoms are given and the bond joins 1 to 7. The atoms themselves are sound, but they must
    // not appear in the molecule without the bond: it was empty before the call and has to be
    // empty after it, with the reason in the message.
    EXPECT_FALSE(broken.setWWWMolfile("2  1 0.0 0.0 0.0 C 0 0 0 0 0 0 1.0 0.0 0.0 C 0 0 0 0 0 0 1 7 1 0 0 0"));
    EXPECT_EQ(broken.nAtoms(), 0u);
    EXPECT_NE(broken.GetLastError(), "");
}

}  // namespace
}  // namespace core::testing
