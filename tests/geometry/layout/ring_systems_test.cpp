// Ring systems, their simple and chordless cycles, and whether a template's ring system may match
// inside a fragment's.
#include "geometry/layout/ring_systems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/molecule_builder.h"

namespace geometry::layout {
namespace {

using BondEnds = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Lengths = std::vector<std::pair<std::uint32_t, std::array<std::uint32_t, 3>>>;

template <typename List> Lengths lengthsOf(const List& counts) {
    Lengths out;
    for (const CycleCounts::OfLength& c : counts) out.emplace_back(c.length, c.counts);
    return out;
}

template <typename List> std::vector<typename List::value_type> listed(const List& list) { return {list.begin(), list.end()}; }

BondEnds ringOf(std::uint32_t n) {
    BondEnds bonds;
    for (std::uint32_t a = 1; a <= n; ++a) bonds.emplace_back(a, a % n + 1);
    return bonds;
}

std::uint32_t pair(std::uint32_t shorter, std::uint32_t longer, std::uint32_t shared) {
    return shorter << 16 | longer << 8 | shared;
}

struct CycleCase {
    std::string name;
    BondEnds bonds;
    Lengths simple, chordless;
    std::vector<std::uint32_t> pairs;
};

TEST(CountSimpleCycles, CountsEachLengthWithTheBondsOnOneAndOnTwoCycles) {
    // Atom numbers need not be consecutive: a ring system's atoms are the fragment's.
    BondEnds naphthalene{{11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 11},
                         {15, 17}, {17, 18}, {18, 19}, {19, 20}, {20, 16}};
    // Three bridges of two atoms between two bridgeheads (1 and 2).
    BondEnds bicyclooctane{{1, 3}, {3, 4}, {4, 2}, {1, 5}, {5, 6}, {6, 2}, {1, 7}, {7, 8}, {8, 2}};
    BondEnds cube{{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
    // A bond from atom 4 to itself, numbered between the bonds at atom 4: a walk round the ring with it
    // would turn back at atom 4 and come home after as many steps as the two have bonds.
    BondEnds ringWithLoop{{1, 2}, {2, 3}, {3, 4}, {4, 4}, {4, 5}, {5, 6}, {6, 1}};
    const std::vector<CycleCase> cases{
        {"cyclohexane", ringOf(6), {{6, {1, 6, 0}}}, {{6, {1, 6, 0}}}, {}},
        // The loop is a cycle of one bond, and a chord of the ring.
        {"ring with a loop", ringWithLoop, {{1, {1, 1, 0}}, {6, {1, 6, 0}}}, {{1, {1, 1, 0}}}, {}},
        // The ten-membered rim has the shared bond as its chord.
        {"naphthalene", naphthalene, {{6, {2, 11, 1}}, {10, {1, 10, 0}}}, {{6, {2, 11, 1}}}, {pair(6, 6, 1)}},
        {"bicyclooctane", bicyclooctane, {{6, {3, 9, 9}}}, {{6, {3, 9, 9}}}, {pair(6, 6, 3)}},
        // Six faces, sixteen hexagons of which the four round the middle have no chord, six of eight; a
        // face meets each middle hexagon in two bonds, as two of those do.
        {"cube",
         cube,
         {{4, {6, 12, 12}}, {6, {16, 12, 12}}, {8, {6, 12, 12}}},
         {{4, {6, 12, 12}}, {6, {4, 12, 12}}},
         {pair(4, 4, 0), pair(4, 4, 1), pair(4, 6, 2), pair(6, 6, 2)}},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CycleCounts counts = countSimpleCycles(c.bonds);
        EXPECT_EQ(lengthsOf(counts.simple), c.simple);
        EXPECT_EQ(lengthsOf(counts.chordless), c.chordless);
        EXPECT_TRUE(counts.pairsKnown);
        EXPECT_EQ(listed(counts.chordlessPairs), c.pairs);
    }
}

TEST(CountSimpleCycles, LeavesUncountedWhatIsTooLargeOrNoRingSystem) {
    // Thirteen rings in a row: more members of the cycle space than are looked at.
    BondEnds ladder;
    for (std::uint32_t k = 0; k <= 13; ++k) ladder.emplace_back(2 * k + 1, 2 * k + 2);
    for (std::uint32_t k = 0; k < 13; ++k) ladder.insert(ladder.end(), {{2 * k + 1, 2 * k + 3}, {2 * k + 2, 2 * k + 4}});
    BondEnds twoRings = ringOf(5);
    for (const auto& [a1, a2] : ringOf(6)) twoRings.emplace_back(a1 + 10, a2 + 10);
    for (const BondEnds& bonds : {BondEnds{}, BondEnds{{1, 2}, {2, 3}}, ringOf(65), ladder, twoRings}) {
        const CycleCounts counts = countSimpleCycles(bonds);
        EXPECT_TRUE(counts.simple.empty());
        EXPECT_TRUE(counts.chordless.empty());
    }
    // Twelve rings in a row are counted: a cycle runs round each run of j of them, 2j + 2 bonds long
    // (more lengths than the list holds in place), and only the squares have no chord.
    ladder.resize(ladder.size() - 2);
    ladder.erase(ladder.begin() + 13);
    const CycleCounts counts = countSimpleCycles(ladder);
    ASSERT_EQ(counts.simple.size(), 12u);
    ASSERT_GT(counts.simple.size(), CycleCounts::kFewLengths);
    for (std::uint32_t j = 1; j <= 12; ++j) {
        EXPECT_EQ(counts.simple[j - 1].length, 2 * j + 2);
        EXPECT_EQ(counts.simple[j - 1].counts[0], 13 - j);
    }
    EXPECT_EQ(lengthsOf(counts.chordless), (Lengths{{4, {12, 37, 11}}}));
}

// The counts as the plain definition gives them: every set of bonds that is one simple cycle (each
// of its atoms on two of its bonds, all of them joined), with a chord where another bond joins two
// of its atoms.
CycleCounts countsOfEverySubset(const BondEnds& bonds) {
    std::map<std::uint32_t, std::array<std::uint32_t, 3>> simple, chordless;
    std::map<std::uint32_t, std::array<std::uint64_t, 2>> onSimple, onChordless;
    std::vector<std::uint64_t> chordlessSets;
    for (std::uint64_t set = 1; set < std::uint64_t{1} << bonds.size(); ++set) {
        std::map<std::uint32_t, int> degree;
        std::map<std::uint32_t, std::uint32_t> group;
        auto root = [&](std::uint32_t a) {
            while (group[a] != a) a = group[a];
            return a;
        };
        for (std::size_t e = 0; e < bonds.size(); ++e)
            if ((set >> e & 1) != 0)
                for (std::uint32_t a : {bonds[e].first, bonds[e].second}) ++degree[a], group.emplace(a, a);
        if (std::any_of(degree.begin(), degree.end(), [](const auto& d) { return d.second != 2; })) continue;
        for (std::size_t e = 0; e < bonds.size(); ++e)
            if ((set >> e & 1) != 0) group[root(bonds[e].first)] = root(bonds[e].second);
        const std::uint32_t first = root(degree.begin()->first);
        if (std::any_of(degree.begin(), degree.end(), [&](const auto& d) { return root(d.first) != first; })) continue;
        const auto length = static_cast<std::uint32_t>(degree.size());
        auto record = [&](std::array<std::uint32_t, 3>& counts, std::array<std::uint64_t, 2>& on) {
            ++counts[0];
            on[1] |= on[0] & set;
            on[0] |= set;
        };
        record(simple[length], onSimple[length]);
        bool chord = false;
        for (std::size_t e = 0; e < bonds.size(); ++e)
            chord = chord || ((set >> e & 1) == 0 && degree.count(bonds[e].first) != 0 && degree.count(bonds[e].second) != 0);
        if (chord) continue;
        record(chordless[length], onChordless[length]);
        chordlessSets.push_back(set);
    }
    CycleCounts out;
    auto byLengths = [](auto& byLength, auto& on, std::uint64_t& lengths) {
        decltype(CycleCounts::simple) list;
        for (auto& [length, counts] : byLength) {
            counts[1] = static_cast<std::uint32_t>(std::popcount(on[length][0]));
            counts[2] = static_cast<std::uint32_t>(std::popcount(on[length][1]));
            list.push_back({length, counts});
            lengths |= std::uint64_t{1} << (length - 1);
        }
        return list;
    };
    out.simple = byLengths(simple, onSimple, out.simpleLengths);
    out.chordless = byLengths(chordless, onChordless, out.chordlessLengths);
    out.pairsKnown = chordlessSets.size() <= 128;
    std::set<std::uint32_t> pairs;
    for (std::size_t i = 0; i < chordlessSets.size() && out.pairsKnown; ++i)
        for (std::size_t j = i + 1; j < chordlessSets.size(); ++j) {
            const auto first = static_cast<std::uint32_t>(std::popcount(chordlessSets[i]));
            const auto second = static_cast<std::uint32_t>(std::popcount(chordlessSets[j]));
            pairs.insert(pair(std::min(first, second), std::max(first, second),
                              static_cast<std::uint32_t>(std::popcount(chordlessSets[i] & chordlessSets[j]))));
        }
    for (std::uint32_t p : pairs) out.chordlessPairs.push_back(p);
    return out;
}

// Random ring systems grown from a ring by paths between two of their atoms (bridges of up to three
// new atoms, or a bond across), atoms numbered apart and out of order: the counts are those of every
// set of bonds looked at in turn, with lists of pairs both held in place and past it. In every third
// system a bond across may double one already there, or join an atom to itself (two bonds at that
// atom), and atoms with four bonds or more are many.
TEST(CountSimpleCycles, CountsAsEverySetOfBondsLookedAtInTurn) {
    std::mt19937 random(20261214);
    std::array<int, 2> pairLists{};  // in place, past it
    int oddBonds = 0;
    for (int trial = 0; trial < 45; ++trial) {
        const bool anyBond = trial % 3 == 2;
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<std::uint32_t> atoms;
        auto newAtom = [&] {
            atoms.push_back(static_cast<std::uint32_t>(1000 - 7 * atoms.size()));
            return atoms.back();
        };
        const int ringSize = 3 + static_cast<int>(random() % 6);
        for (int k = 0; k < ringSize; ++k) newAtom();
        BondEnds bonds;
        for (int k = 0; k < ringSize; ++k) bonds.emplace_back(atoms[k], atoms[(k + 1) % ringSize]);
        while (bonds.size() < 15) {
            const std::uint32_t from = atoms[random() % atoms.size()];
            const auto inner = static_cast<int>(random() % 4);
            const std::uint32_t to = anyBond && inner == 0 && random() % 3 == 0 ? from : atoms[random() % atoms.size()];
            if (bonds.size() + inner + 1 > 15) break;
            const bool twice = std::find_if(bonds.begin(), bonds.end(), [&](const auto& b) {
                                   return std::minmax(b.first, b.second) == std::minmax(from, to);
                               }) != bonds.end();
            if (!anyBond && (from == to || (inner == 0 && twice))) continue;
            if (from == to && inner > 0) continue;
            oddBonds += inner == 0 && (from == to || twice);
            std::uint32_t at = from;
            for (int k = 0; k < inner; ++k) {
                const std::uint32_t next = newAtom();
                bonds.emplace_back(at, next);
                at = next;
            }
            bonds.emplace_back(at, to);
        }
        std::shuffle(bonds.begin(), bonds.end(), random);
        const CycleCounts counts = countSimpleCycles(bonds), expected = countsOfEverySubset(bonds);
        EXPECT_EQ(lengthsOf(counts.simple), lengthsOf(expected.simple));
        EXPECT_EQ(lengthsOf(counts.chordless), lengthsOf(expected.chordless));
        EXPECT_EQ(counts.simpleLengths, expected.simpleLengths);
        EXPECT_EQ(counts.chordlessLengths, expected.chordlessLengths);
        EXPECT_EQ(counts.pairsKnown, expected.pairsKnown);
        if (expected.pairsKnown) {
            EXPECT_EQ(counts.chordlessPairs, expected.chordlessPairs);
        }
        ++pairLists[counts.chordlessPairs.size() > CycleCounts::kFewPairs];
    }
    EXPECT_GT(pairLists[0], 0);
    EXPECT_GT(pairLists[1], 0);
    EXPECT_GT(oddBonds, 5);
}

// A molecule of carbons with the given bonds (coordinates do not matter here).
std::unique_ptr<core::TSimpleMolecule> carbons(std::uint16_t atoms, const std::vector<core::testing::BondSpec>& bonds) {
    return core::testing::molecule(std::vector<core::testing::AtomSpec>(atoms, {"C"}), bonds);
}

TEST(RingSystem, MayHoldOnlyWhatItsCyclesAllow) {
    const auto benzene = carbons(6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}});
    const auto cyclopentane = carbons(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
    // A methyl off the system is no part of it.
    const auto naphthalene =
        carbons(11, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {5, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 6}, {1, 11}});
    const auto indane = carbons(9, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {5, 7}, {7, 8}, {8, 9}, {9, 6}});
    // Rings of eight and six fused: as large as naphthalene and larger, but without its two hexagons.
    const auto benzocyclooctene = carbons(
        12, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {5, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 6}});
    auto systemOf = [](const core::TSimpleMolecule& mol) {
        const std::vector<RingSystem> systems = ringSystems(mol);
        EXPECT_EQ(systems.size(), 1u);
        return systems.front();
    };
    const RingSystem six = systemOf(*benzene), five = systemOf(*cyclopentane), fused = systemOf(*naphthalene),
                     fiveSix = systemOf(*indane), eightSix = systemOf(*benzocyclooctene);
    EXPECT_EQ(fused.size.atoms, 10u);
    EXPECT_EQ(fused.size.bonds, 11u);
    EXPECT_TRUE(fused.mayHold(six, false));
    EXPECT_TRUE(fused.mayHold(fused, false));
    EXPECT_FALSE(six.mayHold(fused, false));
    EXPECT_FALSE(fused.mayHold(five, false));
    EXPECT_TRUE(fiveSix.mayHold(five, false));
    EXPECT_TRUE(fiveSix.mayHold(six, false));
    EXPECT_FALSE(eightSix.mayHold(fused, false));
    // Groups the search expands may hold any shape as large.
    EXPECT_TRUE(eightSix.mayHold(fused, true));
    EXPECT_FALSE(five.mayHold(six, true));
}

// The ring systems are the bonds whose atoms stay joined without them, grouped by the atoms they
// share, by their first atoms: on random molecules of up to 80 atoms, some with two bonds between the
// same atoms (those two make a ring), across the molecules of at most 64 atoms that sets of atoms as
// words serve and the larger ones.
TEST(RingSystems, AreTheBondsOnCyclesGroupedByTheAtomsTheyShare) {
    std::mt19937 random(20261215);
    int systemsSeen = 0;
    std::array<int, 2> bondLists{};  // in place, past it
    for (int trial = 0; trial < 400; ++trial) {
        const auto n = static_cast<std::uint16_t>(1 + random() % 80);
        std::vector<core::testing::BondSpec> bonds;
        // A tree, then a few bonds more: rings, ring systems joined by bonds, spiro atoms.
        for (std::uint16_t a = 2; a <= n; ++a)
            if (random() % 8 != 0) bonds.push_back({static_cast<std::uint16_t>(1 + random() % (a - 1)), a});
        const int more = static_cast<int>(random() % (n / 4 + 2));
        for (int k = 0; k < more; ++k) {
            const auto a1 = static_cast<std::uint16_t>(1 + random() % n), a2 = static_cast<std::uint16_t>(1 + random() % n);
            if (a1 != a2) bonds.push_back({a1, a2});
        }
        SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << n << " atoms, " << bonds.size() << " bonds");
        const auto mol = carbons(n, bonds);
        auto joinedWithout = [&](std::size_t skipped) {
            std::vector<bool> seen(n + 1, false);
            std::vector<std::uint16_t> open{bonds[skipped].a1};
            seen[bonds[skipped].a1] = true;
            while (!open.empty()) {
                const std::uint16_t a = open.back();
                open.pop_back();
                for (std::size_t b = 0; b < bonds.size(); ++b) {
                    if (b == skipped || (bonds[b].a1 != a && bonds[b].a2 != a)) continue;
                    const std::uint16_t to = bonds[b].a1 == a ? bonds[b].a2 : bonds[b].a1;
                    if (!seen[to]) seen[to] = true, open.push_back(to);
                }
            }
            return static_cast<bool>(seen[bonds[skipped].a2]);
        };
        std::vector<std::uint16_t> group(n + 1);
        std::iota(group.begin(), group.end(), 0);
        auto root = [&](std::uint16_t a) {
            while (group[a] != a) a = group[a];
            return a;
        };
        std::vector<std::size_t> ringBonds;
        for (std::size_t b = 0; b < bonds.size(); ++b)
            if (joinedWithout(b)) {
                ringBonds.push_back(b);
                group[root(bonds[b].a1)] = root(bonds[b].a2);
            }
        // Expected, by each system's first atom: its atoms, its bonds' ends and each atom's ring bonds.
        std::map<std::uint16_t, std::pair<std::set<std::uint16_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>>>
            expected;
        std::map<std::uint16_t, std::uint16_t> firstOf;
        std::vector<std::uint32_t> ringDegree(n + 1, 0);
        for (std::size_t b : ringBonds)
            for (std::uint16_t a : {bonds[b].a1, bonds[b].a2}) {
                const auto [at, fresh] = firstOf.emplace(root(a), a);
                if (!fresh) at->second = std::min(at->second, a);
                ++ringDegree[a];
            }
        for (std::size_t b : ringBonds) {
            auto& [atoms, ends] = expected[firstOf[root(bonds[b].a1)]];
            atoms.insert({bonds[b].a1, bonds[b].a2});
            ends.emplace_back(bonds[b].a1, bonds[b].a2);
        }
        const std::vector<RingSystem> systems = ringSystems(*mol);
        ASSERT_EQ(systems.size(), expected.size());
        std::size_t k = 0;
        for (auto& [first, wanted] : expected) {
            SCOPED_TRACE(::testing::Message() << "system from atom " << first);
            const RingSystem& system = systems[k++];
            auto& [atoms, ends] = wanted;
            EXPECT_EQ(system.size.atoms, atoms.size());
            EXPECT_EQ(system.size.bonds, ends.size());
            std::array<std::uint32_t, 4> branched{};
            for (std::uint16_t a : atoms)
                for (std::size_t j = 0; j < branched.size(); ++j) branched[j] += ringDegree[a] >= j + 3;
            EXPECT_EQ(system.branched, branched);
            BondEnds found = listed(system.bondEnds);
            std::sort(found.begin(), found.end());
            std::sort(ends.begin(), ends.end());
            EXPECT_EQ(found, ends);
            ++systemsSeen;
            ++bondLists[system.bondEnds.size() > RingSystem::kFewBonds];
        }
    }
    EXPECT_GT(systemsSeen, 200);
    EXPECT_GT(bondLists[0], 0);
    EXPECT_GT(bondLists[1], 0);
}

}  // namespace
}  // namespace geometry::layout
