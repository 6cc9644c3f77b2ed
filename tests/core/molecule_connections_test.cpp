/*
 * Checks the tables that hold a molecule's connections and the code that relies on them: graph
 * walks, fragment extraction, atom deletion and small queries. DefineConn turns the bond list into
 * neighbour lists and valences kept with the atoms, while DefineBondConnection fills a separate
 * table with the bond numbers at an atom. Tests that need control over the moment of building
 * start from unconnected and call these themselves; the others take a ready molecule from the
 * builders. After changing bonds directly, the tests build the tables again before they read them.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/chem_codes.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::chain;
using testing::molecule;
using testing::ring;

// Keeps the stored order, so the comparisons also fix the order in which neighbours are entered,
// which follows the bond numbers.
std::vector<int> neighbours(const TSimpleMolecule& mol, std::uint32_t atom) {
    std::vector<int> out;
    for (int k = 1; k <= mol.atoms().GetNB(atom); ++k) out.push_back(mol.atoms().GetAC(atom, k));
    return out;
}

std::vector<int> bondsAt(const TBondConnection& bk, std::uint32_t atom) {
    std::vector<int> out;
    for (int k = 1; k <= bk.GetNB(atom); ++k) out.push_back(bk.GetBN(atom, k));
    return out;
}

// The caller gives the count because a work list can have more entries than the last call filled
// with results.
std::vector<int> items(const TListar& list, std::uint32_t count) {
    std::vector<int> out;
    for (std::uint32_t i = 1; i <= count; ++i) out.push_back(list.GetData(i));
    return out;
}

std::vector<int> items(const TInt32List& list) { return {list.items().begin(), list.items().end()}; }

TInt32List int32List(std::initializer_list<std::int32_t> values) {
    TInt32List list;
    for (std::int32_t v : values) list.Add(v);
    return list;
}

// Bonds without a builder's DefineConn, as a reader hands them over.
std::unique_ptr<TSimpleMolecule> unconnected(int atomCount, const std::vector<BondSpec>& bonds) {
    // No check is made on the bonds here, so a test can hand over ones that name a missing atom,
    // repeat a pair or join an atom to itself, and then see what the table building makes of them.
    auto mol = std::make_unique<TSimpleMolecule>();
    for (int i = 0; i < atomCount; ++i) testing::addAtom(*mol, {"C"});
    for (const BondSpec& b : bonds) testing::addBond(*mol, b);
    return mol;
}

// ---- connection tables ----

TEST(MoleculeConnections, EthanolNeighboursAndValences) {
    // The valence counts drawn bonds only. Carbon 1 gets 1 for its single bond; the hydrogens it
    // would carry in ethanol are not part of the number.
    auto mol = molecule({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}});
    EXPECT_EQ(neighbours(*mol, 2), (std::vector<int>{1, 3}));
    EXPECT_EQ(neighbours(*mol, 1), (std::vector<int>{2}));
    EXPECT_EQ(mol->atoms().GetCurrValence(1), 1);
    EXPECT_EQ(mol->atoms().GetCurrValence(2), 2);
    EXPECT_EQ(mol->atoms().GetCurrValence(3), 1);
}

TEST(MoleculeConnections, ValencesFollowTheBondTypes) {
    // Benzene with aromatic bonds counts the orders of its Kekule structure and keeps its bonds as
    // drawn; a methyl with a double and a coordination bond.
    auto benzene = ring(6);
    // The bond types change after the ring was built, so DefineConn has to run again before the
    // valences follow. In a Kekule ring an atom has one double and one single bond, 2 + 1 = 3,
    // against 1 + 1 = 2 when counted as drawn.
    for (std::uint32_t b = 1; b <= 6; ++b) benzene->bonds().SetBondType(b, chem::kAromaticBond);
    benzene->DefineConn();
    for (std::uint32_t a = 1; a <= 6; ++a) EXPECT_EQ(benzene->atoms().GetCurrValence(a), 3) << a;
    for (std::uint32_t b = 1; b <= 6; ++b) EXPECT_EQ(benzene->bonds().GetBondType(b), chem::kAromaticBond) << b;
    // Counted as drawn, each aromatic bond counts one; the next call counts by the Kekule orders again.
    benzene->DefineConn(ValenceCount::AsDrawn);
    for (std::uint32_t a = 1; a <= 6; ++a) EXPECT_EQ(benzene->atoms().GetCurrValence(a), 2) << a;
    benzene->DefineConn();
    for (std::uint32_t a = 1; a <= 6; ++a) EXPECT_EQ(benzene->atoms().GetCurrValence(a), 3) << a;

    // The double bond to oxygen adds 2 and the coordination bond to iron adds nothing, yet iron is
    // still listed as a neighbour. A neighbour count therefore cannot stand in for the valence.
    auto mixed = molecule({{"C"}, {"O"}, {"Fe"}}, {{1, 2, 2}, {1, 3, 7}});
    EXPECT_EQ(mixed->atoms().GetCurrValence(1), 2);
    EXPECT_EQ(neighbours(*mixed, 1), (std::vector<int>{2, 3}));
}

TEST(MoleculeConnections, PolymerBracketAddsTheOpenValence) {
    auto mol = molecule({{"C"}, {"C"}}, {{1, 2}});
    TSingleBracket sru{};
    TBracketArray::BracketZero(sru);
    ASSERT_TRUE(TBracketArray::GetBracketIsPolymer(sru.BTYPE));
    // The bracket names atoms 1 and 2 as its ends. Each has one drawn bond and gets one more for
    // the open end, 1 + 1 = 2.
    sru.BOND1[0] = 1;
    sru.BOND2[0] = 2;
    mol->brackets().Append(&sru, 1);
    mol->DefineConn();
    EXPECT_EQ(mol->atoms().GetCurrValence(1), 2);
    EXPECT_EQ(mol->atoms().GetCurrValence(2), 2);
}

TEST(MoleculeConnections, AromaticBondsWithoutKekuleStructureCountHalfOrders) {
    // An aromatic benzene beside a carbon with nine bonds, which no Kekule structure of the whole
    // fits: each aromatic bond counts 1.5, rounded down once per atom, and a polymer bracket's open
    // valence comes on top of that.
    auto mol = ring(6);
    // Two aromatic bonds give 1.5 + 1.5 = 3 at a ring atom. Rounding each bond down before adding
    // would give 2, so the sum has to be formed first.
    for (std::uint32_t b = 1; b <= 6; ++b) mol->bonds().SetBondType(b, chem::kAromaticBond);
    testing::addAtom(*mol, {"C"});
    // Hydrogens 8 to 16 are the nine neighbours of carbon 7. The carbon shares no bond with the
    // ring, but the search for a Kekule structure covers the whole molecule, so it decides how the
    // ring is counted too.
    for (std::uint16_t h = 8; h <= 16; ++h) {
        testing::addAtom(*mol, {"H"});
        testing::addBond(*mol, {7, h});
    }
    mol->DefineConn();
    for (std::uint32_t a = 1; a <= 6; ++a) EXPECT_EQ(mol->atoms().GetCurrValence(a), 3) << a;
    EXPECT_EQ(mol->atoms().GetCurrValence(7), 9);

    TSingleBracket sru{};
    TBracketArray::BracketZero(sru);
    // Only atom 1 is named by the bracket, so it goes from 3 to 3 + 1 = 4 while the other five
    // ring atoms keep 3.
    sru.BOND1[0] = 1;
    mol->brackets().Append(&sru, 1);
    mol->DefineConn();
    EXPECT_EQ(mol->atoms().GetCurrValence(1), 4);
    for (std::uint32_t a = 2; a <= 6; ++a) EXPECT_EQ(mol->atoms().GetCurrValence(a), 3) << a;
}

TEST(MoleculeConnections, ABondToAMissingAtomEmptiesTheMolecule) {
    // Bond 2 names atom 7 of 5. The result is an empty molecule, not one with that bond dropped,
    // so a caller has to expect both counts at 0 after DefineConn.
    auto mol = unconnected(5, {{1, 2}, {2, 7}});
    mol->DefineConn();
    EXPECT_EQ(mol->nAtoms(), 0u);
    EXPECT_EQ(mol->nBonds(), 0u);
}

TEST(MoleculeConnections, NewConnectionsAreThoseDefineConnBuilds) {
    // A molecule with its connections built gets atoms and bonds appended, the new atoms' records
    // still holding lists from elsewhere (as records copied from another molecule do); entering only
    // the new connections must leave every atom as building them all does.
    struct Case {
        std::string_view name;
        std::vector<AtomSpec> atoms;
        std::vector<BondSpec> bonds;
        std::vector<AtomSpec> newAtoms;
        std::vector<BondSpec> newBonds;
    };
    constexpr std::uint8_t kDouble = chem::kDoubleBond, kAromatic = chem::kAromaticBond;
    const std::vector<AtomSpec> benzene(6, AtomSpec{"C"});
    const std::vector<BondSpec> aromaticRing = {{1, 2, kAromatic}, {2, 3, kAromatic}, {3, 4, kAromatic},
                                                {4, 5, kAromatic}, {5, 6, kAromatic}, {6, 1, kAromatic}};
    // Atom 1 is a carbon with hydrogens 2 to 21, which fills its list to the limit of twenty. The
    // bond to new atom 22 then has no place and must stay out at both ends, as in a full build.
    std::vector<AtomSpec> crowded(21, AtomSpec{"H"});
    crowded[0] = {"C"};
    std::vector<BondSpec> toCentre;
    for (std::uint16_t h = 2; h <= 21; ++h) toCentre.push_back({1, h});
    const Case cases[] = {
        {"a chain joined to a chain",
         {{"C"}, {"C"}, {"C"}},
         {{1, 2}, {2, 3}},
         {{"C"}, {"C"}, {"O"}},
         {{4, 5, kDouble}, {5, 6}, {2, 4}}},
        {"a piece apart", {{"C"}, {"C"}}, {{1, 2, kDouble}}, {{"N"}, {"O"}}, {{3, 4}}},
        {"a piece joined twice by one pair", {{"C"}, {"C"}}, {{1, 2}}, {{"C"}, {"C"}}, {{3, 4}, {1, 3}, {3, 1}}},
        {"a new bond at an atom with twenty neighbours", crowded, toCentre, {{"C"}}, {{22, 1}}},
        {"a chain joined to an aromatic ring by a double bond", benzene, aromaticRing, {{"C"}, {"O"}}, {{7, 8}, {1, 7, kDouble}}},
        {"an aromatic ring joined to a chain",
         {{"C"}, {"O"}},
         {{1, 2}},
         benzene,
         {{3, 4, kAromatic},
          {4, 5, kAromatic},
          {5, 6, kAromatic},
          {6, 7, kAromatic},
          {7, 8, kAromatic},
          {8, 3, kAromatic},
          {1, 3}}},
        {"a chain apart from an aromatic ring", benzene, aromaticRing, {{"C"}, {"C"}}, {{7, 8, kDouble}}},
    };
    for (const Case& c : cases) {
        auto entered = molecule(c.atoms, c.bonds);
        // Both numbers are taken before the appends, since they mark where the new part begins.
        // With three atoms and two bonds the new ones start at atom 4 and bond 3.
        const std::uint32_t firstAtom = entered->nAtoms() + 1, firstBond = entered->nBonds() + 1;
        for (const AtomSpec& a : c.newAtoms) testing::addAtom(*entered, a);
        for (const BondSpec& b : c.newBonds) testing::addBond(*entered, b);
        // Gives the new atoms a stale neighbour, atom 1, and a stale valence of 7. If
        // enterNewConnections added to these instead of starting afresh, the comparison below
        // would show the extra entry.
        for (std::uint32_t a = firstAtom; a <= entered->nAtoms(); ++a) {
            entered->atoms().SetNB(a, 1);
            entered->atoms().SetAC(a, 1, 1);
            entered->atoms().SetCurrValence(a, 7);
        }
        // The reference copy is taken before the new connections are entered, so both molecules
        // start from the same atoms and bonds and differ only in how the tables are made.
        TSimpleMolecule built;
        built.MoleculeCopy(entered.get());
        built.DefineConn();
        entered->enterNewConnections(firstAtom, firstBond);
        // The old atoms are compared as well, because a new bond between the parts extends the
        // list and the valence of an atom that was there before.
        for (std::uint32_t a = 1; a <= built.nAtoms(); ++a) {
            EXPECT_EQ(neighbours(*entered, a), neighbours(built, a)) << c.name << ", atom " << a;
            EXPECT_EQ(entered->atoms().GetCurrValence(a), built.atoms().GetCurrValence(a)) << c.name << ", atom " << a;
        }
    }

    // A new bond to no atom empties the molecule, as DefineConn does.
    auto broken = chain(3);
    testing::addAtom(*broken, {"C"});
    testing::addBond(*broken, {4, 9});
    // The chain has atoms 1 to 3 and bonds 1 and 2, so the new part starts at atom 4 and bond 3.
    // That bond names atom 9 of 4.
    broken->enterNewConnections(4, 3);
    EXPECT_EQ(broken->nAtoms(), 0u);
}

TEST(MoleculeConnections, TopologyCheckNamesTheFirstFault) {
    std::vector<BondSpec> star;
    // Makes 21 bonds from atom 1, to atoms 2 to 22, which is one more than an atom may have.
    for (std::uint16_t a = 2; a <= 22; ++a) star.push_back({1, a});
    struct Case {
        const char* name;
        int atoms;
        std::vector<BondSpec> bonds;
        std::string_view says;
    };
    const Case cases[] = {
        {"bond to a missing atom", 5, {{1, 2}, {2, 7}}, "bond 2 names atom 7, but the molecule has 5 atoms"},
        {"bond to atom 0", 3, {{1, 2}, {0, 3}}, "bond 2 names atom 0"},
        {"bond from an atom to itself", 3, {{1, 2}, {3, 3}}, "bond 2 joins atom 3 to itself"},
        {"two bonds between one pair", 3, {{1, 2}, {2, 3}, {2, 1}}, "bond 3 joins atoms 2 and 1 again (bond 1)"},
        {"21 bonds at one atom", 22, star, "atom 1 has more than 20 bonds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check works on the bond list as handed over. Calling DefineConn first would empty a
        // molecule with a bond to a missing atom and leave nothing to report.
        const auto problem = unconnected(c.atoms, c.bonds)->topologyProblem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    }
    EXPECT_EQ(unconnected(3, {{1, 2}, {2, 3}, {3, 1}})->topologyProblem(), std::nullopt);
    EXPECT_EQ(TSimpleMolecule().topologyProblem(), std::nullopt);
}

// Bond k joins atom 1 to atom k + 1, so bonds 1 to 20 are kept with atoms 2 to 21, and bonds 21 to
// 23 to atoms 22, 23 and 24 are left out. The tables have to choose alike, because code that takes
// a neighbour from one and the bond from the other at the same position k would otherwise pair the
// wrong ones. The valence leaves out the same bonds and stops at 20.
TEST(MoleculeConnections, BothTablesKeepTheSameFirstTwentyBondsOfAnAtom) {
    std::vector<BondSpec> star;
    for (std::uint16_t a = 2; a <= 24; ++a) star.push_back({1, a});  // 23 bonds at atom 1
    auto mol = unconnected(24, star);
    mol->DefineConn();
    TBondConnection bk;
    mol->DefineBondConnection(bk);

    ASSERT_EQ(mol->atoms().GetNB(1), 20);
    ASSERT_EQ(bk.GetNB(1), 20);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(bk.GetBN(1, k), k);
        EXPECT_EQ(mol->atoms().GetAC(1, k), mol->bonds().getOppositeAtomNo(bk.GetBN(1, k), 1)) << k;
    }
    EXPECT_EQ(mol->atoms().GetCurrValence(1), 20);
    // A bond left out at one end is left out at the other, so walks agree from either side.
    for (std::uint32_t a : {22u, 23u, 24u}) {
        EXPECT_EQ(mol->atoms().GetNB(a), 0) << a;
        EXPECT_EQ(bk.GetNB(a), 0) << a;
    }
}

// The first bond of a pair is the one that counts. Bond 1 is single and bond 2, the same pair
// drawn the other way, is double, so atom 2 gets valence 1 and not 2 or 3. The self-loop, bond 3,
// adds neither a neighbour nor a valence.
TEST(MoleculeConnections, ParallelBondsAndSelfLoopsCountOnce) {
    // Atoms 1 and 2 joined twice, atom 2 bonded to itself, atom 3 alone.
    auto mol = unconnected(3, {{1, 2}, {2, 1, 2}, {2, 2}});
    mol->DefineConn();
    TBondConnection bk;
    mol->DefineBondConnection(bk);
    EXPECT_EQ(neighbours(*mol, 1), (std::vector<int>{2}));
    EXPECT_EQ(neighbours(*mol, 2), (std::vector<int>{1}));
    EXPECT_EQ(bondsAt(bk, 1), (std::vector<int>{1}));
    EXPECT_EQ(bondsAt(bk, 2), (std::vector<int>{1}));
    EXPECT_EQ(mol->atoms().GetCurrValence(2), 1);
    EXPECT_FALSE(mol->MoleculeIsSingleFragment());
    EXPECT_FALSE(mol->atomsConnected(1, 3));
}

TEST(MoleculeConnections, TablesBuiltAgainAfterAnEditListOnlyTheBondsLeft) {
    // A ring of five with a double bond 1=2, then its bond 1-2 gone and a new bond 3-5: the lists are
    // built again over those of the ring, the bond table in one three atoms longer than the molecule.
    auto mol = unconnected(5, {{1, 2, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
    mol->DefineConn();
    TBondConnection bk(8);
    mol->DefineBondConnection(bk);
    ASSERT_EQ(neighbours(*mol, 1), (std::vector<int>{2, 5}));
    ASSERT_EQ(bondsAt(bk, 2), (std::vector<int>{1, 2}));

    // Deleting bond 1 moves the others down by one: 2-3, 3-4, 4-5 and 5-1 become bonds 1 to 4, and
    // the added 3-5 becomes bond 5. Atom 1 is left with bond 4 alone and its valence falls from 2
    // + 1 = 3 to 1.
    mol->bonds().Delete(1, 1);
    testing::addBond(*mol, {3, 5});
    mol->DefineConn();
    mol->DefineBondConnection(bk);
    const std::vector<std::vector<int>> wantNeighbours = {{5}, {3}, {2, 4, 5}, {3, 5}, {4, 1, 3}};
    const std::vector<std::vector<int>> wantBonds = {{4}, {1}, {1, 2, 5}, {2, 3}, {3, 4, 5}};
    const int wantValence[] = {1, 1, 3, 2, 3};
    for (std::uint32_t a = 1; a <= 5; ++a) {
        EXPECT_EQ(neighbours(*mol, a), wantNeighbours[a - 1]) << a;
        EXPECT_EQ(bondsAt(bk, a), wantBonds[a - 1]) << a;
        EXPECT_EQ(mol->atoms().GetCurrValence(a), wantValence[a - 1]) << a;
    }
    // Filling the table again for five atoms does not shrink it, so its size says nothing about
    // how many atoms the molecule has.
    EXPECT_EQ(bk.MaxIndex(), 8u);
}

TEST(MoleculeConnections, BondsPastSixteenBitNumbersStayOutOfTheTables) {
    // 13200 fused rings: 52802 atoms and 66001 bonds, 466 more than a bond table can number.
    auto mol = testing::polyacene(13200);
    ASSERT_GT(mol->nBonds(), 65535u);
    EXPECT_EQ(mol->topologyProblem(), std::optional<std::string>("66001 bonds; at most 65535 can be numbered"));
    TBondConnection bk;
    mol->DefineBondConnection(bk);
    // Bond 66001 lies past the last number the table can hold. Looking at its first atom shows
    // that both tables leave such a bond out, and so still agree in their counts.
    const std::uint32_t last = mol->bonds().GetAtomNumber(66001, 1);
    EXPECT_EQ(mol->atoms().GetNB(last), bk.GetNB(last));
    // Bond 65536 would wrap to 0 in a 16-bit entry, so a 0 among the listed bonds would mean that
    // a bond past the limit had been entered.
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a)
        for (int k = 1; k <= bk.GetNB(a); ++k) ASSERT_NE(bk.GetBN(a, k), 0) << a;
}

// ---- walks over shapes ----

TEST(MoleculeConnections, FragmentsSpheresAndDistancesOnShapes) {
    struct Case {
        const char* name;
        std::vector<BondSpec> bonds;
        int atoms;
        std::vector<int> fragmentOfAtom1;  // as fragmentOf lists it
        std::vector<int> distances;        // from atom 1; 65535 unreached
        bool single;
    };
    // Fragment atoms come in breadth-first order: in the ring atom 1 is followed by its neighbours
    // 2 and 5, then by 3 and 4. Atom 4 is 2 bonds away by way of 5, not 3 by way of 2 and 3. In
    // the parallel and self-loop cases the last atom has no bond, which is why they are not a
    // single fragment.
    const Case cases[] = {
        {"chain", {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, 5, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, true},
        {"ring", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}}, 5, {1, 2, 5, 3, 4}, {0, 1, 2, 2, 1}, true},
        {"two components", {{1, 2}, {3, 4}, {4, 5}}, 5, {1, 2}, {0, 1, 65535, 65535, 65535}, false},
        {"parallel bonds", {{1, 2}, {2, 1}, {2, 3}}, 4, {1, 2, 3}, {0, 1, 2, 65535}, false},
        {"self-loop", {{1, 1}, {1, 2}}, 3, {1, 2}, {0, 1, 65535}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = unconnected(c.atoms, c.bonds);
        mol->DefineConn();

        const TSimpleMolecule::Fragment fragment = mol->fragmentOf(1);
        EXPECT_EQ(std::vector<int>(fragment.atoms.begin(), fragment.atoms.end()), c.fragmentOfAtom1);
        EXPECT_FALSE(fragment.reachesExcluded);
        TListar list;
        fragment.writeTo(list);
        EXPECT_EQ(items(list, static_cast<std::uint32_t>(fragment.atoms.size())), c.fragmentOfAtom1);

        TListar dist;
        ASSERT_TRUE(mol->CalculateTopoDistance(1, &dist));
        // The list starts with its default size and is compared over its full length, so the call
        // also has to set its size to one entry per atom.
        EXPECT_EQ(items(dist, dist.MaxIndex()), c.distances);

        TListar spheres;
        mol->MakeSpheres(1, 0, spheres);
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
            // A sphere number is the distance plus one: the start gets 1 and its neighbours 2.
            // This leaves 0 free for atoms that are not reached, where the distance list uses
            // 65535.
            const int d = c.distances[a - 1];
            EXPECT_EQ(spheres.GetData(a), d == 65535 ? 0 : d + 1) << "atom " << a;
            EXPECT_EQ(mol->atomsConnected(1, static_cast<std::int32_t>(a)), d != 65535) << "atom " << a;
        }
        EXPECT_EQ(mol->MoleculeIsSingleFragment(), c.single);
    }
}

TEST(MoleculeConnections, WalksServeMoleculesFarBeyond999Atoms) {
    auto mol = chain(3000);
    TListar dist;
    ASSERT_TRUE(mol->CalculateTopoDistance(1, &dist));
    EXPECT_EQ(dist.GetData(3000), 2999);
    EXPECT_TRUE(mol->atomsConnected(1, 3000));
    EXPECT_TRUE(mol->atomsConnected(3000, 1));
    EXPECT_TRUE(mol->MoleculeIsSingleFragment());
    TListar list;
    std::uint16_t reached = 0;
    // Cutting bond 1500 of the chain parts atoms 1 to 1500 from the rest. The count covers the
    // side of the bond's first end, hence 1500 of 3000.
    EXPECT_FALSE(mol->RingBond(1500, list, reached));
    EXPECT_EQ(reached, 1500);
}

// RingBond walks from the bond's first end while leaving out its second, and the bond is in a ring
// if that second atom can still be met by another way. The count is of the atoms walked, so it has
// a meaning for both answers. Bond numbers outside the list, here 0 and 8, give false.
TEST(MoleculeConnections, RingBondTellsRingsFromChains) {
    // Methylcyclohexane: ring 1..6, methyl 7 on atom 1 (bond 7).
    std::vector<BondSpec> bonds{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}};
    auto mol = molecule(std::vector<AtomSpec>(7, {"C"}), bonds);
    TListar list(mol->ListarSize());
    std::uint16_t reached = 0;
    EXPECT_TRUE(mol->RingBond(1, list, reached));
    EXPECT_EQ(reached, 6);  // the ring's six atoms and the methyl, without atom 2
    EXPECT_FALSE(mol->RingBond(7, list, reached));
    EXPECT_EQ(reached, 6);  // the first end's side: the ring
    EXPECT_FALSE(mol->RingBond(0, list, reached));
    EXPECT_EQ(reached, 0);
    EXPECT_FALSE(mol->RingBond(8, list, reached));

    auto cyclohexane = ring(6);
    EXPECT_TRUE(cyclohexane->RingBond(3, list, reached));
    // Six ring atoms less the second end of bond 3.
    EXPECT_EQ(reached, 5);
}

TEST(MoleculeConnections, FragmentAroundAnExcludedAtom) {
    // Excluded atom a direct neighbour of the start only: not reached "through" anything.
    auto propane = chain(3);
    const TSimpleMolecule::Fragment side = propane->fragmentOf(1, 2);
    EXPECT_EQ(side.atoms, (std::vector<std::uint16_t>{1}));
    EXPECT_FALSE(side.reachesExcluded);
    auto hexane = ring(6);
    // With atom 2 shut out the walk goes round the other way, 1, 6, 5, 4, 3, and meets atom 2
    // again from atom 3. That second meeting sets reachesExcluded; the direct bond 1-2 alone does
    // not, as the propane above shows.
    const TSimpleMolecule::Fragment round = hexane->fragmentOf(1, 2);
    EXPECT_EQ(round.atoms, (std::vector<std::uint16_t>{1, 6, 5, 4, 3}));
    EXPECT_TRUE(round.reachesExcluded);

    // An invalid start lists nothing; its work list holds a 0 at entry 1.
    for (const std::uint32_t start : {0U, 4U}) {
        const TSimpleMolecule::Fragment none = propane->fragmentOf(start);
        EXPECT_TRUE(none.atoms.empty()) << start;
        EXPECT_FALSE(none.reachesExcluded) << start;
        TListar list(3);
        // The 9 is put in so that the 0 read back must come from writeTo and not from a fresh
        // list.
        list.PutData(1, 9);
        none.writeTo(list);
        EXPECT_EQ(list.GetData(1), 0) << start;
    }
}

TEST(MoleculeConnections, SpheresStopAtTheirLimit) {
    auto propane = chain(3);
    TListar list;
    // A limit of 1 stops after the direct neighbours, so atom 3 keeps 0, while a limit of 0 means
    // no limit. The list is used again for the second call, which writes its own values over the
    // earlier ones.
    propane->MakeSpheres(1, 1, list);
    EXPECT_EQ(items(list, 3), (std::vector<int>{1, 2, 0}));
    propane->MakeSpheres(1, 0, list);
    EXPECT_EQ(items(list, 3), (std::vector<int>{1, 2, 3}));
}

TEST(MoleculeConnections, TopoDistanceRefusesAnInvalidStart) {
    auto propane = chain(3);
    TListar list(2);
    // The size 2 and the value 7 act as markers: a refused call must leave the caller's list
    // alone, neither resized nor filled.
    list.PutData(1, 7);
    EXPECT_FALSE(propane->CalculateTopoDistance(0, &list));
    EXPECT_FALSE(propane->CalculateTopoDistance(4, &list));
    EXPECT_FALSE(propane->CalculateTopoDistance(1, nullptr));
    EXPECT_EQ(list.MaxIndex(), 2u);
    EXPECT_EQ(list.GetData(1), 7);
    EXPECT_FALSE(propane->atomsConnected(0, 1));
    EXPECT_FALSE(propane->atomsConnected(1, 4));
    // An atom counts as connected to itself, while an atom number outside the molecule gives
    // false.
    EXPECT_TRUE(propane->atomsConnected(2, 2));
}

TEST(MoleculeConnections, ReturnAllJJFindsEveryEquivalentPairOnce) {
    // Butane with classes 1, 2, 2, 1 (ends and middles).
    auto butane = chain(4);
    TLongListar classes(4);
    for (std::uint32_t a = 1; a <= 4; ++a) classes.PutData(a, a == 1 || a == 4 ? 1 : 2);

    // A pair is packed into one number with the first atom in the low 16 bits and the second in
    // the high 16. Pair (1, 2) has classes 1 and 2 at distance 1, and so has (3, 4) when read from
    // its other end. Pair (1, 3) has the same classes but lies 2 apart, so it is not added.
    TInt32List list = int32List({2 << 16 | 1});  // the pair (1, 2)
    butane->ReturnAllJJ(&list, classes);
    EXPECT_EQ(items(list), (std::vector<int>{2 << 16 | 1, 4 << 16 | 3}));

    list = int32List({3 << 16 | 2});  // the middles, 1 apart: (2, 3) and (3, 2) are one pair
    butane->ReturnAllJJ(&list, classes);
    EXPECT_EQ(items(list), (std::vector<int>{3 << 16 | 2}));

    // A pair that names no valid atom empties the list, so the caller gets no pairs back instead
    // of the unusable one it passed in.
    for (std::int32_t bad : {1, 2 << 16, 5 << 16 | 1}) {  // second atom 0, first atom 0, atom 5
        list = int32List({bad});
        butane->ReturnAllJJ(&list, classes);
        EXPECT_EQ(list.Count(), 0) << bad;
    }
}

TEST(MoleculeConnections, AtomEnvironmentMarksSpheres) {
    auto propane = chain(3);
    TInt32List list;
    // The return value is the number of spheres found, not the number asked for: from the end of
    // propane there are 2 of the 5. The enumerator holds the sphere number plus one, so atom 3
    // gets 3, and atoms outside the reach get 0, as atom 1 of the pentane below does.
    EXPECT_EQ(propane->GetAtomEnviroment(1, 5, &list), 2);
    EXPECT_EQ(items(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(propane->atoms().GetEnumerator(3), 3);

    auto pentane = chain(5);
    EXPECT_EQ(pentane->GetAtomEnviroment(3, 1, &list), 1);
    EXPECT_EQ(items(list), (std::vector<int>{3, 2, 4}));
    EXPECT_EQ(pentane->atoms().GetEnumerator(1), 0);
    EXPECT_EQ(pentane->GetAtomEnviroment(3, 0, &list), 0);
    EXPECT_EQ(items(list), (std::vector<int>{3}));
}

// ---- fragments ----

TEST(MoleculeConnections, ExtractFragmentRenumbersAtomsAndBonds) {
    // Two components: 1-3 and 2-4-5.
    auto mol = unconnected(5, {{1, 3}, {4, 2}, {4, 5, 2}});
    mol->atoms().SetPeriodicPosition(5, 8);
    mol->DefineConn();
    // The list has two entries for a molecule of five atoms, so the call has to enlarge it before
    // it can note the new number of atom 5.
    TListar enumerator(2);
    auto fragment = mol->ExtractFragment(5, &enumerator);
    ASSERT_NE(fragment, nullptr);
    // The new numbers follow the old order and not the order of the walk, although that starts at
    // atom 5: atoms 2, 4, 5 become 1, 2, 3. Bond 4-2 thus becomes 2-1 and bond 4-5 becomes 2-3, in
    // their old sequence. Atoms of the other component get 0.
    EXPECT_EQ(items(enumerator, 5), (std::vector<int>{0, 1, 0, 2, 3}));
    ASSERT_EQ(fragment->nAtoms(), 3u);
    ASSERT_EQ(fragment->nBonds(), 2u);
    EXPECT_EQ(fragment->atoms().GetPeriodicPosition(3), 8);
    EXPECT_EQ(fragment->bondNumber(2, 1), 1);
    EXPECT_EQ(fragment->bondNumber(2, 3), 2);
    EXPECT_EQ(fragment->bonds().GetBondType(2), 2);
    EXPECT_EQ(mol->ExtractFragment(0, nullptr), nullptr);
    EXPECT_EQ(mol->ExtractFragment(6, nullptr), nullptr);
}

TEST(MoleculeConnections, ExtractFragmentFastCopiesListedAtomsInListOrder) {
    auto mol = molecule({{"C"}, {"N"}, {"O"}, {"S"}}, {{1, 2}, {2, 3}, {3, 4}});
    TSimpleMolecule part;
    // Here the list decides the numbering: atom 3 becomes 1 and atom 2 becomes 2, and 99 is passed
    // over because there is no such atom. Only bond 2-3 has both ends in the list, so it alone is
    // copied. The new numbers stay behind in the enumerators of the source atoms.
    mol->ExtractFragmentFast(int32List({3, 2, 99}), part);
    ASSERT_EQ(part.nAtoms(), 2u);
    EXPECT_EQ(part.atoms().GetPeriodicPosition(1), 8);
    EXPECT_EQ(part.atoms().GetPeriodicPosition(2), 7);
    ASSERT_EQ(part.nBonds(), 1u);
    EXPECT_EQ(neighbours(part, 1), (std::vector<int>{2}));
    EXPECT_EQ(mol->atoms().GetEnumerator(3), 1);
    EXPECT_EQ(mol->atoms().GetEnumerator(2), 2);
    EXPECT_EQ(mol->atoms().GetEnumerator(1), 0);

    // Into itself: the molecule becomes the part.
    mol->ExtractFragmentFast(int32List({4, 3}), *mol);
    EXPECT_EQ(mol->nAtoms(), 2u);
    EXPECT_EQ(mol->nBonds(), 1u);
}

// Overrides Create so that a test can tell whether fragments are made through it. If they were
// built as plain TSimpleMolecule objects, a derived class would lose its type when split.
class TaggedMolecule : public TSimpleMolecule {
public:
    std::unique_ptr<TSimpleMolecule> Create() const override { return std::make_unique<TaggedMolecule>(); }
};

TEST(MoleculeConnections, FragmentListOrdersBySizeThenWeight) {
    // Sodium, chlorine, and a water molecule drawn with explicit hydrogens: H-O-H.
    TaggedMolecule salt;
    testing::build(salt, {{"Cl"}, {"H"}, {"Na"}, {"O"}, {"H"}}, {{2, 4}, {4, 5}});
    std::vector<std::unique_ptr<TSimpleMolecule>> list;
    // Splits into water with three atoms and two single atoms. Sodium comes before chlorine by
    // weight although chlorine is atom 1, and the molecule itself keeps its five atoms.
    salt.CreateFragmentList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->nAtoms(), 3u);                        // water first: more atoms
    EXPECT_EQ(list[1]->atoms().GetPeriodicPosition(1), 11);  // then the lighter of two single atoms
    EXPECT_EQ(list[2]->atoms().GetPeriodicPosition(1), 17);
    EXPECT_GT(list[2]->MolWeight(), list[1]->MolWeight());
    for (const auto& fragment : list) EXPECT_NE(dynamic_cast<TaggedMolecule*>(fragment.get()), nullptr);
    EXPECT_EQ(salt.nAtoms(), 5u);
}

// ---- deletion ----

TEST(MoleculeConnections, DeleteAtomRemovesItsBondsAndMovesBracketsAlong) {
    auto propane = chain(3);
    TSingleBracket named2{}, named3{};
    TBracketArray::BracketZero(named2);
    TBracketArray::BracketZero(named3);
    // The brackets name atoms 2 and 3. Deleting atom 2 removes the first bracket, and the second
    // has to follow its atom, which becomes atom 2.
    named2.BOND1[0] = 2;
    named3.BOND1[0] = 3;
    propane->brackets().Append(&named2, 1);
    propane->brackets().Append(&named3, 1);

    // Watch the notices on their way to the molecule's bracket hook.
    std::vector<std::int32_t> notices;
    // The handler already in place is saved and called from the new one. Replacing it outright
    // would cut the brackets off from the deletion, and they would keep naming the old atom
    // numbers.
    TOnDelete hook = propane->atoms().OnDelete;
    propane->atoms().OnDelete = [&](TVirtArray* sender, std::int32_t atomNo) {
        notices.push_back(atomNo);
        hook(sender, atomNo);
    };

    propane->deleteAtom(2, true);
    EXPECT_EQ(notices, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(propane->nAtoms(), 2u);
    EXPECT_EQ(propane->nBonds(), 0u);
    EXPECT_EQ(propane->atoms().GetNB(1), 0);
    ASSERT_EQ(propane->brackets().MaxIndex(), 1u);
    EXPECT_EQ(propane->brackets().GetBond1(1, 1), 2);
}

TEST(MoleculeConnections, DeleteAtomRenumbersTheBondsAbove) {
    auto mol = molecule({{"C"}, {"N"}, {"O"}, {"S"}}, {{1, 2}, {3, 4}, {2, 4}});
    // Bond 1-2 goes with atom 1. In the bonds left, ends above 1 drop by one: 3-4 becomes 2-3 as
    // bond 1, and 2-4 becomes 1-3 as bond 2.
    mol->deleteAtom(1, true);
    ASSERT_EQ(mol->nBonds(), 2u);
    EXPECT_EQ(mol->bondNumber(2, 3), 1);
    EXPECT_EQ(mol->bondNumber(1, 3), 2);
    EXPECT_EQ(mol->atoms().GetPeriodicPosition(1), 7);
}

TEST(MoleculeConnections, DeleteAtomWithCalcConnectionLeavesTheTablesOfWhatIsLeft) {
    // Tables never built before the deletion, as a reader hands the bonds over: those left are the
    // tables DefineConn builds for the molecule left, neighbours and valences alike.
    auto mol = unconnected(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5, 2}, {5, 2}});
    mol->deleteAtom(1, true);
    // The expected bonds are the old ones without 1-2 and with both ends lowered by one. The last,
    // 5-2, stays in its drawn direction as 4-1, and the double bond 4-5 becomes 3-4.
    auto expected = unconnected(4, {{1, 2}, {2, 3}, {3, 4, 2}, {4, 1}});
    expected->DefineConn();
    ASSERT_EQ(mol->nAtoms(), 4u);
    for (std::uint32_t a = 1; a <= 4; ++a) {
        SCOPED_TRACE(a);
        ASSERT_EQ(mol->atoms().GetNB(a), expected->atoms().GetNB(a));
        for (int k = 1; k <= expected->atoms().GetNB(a); ++k) EXPECT_EQ(mol->atoms().GetAC(a, k), expected->atoms().GetAC(a, k));
        EXPECT_EQ(mol->atoms().GetCurrValence(a), expected->atoms().GetCurrValence(a));
    }
}

TEST(MoleculeConnections, DeleteAtomEmptiesAMoleculeWithABondToAMissingAtom) {
    // The outcome must not depend on whether the caller asks for the tables to be built
    // afterwards: bond 2 names atom 7 of 3 in both runs.
    for (const bool calcConnection : {true, false}) {
        SCOPED_TRACE(calcConnection);
        auto mol = unconnected(3, {{1, 2}, {2, 7}});
        mol->deleteAtom(1, calcConnection);
        EXPECT_EQ(mol->nAtoms(), 0u);
        EXPECT_EQ(mol->nBonds(), 0u);
    }
}

TEST(MoleculeConnections, DeleteAtomWithAnInvalidNumberChangesNothing) {
    // The numbers lie below, at and just above the ends of the range 1 to 3, and one is past 16
    // bits. The bracket on atom 3 is there to show that an invalid number does not reach the
    // brackets either.
    for (std::int32_t an : {0, -1, 4, 70000}) {
        auto propane = chain(3);
        TSingleBracket b{};
        TBracketArray::BracketZero(b);
        b.BOND1[0] = 3;
        propane->brackets().Append(&b, 1);
        propane->deleteAtom(an, true);
        EXPECT_EQ(propane->nAtoms(), 3u) << an;
        EXPECT_EQ(propane->nBonds(), 2u) << an;
        EXPECT_EQ(propane->brackets().MaxIndex(), 1u) << an;
    }
}

TEST(MoleculeConnections, DeleteUnconnectedTakesIsolatedAtomsOfACode) {
    // Atoms 1, 4 and 5 are isolated; 2 and 3 are bonded. Code 0 takes isolated atoms of whatever
    // element and leaves two atoms, while code 8 takes the two oxygens only, so nitrogen moves
    // from 4 to 3.
    auto make = [] { return molecule({{"O"}, {"C"}, {"C"}, {"N"}, {"O"}}, {{2, 3}}); };
    auto all = make();
    all->deleteUnconnected(0);
    EXPECT_EQ(all->nAtoms(), 2u);
    EXPECT_EQ(all->bondNumber(1, 2), 1);

    auto oxygens = make();
    oxygens->deleteUnconnected(8);
    ASSERT_EQ(oxygens->nAtoms(), 3u);
    EXPECT_EQ(oxygens->atoms().GetPeriodicPosition(3), 7);
    EXPECT_EQ(oxygens->bondNumber(1, 2), 1);

    // An atom whose only bond joins it to itself has no neighbours: it goes with that bond.
    auto loop = unconnected(2, {{1, 2}, {2, 2}});
    testing::addAtom(*loop, {"C"});
    testing::addBond(*loop, {3, 3});
    loop->deleteUnconnected(0);
    EXPECT_EQ(loop->nAtoms(), 2u);
    EXPECT_EQ(loop->nBonds(), 2u);
    EXPECT_EQ(loop->topologyProblem(), std::optional<std::string>("bond 2 joins atom 2 to itself"));
}

// ---- small queries ----

TEST(MoleculeConnections, SmallQueries) {
    // Chloroethene with a second chlorine drawn apart: Cl1-C2=C3, Cl4.
    auto mol = molecule({{"Cl"}, {"C"}, {"C"}, {"Cl"}}, {{1, 2}, {2, 3, 2}});
    // Both results start at -1, a value no count can have, so a result that was never written
    // would be noticed.
    std::int32_t unconnected = -1, connected = -1;
    mol->numberOfGivenTypeAtoms(17, unconnected, connected);
    EXPECT_EQ(unconnected, 1);
    EXPECT_EQ(connected, 1);

    // The two chlorines are each other's opposite because they share an element code. For atom 4
    // the attached atom is found by way of that partner: its opposite is 1, whose neighbour is
    // carbon 2. An atom number outside the molecule gives 0.
    EXPECT_EQ(mol->getOppositeLabel(1), 4);
    EXPECT_EQ(mol->getOppositeLabel(4), 1);
    EXPECT_EQ(mol->getOppositeAttachedAtom(4), 2);
    EXPECT_EQ(mol->getOppositeLabel(0), 0);
    EXPECT_EQ(mol->getOppositeLabel(5), 0);

    EXPECT_EQ(mol->bondNumber(3, 2), 2);
    // No bond is reported as -1, and the same goes for an atom asked about with itself.
    EXPECT_EQ(mol->bondNumber(1, 1), -1);
    EXPECT_EQ(mol->bondNumber(1, 3), -1);

    TBondConnection bk;
    mol->DefineBondConnection(bk);
    EXPECT_TRUE(mol->hasDoubleBond(3, bk));
    EXPECT_FALSE(mol->hasDoubleBond(1, bk));
    EXPECT_FALSE(mol->hasDoubleBond(9, bk));

    EXPECT_FALSE(mol->hasAromatic());
    EXPECT_FALSE(mol->hasGroup());
    mol->bonds().SetBondType(2, 4);
    mol->atoms().SetPeriodicPosition(4, 141);  // R1
    EXPECT_TRUE(mol->hasAromatic());
    EXPECT_TRUE(mol->hasGroup());

    auto triangle = ring(3);
    TInt32List atoms;
    // The three bonds name six ends, but an atom is listed once. In the next call bond numbers 0
    // and 7 are passed over, which leaves atoms 2 and 3 of bond 2.
    triangle->bondListToAtomList(int32List({1, 2, 3}), atoms);
    EXPECT_EQ(items(atoms), (std::vector<int>{1, 2, 3}));
    triangle->bondListToAtomList(int32List({2, 0, 7}), atoms);
    EXPECT_EQ(items(atoms), (std::vector<int>{2, 3}));
    // The list holds bond numbers, not atoms. Bond 2 joins 2 and 3, so atom 3 is found and atom 1
    // is not; bond 9 does not exist and is ignored.
    EXPECT_TRUE(triangle->atomInRing(3, int32List({2})));
    EXPECT_FALSE(triangle->atomInRing(1, int32List({2, 9})));
}

TEST(MoleculeConnections, UsualBondLengthIsTheMeanOfTheMiddleThird) {
    auto fromLengths = [](const std::vector<double>& lengths) {
        std::vector<AtomSpec> atoms{{"C", 0, 0}};
        std::vector<BondSpec> bonds;
        double x = 0;
        for (double length : lengths) {
            // Atoms are laid along the x axis at the running sum, so each bond has exactly the
            // wanted length. These small whole numbers are exact as doubles, which is why the
            // results can be compared with plain equality.
            x += length;
            atoms.push_back({"C", x, 0});
            bonds.push_back({static_cast<std::uint16_t>(atoms.size() - 1), static_cast<std::uint16_t>(atoms.size())});
        }
        return molecule(atoms, bonds);
    };
    // In rising order the lengths are 1 1 1 2 2 2 9 9 9, and 3.75 is the mean of the fourth to the
    // seventh, (2 + 2 + 2 + 9) / 4. Only one bond is at atom 1 itself, so the number is not taken
    // from its own bonds. With two bonds both count: (1 + 4) / 2 = 2.5.
    EXPECT_EQ(fromLengths({9, 1, 2, 9, 1, 2, 9, 2, 1})->usualBondLength(1), 3.75);
    EXPECT_EQ(fromLengths({1, 4})->usualBondLength(3), 2.5);

    auto withLoneAtom = fromLengths({1, 4});
    testing::addAtom(*withLoneAtom, {"C", 50, 50});
    withLoneAtom->DefineConn();
    // An atom without bonds has no length to average and gives 1.0, while atom numbers outside the
    // molecule give 30.0, so a caller can tell the two apart.
    EXPECT_EQ(withLoneAtom->usualBondLength(4), 1.0);
    EXPECT_EQ(withLoneAtom->usualBondLength(0), 30.0);
    EXPECT_EQ(withLoneAtom->usualBondLength(9), 30.0);
}

}  // namespace
}  // namespace core
