#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

// What RankSubstituents hands back, with the bonds read as their far atoms.
struct Ranked {
    std::vector<int> farAtoms;  // entries 1..6 of the list, as far atoms of the listed bonds (0 stays 0)
    bool hasDouble = false;
    std::int16_t zeBlocked = -1;
    std::uint16_t bondCount = 0;
};

Ranked rank(const TSimpleMolecule& mol, std::uint16_t centre, std::uint16_t leftOut = 0) {
    TListar list(2);  // shorter than six: the ranking grows it
    Ranked r;
    mol.RankSubstituents(centre, leftOut, r.hasDouble, list, r.zeBlocked, r.bondCount);
    for (std::uint32_t i = 1; i <= 6; ++i) {
        const std::uint16_t bond = list.GetData(i);
        r.farAtoms.push_back(bond == 0 ? 0 : mol.bonds().getOppositeAtomNo(bond, centre));
    }
    return r;
}

std::vector<int> firstEntries(const Ranked& r, std::size_t n) { return {r.farAtoms.begin(), r.farAtoms.begin() + n}; }

TEST(SubstituentRanking, OrdersCentresByTheSequenceRules) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        std::uint16_t centre;
        std::vector<int> expected;  // far atoms, best first
    };
    Case cases[] = {
        // C1 with Br 2, Cl 3, F 4 and an implicit hydrogen.
        {"bromochlorofluoromethane", molecule({{"C"}, {"Br"}, {"Cl"}, {"F"}}, {{1, 2}, {1, 3}, {1, 4}}), 1, {2, 3, 4}},
        // C1 C2(O5) C3 C4: O, then ethyl, then methyl.
        {"butan-2-ol", molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}, {2, 5}}), 2, {5, 3, 1}},
        // Deuterium above hydrogen, below every element: C1 with H2, D3, C4, O5.
        {"deuterium between hydrogen and carbon",
         molecule({{"C"}, {"H"}, {"D"}, {"C"}, {"O"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}),
         1,
         {5, 4, 3, 2}},
        // Tritium just above deuterium, not above every element: C1 with T2, D3, H4, C5.
        {"tritium just above deuterium",
         molecule({{"C"}, {"T"}, {"D"}, {"H"}, {"C"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}),
         1,
         {5, 2, 3, 4}},
        // The same beyond the first sphere: C1(O2)(C3 T4)(C5 Cl6): CH2Cl outranks CH2T.
        {"tritium in a later sphere",
         molecule({{"C"}, {"O"}, {"C"}, {"T"}, {"C"}, {"Cl"}}, {{1, 2}, {1, 3}, {3, 4}, {1, 5}, {5, 6}}),
         1,
         {2, 5, 3}},
        // A duplicated atom: C1(O2)(C3=O4)(C5 O6): the aldehyde carbon outranks CH2OH.
        {"double bond duplicates its atom",
         molecule({{"C"}, {"O"}, {"C"}, {"O"}, {"C"}, {"O"}}, {{1, 2}, {1, 3}, {3, 4, 2}, {1, 5}, {5, 6}}),
         1,
         {2, 3, 5}},
        // 3-methylcyclohexanone at C3 (atom 1): the ring branch towards the carbonyl, the other ring
        // branch, then the methyl. Ring 1-2-3-4-5-6, O7 on atom 3, methyl 8 on atom 1.
        {"ring centre",
         molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"O"}, {"C"}},
                  {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {3, 7, 2}, {1, 8}}),
         1,
         {2, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ranked r = rank(*c.mol, c.centre);
        EXPECT_EQ(firstEntries(r, c.expected.size()), c.expected);
        EXPECT_EQ(r.bondCount, c.expected.size());
        EXPECT_FALSE(r.hasDouble);
        EXPECT_EQ(r.zeBlocked, 1);
        EXPECT_TRUE(c.mol->IsChiral(c.centre));
    }
}

TEST(SubstituentRanking, LeavesTheListEmptyWhenSubstituentsCannotBeToldApart) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
    };
    Case cases[] = {
        // C1 with two explicit hydrogens, Cl and F.
        {"two explicit hydrogens", molecule({{"C"}, {"H"}, {"H"}, {"Cl"}, {"F"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}})},
        // C1 with one explicit hydrogen, Cl, F and an implicit hydrogen.
        {"explicit and implicit hydrogen", molecule({{"C"}, {"H"}, {"Cl"}, {"F"}}, {{1, 2}, {1, 3}, {1, 4}})},
        // Isobutanol's CH carbon: two methyls.
        {"two equal methyls", molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {1, 3}, {1, 4}, {4, 5}})},
        // Four different substituents but an either bond at the centre.
        {"either bond", molecule({{"C"}, {"Br"}, {"Cl"}, {"F"}, {"O"}}, {{1, 2, 11}, {1, 3}, {1, 4}, {1, 5}})},
        // 1,4-dimethylcyclohexane at C1: the two ring branches meet again.
        {"symmetric ring", molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                                    {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {4, 8}})},
        // One bond only.
        {"terminal atom", molecule({{"C"}, {"O"}}, {{1, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ranked r = rank(*c.mol, 1);
        EXPECT_EQ(r.farAtoms, (std::vector<int>{0, 0, 0, 0, 0, 0}));
        EXPECT_FALSE(c.mol->IsChiral(1));
        EXPECT_FALSE(c.mol->IsChiralAtom(1));
    }
}

TEST(SubstituentRanking, AnExplicitHydrogenCountsWhenTheValencyLeavesNoOther) {
    // C1 with H2, Cl3, F4: with the usual valency an implicit hydrogen joins H2 and nothing ranks;
    // with valency 15 (no implicit hydrogens) the three substituents rank Cl, F, H.
    auto mol = molecule({{"C"}, {"H"}, {"Cl"}, {"F"}}, {{1, 2}, {1, 3}, {1, 4}});
    EXPECT_EQ(rank(*mol, 1).farAtoms[0], 0);
    TSingleAtom atom = mol->atoms().GetData(1);
    atom.NV = 15;  // as readers store it; the setter holds valencies to 0..8
    mol->atoms().PutData(1, atom);
    EXPECT_EQ(firstEntries(rank(*mol, 1), 3), (std::vector<int>{3, 4, 2}));
}

TEST(SubstituentRanking, RanksTheEndsOfADoubleBond) {
    // C1=C2: C1 carries C3 (ethyl with C4) and C5 (methyl); C2 carries C6 and C7 (two methyls).
    auto mol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2, 2}, {1, 3}, {3, 4}, {1, 5}, {2, 6}, {2, 7}});
    const Ranked better = rank(*mol, 1, 1);
    EXPECT_EQ(better.farAtoms, (std::vector<int>{3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(better.zeBlocked, 0);
    EXPECT_TRUE(better.hasDouble);
    EXPECT_EQ(rank(*mol, 2, 1).farAtoms[0], 0) << "a gem-dimethyl end has no preferred substituent";
    // The molecule is only read: the far atom that counted as code 0 is still carbon.
    EXPECT_EQ(mol->atoms().GetPeriodicPosition(2), 6);

    // A cumulated end: C1=C2=C3 with C4 and Cl5 on C1; the middle atom C2 has two double bonds.
    auto allene = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"Cl"}}, {{1, 2, 2}, {2, 3, 2}, {1, 4}, {1, 5}});
    EXPECT_EQ(rank(*allene, 2, 1).zeBlocked, 1);
    EXPECT_EQ(rank(*allene, 1, 1).zeBlocked, 0);
    EXPECT_EQ(rank(*allene, 1, 1).farAtoms[0], 5);

    // A bond that is not at the atom ranks nothing.
    EXPECT_EQ(rank(*mol, 1, 5).farAtoms[0], 0);
}

TEST(SubstituentRanking, AnEndOfTwoBondsRanksItsOneSubstituent) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        int expected;  // far atom ranked first at atom 2 beside the double bond 1 (0: none)
    };
    Case cases[] = {
        // C1=C2, Cl3 on C2 beside its implicit hydrogen.
        {"chlorine on a vinyl end", molecule({{"C"}, {"C"}, {"Cl"}}, {{1, 2, 2}, {2, 3}}), 3},
        // C1=N2-O3: an oxime nitrogen.
        {"oxime nitrogen", molecule({{"C"}, {"N"}, {"O"}}, {{1, 2, 2}, {2, 3}}), 3},
        // C1=N2-H3: the nitrogen's valency leaves no implicit hydrogen, so the drawn one ranks.
        {"hydrogen alone on an imine nitrogen", molecule({{"C"}, {"N"}, {"H"}}, {{1, 2, 2}, {2, 3}}), 3},
        // C1=C2-H3: the drawn hydrogen has an implicit twin, so nothing ranks.
        {"hydrogen beside an implicit one", molecule({{"C"}, {"C"}, {"H"}}, {{1, 2, 2}, {2, 3}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ranked r = rank(*c.mol, 2, 1);
        EXPECT_EQ(r.farAtoms, (std::vector<int>{c.expected, 0, 0, 0, 0, 0}));
        EXPECT_EQ(r.bondCount, 2);
        EXPECT_TRUE(r.hasDouble);
        EXPECT_EQ(r.zeBlocked, 0);
    }
}

TEST(SubstituentRanking, StereocentreTestsByElement) {
    // N1 with methyl 2, ethyl 3-4, propyl 5-6-7: three different substituents and a lone pair.
    auto amine = molecule({{"N"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {3, 4}, {1, 5}, {5, 6}, {6, 7}});
    EXPECT_TRUE(amine->IsChiral(1));
    EXPECT_FALSE(amine->IsChiralAtom(1)) << "only carbon counts as a chiral atom";
    // The same with phosphorus.
    auto phosphine =
        molecule({{"P"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {3, 4}, {1, 5}, {5, 6}, {6, 7}});
    EXPECT_TRUE(phosphine->IsChiral(1));
    EXPECT_FALSE(phosphine->IsChiralAtom(1));
    // Butan-2-ol at C2 is both.
    auto butanol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}, {2, 5}});
    EXPECT_TRUE(butanol->IsChiralAtom(2));
    EXPECT_FALSE(butanol->IsChiralAtom(0));
    EXPECT_FALSE(butanol->IsChiralAtom(99));
}

TEST(SubstituentRanking, WhichAtomsMayCarryAWedge) {
    // 1,4-dimethylcyclohexane: ring branches rank equal, yet cis and trans need a wedge.
    auto dimethyl = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                             {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {4, 8}});
    dimethyl->AllAboutCycles();
    EXPECT_TRUE(dimethyl->CanPickUpWithStereoBond(1, nullptr, nullptr));
    EXPECT_FALSE(dimethyl->CanPickUpWithStereoBond(2, nullptr, nullptr)) << "two neighbours";
    // Isobutene's central carbon: a double bond.
    auto isobutene = molecule({{"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2, 2}, {1, 3}, {1, 4}});
    EXPECT_FALSE(isobutene->CanPickUpWithStereoBond(1, nullptr, nullptr));
    // Butan-2-ol: ranks apart; the caller's list receives the ranking.
    auto butanol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}, {2, 5}});
    butanol->AllAboutCycles();
    TBondConnection bk;
    butanol->DefineBondConnection(bk);
    TListar list(6);
    EXPECT_TRUE(butanol->CanPickUpWithStereoBond(2, &bk, &list));
    EXPECT_EQ(list.GetData(1), 4) << "the bond to oxygen first";
    // Isobutanol's CH: equal methyls, no ring: no wedge.
    auto isobutanol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {1, 3}, {1, 4}, {4, 5}});
    isobutanol->AllAboutCycles();
    EXPECT_FALSE(isobutanol->CanPickUpWithStereoBond(1, nullptr, nullptr));
    // Oxygen never; phosphorus only with four neighbours.
    EXPECT_FALSE(butanol->CanPickUpWithStereoBond(5, nullptr, nullptr));
    auto phosphine =
        molecule({{"P"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {3, 4}, {1, 5}, {5, 6}, {6, 7}});
    EXPECT_FALSE(phosphine->CanPickUpWithStereoBond(1, nullptr, nullptr));
}

// Two dendrimers of 3 616 carbons on one centre, alike but for one atom in the outermost sphere:
// that sphere holds 3 375 atoms, and the difference lies past the first 2 000 keys of the sorted
// sphere, where a fixed key table would have ended the comparison in a tie.
TEST(SubstituentRanking, DecidesInSpheresOfThousandsOfAtoms) {
    TSimpleMolecule mol;
    testing::addAtom(mol, {"C"});  // the centre
    auto addTree = [&](bool withBoron) {
        testing::addAtom(mol, {"C"});
        const auto root = static_cast<std::uint16_t>(mol.nAtoms());
        testing::addBond(mol, {1, root});
        std::vector<std::uint16_t> level{root};
        for (int depth = 0; depth < 3; ++depth) {
            std::vector<std::uint16_t> next;
            for (const std::uint16_t parent : level)
                for (int k = 0; k < 15; ++k) {
                    testing::addAtom(mol, {"C"});
                    const auto child = static_cast<std::uint16_t>(mol.nAtoms());
                    testing::addBond(mol, {parent, child});
                    next.push_back(child);
                }
            level = std::move(next);
        }
        // Boron sorts below carbon: the one difference sits at the end of the sphere's keys.
        if (withBoron) mol.atoms().SetPeriodicPosition(level.back(), 5);
        return root;
    };
    const std::uint16_t withCarbon = addTree(false);
    const std::uint16_t withBoron = addTree(true);
    testing::addAtom(mol, {"O"});
    testing::addBond(mol, {1, static_cast<std::uint16_t>(mol.nAtoms())});
    mol.DefineConn();
    const Ranked r = rank(mol, 1);
    EXPECT_EQ(firstEntries(r, 3), (std::vector<int>{static_cast<int>(mol.nAtoms()), withCarbon, withBoron}));
}

// A chain of carbons 1..length with the side atoms, bonds and changes a case asks for.
struct ChainShape {
    const char* name;
    int length;
    std::vector<std::pair<int, const char*>> sideAtoms;   // chain atom, symbol of the atom bonded to it
    std::vector<std::pair<int, std::uint8_t>> bondTypes;  // chain bond k (atom k to k + 1), its type
    std::vector<std::pair<int, int>> closures;            // extra single bonds between chain atoms
    std::vector<int> carbon13;                            // chain atoms one mass unit heavier
    std::vector<int> anions{};                            // chain atoms with a charge of -1
};

std::unique_ptr<TSimpleMolecule> chainOf(const ChainShape& shape) {
    std::vector<testing::AtomSpec> atoms(static_cast<std::size_t>(shape.length), testing::AtomSpec{"C"});
    std::vector<testing::BondSpec> bonds;
    for (int k = 1; k < shape.length; ++k) {
        std::uint8_t type = 1;
        for (const auto& [bond, wanted] : shape.bondTypes)
            if (bond == k) type = wanted;
        bonds.push_back({static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k + 1), type});
    }
    for (const auto& [at, symbol] : shape.sideAtoms) {
        atoms.push_back({symbol});
        bonds.push_back({static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(atoms.size())});
    }
    for (const auto& [a1, a2] : shape.closures) bonds.push_back({static_cast<std::uint16_t>(a1), static_cast<std::uint16_t>(a2)});
    auto mol = testing::molecule(atoms, bonds);
    for (const int at : shape.carbon13) mol->atoms().SetIzotopDifference(static_cast<std::uint32_t>(at), 1);
    for (const int at : shape.anions) mol->atoms().SetCharge(static_cast<std::uint32_t>(at), -1);
    return mol;
}

// Centres every 20th atom of a chain of 201, chlorine and oxygen by turns: each centre's two chain
// branches are alike up to the nearer end of the chain.
std::vector<std::pair<int, const char*>> alternatingCentres() {
    std::vector<std::pair<int, const char*>> sides;
    for (int at = 11; at < 200; at += 20) sides.emplace_back(at, (at / 20) % 2 == 0 ? "Cl" : "O");
    return sides;
}

// The ranking of many centres at once (flat tables, long runs of two-neighbour atoms compared from
// keys made beforehand) must be the one of each centre alone, wherever the runs end: at a branch,
// a chain end, a double or triple bond, an isotope, an explicit hydrogen, or in a ring the walk
// goes round again.
TEST(SubstituentRanking, ManyCentresRankAsEachAlone) {
    const std::vector<std::pair<int, const char*>> centres = alternatingCentres();
    auto with = [&](std::vector<std::pair<int, const char*>> more) {
        more.insert(more.begin(), centres.begin(), centres.end());
        return more;
    };
    const ChainShape cases[] = {
        {"tied to the chain's ends", 201, centres, {}, {}, {}},
        {"the same length each way", 202, with({{101, "Br"}}), {}, {}, {}},
        {"a double and a triple bond", 201, centres, {{40, 2}, {150, 3}}, {}, {}},
        {"a carbon 13", 201, centres, {}, {}, {170}},
        {"explicit hydrogens", 201, with({{35, "H"}, {36, "H"}, {167, "H"}}), {}, {}, {}},
        {"ends closed into rings", 201, centres, {}, {{1, 6}, {196, 201}}, {}},
        {"one macrocycle", 201, centres, {}, {{1, 201}}, {}},
        {"a cumulated run", 60, {{30, "Cl"}}, {{5, 2}, {6, 2}, {54, 2}, {55, 2}}, {}, {}},
        // Atom 101's branches part only at the triple bond, 20 bonds out, against a double bond.
        {"a triple bond against a double bond", 201, {{101, "Br"}}, {{80, 2}, {121, 3}}, {}, {}},
        // Atom 1's two ways round meet on the far side: nothing new is reached, and the walks go on.
        {"a macrocycle alike both ways", 40, {{1, "Br"}, {15, "O"}, {27, "O"}}, {}, {{1, 40}}, {}},
    };
    // And chains drawn at random: rings closed across them, side atoms, multiple bonds, isotopes,
    // charges (a hydrogen count the last tie-break reads).
    std::vector<ChainShape> all(std::begin(cases), std::end(cases));
    platform::RandomGenerator random(35);
    const char* symbols[] = {"Cl", "O", "N", "Br", "H", "C"};
    for (int k = 0; k < 600; ++k) {
        ChainShape shape{"random", 12 + random.below(50), {}, {}, {}, {}, {}};
        for (int i = random.below(6); i > 0; --i)
            shape.sideAtoms.emplace_back(1 + random.below(shape.length), symbols[random.below(6)]);
        for (int i = random.below(3); i > 0; --i)
            shape.bondTypes.emplace_back(1 + random.below(shape.length - 1), 2 + random.below(2));
        for (int i = random.below(3); i > 0; --i) {
            const int a1 = 1 + random.below(shape.length), a2 = 1 + random.below(shape.length);
            if (std::abs(a1 - a2) > 2) shape.closures.emplace_back(a1, a2);
        }
        if (random.below(4) == 0) shape.carbon13.push_back(1 + random.below(shape.length));
        if (random.below(4) == 0) shape.anions.push_back(1 + random.below(shape.length));
        all.push_back(shape);
    }
    int readable = 0;
    for (const ChainShape& c : all) {
        SCOPED_TRACE(c.name);
        const auto mol = chainOf(c);
        TBondConnection table;
        mol->DefineBondConnection(table);
        std::vector<std::uint16_t> atoms;
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) atoms.push_back(static_cast<std::uint16_t>(a));
        const std::vector<TSimpleMolecule::CentreRanking> together = mol->RankCentres(atoms, table);
        ASSERT_EQ(together.size(), atoms.size());
        for (const std::uint16_t a : atoms) {
            const TSimpleMolecule::CentreRanking alone = mol->RankCentre(a);
            const TSimpleMolecule::CentreRanking& ranked = together[a - 1u];
            EXPECT_EQ(ranked.readable, alone.readable) << "atom " << a;
            EXPECT_EQ(ranked.count, alone.count) << "atom " << a;
            EXPECT_EQ(ranked.bonds, alone.bonds) << "atom " << a;
            readable += alone.readable ? 1 : 0;
        }
    }
    EXPECT_GT(readable, 1000);
}

}  // namespace
}  // namespace core
