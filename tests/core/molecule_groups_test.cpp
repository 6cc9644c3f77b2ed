/*
 * Checks how RemoveGroups replaces group atoms, which stand for an abbreviated group, by the atoms
 * of that group from the library double. The tests build a small molecule, mark atoms with
 * makeGroupAtom, expand it and compare element codes, bonds, charges or coordinates, and in part
 * the text lines written to a string list. Cases that must stay abbreviated are covered too: an
 * unknown group, a group with a bad bond, a library that is not found, and a group atom that
 * arrives with an expansion. The last tests cover placing, where a group is scaled and turned to
 * fit the bond it hangs on.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/groups_library.h"
#include "core/string_list.h"
#include "platform/program_folder.h"
#include "tests/core/with_groups_double.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

// Groups of the library double (tests/core/groups_library_double.cpp).
constexpr int kMethyl = 1;
constexpr int kNitro = 60;                 // N(=O)=O, attached at N
constexpr int kNitroChargeSeparated = 61;  // O(-)-N(+)=O
constexpr int kPropyl = 62;                // three carbons 2 apart, attached at the last
constexpr int kBadBond = 63;               // a bond names an atom the group lacks
constexpr int kNested = 64;                // holds a nitro group atom itself
constexpr int kUnknown = 40;

class Groups : public testing::WithGroupsDouble {};

// Atom a becomes a group atom of the given group.
void makeGroupAtom(TSimpleMolecule& mol, std::uint32_t a, int group) {
    // The record is changed as a copy and put back whole, so position, charge and the rest stay as
    // built. 139 is the code that codesOf shows for an atom that is still abbreviated.
    TSingleAtom atom = mol.atoms().GetData(a);
    atom.NA = 139;
    atom.GroupID = static_cast<std::uint16_t>(group);
    mol.atoms().PutData(a, atom);
}

std::vector<std::string> linesOf(const TStringList& list) {
    std::vector<std::string> lines;
    for (int k = 0; k < list.Count(); ++k) lines.push_back(list.Strings(k));
    return lines;
}

// Equality is ordered, so 1-2 and 2-1 differ and the expectations below fix the direction of a
// bond as well as its ends. The stream operator lets a failed comparison print readable bonds.
struct BondView {
    int a1, a2, type;
    friend bool operator==(const BondView&, const BondView&) = default;
};
std::ostream& operator<<(std::ostream& out, const BondView& b) { return out << b.a1 << "-" << b.a2 << " type " << b.type; }
// The bonds come in storage order, counted from 1, so a comparison also fixes where expansion puts
// new bonds.
std::vector<BondView> bondsOf(const TSimpleMolecule& mol) {
    std::vector<BondView> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        out.push_back({mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2), mol.bonds().GetBondType(b)});
    return out;
}

std::vector<int> codesOf(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.atoms().GetPeriodicPosition(a));
    return out;
}

std::vector<int> chargesOf(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.atoms().GetCharge(a));
    return out;
}

TEST_F(Groups, AMoleculeWithoutAbbreviationsStaysAsItIs) {
    auto mol = molecule({{"C", 0, 0}, {"O", 30, 0}}, {{1, 2}});
    TStringList lines;
    lines.Add("kept");
    // A list that already holds text must come back with that text and nothing added, since there
    // is neither a group atom nor an R label to report.
    mol->RemoveGroups(true, false, &lines);
    EXPECT_EQ(linesOf(lines), std::vector<std::string>{"kept"});
    EXPECT_EQ(codesOf(*mol), (std::vector<int>{6, 8}));
    EXPECT_EQ(mol->atoms().GetXCoor(2), 30);
}

TEST_F(Groups, NitroComesOutChargeSeparatedOrWithDoubleBonds) {
    struct Case {
        const char* name;
        int group;
        bool semipolarToDouble;
        std::vector<BondView> bonds;
        std::vector<int> charges;
    };
    // Atom 1 carbon, atom 2 the group atom; the group's oxygens are appended as 3 and 4.
    const Case cases[] = {
        {"N(=O)=O written charge-separated", kNitro, false, {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}}, {0, 1, -1, 0}},
        {"N(=O)=O for the search", kNitro, true, {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}}, {0, 0, 0, 0}},
        {"charge-separated for the search", kNitroChargeSeparated, true, {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}}, {0, 0, 0, 0}},
        {"charge-separated written as stored", kNitroChargeSeparated, false, {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}}, {0, 1, -1, 0}},
    };
    // The flag decides the outcome, not the way the library stores the group: with false both
    // spellings give bond 2-3 single with +1 on atom 2 and -1 on atom 3; with true both give two
    // double bonds and no charge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}});
        makeGroupAtom(*mol, 2, c.group);
        mol->RemoveGroups(false, c.semipolarToDouble, nullptr);
        EXPECT_EQ(codesOf(*mol), (std::vector<int>{6, 7, 8, 8}));
        EXPECT_EQ(bondsOf(*mol), c.bonds);
        EXPECT_EQ(chargesOf(*mol), c.charges);
        EXPECT_EQ(mol->atoms().GetNB(2), 3);  // the connection table is rebuilt
    }
}

TEST_F(Groups, WritesGroupAndSuperatomLinesWithRLabels) {
    // 1 C, 2 R1 on it, 3 a propyl group on it, 4 a lone R1.
    auto mol = molecule({{"C", 0, 0}, {"R1", 30, 0}, {"C", -30, 0}, {"R1", 0, 60}}, {{1, 2}, {1, 3}});
    makeGroupAtom(*mol, 3, kPropyl);
    mol->DefineConn();
    TStringList lines;
    mol->RemoveGroups(true, false, &lines);
    // Atoms are reported from the highest number down: 4, 3, 2. So the lone R1 on atom 4 gets the
    // label R1a and the one on atom 2 gets R1b. A "G" line names the atom and its neighbour, and
    // atom 4 has none. Superatom 2 lists atoms 3, 5 and 6, because the attachment atom takes over
    // number 3 and the other two carbons are appended.
    EXPECT_EQ(linesOf(lines), (std::vector<std::string>{
                                  "G   4",
                                  "R1a",
                                  "G   3  1",
                                  "Pr",
                                  "G   2  1",
                                  "R1b",
                                  "M  STY  3   1 SUP   2 SUP   3 SUP",
                                  "M  SLB  3   1   1   2   2   3   3",
                                  "M  SAL   1  1   4",
                                  "M  SMT   1 R1a",
                                  "M  SAL   2  3   3   5   6",
                                  "M  SMT   2 Pr",
                                  "M  SAL   3  1   2",
                                  "M  SMT   3 R1b",
                              }));
    // R atoms are named in the lines but not expanded, so they keep code 141. Bond 1-3 survives
    // unchanged, and the group's bonds 1-2 and 2-3 become 5-6 and 6-3.
    EXPECT_EQ(codesOf(*mol), (std::vector<int>{6, 141, 6, 141, 6, 6}));
    EXPECT_EQ(bondsOf(*mol), (std::vector<BondView>{{1, 2, 1}, {1, 3, 1}, {5, 6, 1}, {6, 3, 1}}));
}

TEST_F(Groups, TwelveAbbreviationsNeedTwoLinesOfEachType) {
    std::vector<AtomSpec> atoms(12, AtomSpec{"C"});
    auto mol = molecule(atoms, {});
    for (std::uint32_t a = 1; a <= 12; ++a) makeGroupAtom(*mol, a, kMethyl);
    TStringList lines;
    mol->RemoveGroups(false, false, &lines);
    std::vector<std::string> typeLines;
    for (const std::string& line : linesOf(lines))
        if (line.starts_with("M  STY") || line.starts_with("M  SLB")) typeLines.push_back(line);
    // One line carries at most eight entries, so twelve superatoms split into 8 and 4, and the
    // numbering runs on over the break. The methyl group has a single atom, so the molecule still
    // has twelve atoms afterwards.
    EXPECT_EQ(typeLines, (std::vector<std::string>{
                             "M  STY  8   1 SUP   2 SUP   3 SUP   4 SUP   5 SUP   6 SUP   7 SUP   8 SUP",
                             "M  STY  4   9 SUP  10 SUP  11 SUP  12 SUP",
                             "M  SLB  8   1   1   2   2   3   3   4   4   5   5   6   6   7   7   8   8",
                             "M  SLB  4   9   9  10  10  11  11  12  12",
                         }));
    EXPECT_EQ(codesOf(*mol), std::vector<int>(12, 6));
}

// The superatom lines of a group that stays abbreviated would name an S-group without atoms: it
// is named by its "G" lines only, and the other S-groups are numbered without it.
TEST_F(Groups, GroupsThatCannotBeExpandedStayAndKeepTheNumberingWhole) {
    for (const int group : {kUnknown, kBadBond}) {
        SCOPED_TRACE(group);
        auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}, {"R2", 60, 0}}, {{1, 2}, {2, 3}});
        makeGroupAtom(*mol, 1, group);
        TStringList lines;
        mol->RemoveGroups(true, false, &lines);
        // The refused atom keeps code 139 and no bond is added or lost, also for the group whose
        // bad bond is found in the library data.
        EXPECT_EQ(codesOf(*mol), (std::vector<int>{139, 6, 142}));
        EXPECT_EQ(mol->nBonds(), 2u);
        const std::string name = group == kBadBond ? "Bad" : "";
        // The name line is written even when it is empty, so "G" entries stay in pairs. R2 on atom
        // 3 is met first and takes superatom number 1; the refused group on atom 1 takes none.
        EXPECT_EQ(linesOf(lines), (std::vector<std::string>{"G   3  2", "R2a", "G   1  2", name, "M  STY  1   1 SUP",
                                                            "M  SLB  1   1   1", "M  SAL   1  1   3", "M  SMT   1 R2a"}));
    }
}

TEST_F(Groups, WithoutTheLibraryGroupAtomsStay) {
    // The folder is switched before the library is released, so that the next lookup starts from a
    // folder that holds no library.
    platform::setProgramFolder(std::filesystem::temp_directory_path() / "no_groups_library_here");
    GroupLibraryRelease();
    auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}});
    makeGroupAtom(*mol, 2, kNitro);
    TStringList lines;
    mol->RemoveGroups(true, false, &lines);
    EXPECT_EQ(codesOf(*mol), (std::vector<int>{6, 139}));
    EXPECT_EQ(linesOf(lines), (std::vector<std::string>{"G   2  1", ""}));
}

TEST_F(Groups, AppendedAtomsAreNotExpandedInTheSameCall) {
    auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}});
    makeGroupAtom(*mol, 2, kNested);
    mol->RemoveGroups(false, false, nullptr);
    // Atom 2 becomes the group's carbon and atom 3 is the appended nitro group atom. It still has
    // code 139, since the call works on the atoms present when it began.
    EXPECT_EQ(codesOf(*mol), (std::vector<int>{6, 6, 139}));
    EXPECT_EQ(mol->atoms().GetData(3).GroupID, kNitro);
}

// The free direction of atom `attachment` within the atoms listed (the group as placed).
void freeDirection(const TSimpleMolecule& mol, const std::vector<std::uint32_t>& groupAtoms, double& x, double& y) {
    // A separate molecule holds just the listed atoms, so the bond to the neighbour outside cannot
    // influence the direction. The attachment atom must come last in the list, because the
    // direction is asked for the last atom.
    TSimpleMolecule group;
    for (const std::uint32_t a : groupAtoms) testing::addAtom(group, {"C", mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a)});
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        // Translates a number in the big molecule to its place in the list, counted from 1; 0
        // means the atom is not listed. A bond with a 0 at either end is dropped.
        const auto find = [&](std::uint32_t atom) {
            for (std::size_t k = 0; k < groupAtoms.size(); ++k)
                if (groupAtoms[k] == atom) return static_cast<std::uint16_t>(k + 1);
            return std::uint16_t{0};
        };
        const std::uint16_t e1 = find(mol.bonds().GetAtomNumber(b, 1)), e2 = find(mol.bonds().GetAtomNumber(b, 2));
        if (e1 != 0 && e2 != 0) testing::addBond(group, {e1, e2});
    }
    // The connection table has to exist before UnitVector can look at the neighbours of the atom.
    group.DefineConn();
    group.UnitVector(static_cast<std::uint32_t>(groupAtoms.size()), x, y);
}

TEST_F(Groups, RedrawFitsTheGroupToItsPlace) {
    // The group atom 2 stands 15 to the right of its neighbour and 15 above.
    auto mol = molecule({{"C", 0, 0}, {"C", 15, -15}}, {{1, 2}});
    makeGroupAtom(*mol, 2, kPropyl);
    mol->RemoveGroups(true, false, nullptr);
    ASSERT_EQ(mol->nAtoms(), 4u);
    const TAtomArray& atoms = mol->atoms();
    EXPECT_NEAR(atoms.GetXCoor(2), 15, 1e-9);  // the attachment atom stands where the group atom stood
    EXPECT_NEAR(atoms.GetYCoor(2), -15, 1e-9);
    // The bond to the group atom is about 21.2 long and the library bonds are 2 long, so the group
    // grows about 10.6 times.
    const double expected = std::hypot(15, 15);
    EXPECT_NEAR(mol->BondLength(2), expected, 1e-9);  // the group's bonds take the length of the bond to it
    EXPECT_NEAR(mol->BondLength(3), expected, 1e-9);
    double x = 0, y = 0;
    // Atom 2 is the attachment atom and therefore stands last. From (15, -15) to the neighbour at
    // (0, 0) the unit vector is (-0.707, 0.707).
    freeDirection(*mol, {3, 4, 2}, x, y);
    EXPECT_NEAR(x, -std::sqrt(0.5), 1e-6);  // and its free direction points at the neighbour
    EXPECT_NEAR(y, std::sqrt(0.5), 1e-6);
}

TEST_F(Groups, WithoutRedrawOrWithoutBondsTheLibraryCoordinatesStay) {
    for (const bool redraw : {false, true}) {
        SCOPED_TRACE(redraw);
        // Two ways to have nothing to fit: a bond but no redraw, or redraw but no bond to take
        // length and direction from. The group atom stands at (100, 100), so library coordinates
        // cannot be mistaken for it.
        auto mol = molecule({{"C", 0, 0}, {"C", 100, 100}}, redraw ? std::vector<BondSpec>{} : std::vector<BondSpec>{{1, 2}});
        makeGroupAtom(*mol, 2, kPropyl);
        mol->RemoveGroups(redraw, false, nullptr);
        ASSERT_EQ(mol->nAtoms(), 4u);
        EXPECT_EQ(mol->atoms().GetXCoor(2), 0);  // the group's own attachment atom
        EXPECT_EQ(mol->atoms().GetXCoor(3), 4);
        EXPECT_EQ(mol->atoms().GetXCoor(4), 2);
    }
}

TEST_F(Groups, APutPointOnTheReferenceKeepsTheGroupsSize) {
    auto group = molecule({{"C", 4, 0}, {"C", 2, 0}, {"C", 0, 0}}, {{1, 2}, {2, 3}});
    // Both points are the same, so their distance is 0 and would shrink the group to nothing if it
    // were used as a length. Atom 3 must land on the point while the bonds stay 2 long.
    group->ScaleOrientGroup(10, 10, 10, 10, 3);
    EXPECT_NEAR(group->atoms().GetXCoor(3), 10, 1e-9);
    EXPECT_NEAR(group->atoms().GetYCoor(3), 10, 1e-9);
    EXPECT_NEAR(group->BondLength(1), 2, 1e-9);
    EXPECT_NEAR(group->BondLength(2), 2, 1e-9);
}

}  // namespace
}  // namespace core
