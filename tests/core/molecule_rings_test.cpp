#include "core/molecule.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <vector>

#include "core/ring_perception_work.h"
#include "core/smallest_rings.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;
using testing::polyacene;
using testing::ring;

std::vector<int> cyclicValues(const TSimpleMolecule& mol) {
    std::vector<int> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) out.push_back(mol.bonds().GetCyclic(b));
    return out;
}

std::vector<int> perceived(TSimpleMolecule& mol) {
    mol.AllAboutCycles();
    return cyclicValues(mol);
}

std::vector<int> items(const TListar& list, std::uint32_t from, std::uint32_t count) {
    std::vector<int> out;
    for (std::uint32_t i = from; i < from + count; ++i) out.push_back(list.GetData(i));
    return out;
}

std::vector<int> repeated(int value, std::size_t count) { return std::vector<int>(count, value); }

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A five-membered ring whose atom 1 stands between the two single bonds: 1-2, 2=3, 3-4, 4=5, 5-1.
std::unique_ptr<TSimpleMolecule> fiveRing(std::string_view first, int firstCharge = 0) {
    auto mol = molecule({{first}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 1, 1}});
    mol->atoms().SetCharge(1, firstCharge);
    return mol;
}

// Benzene drawn with alternating bonds, the first double; type replaces the bond 6-1.
std::unique_ptr<TSimpleMolecule> kekuleBenzene(std::uint8_t lastBond = 1) {
    return molecule(std::vector<AtomSpec>(6, AtomSpec{"C"}),
                    {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, lastBond}});
}

std::unique_ptr<TSimpleMolecule> ringOfType(int size, std::uint8_t type, std::string_view symbol = "C") {
    std::vector<BondSpec> bonds;
    for (int i = 1; i <= size; ++i)
        bonds.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % size + 1), type});
    return molecule(std::vector<AtomSpec>(static_cast<std::size_t>(size), AtomSpec{symbol}), bonds);
}

// Ring A 1-2-3-4-5-10 and ring B 5-6-7-8-9-10, drawn with the fusion bond 5-10 single, so that ring A
// (found first) holds only two double bonds and is aromatic only through ring B.
std::unique_ptr<TSimpleMolecule> naphthalene() {
    return molecule(std::vector<AtomSpec>(10, AtomSpec{"C"}), {{1, 2, 2},
                                                               {2, 3, 1},
                                                               {3, 4, 2},
                                                               {4, 5, 1},
                                                               {5, 6, 2},
                                                               {6, 7, 1},
                                                               {7, 8, 2},
                                                               {8, 9, 1},
                                                               {9, 10, 2},
                                                               {10, 1, 1},
                                                               {5, 10, 1}});
}

// Indole: N1 C2 C3 C3a(4) C4(5) C5(6) C6(7) C7(8) C7a(9). Five-membered ring bonds first, then the
// benzene bonds; the fusion C3a-C7a is bond 4.
std::unique_ptr<TSimpleMolecule> indole(bool fusionDouble) {
    const std::uint8_t fusion = fusionDouble ? 2 : 1, first = fusionDouble ? 1 : 2, second = fusionDouble ? 2 : 1;
    return molecule({{"N"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2, 1},
                                                                                      {2, 3, 2},
                                                                                      {3, 4, 1},
                                                                                      {4, 9, fusion},
                                                                                      {9, 1, 1},
                                                                                      {4, 5, first},
                                                                                      {5, 6, second},
                                                                                      {6, 7, first},
                                                                                      {7, 8, second},
                                                                                      {8, 9, first}});
}

TEST(RingPerception, CyclicValuesOfCommonRings) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        std::vector<int> values;
    };
    auto toluene = kekuleBenzene();
    testing::addAtom(*toluene, {"C"});
    testing::addBond(*toluene, {1, 7});
    toluene->DefineConn();
    auto pyridine = kekuleBenzene();
    pyridine->atoms().SetAtomName(4, "N");
    auto anyAtoms = ringOfType(6, 4, "Si");
    anyAtoms->atoms().SetAtomName(2, "B");
    Case cases[] = {
        {"benzene, alternating bonds", kekuleBenzene(), repeated(3, 6)},
        {"benzene, aromatic bonds", ringOfType(6, 4), repeated(3, 6)},
        {"toluene: the methyl bond is acyclic", std::move(toluene), joined({repeated(3, 6), {0}})},
        {"pyridine", std::move(pyridine), repeated(3, 6)},
        {"six aromatic bonds, any atoms", std::move(anyAtoms), repeated(3, 6)},
        {"cyclohexane", ringOfType(6, 1), repeated(7, 6)},
        {"pyrrole", fiveRing("N"), repeated(2, 5)},
        {"furan", fiveRing("O"), repeated(2, 5)},
        {"thiophene", fiveRing("S"), repeated(2, 5)},
        {"cyclopentadiene", fiveRing("C"), repeated(6, 5)},
        {"cyclopentadienide", fiveRing("C", -1), repeated(2, 5)},
        {"borole", fiveRing("B"), repeated(6, 5)},
        {"silole", fiveRing("Si"), repeated(6, 5)},
        {"naphthalene, fusion bond single", naphthalene(), repeated(3, 11)},
        {"indole, fusion bond double", indole(true), joined({repeated(2, 5), repeated(3, 5)})},
        {"indole, fusion bond single", indole(false), joined({repeated(2, 5), repeated(3, 5)})},
        {"benzene with a wedge", kekuleBenzene(9), repeated(7, 6)},
        {"benzene with a down wedge", kekuleBenzene(10), repeated(7, 6)},
        {"benzene with a single-or-double bond", kekuleBenzene(5), repeated(7, 6)},
        {"benzene with a double-or-aromatic bond", kekuleBenzene(7), repeated(7, 6)},
        {"benzene with an any bond", kekuleBenzene(8), repeated(7, 6)},
        {"cyclobutadiene", molecule(std::vector<AtomSpec>(4, AtomSpec{"C"}), {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 1, 1}}),
         repeated(5, 4)},
        {"seven aromatic bonds", ringOfType(7, 4), repeated(8, 7)},
        {"four aromatic bonds", ringOfType(4, 4), repeated(5, 4)},
        {"cyclopropane", ringOfType(3, 1), repeated(4, 3)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> types;
        for (std::uint32_t b = 1; b <= c.mol->nBonds(); ++b) types.push_back(c.mol->bonds().GetBondType(b));
        EXPECT_EQ(perceived(*c.mol), c.values);
        EXPECT_TRUE(c.mol->CyclePassed());
        for (std::uint32_t b = 1; b <= c.mol->nBonds(); ++b)
            EXPECT_EQ(c.mol->bonds().GetBondType(b), types[b - 1]) << "perception changed the type of bond " << b;
    }
}

TEST(RingPerception, SpiroBridgedAndSeparateRingSystems) {
    // Norbornane: two five-membered rings cover all eight bonds, the six-membered ring is not needed.
    auto norbornane =
        molecule(std::vector<AtomSpec>(7, AtomSpec{"C"}), {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 4}});
    EXPECT_EQ(perceived(*norbornane), repeated(6, 8));

    // Adamantane: bridgeheads 1, 3, 5, 7, each pair joined through one CH2; only six-membered rings.
    auto adamantane =
        molecule(std::vector<AtomSpec>(10, AtomSpec{"C"}),
                 {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 8}, {8, 7}, {3, 9}, {9, 7}, {5, 10}, {10, 7}});
    EXPECT_EQ(perceived(*adamantane), repeated(7, 12));

    // Spiro[4.5]decane: atom 1 in both rings.
    auto spiro = molecule(std::vector<AtomSpec>(10, AtomSpec{"C"}),
                          {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 1}});
    EXPECT_EQ(perceived(*spiro), joined({repeated(6, 5), repeated(7, 6)}));

    // Benzene and cyclopentane as two fragments of one molecule, with a side chain on each.
    std::vector<AtomSpec> atoms(13, AtomSpec{"C"});
    auto twoParts = molecule(atoms, {{1, 2, 2},
                                     {2, 3, 1},
                                     {3, 4, 2},
                                     {4, 5, 1},
                                     {5, 6, 2},
                                     {6, 1, 1},
                                     {1, 12},
                                     {7, 8},
                                     {8, 9},
                                     {9, 10},
                                     {10, 11},
                                     {11, 7},
                                     {7, 13}});
    EXPECT_EQ(perceived(*twoParts), joined({repeated(3, 6), {0}, repeated(6, 5), {0}}));
}

TEST(RingPerception, SmallestRingSizeWinsAndAromaticCodesOverride) {
    // Bicyclo[4.1.0]heptane: the fusion bond lies in the three- and the six-membered ring.
    auto fused =
        molecule(std::vector<AtomSpec>(7, AtomSpec{"C"}), {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 6}});
    EXPECT_EQ(perceived(*fused), joined({repeated(7, 5), {4}, {4, 4}}));

    // Benzocyclobutene: the fusion bond is aromatic, whatever the four-membered ring says.
    auto benzocyclobutene = kekuleBenzene();
    for (int i = 0; i < 2; ++i) testing::addAtom(*benzocyclobutene, {"C"});
    for (BondSpec b : {BondSpec{1, 7}, BondSpec{7, 8}, BondSpec{8, 6}}) testing::addBond(*benzocyclobutene, b);
    benzocyclobutene->DefineConn();
    EXPECT_EQ(perceived(*benzocyclobutene), joined({repeated(3, 6), repeated(5, 3)}));
}

TEST(RingPerception, MacrocyclesKeepValuesThatSevenBitsHold) {
    // Ring size + 1 up to 127: a 129-membered ring would otherwise carry 130, which 7 bits of a
    // record read back as 2, an aromatic five-membered ring.
    struct Case {
        int size;
        int value;
    };
    for (const Case c :
         {Case{125, 126}, Case{126, 127}, Case{127, 127}, Case{128, 127}, Case{129, 127}, Case{130, 127}, Case{400, 127}}) {
        SCOPED_TRACE(c.size);
        auto mol = ring(c.size);
        EXPECT_EQ(perceived(*mol), repeated(c.value, static_cast<std::size_t>(c.size)));
    }
}

TEST(RingPerception, EveryRingOfALongFusedRowIsStored) {
    // 1100 fused six-membered rings: rings beyond the thousandth must count as rings too.
    auto saturated = polyacene(1100);
    const std::vector<int> values = perceived(*saturated);
    EXPECT_EQ(values, repeated(7, saturated->nBonds()));

    auto aromatic = polyacene(1100);
    for (std::uint32_t b = 1; b <= aromatic->nBonds(); ++b) aromatic->bonds().SetBondType(b, 4);
    EXPECT_EQ(perceived(*aromatic), repeated(3, aromatic->nBonds()));
}

TEST(RingPerception, FusedAromaticityPropagatesAgainstTheRingOrder) {
    // A linear row of six-membered rings, found left to right. Each ring is drawn with two double
    // bonds (its first top and first bottom rail bond) and single rungs, so it is aromatic only once
    // its right rung lies in an aromatic ring; only the last ring, whose end rung is double, is
    // aromatic by itself. Aromaticity then spreads one ring per repeat round, against the ring order.
    const std::uint32_t rings = 40;
    auto mol = polyacene(static_cast<int>(rings));
    // Bonds 2i + 1 and 2i + 2 join rail positions i and i + 1 on the top and bottom rails; ring k
    // spans positions 2k..2k + 2; the rungs follow, the last at position 2 * rings.
    for (std::uint32_t k = 0; k < rings; ++k) {
        mol->bonds().SetBondType(4 * k + 1, 2);
        mol->bonds().SetBondType(4 * k + 2, 2);
    }
    mol->bonds().SetBondType(mol->nBonds(), 2);
    mol->DefineConn();
    EXPECT_EQ(perceived(*mol), repeated(3, mol->nBonds()));

    // Without the double end rung no ring is aromatic.
    mol->bonds().SetBondType(mol->nBonds(), 1);
    mol->DefineConn();
    EXPECT_EQ(perceived(*mol), repeated(7, mol->nBonds()));
}

TEST(RingPerception, StaleValuesAndBrokenBondsAreHandled) {
    // Values from an earlier pass are cleared; a repeated bond, which the tables leave out, makes
    // no two-membered ring and lies in none.
    auto mol = molecule(std::vector<AtomSpec>(5, AtomSpec{"C"}), {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 5}, {2, 1}});
    mol->bonds().SetCyclic(5, 9);
    EXPECT_EQ(perceived(*mol), (std::vector<int>{4, 4, 4, 0, 0, 0}));
    // A chain, with no cycle to look for, is cleared too.
    auto chain = testing::chain(5);
    chain->bonds().SetCyclic(2, 6);
    chain->bonds().SetCyclic(4, 3);
    EXPECT_EQ(perceived(*chain), repeated(0, 4));
}

TEST(RingPerception, APassNeedsBondsAndSetsTheFlag) {
    TSimpleMolecule atomsOnly;
    testing::addAtom(atomsOnly, {"C"});
    atomsOnly.AllAboutCycles();
    EXPECT_FALSE(atomsOnly.CyclePassed());

    auto chainOnly = testing::chain(4);
    EXPECT_EQ(perceived(*chainOnly), repeated(0, 3));
    EXPECT_TRUE(chainOnly->CyclePassed());
}

TEST(RingPerception, WaveFindsTheSmallestRingInCanonicalOrder) {
    // A five-membered ring numbered out of order: around the ring run bonds 1, 3, 2, 5, 4.
    auto mol = molecule(std::vector<AtomSpec>(6, AtomSpec{"C"}), {{1, 2}, {3, 4}, {2, 3}, {5, 1}, {4, 5}, {5, 6}});
    TBondConnection bk;
    mol->DefineBondConnection(bk);
    for (std::uint16_t start : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(start);
        TListar bondList;
        std::uint16_t size = 99;
        mol->VaweBond(start, bk, size, bondList);
        ASSERT_EQ(size, 5);
        EXPECT_EQ(items(bondList, 1, 5), (std::vector<int>{1, 3, 2, 5, 4}));
    }

    // The acyclic bond, and a bond number past the molecule, leave the list alone.
    TListar bondList(3);
    bondList.PutData(1, 77);
    std::uint16_t size = 99;
    mol->VaweBond(6, bk, size, bondList);
    EXPECT_EQ(size, 0);
    mol->VaweBond(60, bk, size, bondList);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bondList.GetData(1), 77);

    // Lists the caller gives are grown when short.
    TListar front(1), frontBonds(1), reachedFrom(1), nextBonds(1), nextAtoms(1);
    auto wide = ring(12);
    TBondConnection wideBk;
    wide->DefineBondConnection(wideBk);
    wide->VaweBond(7, wideBk, size, bondList, &front, &frontBonds, &reachedFrom, &nextBonds, &nextAtoms);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(items(bondList, 1, 12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_GE(reachedFrom.MaxIndex(), 12u);
}

// One search kept for many bonds finds each ring as a wave of its own does, whatever came before it:
// norbornane with a methyl, its bonds forwards and back, with a chain bond and numbers that name no
// bond between them.
TEST(RingPerception, OneSearchFindsEachRingAsItsOwnWaveDoes) {
    auto mol = molecule(std::vector<AtomSpec>(8, AtomSpec{"C"}),
                        {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 4}, {2, 8}});
    TBondConnection bk;
    mol->DefineBondConnection(bk);
    SmallestRingSearch search(*mol, bk);
    const std::uint16_t order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 60, 9, 8, 7, 6, 5, 4, 3, 2, 1, 7, 7};
    for (const std::uint16_t bond : order) {
        SCOPED_TRACE(bond);
        TListar bondList;
        std::uint16_t size = 0;
        mol->VaweBond(bond, bk, size, bondList);
        const std::span<const std::uint16_t> ring = search.through(bond);
        ASSERT_EQ(ring.size(), size);
        EXPECT_EQ(std::vector<int>(ring.begin(), ring.end()), items(bondList, 1, size));
    }
    EXPECT_EQ(search.through(1).size(), 5u);
    EXPECT_TRUE(search.through(9).empty());
}

TEST(RingPerception, WaveSkipsUnfilledEntriesOfATable) {
    // A table that claims one bond more at atom 4 than it lists holds a bond number 0 there, which
    // names no bond: the wave passes over it.
    auto square = ring(4);
    TBondConnection bk;
    square->DefineBondConnection(bk);
    bk.PutNB(4, static_cast<std::uint16_t>(bk.GetNB(4) + 1));
    TListar bondList;
    std::uint16_t size = 0;
    square->VaweBond(1, bk, size, bondList);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(items(bondList, 1, 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST(RingPerception, ExternalPassLeavesTheRingsToTheCaller) {
    // Cubane: the rings stored follow the bond numbering, and the same numbering gives the same rings.
    auto cubane = molecule(std::vector<AtomSpec>(8, AtomSpec{"C"}),
                           {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}});
    auto run = [&](std::vector<int>& description, std::vector<int>& address) {
        TBondConnection bk;
        TListar tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom;
        const std::int32_t count = cubane->AllAboutCyclesExternal(bk, tested, bondList, ar, cycleDescription, cycleAddress, pa,
                                                                  pb, od, curBond, curAtom);
        address = items(cycleAddress, 1, static_cast<std::uint32_t>(count + 1));
        description = items(cycleDescription, 1, static_cast<std::uint32_t>(address.back() - 1));
        return count;
    };
    std::vector<int> description, address, again, againAddress;
    // The wave from bond 1 reaches atom 2 through bonds 2 and 10 at once; the last entry of the front
    // wins, so the first ring is the side face 1-2-6-5, not the top face. Four side faces cover all
    // twelve bonds, and the top and bottom faces are never stored.
    EXPECT_EQ(run(description, address), 4);
    EXPECT_EQ(address, (std::vector<int>{1, 5, 9, 13, 17}));
    EXPECT_EQ(description, (std::vector<int>{1, 9, 5, 10, 2, 10, 6, 11, 3, 11, 7, 12, 4, 9, 8, 12}));
    EXPECT_EQ(run(again, againAddress), 4);
    EXPECT_EQ(again, description);
    EXPECT_EQ(cyclicValues(*cubane), repeated(5, 12));
    EXPECT_FALSE(cubane->CyclePassed());

    // Aromatic flags per bond; and a molecule without bonds stores nothing.
    auto toluene = kekuleBenzene();
    testing::addAtom(*toluene, {"C"});
    testing::addBond(*toluene, {1, 7});
    toluene->DefineConn();
    TBondConnection bk;
    TListar tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom;
    EXPECT_EQ(
        toluene->AllAboutCyclesExternal(bk, tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom),
        1);
    EXPECT_EQ(items(ar, 1, 7), (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
    // A chain: every bond tested, none aromatic, no ring stored.
    auto chain = testing::chain(4);
    ar.PutData(2, 1);
    EXPECT_EQ(
        chain->AllAboutCyclesExternal(bk, tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom), 0);
    EXPECT_EQ(items(tested, 1, 3), repeated(1, 3));
    EXPECT_EQ(items(ar, 1, 3), repeated(0, 3));
    TSimpleMolecule empty;
    EXPECT_EQ(
        empty.AllAboutCyclesExternal(bk, tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom), 0);
}

TEST(RingPerception, ExternalPassRefusesRingsItsListsCannotAddress) {
    // 11 000 six-membered rings hold 66 000 bond entries, past what 16-bit positions number.
    auto mol = polyacene(11000);
    TBondConnection bk;
    TListar tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom;
    EXPECT_THROW(
        mol->AllAboutCyclesExternal(bk, tested, bondList, ar, cycleDescription, cycleAddress, pa, pb, od, curBond, curAtom),
        platform::EListError);
    EXPECT_EQ(cyclicValues(*mol), repeated(0, mol->nBonds()));
    // The molecule's own pass has no such limit.
    EXPECT_EQ(perceived(*mol), repeated(7, mol->nBonds()));
}

// The pass read step by step, with a wave from every bond and full repeat rounds, built from the
// molecule's own wave and aromaticity test: the pass itself skips bridges, clears only what each
// wave reached and repeats the test only for rings whose bonds changed, and must agree with it.
std::vector<int> stepByStepPass(const TSimpleMolecule& mol) {
    const std::uint32_t m = mol.nBonds();
    TBondConnection bk;
    mol.DefineBondConnection(bk);
    TListar bondList(m), arom(m);
    std::vector<int> tested(m + 1, 0), values(m + 1, 0);
    std::vector<std::vector<std::uint16_t>> rings;
    std::vector<bool> aromatic;
    auto judge = [&](std::size_t k) {
        for (std::size_t i = 0; i < rings[k].size(); ++i) bondList.PutData(static_cast<std::uint32_t>(i + 1), rings[k][i]);
        if (!mol.Aromatic(static_cast<std::uint16_t>(rings[k].size()), bondList, arom)) return false;
        aromatic[k] = true;
        for (std::uint16_t b : rings[k]) arom.PutData(b, 1);
        return true;
    };
    for (std::uint32_t i = 1; i <= m; ++i) {
        if (tested[i]) continue;
        tested[i] = 1;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(i, 1), a2 = mol.bonds().GetAtomNumber(i, 2);
        if (mol.atoms().GetNB(a1) == 1 || mol.atoms().GetNB(a2) == 1) continue;
        std::uint16_t size = 0;
        mol.VaweBond(static_cast<std::uint16_t>(i), bk, size, bondList);
        if (size == 0) continue;
        rings.emplace_back();
        for (std::uint32_t k = 1; k <= size; ++k) rings.back().push_back(bondList.GetData(k));
        aromatic.push_back(false);
        judge(rings.size() - 1);
        for (std::uint16_t b : rings.back()) tested[b] = 1;
    }
    for (bool flagged = true; flagged;) {
        flagged = false;
        for (std::size_t k = 0; k < rings.size(); ++k)
            if (!aromatic[k] && judge(k)) flagged = true;
    }
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (std::uint16_t b : rings[k]) {
            const int value = std::min<int>(static_cast<int>(rings[k].size()) + 1, 127);
            if (!aromatic[k] && (values[b] == 0 || values[b] > value)) values[b] = value;
        }
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (std::uint16_t b : rings[k])
            if (aromatic[k]) values[b] = rings[k].size() == 5 ? 2 : (values[b] == 2 ? 2 : 3);
    return {values.begin() + 1, values.end()};
}

// Rings fused, bridged and joined at random, with chains between them, Kekule-like and odd bond
// types and a few heteroatoms, numbered in the order they were added. A dense system holds only
// five- and six-membered rings fused on random bonds, where the order of the tests matters most.
std::unique_ptr<TSimpleMolecule> randomRingSystem(platform::RandomGenerator& random, int steps, bool dense) {
    const char* symbols[] = {"C", "C", "C", "C", "N", "O", "S", "B"};
    const std::uint8_t types[] = {1, 1, 2, 2, 4, 1, 2, 3, 9};
    std::vector<AtomSpec> atoms{{"C"}};
    std::vector<BondSpec> bonds;
    auto newAtom = [&] {
        atoms.push_back({symbols[random.below(8)]});
        return static_cast<std::uint16_t>(atoms.size());
    };
    auto type = [&] { return types[random.below(dense ? 5 : 9)]; };
    auto anyAtom = [&] { return static_cast<std::uint16_t>(1 + random.below(static_cast<int>(atoms.size()))); };
    for (int step = 0; step < steps; ++step) {
        const int what = dense ? 0 : random.below(10);
        if (what < 6 || bonds.empty()) {
            // A ring of 3 to 8 atoms through an atom, or fused on a bond.
            const bool fused = !bonds.empty() && what < 4;
            const BondSpec edge =
                fused ? bonds[static_cast<std::size_t>(random.below(static_cast<int>(bonds.size())))] : BondSpec{anyAtom(), 0};
            const int added = (dense ? 4 + random.below(2) : 2 + random.below(5)) - (fused ? 1 : 0);
            std::uint16_t previous = edge.a1;
            for (int k = 0; k < added; ++k) {
                const std::uint16_t next = newAtom();
                bonds.push_back({previous, next, type()});
                previous = next;
            }
            bonds.push_back({previous, fused ? edge.a2 : edge.a1, type()});
        } else if (what < 8) {
            // A chain of 1 to 3 atoms, sometimes closed onto another atom.
            std::uint16_t previous = anyAtom();
            for (int k = 0, n = 1 + random.below(3); k < n; ++k) {
                const std::uint16_t next = newAtom();
                bonds.push_back({previous, next, type()});
                previous = next;
            }
            if (random.below(2) == 0) {
                const std::uint16_t other = anyAtom();
                if (other != previous) bonds.push_back({previous, other, type()});
            }
        } else {
            // A bridge between two atoms already there (a repeat is left out of the tables).
            const std::uint16_t a = anyAtom(), b = anyAtom();
            if (a != b) bonds.push_back({a, b, type()});
        }
    }
    return molecule(atoms, bonds);
}

TEST(RingPerception, PassAgreesWithAStepByStepReading) {
    platform::RandomGenerator random(20240611);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        auto mol = randomRingSystem(random, 2 + trial % 25, trial % 2 == 1);
        const std::vector<int> expected = stepByStepPass(*mol);
        ASSERT_EQ(perceived(*mol), expected);
    }
}

TEST(RingPerception, LentListsGiveTheValuesOfFreshOnes) {
    // One set lent to ring systems large and small in turn: nothing a pass leaves in the lists may
    // reach the next molecule's values.
    platform::RandomGenerator random(7);
    RingPerceptionWork lent;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        auto mol = randomRingSystem(random, trial % 2 == 0 ? 30 : 3, trial % 3 == 1);
        RingPerceptionWork fresh;
        mol->AllAboutCycles(fresh);
        const std::vector<int> expected = cyclicValues(*mol);
        mol->AllAboutCycles(lent);
        ASSERT_EQ(cyclicValues(*mol), expected);
    }
}

TEST(RingPerception, AromaticTestReadsTheFlagsOfRingsFoundBefore) {
    // Ring A of the naphthalene above: bonds 1, 2, 3, 4, 11, 10 with two double bonds.
    auto mol = naphthalene();
    TListar ringA(6), arom(11);
    const std::uint16_t bonds[] = {1, 2, 3, 4, 11, 10};
    for (std::uint32_t k = 1; k <= 6; ++k) ringA.PutData(k, bonds[k - 1]);
    EXPECT_FALSE(mol->Aromatic(6, ringA, arom));
    arom.PutData(11, 1);  // the fusion bond, in aromatic ring B
    EXPECT_TRUE(mol->Aromatic(6, ringA, arom));
    EXPECT_FALSE(mol->Aromatic(4, ringA, arom));
    EXPECT_FALSE(mol->Aromatic(7, ringA, arom));
}

TEST(RingPerception, AromaticRingJudgedFromTheWrittenValues) {
    auto mol = naphthalene();
    mol->AllAboutCycles();
    auto list = [](std::initializer_list<std::int32_t> bonds) {
        TInt32List out;
        for (std::int32_t b : bonds) out.Add(b);
        return out;
    };
    EXPECT_TRUE(mol->IsAromaticRing(list({5, 6, 7, 8, 9, 11})));
    EXPECT_TRUE(mol->IsAromaticRing(list({1, 2, 3, 7, 9})));  // five aromatic bonds, ring or not
    EXPECT_FALSE(mol->IsAromaticRing(list({1, 2, 3, 4})));
    EXPECT_FALSE(mol->IsAromaticRing(list({1, 2, 3, 4, 5, 6, 7})));
    EXPECT_FALSE(mol->IsAromaticRing(list({1, 2, 3, 4, 0})));
    EXPECT_FALSE(mol->IsAromaticRing(list({1, 2, 3, 4, 5, 99})));

    auto cyclohexane = ringOfType(6, 1);
    cyclohexane->AllAboutCycles();
    EXPECT_FALSE(cyclohexane->IsAromaticRing(list({1, 2, 3, 4, 5, 6})));
}

TEST(RingPerception, LongestChainWalksThroughHeavyAtoms) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        int length;
    };
    std::vector<AtomSpec> ethaneAtoms{{"C"}, {"C"}};
    std::vector<BondSpec> ethaneBonds{{1, 2}};
    for (std::uint16_t h = 3; h <= 8; ++h) {
        ethaneAtoms.push_back({"H"});
        ethaneBonds.push_back({static_cast<std::uint16_t>(h <= 5 ? 1 : 2), h});
    }
    Case cases[] = {
        {"no atoms", std::make_unique<TSimpleMolecule>(), 0},
        {"one atom", testing::chain(1), 0},
        {"hexane", testing::chain(6), 5},
        {"benzene", ring(6), 3},
        {"explicit ethane: a hydrogen starts, none is passed", molecule(ethaneAtoms, ethaneBonds), 2},
        {"methanol and water apart", molecule({{"C"}, {"O"}, {"O"}}, {{1, 2}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mol->MaxChainLength(), c.length);
    }
}

}  // namespace
}  // namespace core
