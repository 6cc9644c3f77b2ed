#include "geometry/screens.h"

#include <gtest/gtest.h>

#include <set>

#include "core/chem_codes.h"
#include "geometry/search_indices.h"
#include "platform/errors.h"
#include "tests/geometry/search_test_support.h"
#include "tests/support/molecule_builder.h"

namespace geometry {
namespace {

using core::testing::molecule;

bool hasKey(const ScreenKeyHits& hits, int key) { return hits[static_cast<std::size_t>(key) - 1]; }

// Makes atom an atom list of codes, or a NOT list of them.
void makeList(core::TSimpleMolecule& m, std::uint32_t atom, std::initializer_list<std::uint8_t> codes, bool notList = false) {
    core::TSingleAtom a = m.atoms().GetData(atom);
    a.Special |= notList ? 1 << 4 : 1 << 3;
    std::fill(std::begin(a.AList), std::end(a.AList), 0);
    std::copy(codes.begin(), codes.end(), a.AList);
    m.atoms().PutData(atom, a);
}

// Screens as the indices give them: rings perceived, groups expanded.
ScreenWords screensOf(core::TSimpleMolecule& mol, bool isQuery) {
    core::TSimpleMolecule work;
    work.FIOPT10 = mol.FIOPT10;
    work.FIOPT11 = mol.FIOPT11;
    work.FIOPT13 = mol.FIOPT13;
    CalculateAllIndeces(mol, work, {isQuery, false});
    return moleculeScreens(mol);
}

ScreenKeyHits hitsOf(core::TSimpleMolecule& mol, bool isQuery) {
    mol.DefineConn();
    mol.AllAboutCycles();
    ScreenOptions options;
    options.isQuery = isQuery;
    return MatchScreenKeys(mol, options);
}

TEST(ScreenKeys, TheTableHoldsEveryFragmentKeyWithItsBit) {
    const std::vector<ScreenKey>& keys = ScreenKeys();
    ASSERT_EQ(keys.size(), 116u);
    std::set<int> numbers;
    for (const ScreenKey& key : keys) {
        numbers.insert(key.number);
        EXPECT_EQ(key.bit, ScreenBitOfKey(key.number)) << key.number;
        EXPECT_FALSE(key.atoms.empty()) << key.number;
    }
    EXPECT_EQ(numbers.size(), 116u);
    // The table, not the prose, decides the shared bit.
    EXPECT_EQ(ScreenBitOfKey(128), 118);
    EXPECT_EQ(ScreenBitOfKey(129), 118);
    EXPECT_EQ(ScreenBitOfKey(130), 120);
    for (int key : {2, 8, 16, 44, 49, 83, 98, 166, 0, 172}) EXPECT_EQ(ScreenBitOfKey(key), 0) << key;
    EXPECT_EQ(ElementScreenKey(9), 42);  // F
    EXPECT_EQ(ElementScreenKey(92), 4);  // U
    EXPECT_EQ(ElementScreenKey(6), 0);   // C has no element key
    EXPECT_EQ(ElementScreenKey(85), 0);  // At only counts as a halogen
}

TEST(ScreenKeys, ParserReadsAtomsBondsBranchesAndRings) {
    const ScreenKey ring = parseScreenKey(22, "A~1~A~A1");
    ASSERT_EQ(ring.atoms.size(), 3u);
    ASSERT_EQ(ring.bonds.size(), 3u);
    for (const ScreenKeyBond& b : ring.bonds) {
        EXPECT_EQ(b.type, 8);
        EXPECT_EQ(b.ringValue, 4);  // three-membered ring: size + 1, a ring bond
    }

    const ScreenKey flagged = parseScreenKey(26, "C=$C(~$A)~$A");
    ASSERT_EQ(flagged.bonds.size(), 3u);
    EXPECT_EQ(flagged.bonds[0].type, 2);
    for (const ScreenKeyBond& b : flagged.bonds) {
        EXPECT_EQ(b.special, 2);
        EXPECT_EQ(b.ringValue, 0);
    }
    EXPECT_EQ(flagged.bonds[2].atom1, 2);  // the branch and the chain both start at the second atom

    const ScreenKey hydrogens = parseScreenKey(128, "CH2(-A~A~A-CH2-A)-A");
    EXPECT_EQ(hydrogens.atoms.size(), 7u);
    EXPECT_EQ(hydrogens.atoms[0].hydrogens, 2);
    EXPECT_EQ(hydrogens.atoms[4].hydrogens, 2);
    EXPECT_EQ(hydrogens.atoms[1].hydrogens, 0);

    const ScreenKey triple = parseScreenKey(41, "C≡N");
    EXPECT_EQ(triple.bonds.at(0).type, 3);
    const ScreenKey aromatic = parseScreenKey(144, "A^A:A^A");
    EXPECT_EQ(aromatic.bonds.at(0).type, 5);
    EXPECT_EQ(aromatic.bonds.at(1).type, 4);
    EXPECT_EQ(aromatic.bonds.at(1).ringValue, 3);
    EXPECT_EQ(parseScreenKey(150, "A~!A~$A~!A").bonds.at(0).special, 1);
}

TEST(ScreenKeys, ParserRefusesWhatIsNotAKey) {
    struct Case {
        const char* notation;
        std::string_view says;
    };
    const Case cases[] = {
        {"", "empty"},
        {"C~Z", "not an atom"},
        {"A~1~A~A", "never closed"},
        {"C(~O", "not closed"},
        {"C(O)", "start with a bond"},
        {"C~", "missing"},
        {"C~1~C1~C", "same atoms"},
        {"CC", "bond or the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        try {
            parseScreenKey(7, c.notation);
            ADD_FAILURE() << "accepted";
        } catch (const platform::EAlgorithmError& e) {
            EXPECT_NE(std::string_view(e.what()).find(c.says), std::string_view::npos) << e.what();
            EXPECT_NE(std::string_view(e.what()).find("screen key 7"), std::string_view::npos) << e.what();
        }
    }
}

TEST(ScreenKeys, EveryFragmentKeySetsItsOwnBitOnItself) {
    for (const ScreenKey& key : ScreenKeys()) {
        if (key.number > 170 || key.bit == 0) continue;  // key 171 is never recorded
        SCOPED_TRACE(key.notation);
        auto mol = ScreenKeyMolecule(key);
        // As a structure the key's ring-only bonds must lie in rings: give them a ring value.
        for (std::uint32_t b = 1; b <= mol->nBonds(); ++b)
            if (mol->bonds().GetSpecial(b) == 2 && mol->bonds().GetCyclic(b) < 2) mol->bonds().SetCyclic(b, 7);
        const ScreenKeyHits hits = MatchScreenKeys(*mol, ScreenOptions{});
        EXPECT_TRUE(hasKey(hits, key.number));
        const ScreenWords words = CalculateScreens(*mol, ScreenOptions{});
        EXPECT_TRUE(GetScreenBit(key.bit, words));
        // As a query too, unless it holds an A atom, which may stand for a hydrogen and so proves nothing.
        const bool anyAtom = std::any_of(key.atoms.begin(), key.atoms.end(),
                                         [](const ScreenKeyAtom& a) { return a.code == core::chem::kAnyAtom; });
        if (!key.structureOnly && !anyAtom) {
            EXPECT_TRUE(hasKey(MatchScreenKeys(*mol, ScreenOptions{true}), key.number));
        }
    }
}

TEST(Screens, RingAndAromaticKeysOfBenzeneAndNaphthalene) {
    auto benzene =
        molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}});
    const ScreenKeyHits b = hitsOf(*benzene, false);
    for (int key : {162, 163, 165}) EXPECT_TRUE(hasKey(b, key)) << key;
    for (int key : {96, 145, 11, 22}) EXPECT_FALSE(hasKey(b, key)) << key;

    auto naphthalene = core::testing::polyacene(2);
    EXPECT_TRUE(hasKey(hitsOf(*naphthalene, false), 145));
    EXPECT_FALSE(hasKey(hitsOf(*naphthalene, true), 145));  // a second six-ring is a structure key

    auto cyclopentane = core::testing::ring(5);
    const ScreenKeyHits c = hitsOf(*cyclopentane, false);
    EXPECT_TRUE(hasKey(c, 96));
    EXPECT_TRUE(hasKey(c, 165));
    EXPECT_FALSE(hasKey(c, 162));
}

std::set<int> keysOf(const ScreenKeyHits& hits) {
    std::set<int> keys;
    for (int k = 1; k <= kScreenKeyCount; ++k)
        if (hasKey(hits, k)) keys.insert(k);
    return keys;
}

// Bicyclo[3.3.1]nonane, its bonds numbered so that one six-ring has bonds 1 to 6 and the other
// bonds 1, 6 and 7 to 10 (bonds 1 and 6 form the one-atom bridge). Cutting bond 1 or 6 breaks both
// six-rings, cutting bond 10 only the second. So key 145 depends on the ring the keys' search finds
// first, which holds the search's first start atom, atom 1: on a bridgehead (in both rings, the
// first ring is the one of bonds 1 to 6, whose lowest and highest bonds are both shared: no 145), or
// in the second ring's own bridge (its highest bond 10 is cut and the first ring survives: 145).
TEST(Screens, TheSecondSixRingOfABridgedSystemFollowsTheFirstRingFound) {
    const std::vector<core::testing::AtomSpec> nine(9, {"C"});
    // Bridgeheads 1 and 6, bridges 2 | 3-4-5 | 7-8-9.
    auto bridgeheadFirst = molecule(nine, {{1, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {2, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 1}});
    const ScreenKeyHits bridgehead = hitsOf(*bridgeheadFirst, false);
    EXPECT_TRUE(hasKey(bridgehead, 163));
    EXPECT_FALSE(hasKey(bridgehead, 145));

    // The same bonds with atom 1 in the middle of the second ring's bridge: bridgeheads 2 and 7,
    // bridges 3 | 4-5-6 | 8-1-9.
    auto bridgeFirst = molecule(nine, {{2, 3}, {2, 4}, {4, 5}, {5, 6}, {6, 7}, {3, 7}, {7, 8}, {8, 1}, {1, 9}, {9, 2}});
    const ScreenKeyHits bridge = hitsOf(*bridgeFirst, false);
    EXPECT_TRUE(hasKey(bridge, 163));
    EXPECT_TRUE(hasKey(bridge, 145));

    // Two six-rings that share one bond always give a second one, whichever comes first.
    EXPECT_TRUE(hasKey(hitsOf(*core::testing::polyacene(3), false), 145));
}

// Queries whose keys follow from query features, worked by hand.
TEST(Screens, QueryScreensOfRingOnlyBondsAndAtomLists) {
    // A C-C bond allowed in rings only: a ring bond (key 165) and nothing else, carbon having no
    // element key. Chain-only, the same bond proves nothing.
    auto ringBond = molecule({{"C"}, {"C"}}, {{1, 2}});
    ringBond->bonds().SetSpecial(1, 2);
    EXPECT_EQ(keysOf(hitsOf(*ringBond, true)), (std::set<int>{165}));
    EXPECT_EQ(screensOf(*ringBond, true), (ScreenWords{0, 0, 0, 0, 1u << (155 - 129)}));
    auto chainBond = molecule({{"C"}, {"C"}}, {{1, 2}});
    chainBond->bonds().SetSpecial(1, 1);
    EXPECT_EQ(keysOf(hitsOf(*chainBond, true)), std::set<int>{});

    // N-[Cl,Br]: element N (161), a halogen (134) and Q~X (31); the list is neither Cl (103) nor Br
    // (46), and no element of the list is read from its first entry.
    auto list = molecule({{"N"}, {"Cl"}}, {{1, 2}});
    makeList(*list, 2, {17, 35});
    EXPECT_EQ(keysOf(hitsOf(*list, true)), (std::set<int>{31, 134, 161}));

    // A six-ring of A atoms joined by any bonds: ring atoms are no hydrogens, so it is a six-ring
    // (163) of ring bonds (165); its bonds may be aromatic or not, its atoms anything.
    auto anyRing = molecule(std::vector<core::testing::AtomSpec>(6, {"A"}),
                            {{1, 2, 8}, {2, 3, 8}, {3, 4, 8}, {4, 5, 8}, {5, 6, 8}, {6, 1, 8}});
    EXPECT_EQ(keysOf(hitsOf(*anyRing, true)), (std::set<int>{163, 165}));

    // An A atom in a cyclopentane is read a second time as Q, and only keys found both times stay.
    // The first reading finds the five-ring (96) through the A atom, the second cannot (a Q atom
    // matches no key A atom), so of the ring only its ring bonds (165) are left; the structure keeps
    // besides its CH2 keys, which do not pass through that atom (118: two CH2-CH2 bonds, 147:
    // CH2(-CH2-A)-A).
    auto anyInFiveRing = molecule({{"A"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
    EXPECT_TRUE(hasKey(hitsOf(*anyInFiveRing, true), 96));
    auto wordsOfKeys = [](std::initializer_list<int> keys) {
        ScreenWords words{};
        for (int k : keys) SetScreenBit(ScreenBitOfKey(k), 1, words);
        return words;
    };
    EXPECT_EQ(screensOf(*anyInFiveRing, true), wordsOfKeys({165}));
    EXPECT_EQ(screensOf(*anyInFiveRing, false), wordsOfKeys({118, 147, 165}));
}

TEST(Screens, HydrogenAndChargeKeysAreForStructuresOnly) {
    auto propanol = molecule({{"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}});
    EXPECT_TRUE(hasKey(hitsOf(*propanol, false), 139));
    EXPECT_FALSE(hasKey(hitsOf(*propanol, true), 139));
    EXPECT_TRUE(hasKey(hitsOf(*propanol, false), 160));
    EXPECT_FALSE(hasKey(hitsOf(*propanol, true), 160));

    auto glycol = molecule({{"O"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}});
    EXPECT_TRUE(hasKey(hitsOf(*glycol, false), 131));
    EXPECT_FALSE(hasKey(hitsOf(*glycol, true), 131));

    // A net charge is key 49, which has no bit.
    auto ammonium = molecule({{"N"}}, {});
    ammonium->atoms().SetCharge(1, 1);
    const ScreenKeyHits hits = hitsOf(*ammonium, false);
    EXPECT_TRUE(hasKey(hits, 49));
    auto neutral = molecule({{"N"}}, {});
    neutral->atoms().SetValency(1, 4);  // the same hydrogens, no charge
    EXPECT_EQ(screensOf(*ammonium, false), screensOf(*neutral, false));
}

// A structure is raised exactly where raisesSemipolarBond says so: charges on bonded atoms of
// opposite sign, by a single or double bond, not charges apart nor of one sign.
TEST(Screens, ASemipolarBondIsRaisedExactlyWhereOneIsFound) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, int>> charges;
        std::uint8_t firstBond;
        bool raised;
    };
    const Case cases[] = {
        {"N+-O- single", {{1, 1}, {2, -1}}, 1, true},        {"N+=O- double", {{1, 1}, {2, -1}}, 2, true},
        {"N+#O- triple", {{1, 1}, {2, -1}}, 3, false},       {"charges apart", {{1, 1}, {3, -1}}, 1, false},
        {"charges of one sign", {{1, 1}, {2, 1}}, 1, false}, {"no charge", {}, 1, false},
    };
    for (const Case& c : cases) {
        auto mol = molecule({{"N"}, {"O"}, {"C"}}, {{1, 2, c.firstBond}, {2, 3}});
        for (const auto& [atom, charge] : c.charges) mol->atoms().SetCharge(atom, charge);
        EXPECT_EQ(raisesSemipolarBond(*mol), c.raised) << c.name;
        const int before = mol->bonds().GetBondType(1);
        semipolarBondsToDouble(*mol);
        EXPECT_EQ(mol->bonds().GetBondType(1) != before, c.raised) << c.name;
        EXPECT_FALSE(raisesSemipolarBond(*mol)) << c.name << ": nothing is left to raise";
    }
}

TEST(Screens, EmptyMoleculeAndBitBounds) {
    core::TSimpleMolecule empty;
    EXPECT_EQ(CalculateScreens(empty, ScreenOptions{}), ScreenWords{});

    ScreenWords words{};
    for (int n : {0, -1, 161}) SetScreenBit(n, 1, words);
    EXPECT_EQ(words, ScreenWords{});
    SetScreenBit(1, 1, words);
    SetScreenBit(33, 1, words);
    SetScreenBit(160, 1, words);
    EXPECT_EQ(words, (ScreenWords{1u, 1u, 0u, 0u, 0x80000000u}));
    SetScreenBit(33, 0, words);
    EXPECT_EQ(words[1], 0u);

    EXPECT_TRUE(ScreensContain({3u, 0, 0, 0, 1u}, {1u, 0, 0, 0, 1u}));
    EXPECT_FALSE(ScreensContain({3u, 0, 0, 0, 0u}, {1u, 0, 0, 0, 1u}));
}

// Queries drawn with generic atoms, lists, R groups and bond flags, beside the fixture's structures
// used as queries.
std::vector<testing::NamedMolecule> genericQueries() {
    using core::testing::AtomSpec;
    using core::testing::BondSpec;
    std::vector<testing::NamedMolecule> q;
    auto add = [&](std::string name, const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds,
                   const std::function<void(core::TSimpleMolecule&)>& edit = {}) {
        auto mol = molecule(atoms, bonds);
        if (edit) edit(*mol);
        q.push_back({std::move(name), std::move(mol)});
    };
    add("A-O", {{"A"}, {"O"}}, {{1, 2}});
    add("C(A)(A)(A)A", {{"C"}, {"A"}, {"A"}, {"A"}, {"A"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}});
    add("Q ring", {{"Q"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}});
    add("X-C", {{"X"}, {"C"}}, {{1, 2}});
    add("Q-C=O", {{"Q"}, {"C"}, {"O"}}, {{1, 2}, {2, 3, 2}});
    add("M-X", {{"M"}, {"X"}}, {{1, 2}});
    add("list N,O - C", {{"N"}, {"C"}}, {{1, 2}}, [](core::TSimpleMolecule& m) { makeList(m, 1, {7, 8}); });
    add("not list C - O", {{"C"}, {"O"}}, {{1, 2}}, [](core::TSimpleMolecule& m) { makeList(m, 1, {8}, true); });
    add("C-C-R1", {{"C"}, {"C"}, {"R1"}}, {{1, 2}, {2, 3}},
        [](core::TSimpleMolecule& m) { m.atoms().SetPeriodicPosition(3, 141); });
    add("C(C)(C)(C)R1", {{"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}},
        [](core::TSimpleMolecule& m) { m.atoms().SetPeriodicPosition(5, 141); });
    add("A in a five-ring of double bonds", {{"A"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3, 2}, {3, 4}, {4, 5, 2}, {5, 1}});
    add("C~C any", {{"C"}, {"C"}, {"C"}}, {{1, 2, 8}, {2, 3, 8}});
    add("six-ring of A atoms, any bonds", {{"A"}, {"A"}, {"A"}, {"A"}, {"A"}, {"A"}},
        {{1, 2, 8}, {2, 3, 8}, {3, 4, 8}, {4, 5, 8}, {5, 6, 8}, {6, 1, 8}});
    add("A-A-A-O chain", {{"A"}, {"A"}, {"A"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}});
    add("A in a saturated five-ring", {{"A"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
    add("list N,O in a six-ring", {{"N"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}},
        [](core::TSimpleMolecule& m) {
            makeList(m, 1, {7, 8});
        });
    add("aromatic C:C:C", {{"C"}, {"C"}, {"C"}}, {{1, 2, 4}, {2, 3, 4}});
    add("chain-only C-O", {{"C"}, {"O"}}, {{1, 2}}, [](core::TSimpleMolecule& m) { m.bonds().SetSpecial(1, 1); });
    add("ring-only C-C", {{"C"}, {"C"}}, {{1, 2}}, [](core::TSimpleMolecule& m) { m.bonds().SetSpecial(1, 2); });
    add("single-or-double C^C^O", {{"C"}, {"C"}, {"O"}}, {{1, 2, 5}, {2, 3, 5}});
    add("C-O with explicit H", {{"C"}, {"O"}, {"H"}}, {{1, 2}, {2, 3}});
    add("disconnected C-O and C-C", {{"C"}, {"O"}, {"C"}, {"C"}}, {{1, 2}, {3, 4}});
    add("N+ O- single", {{"N"}, {"O"}, {"C"}}, {{1, 2}, {1, 3}}, [](core::TSimpleMolecule& m) {
        m.atoms().SetCharge(1, 1);
        m.atoms().SetCharge(2, -1);
    });
    add("13C methyl", {{"C"}, {"C"}}, {{1, 2}}, [](core::TSimpleMolecule& m) { m.atoms().SetIzotopDifference(1, 1); });
    return q;
}

// The rule the screens exist for: whenever a query occurs in a structure, the query's screen words
// are a subset of the structure's. Checked over every query x structure pair, under several search
// options.
TEST(Screens, QueryScreensAreASubsetOfEveryStructureTheyOccurIn) {
    std::vector<testing::NamedMolecule> structures = testing::loadSdFile(TEST_DATA "/screens_fixture.sdf");
    ASSERT_GE(structures.size(), 40u);
    std::vector<ScreenWords> structureScreens;
    for (auto& s : structures) structureScreens.push_back(screensOf(*s.mol, false));

    std::vector<testing::NamedMolecule> queries = genericQueries();
    for (const auto& s : testing::loadSdFile(TEST_DATA "/screens_fixture.sdf")) {
        auto copy = std::make_unique<core::TSimpleMolecule>();
        copy->MoleculeCopy(s.mol.get());
        queries.push_back({s.name, std::move(copy)});
    }

    struct Variant {
        const char* name;
        testing::SearchOptions search;
    };
    const Variant variants[] = {
        {"default", {true, true, true}},
        {"charges ignored", {false, true, true}},
        {"semipolar bonds kept", {true, true, false}},
        {"charges ignored, semipolar bonds kept", {false, true, false}},
    };
    int matches = 0, rejected = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        for (auto& q : queries) {
            q.mol->FIOPT10 = v.search.chargeSensitive;
            q.mol->FIOPT11 = v.search.isotopeSensitive;
            q.mol->FIOPT13 = v.search.semipolarAsDouble ? core::sb_EqualDouble : core::sb_Unique;
            const ScreenWords queryScreens = screensOf(*q.mol, true);
            for (std::size_t k = 0; k < structures.size(); ++k) {
                if (!testing::substructureMatch(*q.mol, *structures[k].mol, v.search)) {
                    rejected += !ScreensContain(structureScreens[k], queryScreens);
                    continue;
                }
                ++matches;
                EXPECT_TRUE(ScreensContain(structureScreens[k], queryScreens)) << q.name << " occurs in " << structures[k].name;
            }
        }
    }
    // The fixture must exercise both sides of the rule.
    EXPECT_GT(matches, 400);
    EXPECT_GT(rejected, 2000);
}

TEST(Screens, BitsWithoutAKeyAreNeverSet) {
    for (auto& s : testing::loadSdFile(TEST_DATA "/screens_fixture.sdf")) {
        const ScreenWords words = screensOf(*s.mol, false);
        for (int bit : {117, 119, 160}) EXPECT_FALSE(GetScreenBit(bit, words)) << s.name << " bit " << bit;
    }
}

TEST(Screens, DummyScreensAreForStructuresOnly) {
    auto ethanol = molecule({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}});
    core::TSimpleMolecule work;
    CalculateAllIndeces(*ethanol, work, {false, true});
    EXPECT_EQ(moleculeScreens(*ethanol), (ScreenWords{~0u, ~0u, ~0u, ~0u, ~0u}));
    CalculateAllIndeces(*ethanol, work, {true, true});
    const ScreenWords query = moleculeScreens(*ethanol);
    EXPECT_NE(query, (ScreenWords{~0u, ~0u, ~0u, ~0u, ~0u}));
    EXPECT_NE(query, ScreenWords{});
}

}  // namespace
}  // namespace geometry
