/*
 * Checks how aromatic bonds are turned into single and double ones, from KekulizeBonds on plain
 * arrays up to AlternateBonds on a whole molecule, and how AlternateNH sets bond types from wanted
 * hydrogen counts. The aromatics table feeds both the general and the ring-rule tests: build makes
 * a molecule from a row, the method under test changes its bond types, DefineConn runs again, and
 * expectKekule compares the implicit hydrogens. Judging by hydrogens lets equivalent placements of
 * the double bonds pass. Other tests require that a failed attempt leaves the bond types as they
 * were.
 */
#include "core/molecule_kekule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

using namespace chem;

constexpr std::uint8_t A = kAromaticBond;

// Joins each atom to the next and the last to the first, so {1, 2, 3, 4, 5} gives 1-2, 2-3, 3-4,
// 4-5 and 5-1. Bonds are numbered in that order, which the expected type lists rely on. It takes
// at least three atoms; two would give the same bond twice.
std::vector<BondSpec> ringBonds(std::initializer_list<std::uint16_t> atoms, std::uint8_t type = A) {
    std::vector<BondSpec> bonds;
    const std::vector<std::uint16_t> list(atoms);
    for (std::size_t i = 0; i < list.size(); ++i) bonds.push_back({list[i], list[(i + 1) % list.size()], type});
    return bonds;
}

// Appends, so the bonds on the left keep their numbers and those on the right follow.
std::vector<BondSpec> operator+(std::vector<BondSpec> a, const std::vector<BondSpec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sets symbols only; coordinates stay at the defaults of AtomSpec.
std::vector<AtomSpec> atoms(std::initializer_list<std::string_view> symbols) {
    std::vector<AtomSpec> out;
    for (std::string_view s : symbols) out.push_back({s});
    return out;
}

// Atoms are numbered from 1 but the result from 0, so element 0 belongs to atom 1. The tests run
// DefineConn after changing bond types and before calling this.
std::vector<int> implicitHydrogens(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out.push_back(mol.GetImplicitNH(static_cast<std::int32_t>(a)));
    return out;
}

std::vector<int> bondTypes(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) out.push_back(mol.bonds().GetBondType(b));
    return out;
}

struct Aromatic {
    const char* name;
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    std::vector<int> hydrogens;  // implicit hydrogens of each atom in the Kekule structure
    std::string formula;         // empty: not compared (DetermineFormula does not count N+ hydrogens)
    // Copied unchanged into RL of atom 1 by build, so it can hold the radical value 1 as well as
    // the attachment-point bit 4.
    std::uint8_t radicalAtom1 = 0;
    std::int8_t chargeAtom1 = 0;
};

// Each molecule drawn with aromatic bonds only; the Kekule structure must give every atom the
// hydrogens of the real compound (so pyrrole and indole keep their N-H).
std::vector<Aromatic> aromatics() {
    // Other tests reach into this table: AttachmentPointIsNoRadical takes row 2 by index and
    // expects pyridine there, and SolvesFiveAndSixMemberedRings picks rows by name. New rows
    // therefore belong after the third. The hydrogen lists follow atom order; in the phenyl
    // radical, for example, atom 1 has 0 because its ring bonds take three of the carbon's four
    // valences and the radical the fourth.
    return {
        {"benzene", atoms({"C", "C", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5, 6}), {1, 1, 1, 1, 1, 1}, "C6 H6"},
        {"naphthalene",
         atoms({"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5, 6}) + std::vector<BondSpec>{{6, 7, A}, {7, 8, A}, {8, 9, A}, {9, 10, A}, {10, 1, A}},
         {0, 1, 1, 1, 1, 0, 1, 1, 1, 1},
         "C10 H8"},
        {"pyridine", atoms({"N", "C", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5, 6}), {0, 1, 1, 1, 1, 1}, "C5 H5 N"},
        {"pyrrole", atoms({"N", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5}), {1, 1, 1, 1, 1}, "C4 H5 N"},
        {"pyrrole with its hydrogen drawn",
         atoms({"N", "C", "C", "C", "C", "H"}),
         ringBonds({1, 2, 3, 4, 5}) + std::vector<BondSpec>{{1, 6}},
         {0, 1, 1, 1, 1, 0},
         "C4 H5 N"},
        {"indole",
         atoms({"N", "C", "C", "C", "C", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5, 6, 7, 8, 9}) + std::vector<BondSpec>{{4, 9, A}},
         {1, 1, 1, 0, 1, 1, 1, 1, 0},
         "C8 H7 N"},
        {"indole numbered from the benzene ring",
         atoms({"C", "C", "C", "C", "C", "C", "C", "C", "N"}),
         ringBonds({1, 2, 3, 4, 5, 6}) + std::vector<BondSpec>{{6, 7, A}, {7, 8, A}, {8, 9, A}, {9, 1, A}},
         {0, 1, 1, 1, 1, 0, 1, 1, 1},
         "C8 H7 N"},
        // Its two nitrogens are alike: the hydrogen goes to the first.
        {"imidazole", atoms({"N", "C", "N", "C", "C"}), ringBonds({1, 2, 3, 4, 5}), {1, 1, 0, 1, 1}, "C3 H4 N2"},
        {"azulene",
         atoms({"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5}) + std::vector<BondSpec>{{5, 6, A}, {6, 7, A}, {7, 8, A}, {8, 9, A}, {9, 10, A}, {10, 1, A}},
         {0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
         "C10 H8"},
        {"furan", atoms({"O", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5}), {0, 1, 1, 1, 1}, "C4 H4 O"},
        {"thiophene", atoms({"S", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5}), {0, 1, 1, 1, 1}, "C4 H4 S"},
        {"phenyl radical", atoms({"C", "C", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5, 6}), {0, 1, 1, 1, 1, 1}, "C6 H5", 1},
        {"benzene with an attachment point (bit 2 of RL, no radical)",
         atoms({"C", "C", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5, 6}),
         {1, 1, 1, 1, 1, 1},
         "C6 H6",
         4},
        {"N-methylpyridinium",
         atoms({"N", "C", "C", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5, 6}) + std::vector<BondSpec>{{1, 7}},
         {0, 1, 1, 1, 1, 1, 3},
         "C6 H8 N",
         0,
         1},
        {"pyridinium", atoms({"N", "C", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5, 6}), {1, 1, 1, 1, 1, 1}, "", 0, 1},
        // Even ring systems that every valence also fits without NH, as 8 and 24 pi electrons of
        // other compounds: the real ones keep two NH each.
        {"1,4-dihydropyrrolo[3,2-b]pyrrole",
         atoms({"N", "C", "C", "C", "N", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 8}) + std::vector<BondSpec>{{4, 5, A}, {5, 6, A}, {6, 7, A}, {7, 8, A}},
         {1, 1, 1, 0, 1, 1, 1, 0},
         "C6 H6 N2"},
        {"porphine",
         atoms({"C", "C", "C", "N", "C", "C", "C", "C", "C", "C", "N", "C",
                "C", "C", "C", "C", "N", "C", "C", "C", "C", "C", "C", "N"}),
         {{1, 2, A},   {2, 3, A},   {3, 4, A},   {4, 5, A},   {5, 6, A},   {6, 7, A},   {7, 8, A},
          {8, 9, A},   {9, 10, A},  {10, 11, A}, {10, 12, A}, {12, 13, A}, {13, 14, A}, {14, 15, A},
          {15, 16, A}, {16, 17, A}, {16, 18, A}, {18, 19, A}, {19, 20, A}, {20, 21, A}, {21, 22, A},
          {22, 23, A}, {22, 24, A}, {5, 1, A},   {23, 3, A},  {11, 7, A},  {17, 13, A}, {24, 19, A}},
         // the two NH on opposite pyrroles (4 and 17; 11 and 24 give the same compound), not on
         // neighbouring ones
         {1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0},
         "C20 H14 N4"},
    };
}

std::unique_ptr<TSimpleMolecule> build(const Aromatic& c) {
    auto mol = molecule(c.atoms, c.bonds);
    // This is a copy, so the radical and charge reach the molecule only through PutData below.
    TSingleAtom first = mol->atoms().GetData(1);
    first.RL = c.radicalAtom1;
    first.NC = c.chargeAtom1;
    mol->atoms().PutData(1, first);
    // Runs after atom 1 has got its radical and charge, so the connection table is built on the
    // finished molecule.
    mol->DefineConn();
    return mol;
}

// Covers bonds drawn single as well as those that were aromatic. Either of the two benzene
// structures passes, since both leave one hydrogen on each carbon.
void expectKekule(const TSimpleMolecule& mol, const Aromatic& c) {
    for (int type : bondTypes(mol)) EXPECT_TRUE(type == kSingleBond || type == kDoubleBond) << "bond type " << type;
    EXPECT_EQ(implicitHydrogens(mol), c.hydrogens);
}

TEST(AlternateBonds, GivesEveryAtomItsHydrogens) {
    for (const Aromatic& c : aromatics()) {
        SCOPED_TRACE(c.name);
        auto mol = build(c);
        platform::RandomGenerator random(7);
        EXPECT_TRUE(mol->AlternateBonds(random));
        // The bond types have just changed, so the connections are defined anew before the
        // hydrogens are counted.
        mol->DefineConn();
        expectKekule(*mol, c);
        if (!c.formula.empty()) {
            EXPECT_EQ(mol->DetermineFormula(), c.formula);
        }
    }
}

TEST(AlternateBonds, SettlesKnownPatterns) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        std::vector<int> types;
    };
    // Here the exact placement is fixed, not just the hydrogens, so these rows depend on atom and
    // bond numbering. For furan the bonds run O-C, C-C, C-C, C-C, C-O and come out as 1, 2, 1, 2,
    // 1. The last row shows that having nothing to convert counts as success.
    const Case cases[] = {
        {"benzene numbered around the ring: bond 1 double, then alternating",
         atoms({"C", "C", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5, 6}),
         {2, 1, 2, 1, 2, 1}},
        {"furan from the oxygen outwards", atoms({"O", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5}), {1, 2, 1, 2, 1}},
        {"pyrrole keeps single bonds at its nitrogen",
         atoms({"N", "C", "C", "C", "C"}),
         ringBonds({1, 2, 3, 4, 5}),
         {1, 2, 1, 2, 1}},
        {"no aromatic bond: nothing changes",
         atoms({"C", "C", "C", "C", "C", "C"}),
         std::vector<BondSpec>{{1, 2, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}},
         {2, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        platform::RandomGenerator random(8);
        EXPECT_TRUE(mol->AlternateBonds(random));
        EXPECT_EQ(bondTypes(*mol), c.types);
    }
}

// Benzene, and a carbon with nine hydrogen atoms, which the valence-driven assignment cannot take.
std::unique_ptr<TSimpleMolecule> benzeneBesideNineBonds() {
    // Gives 16 atoms and 15 bonds: ring carbons 1 to 6, the crowded carbon 7, hydrogens 8 to 16,
    // ring bonds 1 to 6 and C-H bonds 7 to 15. The tests that use this molecule rely on those
    // numbers.
    std::vector<AtomSpec> list = atoms({"C", "C", "C", "C", "C", "C", "C"});
    std::vector<BondSpec> bonds = ringBonds({1, 2, 3, 4, 5, 6});
    for (std::uint16_t h = 8; h <= 16; ++h) {
        list.push_back({"H", double(h), 0});
        bonds.push_back({7, h});
    }
    return molecule(list, bonds);
}

TEST(AlternateBonds, FallbackKeepsTheCallersNumbering) {
    auto mol = benzeneBesideNineBonds();
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        // Gives each atom values of its own, so an atom that ends up in another place is noticed.
        // Atom 3, for example, carries 103, 9.0 and 0x13.
        mol->atoms().SetEnumerator(a, static_cast<std::uint16_t>(100 + a));
        mol->atoms().SetXCoor(a, 3.0 * a);
        mol->atoms().SetAFColor(a, 0x10 + a);
    }
    // Records both ends of each bond before the call; their order within the bond must survive as
    // well.
    std::vector<std::pair<int, int>> ends;
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b)
        ends.emplace_back(mol->bonds().GetAtomNumber(b, 1), mol->bonds().GetAtomNumber(b, 2));
    // Makes sure the valence-driven assignment really gives up on this molecule. If it succeeded,
    // the success below would say nothing about the fallback.
    ASSERT_FALSE(AlternateAromaticBonds(*mol));

    platform::RandomGenerator random(12345);
    EXPECT_TRUE(mol->AlternateBonds(random));
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        EXPECT_EQ(mol->atoms().GetEnumerator(a), 100 + a);
        EXPECT_EQ(mol->atoms().GetXCoor(a), 3.0 * a);
        EXPECT_EQ(mol->atoms().GetAFColor(a), 0x10 + a);  // colours are no scratch space here
        EXPECT_EQ(mol->atoms().GetPeriodicPosition(a), a <= 7 ? 6 : 1);
    }
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) {
        EXPECT_EQ(mol->bonds().GetAtomNumber(b, 1), ends[b - 1].first);
        EXPECT_EQ(mol->bonds().GetAtomNumber(b, 2), ends[b - 1].second);
        // Bonds 7 and up are the C-H bonds, which were drawn single and must stay so.
        if (b > 6) {
            EXPECT_EQ(mol->bonds().GetBondType(b), 1);
        }
    }
    mol->DefineConn();
    // One hydrogen on each ring carbon means that each got exactly one double bond, although the
    // crowded carbon beside the ring kept the first method from working.
    for (std::uint32_t a = 1; a <= 6; ++a) EXPECT_EQ(mol->GetImplicitNH(static_cast<std::int32_t>(a)), 1) << a;
}

TEST(AlternateBonds, FailureChangesNoBond) {
    // A furan (which the heteroatom pass would settle), the nine-bond carbon that stops the
    // valence-driven assignment, and an aromatic bond outside any ring that stops the ring rules.
    auto mol = benzeneBesideNineBonds();
    // The base molecule ends at atom 16, so the seven atoms added next are 17 to 23: oxygen 17 and
    // carbons 18 to 21 form the furan, and 22-23 is the aromatic bond outside a ring.
    std::vector<BondSpec> extra = ringBonds({17, 18, 19, 20, 21}) + std::vector<BondSpec>{{22, 23, A}};
    // The atoms go in before the bonds, which refer to them by number.
    for (const char* symbol : {"O", "C", "C", "C", "C", "C", "C"}) testing::addAtom(*mol, {symbol});
    for (const BondSpec& b : extra) testing::addBond(*mol, b);
    mol->DefineConn();
    const std::vector<int> before = bondTypes(*mol);
    platform::RandomGenerator random(1);
    EXPECT_FALSE(mol->AlternateBonds(random));
    // The furan could be solved on its own, so unchanged types show that a partial result is not
    // left behind when the molecule as a whole fails.
    EXPECT_EQ(bondTypes(*mol), before);
    EXPECT_FALSE(AlternateAromaticBonds(*mol));
    EXPECT_EQ(bondTypes(*mol), before);
}

TEST(AlternateBonds, EveryCarbonOfRandomRingChainsGetsOneDoubleBond) {
    // Chains of one to six rings of six kinds, some benzo-fused, linked by single bonds: in every
    // Kekule structure each carbon has exactly one double bond and each ring nitrogen at most one,
    // so that the nitrogens of pyrrole and imidazole rings keep their hydrogen.
    struct Kind {
        std::vector<std::string_view> symbols;
        // Positions in symbols, counted from 0, with -1 for a ring that is not fused. The link
        // positions are carbons, differ from each other and from the fuse positions, so no atom
        // gets more than three drawn bonds. A new kind must keep to this, or its carbons could no
        // longer have one double bond each.
        int linkIn, linkOut, fuseA, fuseB;
    };
    const Kind kinds[] = {
        {{"C", "C", "C", "C", "C", "C"}, 0, 3, 1, 2}, {{"N", "C", "C", "C", "C", "C"}, 1, 4, 2, 3},
        {{"N", "C", "C", "C", "C"}, 1, 4, 2, 3},      {{"O", "C", "C", "C", "C"}, 1, 4, 2, 3},
        {{"S", "C", "C", "C", "C"}, 1, 4, 2, 3},      {{"N", "C", "N", "C", "C"}, 1, 3, -1, -1},
    };
    platform::RandomGenerator random(99);
    for (int m = 0; m < 300; ++m) {
        SCOPED_TRACE(m);
        TSimpleMolecule mol;
        // Atom numbers start at 1, so 0 can mean that there is no ring before this one to link to.
        std::uint16_t previousOut = 0;
        const int rings = 1 + random.below(6);
        for (int r = 0; r < rings; ++r) {
            const Kind& kind = kinds[random.below(6)];
            std::vector<std::uint16_t> ring;
            for (std::string_view s : kind.symbols) {
                testing::addAtom(mol, {s});
                ring.push_back(static_cast<std::uint16_t>(mol.nAtoms()));
            }
            for (std::size_t i = 0; i < ring.size(); ++i) testing::addBond(mol, {ring[i], ring[(i + 1) % ring.size()], A});
            // The test for -1 comes first, so an imidazole ring draws no random number here.
            // Changing the order would shift the sequence and give other molecules for the same
            // seed.
            if (kind.fuseA >= 0 && random.below(3) == 0) {
                std::uint16_t last = ring[static_cast<std::size_t>(kind.fuseA)];
                // Four new carbons run from fuseA to fuseB, and the bond after the loop closes the
                // ring. With the two shared atoms that makes a six-membered ring of five new bonds
                // and one old one.
                for (int i = 0; i < 4; ++i) {
                    testing::addAtom(mol, {"C"});
                    testing::addBond(mol, {last, static_cast<std::uint16_t>(mol.nAtoms()), A});
                    last = static_cast<std::uint16_t>(mol.nAtoms());
                }
                testing::addBond(mol, {last, ring[static_cast<std::size_t>(kind.fuseB)], A});
            }
            // The link is added without the aromatic type, so it is no candidate for a double
            // bond, and each ring system has to be solved within itself.
            if (previousOut != 0) testing::addBond(mol, {previousOut, ring[static_cast<std::size_t>(kind.linkIn)]});
            previousOut = ring[static_cast<std::size_t>(kind.linkOut)];
        }
        mol.DefineConn();
        ASSERT_TRUE(mol.AlternateBonds(random));
        // One slot more than there are atoms, so that atom numbers serve as indexes; slot 0 stays
        // unused.
        std::vector<int> doubles(mol.nAtoms() + 1, 0);
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            ASSERT_NE(mol.bonds().GetBondType(b), A);
            if (mol.bonds().GetBondType(b) != kDoubleBond) continue;
            ++doubles[mol.bonds().GetAtomNumber(b, 1)];
            ++doubles[mol.bonds().GetAtomNumber(b, 2)];
        }
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            const int code = mol.atoms().GetPeriodicPosition(a);
            // Carbon needs exactly one double bond, nitrogen may have one or none, and oxygen and
            // sulfur must have none.
            if (code == kCarbon) ASSERT_EQ(doubles[a], 1) << "carbon " << a;
            else ASSERT_LE(doubles[a], code == kNitrogen ? 1 : 0) << "atom " << a;
        }
    }
}

// All atoms of one letter each, all bonds aromatic, given as "1-2 2-3 ...".
std::unique_ptr<TSimpleMolecule> drawnAromatic(std::string_view symbols, std::string_view bonds) {
    // Takes one character per atom, so two-letter symbols cannot be given here. Bonds keep the
    // order of the text, which matters because these cases depend on numbering. Each pair needs
    // its dash: without one, both ends would read as the same number.
    std::vector<AtomSpec> list;
    for (std::size_t i = 0; i < symbols.size(); ++i) list.push_back({symbols.substr(i, 1)});
    std::vector<BondSpec> bondList;
    std::istringstream in{std::string(bonds)};
    for (std::string pair; in >> pair;) {
        const std::size_t dash = pair.find('-');
        bondList.push_back({static_cast<std::uint16_t>(std::stoi(pair.substr(0, dash))),
                            static_cast<std::uint16_t>(std::stoi(pair.substr(dash + 1))), A});
    }
    return molecule(list, bondList);
}

// Fused systems with odd rings, in atom orders taken from files, where the alternating walks leave
// two carbons short that only a path around an odd ring and back can join: a search that marks each
// atom once misses it, and the record gets two hydrogens too many.
TEST(AlternateAromaticBonds, ClosesGapsAcrossOddRings) {
    struct Case {
        const char* name;
        std::string_view symbols, bonds;
        const char* formula;
    };
    // The formulas follow from the drawing: a carbon with three drawn bonds has no hydrogen and
    // one with two has one. Corannulene has 25 bonds and so 50 bond ends, which are 10 carbons
    // with three and 10 with two, hence C20 H10. In C60 each carbon has three, hence no hydrogen.
    // The order of the atoms and bonds is part of each case; sorting them could remove the
    // difficulty.
    const Case cases[] = {
        {"thiophene between two acenaphthylenes (NCI 4725), numbered as a file may", "CCCCCCCCCCCCCCCSCCCCCCCCC",
         "8-23 2-12 14-5 25-21 7-4 12-16 6-14 4-9 7-13 16-3 18-19 19-11 10-20 25-24 17-13 15-1 8-15 22-9 18-2 3-5 "
         "11-12 10-17 24-1 21-2 20-6 1-18 19-23 14-13 22-17 3-7 11-5",
         "C24 H12 S"},
        {"the same, numbered as written out by another program", "CCCCCCCCCCCSCCCCCCCCCCCCC",
         "1-2 2-3 3-4 4-5 5-6 6-7 7-8 8-9 9-10 9-11 11-12 12-13 13-14 14-15 15-16 16-17 17-18 18-19 19-20 20-21 "
         "21-22 22-23 22-24 24-25 10-1 25-11 8-3 24-13 25-7 23-14 23-18",
         "C24 H12 S"},
        {"corannulene, a fullerene fragment", "CCCCCCCCCCCCCCCCCCCC",
         "1-2 2-3 3-4 4-5 5-6 6-7 7-8 8-9 9-10 10-11 11-12 12-13 13-14 14-15 15-16 16-17 17-18 18-19 19-20 15-1 "
         "20-16 17-3 18-6 19-9 20-12",
         "C20 H10"},
        {"corannulene numbered otherwise", "CCCCCCCCCCCCCCCCCCCC",
         "1-19 8-12 11-20 9-4 15-20 3-15 13-18 2-11 17-14 1-12 10-19 15-1 13-17 3-9 14-6 16-18 2-5 4-7 10-9 20-13 "
         "8-11 3-17 5-18 14-7 6-16",
         "C20 H10"},
        {"fullerene C60", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
         "1-2 2-3 3-4 4-5 5-6 6-7 7-8 8-9 9-10 10-11 11-12 12-13 13-14 14-15 15-16 16-17 17-18 18-19 19-20 20-21 "
         "21-22 22-23 23-24 24-25 25-26 26-27 27-28 28-29 29-30 30-31 31-32 32-33 33-34 34-35 35-36 36-37 37-38 "
         "38-39 39-40 40-41 41-42 42-43 43-44 44-45 45-46 46-47 47-48 48-49 49-50 50-51 51-52 52-53 53-54 54-55 "
         "55-56 56-57 57-58 58-59 59-60 5-1 20-6 40-21 55-41 60-56 9-1 26-10 45-27 58-46 12-2 30-13 48-31 59-49 "
         "15-3 34-16 51-35 60-52 18-4 38-19 54-39 22-7 42-23 57-43 25-8 47-28 29-11 50-32 33-14 53-36 37-17 44-24",
         "C60"},
        {"benz[a]azulene", "CCCCCCCCCCCCCC", "7-14 7-11 4-10 2-10 8-13 12-14 11-5 11-6 9-8 1-7 13-2 1-4 5-9 6-3 1-9 3-12",
         "C14 H10"},
        {"azuleno[1,2-b]thiophene", "CCCCCCCCCSCCC", "6-13 6-10 2-4 9-4 1-12 11-13 5-7 6-5 2-13 4-5 12-9 3-10 7-8 3-11 8-1",
         "C12 H8 S"},
        {"fluoranthene", "CCCCCCCCCCCCCCCC",
         "1-7 2-10 8-15 4-7 11-5 5-9 3-6 16-5 12-1 15-2 7-16 11-4 16-6 9-8 13-10 11-2 14-4 14-13 3-12", "C16 H10"},
        {"pyracylene", "CCCCCCCCCCCCCC", "2-10 13-8 14-4 3-10 5-6 4-10 7-14 14-12 11-7 6-11 8-9 8-1 6-1 2-13 5-9 4-1 3-12",
         "C14 H8"},
        {"dithienothiophene", "SSCCSCSCCCCCCC",
         "2-10 13-8 14-4 3-1 5-6 4-6 7-14 14-12 11-7 6-11 8-9 9-10 11-10 2-13 5-9 4-1 3-12", "C10 H4 S4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader's count: aromatic bonds take the orders of a Kekule structure worked out aside.
        auto drawn = drawnAromatic(c.symbols, c.bonds);
        EXPECT_EQ(drawn->DetermineFormula(), c.formula);
        // Starts from a fresh copy, so nothing the formula count may have done to the first
        // molecule can reach the search.
        auto mol = drawnAromatic(c.symbols, c.bonds);
        ASSERT_TRUE(AlternateAromaticBonds(*mol));
        mol->DefineConn();
        std::vector<int> doubles(mol->nAtoms() + 1, 0);
        for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) {
            ASSERT_TRUE(mol->bonds().GetBondType(b) == kSingleBond || mol->bonds().GetBondType(b) == kDoubleBond);
            if (mol->bonds().GetBondType(b) != kDoubleBond) continue;
            ++doubles[mol->bonds().GetAtomNumber(b, 1)];
            ++doubles[mol->bonds().GetAtomNumber(b, 2)];
        }
        // Stricter than the formula alone: each carbon must have one double bond and each sulfur
        // none, so two errors that cancel out in the hydrogen total are still found.
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a)
            EXPECT_EQ(doubles[a], mol->atoms().GetPeriodicPosition(a) == kCarbon ? 1 : 0) << "atom " << a;
        EXPECT_EQ(mol->DetermineFormula(), c.formula);
    }
}

TEST(AlternateRingBonds, SolvesFiveAndSixMemberedRings) {
    const std::vector<std::string> names = {"benzene", "naphthalene", "pyridine",          "pyrrole with its hydrogen drawn",
                                            "furan",   "thiophene",   "N-methylpyridinium"};
    for (const Aromatic& c : aromatics()) {
        // Names must match the table exactly. A row renamed there has to be renamed in the list
        // too, since a name without a match simply leaves its row untested.
        if (std::find(names.begin(), names.end(), c.name) == names.end()) continue;
        SCOPED_TRACE(c.name);
        auto mol = build(c);
        // In these tests AllAboutCycles runs before AlternateRingBonds, whose rules go by the size
        // of the rings.
        mol->AllAboutCycles();
        EXPECT_TRUE(mol->AlternateRingBonds());
        mol->DefineConn();
        expectKekule(*mol, c);
    }
}

TEST(AlternateRingBonds, AttachmentPointIsNoRadical) {
    // RL 4 is the attachment-point bit alone: the nitrogen has no third bond to refuse.
    Aromatic pyridine = aromatics()[2];
    ASSERT_EQ(std::string(pyridine.name), "pyridine");
    pyridine.radicalAtom1 = 4;
    auto mol = build(pyridine);
    mol->AllAboutCycles();
    EXPECT_TRUE(mol->AlternateRingBonds());
    mol->DefineConn();
    // The hydrogens expected are those of plain pyridine, with none on the nitrogen, so the bit
    // must not use up a valence.
    expectKekule(*mol, pyridine);
}

TEST(AlternateRingBonds, RefusesRingsOfOtherSizesWithoutChange) {
    // Seven carbons cannot be paired off into double bonds, so one would always be left over.
    auto mol = molecule(atoms({"C", "C", "C", "C", "C", "C", "C"}), ringBonds({1, 2, 3, 4, 5, 6, 7}));
    mol->AllAboutCycles();
    EXPECT_FALSE(mol->AlternateRingBonds());
    EXPECT_EQ(bondTypes(*mol), std::vector<int>(7, A));
    platform::RandomGenerator random(3);
    // Uses the molecule that has just been refused, so the random-order method meets the same
    // aromatic bonds and must leave them alone as well.
    EXPECT_FALSE(mol->AlternateRandomOrder(random));
    EXPECT_EQ(bondTypes(*mol), std::vector<int>(7, A));
}

TEST(KekulizeBonds, RefusesArraysItCannotHold) {
    // Atom 0 with nine bonds.
    std::vector<std::int32_t> target(10, 9), most(10, 9), first(9, 0), second, order(9, 0);
    for (int i = 1; i <= 9; ++i) second.push_back(i);
    EXPECT_EQ(KekulizeBonds(target, most, first, second, order), kKekuleBadArrays);
    // A bond to an atom past the arrays.
    std::vector<std::int32_t> t2{3, 3}, m2{3, 3}, f2{0}, s2{2}, o2{0};
    EXPECT_EQ(KekulizeBonds(t2, m2, f2, s2, o2), kKekuleBadArrays);
    EXPECT_EQ(o2[0], 0);
}

TEST(KekulizeBonds, ReportsAtomsBeyondTheirValence) {
    // Atom 0 is the centre of a star with three open bonds and a target of 2. Each bond needs an
    // order of at least 1, so the sum is already too high before any search.
    std::vector<std::int32_t> target{2, 3, 3, 3}, most{2, 3, 3, 3}, first{0, 0, 0}, second{1, 2, 3}, order{0, 0, 0};
    try {
        KekulizeBonds(target, most, first, second, order);
        // Reached only if nothing was thrown. An exception of another type leaves this handler and
        // fails the test by itself.
        ADD_FAILURE() << "no error";
    } catch (const platform::EAlgorithmError& e) {
        // Compared character for character, so the wording, the comma and the atom index counted
        // from 0 are all fixed by this test.
        EXPECT_STREQ(e.what(), "Number of bonds 3, attached to atom 0 is greater, than specified valency: 2");
    }
    // One open bond whose only possible order passes the maximum valence of an end.
    std::vector<std::int32_t> t2{1, 1}, m2{0, 1}, f2{0}, s2{1}, o2{0};
    EXPECT_EQ(KekulizeBonds(t2, m2, f2, s2, o2), kKekuleOverValence);
}

TEST(AlternateNH, RaisesBondsWhereAtomsHaveHydrogensTooMany) {
    struct Case {
        const char* name;
        std::vector<int> desirable;
        bool result;
        int type;
    };
    // Each ethane carbon starts with three hydrogens, and the bond type rises by the excess at its
    // ends. Wanting 2 leaves an excess of 1 and gives type 2, wanting 1 gives type 3, and wanting
    // 0 would give 4, which is no plain bond order and is refused. With {3, 2} the first atom has
    // nothing to give up, so the bond stays single.
    const Case cases[] = {
        {"ethane to ethene", {2, 2}, true, 2},
        {"ethane to ethyne", {1, 1}, true, 3},
        {"an excess of three sets nothing (never an aromatic or query type)", {0, 0}, false, 1},
        {"only one end in excess", {3, 2}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = testing::chain(2);
        TListar desirable(2), varied(2), bondVaried(1);
        for (std::uint32_t a = 1; a <= 2; ++a) {
            desirable.PutData(a, static_cast<std::uint16_t>(c.desirable[a - 1]));
            // A 1 marks the atom as open to change; bondVaried does the same for the bond.
            varied.PutData(a, 1);
        }
        bondVaried.PutData(1, 1);
        EXPECT_EQ(mol->AlternateNH(desirable, varied, bondVaried), c.result);
        EXPECT_EQ(mol->bonds().GetBondType(1), c.type);
    }
}

TEST(AlternateNH, EndsWhenABondAlreadyHasTheTypeItWouldGet) {
    // Two carbons of valency 6 on a double bond keep four hydrogens each; asking for three cannot
    // be met by making the bond double again.
    auto mol = molecule(atoms({"C", "C"}), {{1, 2, 2}});
    for (std::uint32_t a = 1; a <= 2; ++a) {
        TSingleAtom atom = mol->atoms().GetData(a);
        // With valency 6 and a double bond, 6 - 2 = 4 hydrogens remain. Wanting 3 is an excess of
        // 1, which again leads to type 2, the type the bond already has.
        atom.NV = 6;
        mol->atoms().PutData(a, atom);
    }
    TListar desirable(2), varied(2), bondVaried(1);
    for (std::uint32_t a = 1; a <= 2; ++a) {
        desirable.PutData(a, 3);
        varied.PutData(a, 1);
    }
    bondVaried.PutData(1, 1);
    // The call has to return at all: setting the same type again brings the hydrogens no closer,
    // so going on would never finish.
    EXPECT_FALSE(mol->AlternateNH(desirable, varied, bondVaried));
    EXPECT_EQ(mol->bonds().GetBondType(1), 2);
}

TEST(AlternateNH, VariedAromaticBondsEndSingle) {
    auto mol = molecule(atoms({"C", "C", "C"}), {{1, 2, A}, {2, 3, A}});
    // No atom is marked in varied, and bond 1 is the one bond marked in bondVaried.
    TListar desirable(3), varied(3), bondVaried(2);
    for (std::uint32_t a = 1; a <= 3; ++a) desirable.PutData(a, 3);
    bondVaried.PutData(1, 1);
    EXPECT_TRUE(mol->AlternateNH(desirable, varied, bondVaried));
    // The marked bond turns single while the unmarked one keeps its aromatic type, so bonds
    // outside the selection are not touched.
    EXPECT_EQ(bondTypes(*mol), (std::vector<int>{1, A}));
}

}  // namespace
}  // namespace core
