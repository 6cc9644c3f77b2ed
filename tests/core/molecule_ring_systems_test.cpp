// Ring systems, ring counts and names, ring atoms and paths, ring statistics and the skeleton.
#include <gtest/gtest.h>

#include <vector>

#include "core/molecule.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;
using testing::polyacene;
using testing::ring;

// Copies the list into a vector so that tests can compare whole lists or run standard algorithms
// on them.
std::vector<std::int32_t> items(const TInt32List& list) { return {list.items().begin(), list.items().end()}; }

// Atom numbers in the bonds count from 1, so a molecule of 12 carbons takes bond ends 1 to 12.
std::unique_ptr<TSimpleMolecule> carbons(int atoms, const std::vector<BondSpec>& bonds) {
    return molecule(std::vector<AtomSpec>(static_cast<std::size_t>(atoms), AtomSpec{"C"}), bonds);
}

// Two benzene rings joined by a single bond 6-7.
std::unique_ptr<TSimpleMolecule> biphenyl() {
    return carbons(
        12, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 7}});
}

// Cyclopentane and cyclohexane sharing atom 1.
std::unique_ptr<TSimpleMolecule> spiroDecane() {
    return carbons(10, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 1}});
}

// Naphthalene with aromatic bonds, so that perception marks both rings aromatic.
std::unique_ptr<TSimpleMolecule> aromaticNaphthalene() {
    auto mol = polyacene(2);
    // Bonds are numbered from 1, so the loop runs up to and including nBonds(); for two fused
    // hexagons that is 6 + 6 - 1 = 11 bonds.
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) mol->bonds().SetBondType(b, 4);
    mol->DefineConn();
    mol->AllAboutCycles();
    return mol;
}

TEST(FindPolycycles, CollectsFusedSpiroAndLargeRingsOnly) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        std::int32_t largeCycleSize;
        std::size_t atoms;
    };
    // Shared atoms count once: naphthalene gives 6 + 6 - 2 = 10 and the spiro compound 5 + 6 - 1 =
    // 10. Biphenyl has two rings but no atom common to both, so it gives 0. The twelve-membered
    // ring is collected with a size of 8 and ignored with a size of 0.
    Case cases[] = {
        {"naphthalene", polyacene(2), 8, 10},
        {"benzene", ring(6), 8, 0},
        {"biphenyl: rings joined by a chain bond", biphenyl(), 8, 0},
        {"spiro[4.5]decane", spiroDecane(), 8, 10},
        {"cyclododecane, large rings asked for", ring(12), 8, 12},
        {"cyclododecane, large rings not asked for", ring(12), 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover mark on bond 1 must not survive the call; the last check of the loop expects
        // it back at 0.
        c.mol->bonds().SetSpecial(1, 3);
        TInt32List atoms;
        // The list starts with a stray entry, so the cases expecting 0 atoms also prove that old
        // contents are dropped.
        atoms.Add(99);
        c.mol->findPolycycles(atoms, c.largeCycleSize);
        EXPECT_EQ(atoms.Count(), static_cast<std::int32_t>(c.atoms));
        const std::vector<std::int32_t> found = items(atoms);
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
        EXPECT_EQ(c.mol->bonds().GetSpecial(1), 0);
    }
}

TEST(CyclesCalculate, CountsRingsAromaticRingsAndCondensedSystems) {
    auto mol = aromaticNaphthalene();
    std::int32_t total = 0, five = 0, six = 0, condensed = 0;
    std::vector<std::unique_ptr<TInt32List>> rings;
    // The value of condensed on entry matters: with 0 the fused rings are merged, counted as one
    // system and taken out of the list, while the -1 passed further down leaves both the counter
    // and the rings as they are.
    mol->CyclesCalculate(total, five, six, condensed, &rings);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(five, 0);
    EXPECT_EQ(six, 2);
    EXPECT_EQ(condensed, 1);
    EXPECT_TRUE(rings.empty()) << "both rings were merged into one system";

    condensed = -1;
    mol->CyclesCalculate(total, five, six, condensed, &rings);
    EXPECT_EQ(condensed, -1);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->Count(), 6);

    // Rings that only touch at an atom are not condensed, and stay in the list.
    auto spiro = spiroDecane();
    condensed = 0;
    // The list still holds the two naphthalene rings here, so a size of 2 afterwards also shows
    // that the call replaces old entries instead of appending to them.
    spiro->CyclesCalculate(total, five, six, condensed, &rings);
    EXPECT_EQ(condensed, 0);
    EXPECT_EQ(rings.size(), 2u);
}

TEST(NameCycles, NamesTheThreeSmallestRingsAndMarksMore) {
    auto chain = testing::chain(4);
    EXPECT_EQ(chain->nameCycles(), "");
    EXPECT_EQ(polyacene(2)->nameCycles(), "6+6");
    // A lone twelve-membered ring is named by a letter, not by its size.
    EXPECT_EQ(ring(12)->nameCycles(), "m");
    // Rings of 6, 5, 6 and 6 atoms: a benzene fused to cyclopentane fused on, and two more hexagons.
    auto four = polyacene(3);
    // Taken before atoms are added: three fused hexagons have 14 atoms, so a + 1 to a + 3 are the
    // new atoms 15 to 17. The bonds 1-15, 15-16, 16-17 and 17-2 then close a five-membered ring
    // with bond 1-2.
    const std::uint32_t a = four->nAtoms();
    for (int i = 0; i < 3; ++i) testing::addAtom(*four, {"C"});
    // A five-membered ring on the bond 1-2 of the first ring.
    testing::addBond(*four, {1, static_cast<std::uint16_t>(a + 1)});
    testing::addBond(*four, {static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2)});
    testing::addBond(*four, {static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 3)});
    testing::addBond(*four, {static_cast<std::uint16_t>(a + 3), 2});
    // The ring sizes are 5, 6, 6 and 6; the three smallest are written in ascending order and the
    // trailing plus stands for the fourth.
    EXPECT_EQ(four->nameCycles(), "5+6+6+");
}

TEST(CollectRingAtoms, FollowsRingBondsOnly) {
    auto mol = biphenyl();
    mol->AllAboutCycles();
    TInt32List atoms;
    mol->collectRingAtoms(1, atoms);
    EXPECT_EQ(atoms.Count(), 6) << "the chain bond 6-7 is not followed";
    EXPECT_EQ(atoms.getAsLongint(0), 1);

    auto chain = testing::chain(3);
    chain->AllAboutCycles();
    // The list still holds six biphenyl atoms and must be replaced. Atom 2 lies in no ring, so the
    // result is the start atom alone.
    chain->collectRingAtoms(2, atoms);
    EXPECT_EQ(items(atoms), std::vector<std::int32_t>{2});
    // The chain has only three atoms, so 4 names none and the list comes back empty.
    chain->collectRingAtoms(4, atoms);
    EXPECT_EQ(atoms.Count(), 0);
}

TEST(FindCyclesBetweenAtoms, GivesOneFragmentPerRingSideOfDecalin) {
    // Decalin: bridgeheads 1 and 2, rings 1-3-4-5-6-2 and 1-7-8-9-10-2.
    auto decalin = carbons(10, {{1, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 2}, {1, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 2}});
    // The search must leave the caller's enumerators as it found them; the value 42 is checked
    // again after the call.
    decalin->atoms().SetEnumerator(5, 42);
    std::vector<std::unique_ptr<TInt32List>> parts;
    decalin->findCyclesBetweenAtoms(1, 2, parts);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& part : parts) {
        // Parts hold bond numbers: each ring has six bonds, less the shared bond 1, which leaves
        // bonds 2 to 6 on one side and 7 to 11 on the other.
        EXPECT_EQ(part->Count(), 5);
        EXPECT_LT(part->IndexOf(1), 0) << "the fusion bond itself is no path";
    }
    EXPECT_EQ(decalin->atoms().GetEnumerator(5), 42);

    auto apart = carbons(4, {{1, 2}, {3, 4}});
    // Atoms 1 and 3 are in separate fragments, so no path exists, and the two parts from the
    // decalin call must be cleared.
    apart->findCyclesBetweenAtoms(1, 3, parts);
    EXPECT_TRUE(parts.empty());
}

TEST(CyclesStatistic, CountsRingsBySizeAndAromaticity) {
    auto mol = aromaticNaphthalene();
    // Filling details with -1 sets entries the call writes apart from untouched ones.
    std::vector<std::int32_t> counters(10, 0), details(7, -1);
    EXPECT_EQ(mol->cyclesStatistic(counters, details, false), 2);
    EXPECT_EQ(counters[6], 2);
    EXPECT_EQ(counters[1], 2) << "aromatic six-membered rings";
    EXPECT_EQ(counters[0], 0);
    EXPECT_EQ(details[0], 6);
    EXPECT_EQ(details[1], 6) << "every bond of an aromatic ring counts as unsaturated";
    EXPECT_EQ(details[2], 2) << "the other ring's bonds at the fusion atoms leave this ring";

    // Rings touching a marked atom are left out on request.
    mol->atoms().SetEnumerator(1, 1);
    std::fill(counters.begin(), counters.end(), 0);
    // Atom 1 belongs to just one of the two rings, so the other is still counted; a marked fusion
    // atom would touch both. The details list may be empty.
    EXPECT_EQ(mol->cyclesStatistic(counters, {}, true), 1);
}

TEST(CyclesStatistic, HandlesMoleculesOfMoreThanTwoThousandBonds) {
    // The first ring brings six bonds and each further one five: 6 + 449 * 5 = 2251.
    auto mol = polyacene(450);  // 2251 bonds
    ASSERT_GT(mol->nBonds(), 2000u);
    std::vector<std::int32_t> counters(8, 0);
    EXPECT_EQ(mol->cyclesStatistic(counters, {}, false), 450);
    EXPECT_EQ(counters[6], 450);
}

TEST(RemoveCondensedCycles, PeelsOffPeripheralSmallRings) {
    auto naphthalene = polyacene(2);
    testing::addAtom(*naphthalene, {"O"});
    testing::addBond(*naphthalene, {1, static_cast<std::uint16_t>(naphthalene->nAtoms())});
    naphthalene->removeCondensedCycles();
    // From 11 atoms and 12 bonds a single bare hexagon is left: the oxygen goes as well as one
    // ring.
    EXPECT_EQ(naphthalene->nAtoms(), 6u);
    EXPECT_EQ(naphthalene->nBonds(), 6u);

    auto anthracene = polyacene(3);
    anthracene->removeCondensedCycles();
    // Each ring peeled off takes five bonds and leaves the shared one, so 16 - 5 - 5 = 6.
    EXPECT_EQ(anthracene->nBonds(), 6u);

    auto large = ring(8);
    large->removeCondensedCycles();
    // A single ring has no fused neighbour and stays whole.
    EXPECT_EQ(large->nBonds(), 8u);

    auto threeBonds = testing::chain(4);
    threeBonds->removeCondensedCycles();
    // A chain of three bonds keeps its atoms, although it contains no ring.
    EXPECT_EQ(threeBonds->nAtoms(), 4u);
}

}  // namespace
}  // namespace core
