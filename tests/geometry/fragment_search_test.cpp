#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/chem_codes.h"
#include "geometry/edited_molecule.h"
#include "geometry/fragment_search.h"
#include "geometry/screens.h"
#include "geometry/search_indices.h"
#include "platform/stream.h"
#include "tests/geometry/search_test_support.h"
#include "tests/support/molecule_builder.h"

namespace geometry {

using namespace core::chem;

namespace {

using core::testing::AtomSpec;
using core::testing::BondSpec;
using core::testing::molecule;

// The structures as the formula index stores them: rings perceived, screens computed.
struct Library {
    std::vector<testing::NamedMolecule> structures;
    std::vector<ScreenWords> screens;
};

const Library& library() {
    static const Library lib = [] {
        Library l;
        for (const char* file : {"/screens_fixture.sdf", "/fragment_search_fixture.sdf"})
            for (auto& s : testing::loadSdFile(std::string(TEST_DATA) + file)) l.structures.push_back(std::move(s));
        for (auto& s : l.structures) {
            CalculateAllIndeces(*s.mol);
            l.screens.push_back(moleculeScreens(*s.mol));
        }
        return l;
    }();
    return lib;
}

const core::TSimpleMolecule& structureNamed(const std::string& name) {
    for (const auto& s : library().structures)
        if (s.name == name) return *s.mol;
    throw std::runtime_error("no structure " + name);
}

struct QueryOptions {
    bool chargeSensitive = true;
    bool isotopeSensitive = true;
    core::TOption12Flags stereo = core::ss_Exact;
    core::TOption13Flags semipolar = core::sb_EqualDouble;
};

std::unique_ptr<TEditedMolecule> prepared(const core::TSimpleMolecule& drawn, const QueryOptions& o = {}) {
    auto query = std::make_unique<TEditedMolecule>();
    query->FIOPT10 = o.chargeSensitive;
    query->FIOPT11 = o.isotopeSensitive;
    query->FIOPT12 = o.stereo;
    query->FIOPT13 = o.semipolar;
    const QueryPreparation result = query->PrepareQuery(&drawn, true);
    // A query whose last component is one atom is searchable without bonds.
    EXPECT_TRUE(result == QueryPreparation::kPrepared || (result == QueryPreparation::kNoBonds && query->nAtoms() == 1))
        << "PrepareQuery gave " << static_cast<int>(result);
    return query;
}

std::set<std::string> hitsOf(TEditedMolecule& query) {
    std::set<std::string> hits;
    for (const auto& s : library().structures)
        if (query.FragmentSearch(s.mol.get(), nullptr)) hits.insert(s.name);
    return hits;
}

using Edit = std::function<void(core::TSimpleMolecule&)>;

std::unique_ptr<core::TSimpleMolecule> drawn(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds,
                                             const Edit& edit = {}) {
    auto mol = molecule(atoms, bonds);
    if (edit) edit(*mol);
    mol->DefineConn();
    return mol;
}

void makeList(core::TSimpleMolecule& m, std::uint32_t atom, std::initializer_list<std::uint8_t> codes) {
    core::TSingleAtom a = m.atoms().GetData(atom);
    a.Special |= 0x08;
    std::fill(std::begin(a.AList), std::end(a.AList), 0);
    int k = 0;
    for (std::uint8_t c : codes) a.AList[k++] = c;
    a.NA = *codes.begin();
    m.atoms().PutData(atom, a);
}

using Drawing = std::function<std::unique_ptr<core::TSimpleMolecule>()>;

struct QueryCase {
    const char* name;
    Drawing draw;
    QueryOptions options;
    std::set<std::string> hits;
    // The plain matcher knows no stereo: such rows are left out of the comparison with it.
    bool stereo = false;
    // Hits given as those of another query (at least minimumHits of them) instead of by name.
    Drawing sameHitsAs = {};
    std::size_t minimumHits = 0;
};

// Stereo queries are drawn in the fixture's frame: its y axis points up, the model's down.
std::unique_ptr<core::TSimpleMolecule> butanolWithHydrogenWedge(std::uint8_t wedge) {
    return drawn({{"C", 0, 0}, {"C", -1.3, 0.75}, {"C", 1.3, 0.75}, {"C", 2.6, 0}, {"O", 0, -1.5}, {"H", 0, 0.9}},
                 {{1, 2}, {1, 3}, {3, 4}, {1, 5}, {1, 6, wedge}});
}

std::unique_ptr<core::TSimpleMolecule> copyOf(const std::string& name) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    mol->MoleculeCopy(&structureNamed(name));
    return mol;
}

const std::vector<QueryCase>& queryCases() {
    static const std::vector<QueryCase> cases = {
        {"chain C-C-C-O",
         [] {
             return drawn({{"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {3, 4}});
         },
         {},
         {"propan-1-ol", "cyclohexanol", "butan-2-ol, wedge up to O", "butan-2-ol, wedge down to O", "butan-2-ol, no wedge"}},
        {"saturated six-ring", [] { return core::testing::ring(6); }, {}, {"cyclohexane", "cyclohexanol"}},
        {"aromatic six-ring",
         [] {
             auto m = core::testing::ring(6);
             for (std::uint32_t b = 1; b <= 6; ++b) m->bonds().SetBondType(b, kAromaticBond);
             return m;
         },
         {},
         {"benzene", "toluene", "phenol", "aniline", "chlorobenzene", "nitrobenzene", "naphthalene", "biphenyl", "indole",
          "styrene", "benzoic acid"}},
        {"atom list C-[N,O] on a C-C",
         [] {
             return drawn({{"C"}, {"C"}, {"N"}}, {{1, 2}, {2, 3}}, [](auto& m) { makeList(m, 3, {7, 8}); });
         },
         {},
         // Single bonds only: no aromatic C-C; charged O and N are no list members.
         {"ethanol", "propan-1-ol", "acetic acid", "ethylene glycol", "diethyl ether", "tert-butanol", "cyclohexanol",
          "piperidine", "morpholine", "1,4-dioxane", "acetamide", "ethyl acetate", "benzoic acid", "ethylamine",
          "butan-2-ol, wedge up to O", "butan-2-ol, wedge down to O", "butan-2-ol, no wedge", "2-aminoethanol"}},
        {"any atom on a carbonyl O=C-A",
         [] {
             return drawn({{"O"}, {"C"}, {"A"}}, {{1, 2, 2}, {2, 3}});
         },
         {},
         {"acetic acid", "acetone", "acetamide", "urea", "ethyl acetate", "benzoic acid", "glycine zwitterion",
          "sodium acetate"}},
        {"charge C-O(-)",
         [] {
             return drawn({{"C"}, {"O"}}, {{1, 2}}, [](auto& m) { m.atoms().SetCharge(2, -1); });
         },
         {},
         {"glycine zwitterion", "sodium acetate"}},
        {"isotope 13C-O",
         [] {
             return drawn({{"C"}, {"O"}}, {{1, 2}}, [](auto& m) { m.atoms().SetIzotopDifference(1, 1); });
         },
         {},
         {"methanol-13C"}},
        {"radical C-C(.)",
         [] {
             return drawn({{"C"}, {"C"}}, {{1, 2}}, [](auto& m) { m.atoms().SetRadical(2, 1); });
         },
         {},
         {"ethyl radical"}},
        {"stereo: wedge up to O, exact",
         [] { return copyOf("butan-2-ol, wedge up to O"); },
         {},
         {"butan-2-ol, wedge up to O"},
         true},
        {"stereo: wedge to a drawn hydrogen, exact",
         [] { return butanolWithHydrogenWedge(kWedgeDown); },
         {},
         {"butan-2-ol, wedge up to O"},
         true},
        {"stereo: the other wedge to a drawn hydrogen",
         [] { return butanolWithHydrogenWedge(kWedgeUp); },
         {},
         {"butan-2-ol, wedge down to O"},
         true},
        {"stereo: mirror image allowed",
         [] { return copyOf("butan-2-ol, wedge up to O"); },
         {true, true, core::ss_Replace},
         {"butan-2-ol, wedge up to O", "butan-2-ol, wedge down to O"},
         true},
        {"cis double bond",
         [] {
             auto m = copyOf("cis-but-2-ene");
             m->bonds().SetSpecial(2, 3);
             return m;
         },
         {},
         // A double bond in a seven-membered ring is cis too.
         {"cis-but-2-ene", "azulene"},
         true},
        {"trans double bond",
         [] {
             auto m = copyOf("trans-but-2-ene");
             m->bonds().SetSpecial(2, 3);
             return m;
         },
         {},
         {"trans-but-2-ene"},
         true},
        {"disconnected {C-O, C-C}",
         [] {
             return drawn({{"C"}, {"O"}, {"C"}, {"C"}}, {{1, 2}, {3, 4}});
         },
         {},
         // Two disjoint pairs: not ethanol, 2-aminoethanol or tert-butanol, whose carbons are all near the O.
         {"propan-1-ol", "cyclohexanol", "diethyl ether", "ethyl acetate", "morpholine", "1,4-dioxane",
          "butan-2-ol, wedge up to O", "butan-2-ol, wedge down to O", "butan-2-ol, no wedge"}},
        // R1 stands for any substituent: the hits are those of C-O.
        {"R atom before the last atom: C(R1)O",
         [] {
             return drawn({{"C"}, {"R1"}, {"O"}}, {{1, 2}, {1, 3}});
         },
         {},
         {},
         false,
         [] {
             return drawn({{"C"}, {"O"}}, {{1, 2}});
         },
         16},
        {"one atom Cl", [] { return drawn({{"Cl"}}, {}); }, {}, {"chlorobenzene", "chloroethane"}},  // not Cl-
        {"nitro drawn N(=O)=O on carbon",
         [] {
             return drawn({{"C"}, {"N"}, {"O"}, {"O"}}, {{1, 2}, {2, 3, 2}, {2, 4, 2}});
         },
         {},
         {"nitrobenzene"}},
    };
    return cases;
}

// Pins the hit set of each query; each set was checked structure by structure.
TEST(FragmentSearch, HitSetsOfATableOfQueries) {
    for (const QueryCase& c : queryCases()) {
        SCOPED_TRACE(c.name);
        auto query = prepared(*c.draw(), c.options);
        std::set<std::string> expected = c.hits;
        if (c.sameHitsAs) {
            expected = hitsOf(*prepared(*c.sameHitsAs()));
            EXPECT_GE(expected.size(), c.minimumHits);
        }
        EXPECT_EQ(hitsOf(*query), expected);
    }
}

// The search without stereo agrees with a plain matcher built from the same atom and bond rules,
// pair by pair.
TEST(FragmentSearch, AgreesWithAPlainMatcherOnEveryPair) {
    int matches = 0;
    for (const QueryCase& c : queryCases()) {
        if (c.stereo) continue;
        SCOPED_TRACE(c.name);
        auto drawnQuery = c.draw();
        auto query = prepared(*drawnQuery, c.options);
        drawnQuery->FIOPT10 = c.options.chargeSensitive;
        drawnQuery->FIOPT11 = c.options.isotopeSensitive;
        drawnQuery->FIOPT13 = c.options.semipolar;
        core::TSimpleMolecule ringValues;
        ringValues.MoleculeCopy(drawnQuery.get());
        CalculateAllIndeces(ringValues);
        const testing::SearchOptions plain{c.options.chargeSensitive, c.options.isotopeSensitive,
                                           c.options.semipolar == core::sb_EqualDouble};
        for (const auto& s : library().structures) {
            const bool found = query->FragmentSearch(s.mol.get(), nullptr);
            matches += found;
            EXPECT_EQ(found, testing::substructureMatch(ringValues, *s.mol, plain)) << s.name;
        }
    }
    EXPECT_GT(matches, 60);
}

// Query atoms of one element, or query bonds of one type, that differ in one more thing the atom
// or bond rule reads are each tested on their own: such a query agrees with the plain matcher on
// every structure too.
TEST(FragmentSearch, AtomsOrBondsAlikeButForOneRuleAreTestedApart) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<core::TSimpleMolecule>()> draw;
    };
    const Case cases[] = {
        {"O=C-O(-): a charge on one oxygen",
         [] {
             return drawn({{"O"}, {"C"}, {"O"}}, {{1, 2, 2}, {2, 3}}, [](auto& m) { m.atoms().SetCharge(3, -1); });
         }},
        // The middle carbon is matched first, then the two ends, each from all the carbons.
        {"C-C-C: carbon 13 at one end",
         [] {
             return drawn({{"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}}, [](auto& m) { m.atoms().SetIzotopDifference(3, 1); });
         }},
        {"C-C-C: a radical at one end",
         [] {
             return drawn({{"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}}, [](auto& m) { m.atoms().SetRadical(3, 1); });
         }},
        {"C-C-C: three hydrogens drawn at one end",
         [] {
             return drawn({{"C"}, {"C"}, {"C"}, {"H"}, {"H"}, {"H"}}, {{1, 2}, {2, 3}, {3, 4}, {3, 5}, {3, 6}});
         }},
        {"C-C-C: one end exactly coordinated",
         [] {
             return drawn({{"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}},
                          [](auto& m) { m.atoms().SetSpecial(3, m.atoms().GetSpecial(3) | kExactlyCoordinatedBit); });
         }},
        {"[N,O]-C-C-[N,S]: two lists of one first element",
         [] {
             return drawn({{"N"}, {"C"}, {"C"}, {"N"}}, {{1, 2}, {2, 3}, {3, 4}}, [](auto& m) {
                 makeList(m, 1, {7, 8});
                 makeList(m, 4, {7, 16});
             });
         }},
        {"C-C-C: a ring bond and a chain bond",
         [] {
             return drawn({{"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}}, [](auto& m) {
                 m.bonds().SetSpecial(1, 2);
                 m.bonds().SetSpecial(2, 1);
             });
         }},
    };
    const testing::SearchOptions plain;
    int matches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawnQuery = c.draw();
        auto query = prepared(*drawnQuery);
        core::TSimpleMolecule ringValues;
        ringValues.MoleculeCopy(drawnQuery.get());
        CalculateAllIndeces(ringValues);
        for (const auto& s : library().structures) {
            const bool found = query->FragmentSearch(s.mol.get(), nullptr);
            matches += found;
            EXPECT_EQ(found, testing::substructureMatch(ringValues, *s.mol, plain)) << s.name;
        }
    }
    EXPECT_GT(matches, 10);
}

// An A atom in a five-membered ring whose other atoms each carry a double bond makes the ring stand
// for an aromatic five-ring; drawn without double bonds the ring is a saturated one.
TEST(FragmentSearch, AnAAtomInAFiveRingOfDoubleBondsStandsForAnAromaticRing) {
    struct Case {
        const char* name;
        std::vector<BondSpec> bonds;
        std::vector<std::string> found, notFound;
    };
    const Case cases[] = {
        {"A1C=CC=C1", {{1, 2}, {2, 3, 2}, {3, 4}, {4, 5, 2}, {5, 1}}, {"furan", "thiophene", "pyrrole"}, {"cyclopentane"}},
        {"A1CCCC1", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}}, {"cyclopentane"}, {"furan", "thiophene", "pyrrole"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawnQuery = drawn({{"A"}, {"C"}, {"C"}, {"C"}, {"C"}}, c.bonds);
        auto query = prepared(*drawnQuery);
        core::TSimpleMolecule ringValues;
        ringValues.MoleculeCopy(drawnQuery.get());
        CalculateAllIndeces(ringValues);
        for (const auto& s : library().structures)
            EXPECT_EQ(query->FragmentSearch(s.mol.get(), nullptr), testing::substructureMatch(ringValues, *s.mol, {})) << s.name;
        for (const std::string& name : c.found) EXPECT_TRUE(query->FragmentSearch(&structureNamed(name), nullptr)) << name;
        for (const std::string& name : c.notFound) EXPECT_FALSE(query->FragmentSearch(&structureNamed(name), nullptr)) << name;
    }
}

// The rule the screens exist for, over every query x structure pair: whenever the search matches,
// the query's screen words are a subset of the structure's.
// Each query of the table over the structures forwards and backwards: a query that kept state from
// one structure to the next (a mirrored stereo descriptor, say) would answer differently.
TEST(FragmentSearch, HitsDoNotDependOnTheOrderOfTheStructures) {
    const auto& structures = library().structures;
    for (const QueryCase& c : queryCases()) {
        SCOPED_TRACE(c.name);
        auto forwards = prepared(*c.draw(), c.options);
        auto backwards = prepared(*c.draw(), c.options);
        std::set<std::string> forwardHits, backwardHits;
        for (auto s = structures.begin(); s != structures.end(); ++s)
            if (forwards->FragmentSearch(s->mol.get(), nullptr)) forwardHits.insert(s->name);
        for (auto s = structures.rbegin(); s != structures.rend(); ++s)
            if (backwards->FragmentSearch(s->mol.get(), nullptr)) backwardHits.insert(s->name);
        EXPECT_EQ(forwardHits, backwardHits);
        EXPECT_EQ(forwardHits, hitsOf(*forwards)) << "a second pass over the same structures";
    }
}

// A wedged query over both enantiomers, each searched first: the exact option finds the drawn one
// only, the mirror-image option both; and after the mirror was tried, the drawn one is still what
// the exact reading of the query finds.
TEST(FragmentSearch, AWedgedQueryFindsWhatTheOptionSaysInEitherOrder) {
    const std::string same = "butan-2-ol, wedge up to O", mirror = "butan-2-ol, wedge down to O";
    struct Case {
        core::TOption12Flags stereo;
        std::vector<std::string> order;
        std::vector<bool> found;
    };
    const Case cases[] = {
        {core::ss_Exact, {same, mirror, same}, {true, false, true}},
        {core::ss_Exact, {mirror, same, mirror}, {false, true, false}},
        {core::ss_Replace, {same, mirror, same}, {true, true, true}},
        {core::ss_Replace, {mirror, same, mirror}, {true, true, true}},
    };
    for (const Case& c : cases) {
        auto query = prepared(*copyOf(same), {true, true, c.stereo});
        for (std::size_t k = 0; k < c.order.size(); ++k) {
            SCOPED_TRACE(c.order[0] + " first, structure " + std::to_string(k + 1));
            EXPECT_EQ(query->FragmentSearch(&structureNamed(c.order[k]), nullptr), c.found[k]);
        }
    }
    // Both enantiomers in one structure: the drawn one is the match, also right after the other
    // enantiomer alone was found through the mirror image.
    auto both = drawn({{"C", 0, 0},
                       {"C", -1.3, 0.75},
                       {"C", 1.3, 0.75},
                       {"C", 2.6, 0},
                       {"O", 0, -1.5},
                       {"C", 10, 0},
                       {"C", 8.7, 0.75},
                       {"C", 11.3, 0.75},
                       {"C", 12.6, 0},
                       {"O", 10, -1.5}},
                      {{1, 2}, {1, 3}, {3, 4}, {1, 5, kWedgeDown}, {6, 7}, {6, 8}, {8, 9}, {6, 10, kWedgeUp}});
    CalculateAllIndeces(*both);
    auto query = prepared(*copyOf(same), {true, true, core::ss_Replace});
    ASSERT_TRUE(query->FragmentSearch(both.get(), nullptr));
    const int drawnCentre = query->QSMatch(1);
    ASSERT_TRUE(query->FragmentSearch(&structureNamed(mirror), nullptr));
    ASSERT_TRUE(query->FragmentSearch(both.get(), nullptr));
    EXPECT_EQ(query->QSMatch(1), drawnCentre);
}

TEST(FragmentSearch, QueryScreensAreASubsetWheneverTheSearchMatches) {
    const Library& lib = library();
    std::vector<std::unique_ptr<core::TSimpleMolecule>> queries;
    for (const QueryCase& c : queryCases()) queries.push_back(c.draw());
    for (const auto& s : lib.structures) {
        auto copy = std::make_unique<core::TSimpleMolecule>();
        copy->MoleculeCopy(s.mol.get());
        queries.push_back(std::move(copy));
    }
    int matches = 0, rejected = 0;
    for (const bool chargeSensitive : {true, false}) {
        for (const auto& q : queries) {
            QueryOptions options;
            options.chargeSensitive = chargeSensitive;
            auto query = prepared(*q, options);
            const ScreenWords queryScreens = moleculeScreens(*query);
            for (std::size_t k = 0; k < lib.structures.size(); ++k) {
                if (!query->FragmentSearch(lib.structures[k].mol.get(), nullptr)) {
                    rejected += !ScreensContain(lib.screens[k], queryScreens);
                    continue;
                }
                ++matches;
                EXPECT_TRUE(ScreensContain(lib.screens[k], queryScreens)) << lib.structures[k].name;
            }
        }
    }
    EXPECT_GT(matches, 300);
    EXPECT_GT(rejected, 1000);
}

std::vector<std::byte> recordOf(const core::TSimpleMolecule& mol) {
    platform::MemoryStream stream;
    mol.SaveAllToStream(stream);
    return {stream.data().begin(), stream.data().end()};
}

TEST(FragmentSearch, LeavesTheCallersStructureAsItWas) {
    struct Case {
        const char* query;
        std::unique_ptr<core::TSimpleMolecule> drawnQuery;
        QueryOptions options;
        std::string structure;
    };
    Case cases[] = {
        {"nitro against a charged nitro group",
         drawn({{"C"}, {"N"}, {"O"}, {"O"}}, {{1, 2}, {2, 3, 2}, {2, 4, 2}}),
         {},
         "nitrobenzene"},
        {"CH3 with hydrogens against deuterium, isotopes ignored",
         drawn({{"C"}, {"O"}, {"H"}, {"H"}, {"H"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}),
         {true, false},
         "methanol-d3"},
        {"two components", drawn({{"C"}, {"O"}, {"C"}, {"C"}}, {{1, 2}, {3, 4}}), {}, "propan-1-ol"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto query = prepared(*c.drawnQuery, c.options);
        core::TSimpleMolecule structure;
        structure.MoleculeCopy(&structureNamed(c.structure));
        const std::vector<std::byte> before = recordOf(structure);
        EXPECT_TRUE(query->FragmentSearch(&structure, nullptr));
        EXPECT_EQ(recordOf(structure), before);
        // A second search of the same structure sees it as it was.
        EXPECT_TRUE(query->FragmentSearch(&structure, nullptr));
    }
}

TEST(FragmentSearch, TriesOtherEmbeddingsOfEarlierComponents) {
    // Greedy matching puts C-O on C1-O and then finds no C-C left; C3-O leaves C1-C2.
    auto query = prepared(*drawn({{"C"}, {"O"}, {"C"}, {"C"}}, {{1, 2}, {3, 4}}));
    ASSERT_EQ(query->SubQueryCount(), 1u);
    EXPECT_TRUE(query->FragmentSearch(&structureNamed("propan-1-ol"), nullptr));
    // The two components hold different atoms.
    std::set<int> atoms;
    for (int i = 1; i <= 4; ++i) {
        const TEditedMolecule& part = i <= 2 ? query->SubQuery(0) : *query;
        atoms.insert(part.QSMatch(i <= 2 ? i : i - 2));
    }
    EXPECT_EQ(atoms.size(), 4u);
    EXPECT_FALSE(query->FragmentSearch(&structureNamed("ethanol"), nullptr));
}

// A query given only the ring values of its drawing (as the layout's templates are, which are never
// screened) matches each structure onto the very atoms a query given all its indices does.
TEST(FragmentSearch, RingValuesAloneGiveTheMatchOfAllIndices) {
    int matches = 0;
    for (const QueryCase& c : queryCases()) {
        SCOPED_TRACE(c.name);
        auto drawing = c.draw();
        auto indexed = prepared(*drawing, c.options);
        TEditedMolecule matched;
        matched.FIOPT10 = c.options.chargeSensitive;
        matched.FIOPT11 = c.options.isotopeSensitive;
        matched.FIOPT12 = c.options.stereo;
        matched.FIOPT13 = c.options.semipolar;
        CalculateRingValues(*drawing);
        const QueryPreparation result = matched.PrepareQuery(drawing.get(), false);
        ASSERT_TRUE(result == QueryPreparation::kPrepared || (result == QueryPreparation::kNoBonds && matched.nAtoms() == 1));
        for (const auto& s : library().structures) {
            const bool found = indexed->FragmentSearch(s.mol.get(), nullptr);
            ASSERT_EQ(matched.FragmentSearch(s.mol.get(), nullptr), found) << s.name;
            matches += found;
            for (int q = 1; found && q <= static_cast<int>(drawing->nAtoms()); ++q)
                EXPECT_EQ(matched.QSMatch(q), indexed->QSMatch(q)) << s.name << " atom " << q;
        }
    }
    EXPECT_GT(matches, 60);
}

TEST(FragmentSearch, AmongTheAtomsAllowedFindsTheSameMatchOrNone) {
    auto query = prepared(*drawn({{"C"}, {"O"}}, {{1, 2}}));
    core::TSimpleMolecule propanol;
    propanol.MoleculeCopy(&structureNamed("propan-1-ol"));
    ASSERT_TRUE(query->FragmentSearch(&propanol, nullptr));
    const int carbon = query->QSMatch(1), oxygen = query->QSMatch(2);
    const std::vector<std::uint64_t> everyAtom(2, ~std::uint64_t{0});
    EXPECT_TRUE(query->FragmentSearchAmong(propanol, everyAtom));
    EXPECT_EQ(query->QSMatch(1), carbon);
    EXPECT_EQ(query->QSMatch(2), oxygen);
    // The only oxygen barred from the query's oxygen: no match, and the next plain search is not barred.
    const std::vector<std::uint64_t> barred{~std::uint64_t{0}, ~(std::uint64_t{1} << (oxygen - 1))};
    EXPECT_FALSE(query->FragmentSearchAmong(propanol, barred));
    EXPECT_TRUE(query->FragmentSearch(&propanol, nullptr));
    // A say that leaves each atom only its own match finds that match; one for the first atom alone
    // leaves the second free.
    const std::vector<std::uint64_t> ownOnly{std::uint64_t{1} << (carbon - 1), std::uint64_t{1} << (oxygen - 1)};
    EXPECT_TRUE(query->FragmentSearchAmong(propanol, ownOnly));
    EXPECT_EQ(query->QSMatch(2), oxygen);
    EXPECT_TRUE(query->FragmentSearchAmong(propanol, std::span(ownOnly).first(1)));
    EXPECT_EQ(query->QSMatch(2), oxygen);
}

// A structure that normalising leaves as it is may be searched in place: every query of the table
// (charges, isotopes, stereo, several components) against every structure finds the match the
// search of a copy finds, and leaves the structure as it was, byte for byte.
TEST(FragmentSearch, AmongEveryAtomFindsThePlainMatchAndLeavesTheStructure) {
    int inPlaceHits = 0;
    for (const QueryCase& c : queryCases()) {
        SCOPED_TRACE(c.name);
        auto query = prepared(*c.draw(), c.options);
        for (const auto& s : library().structures) {
            SCOPED_TRACE(s.name);
            core::TSimpleMolecule structure;
            structure.MoleculeCopy(s.mol.get());
            const std::vector<std::byte> before = recordOf(structure);
            const bool found = query->FragmentSearch(&structure, nullptr);
            std::vector<int> match;
            for (int q = 1; found && q <= static_cast<int>(c.draw()->nAtoms()); ++q) match.push_back(query->QSMatch(q));
            const std::vector<std::uint64_t> everyAtom(query->nAtoms(), ~std::uint64_t{0});
            ASSERT_EQ(query->FragmentSearchAmong(structure, everyAtom), found);
            for (int q = 1; found && q <= static_cast<int>(match.size()); ++q) EXPECT_EQ(query->QSMatch(q), match[q - 1]) << q;
            EXPECT_EQ(recordOf(structure), before);
            bool plain = true;
            for (std::uint32_t a = 1; a <= structure.nAtoms(); ++a)
                plain = plain && structure.atoms().GetCharge(a) == 0 && structure.atoms().GetIzotopDifference(a) == 0;
            inPlaceHits += found && plain && query->SubQueryCount() == 0;
        }
    }
    EXPECT_GT(inPlaceHits, 20);
}

TEST(FragmentSearch, StripsAnRAtomWhereverItIsDrawn) {
    for (int position : {1, 2, 3}) {
        SCOPED_TRACE(position);
        std::vector<AtomSpec> atoms{{"C"}, {"C"}, {"O"}};
        atoms.insert(atoms.begin() + (position - 1), AtomSpec{"R1"});
        // The R atom hangs on the carbon that the O hangs on too.
        auto number = [&](int k) { return static_cast<std::uint16_t>(k >= position ? k + 1 : k); };
        std::vector<BondSpec> bonds{
            {number(1), number(2)}, {number(2), number(3)}, {number(2), static_cast<std::uint16_t>(position)}};
        auto query = prepared(*drawn(atoms, bonds));
        EXPECT_EQ(query->nAtoms(), 3u);
        EXPECT_EQ(query->AtomConnectedWithRadical(1), 2);
        ASSERT_TRUE(query->FragmentSearch(&structureNamed("propan-1-ol"), nullptr));
        // Propan-1-ol is drawn C1-C2-C3-O4: the R group hangs where C3 has its free bond.
        EXPECT_EQ(query->RadicalMatch(1), 3);
        std::vector<int> rBonds(2, -1), rAtoms(2, -1);
        bool hasHydrogen = false;
        query->GetConnectedAtomBond(structureNamed("propan-1-ol"), 1, hasHydrogen, rBonds, rAtoms);
        EXPECT_TRUE(hasHydrogen);
        EXPECT_EQ(rBonds, (std::vector<int>{0, 0}));  // C3 has no bond outside the match
    }
}

TEST(FragmentSearch, FormulaFilterAsksOnlyForRealElements) {
    // The list atom is stored with code N; methanol has no nitrogen but its O is on the list.
    auto list = prepared(*drawn({{"C"}, {"N"}}, {{1, 2}}, [](auto& m) { makeList(m, 2, {7, 8}); }));
    EXPECT_TRUE(list->FragmentSearch(&structureNamed("methanol"), nullptr));
    // An R atom kept as an atom matches only R atoms, whatever the formula says.
    auto kept = std::make_unique<TEditedMolecule>();
    kept->SetSaveRadicals(true);
    auto rDrawn = drawn({{"C"}, {"O"}, {"R1"}}, {{1, 2}, {1, 3}});
    ASSERT_EQ(kept->PrepareQuery(rDrawn.get(), true), QueryPreparation::kPrepared);
    auto withR = drawn({{"C"}, {"O"}, {"R1"}, {"C"}}, {{1, 2}, {1, 3}, {2, 4}});
    CalculateAllIndeces(*withR);
    EXPECT_TRUE(kept->FragmentSearch(withR.get(), nullptr));
    EXPECT_FALSE(kept->FragmentSearch(&structureNamed("ethanol"), nullptr));
}

TEST(FragmentSearch, AComponentThatCannotBePreparedFailsTheQuery) {
    TEditedMolecule query;
    auto withLoneHydrogen = drawn({{"C"}, {"C"}, {"H"}}, {{1, 2}});
    EXPECT_EQ(query.PrepareQuery(withLoneHydrogen.get(), true), QueryPreparation::kNoAtoms);
    EXPECT_FALSE(query.IsQueryPrepare());
    EXPECT_FALSE(query.FragmentSearch(&structureNamed("ethanol"), nullptr));
}

TEST(FragmentSearch, EdgeCasesOfTheMatch) {
    {
        SCOPED_TRACE("A-C in methanol: the carbon is tried first and fails, the oxygen matches");
        auto query = prepared(*drawn({{"A"}, {"C"}}, {{1, 2}}));
        ASSERT_TRUE(query->FragmentSearch(&structureNamed("methanol"), nullptr));
        EXPECT_EQ(query->QSMatch(1), 2);
        EXPECT_EQ(query->QSMatch(2), 1);
    }
    {
        SCOPED_TRACE("methanol drawn with its hydrogens");
        auto query = prepared(*drawn({{"C"}, {"O"}, {"H"}, {"H"}, {"H"}, {"H"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}}));
        ASSERT_TRUE(query->FragmentSearch(&structureNamed("methanol"), nullptr));
        EXPECT_EQ(query->QSMatch(1), 1);
        EXPECT_EQ(query->QSMatch(6), -2);
        EXPECT_EQ(query->QSMatch(3), -1);
        EXPECT_EQ(query->QSMatch(7), -1);
        EXPECT_FALSE(query->FragmentSearch(&structureNamed("diethyl ether"), nullptr));
    }
    {
        SCOPED_TRACE("CD3 against CH3 drawn with hydrogens");
        auto ch3 = drawn({{"C"}, {"O"}, {"H"}, {"H"}, {"H"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}});
        EXPECT_TRUE(prepared(*ch3, {true, false})->FragmentSearch(&structureNamed("methanol-d3"), nullptr));
        EXPECT_FALSE(prepared(*ch3, {true, true})->FragmentSearch(&structureNamed("methanol-d3"), nullptr));
    }
    {
        SCOPED_TRACE("charges ignored");
        auto charged = drawn({{"C"}, {"O"}}, {{1, 2}}, [](auto& m) { m.atoms().SetCharge(2, -1); });
        EXPECT_TRUE(prepared(*charged, {false})->FragmentSearch(&structureNamed("methanol"), nullptr));
    }
    {
        SCOPED_TRACE("the matched bonds as a bit set");
        auto query = prepared(*drawn({{"C"}, {"O"}}, {{1, 2}}));
        core::TVirtArray label(0, 4);
        ASSERT_TRUE(query->FragmentSearch(&structureNamed("ethanol"), &label));
        EXPECT_FALSE(core::GetBitInVirtArray(&label, 1));
        EXPECT_TRUE(core::GetBitInVirtArray(&label, 2));
        EXPECT_EQ(query->BondQueryMatch(1), 2);
    }
}

TEST(FragmentSearch, SearchesStructuresBeyondTheOldWorkArrays) {
    // 1 500 atoms: the oxygen at the far end of a chain.
    auto chain = core::testing::chain(1500);
    chain->atoms().SetPeriodicPosition(1500, 8);
    chain->DefineConn();
    CalculateAllIndeces(*chain);
    auto query = prepared(*drawn({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}}));
    ASSERT_TRUE(query->FragmentSearch(chain.get(), nullptr));
    EXPECT_EQ(query->QSMatch(3), 1500);
}

// The search sees a structure's bonds as its connection table lists them: a bond drawn twice once,
// and no more than 20 bonds at an atom.
TEST(FragmentSearch, SeesTheBondsTheConnectionTableLists) {
    {
        SCOPED_TRACE("a bond drawn twice stands for one bond, the first");
        auto structure = molecule({{"C"}, {"O"}, {"C"}}, {{1, 2}, {1, 2}, {1, 3}});
        CalculateAllIndeces(*structure);
        auto query = prepared(*drawn({{"C"}, {"C"}, {"O"}}, {{1, 2}, {1, 3}}));
        ASSERT_TRUE(query->FragmentSearch(structure.get(), nullptr));
        EXPECT_EQ(query->QSMatch(3), 2);
        EXPECT_EQ(query->BondQueryMatch(2), 1);
    }
    {
        SCOPED_TRACE("a carbon with 24 methyls and then an oxygen");
        std::vector<AtomSpec> atoms{{"C"}};
        std::vector<BondSpec> bonds;
        for (std::uint16_t a = 2; a <= 26; ++a) {
            atoms.push_back({a == 26 ? "O" : "C"});
            bonds.push_back({1, a});
        }
        auto crowded = molecule(atoms, bonds);
        CalculateAllIndeces(*crowded);
        auto methyls = prepared(*drawn({{"C"}, {"C"}, {"C"}}, {{1, 2}, {1, 3}}));
        EXPECT_TRUE(methyls->FragmentSearch(crowded.get(), nullptr));
        EXPECT_FALSE(prepared(*drawn({{"C"}, {"O"}}, {{1, 2}}))->FragmentSearch(crowded.get(), nullptr));
    }
}

// A 6 x 6 grid of carbons has no odd ring: a ring of 21 carbons is not in it, and the search
// would walk through very many paths to learn that.
std::unique_ptr<core::TSimpleMolecule> grid(int side) {
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    auto at = [side](int r, int c) { return static_cast<std::uint16_t>(r * side + c + 1); };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            atoms.push_back({"C", c * 30.0, r * 30.0});
            if (c + 1 < side) bonds.push_back({at(r, c), at(r, c + 1)});
            if (r + 1 < side) bonds.push_back({at(r, c), at(r + 1, c)});
        }
    auto mol = molecule(atoms, bonds);
    CalculateAllIndeces(*mol);
    return mol;
}

TEST(FragmentSearch, StopsWhenAskedBetweenAndDuringSearches) {
    auto structure = grid(6);
    auto query = prepared(*core::testing::ring(21));
    {
        SCOPED_TRACE("asked before the search");
        std::stop_source stop;
        stop.request_stop();
        query->setStopToken(stop.get_token());
        EXPECT_FALSE(query->FragmentSearch(structure.get(), nullptr));
        EXPECT_TRUE(query->Cancelled());
    }
    {
        SCOPED_TRACE("asked from another thread during the backtracking");
        std::stop_source stop;
        query->setStopToken(stop.get_token());
        std::jthread asker([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.request_stop();
        });
        EXPECT_FALSE(query->FragmentSearch(structure.get(), nullptr));
        EXPECT_TRUE(query->Cancelled());
    }
    {
        SCOPED_TRACE("a later search with a fresh token runs");
        query->setStopToken({});
        auto small = prepared(*core::testing::ring(4));
        EXPECT_TRUE(small->FragmentSearch(structure.get(), nullptr));
        EXPECT_FALSE(small->Cancelled());
    }
}

TEST(FragmentSearch, SearchOverStructuresScreensFirstAndStopsBetweenStructures) {
    const Library& lib = library();
    auto query = prepared(*drawn({{"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}}));
    const std::set<std::string> expected = hitsOf(*query);
    const StructureSearchResult all =
        SearchStructures(*query, lib.structures.size(), [&](std::size_t k) { return lib.structures[k].mol.get(); });
    std::set<std::string> found;
    for (std::size_t k : all.hits) found.insert(lib.structures[k].name);
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(all.cancelled);
    EXPECT_GT(all.screenedOut, lib.structures.size() / 2);
    EXPECT_EQ(all.searched, lib.structures.size());

    std::stop_source stop;
    query->setStopToken(stop.get_token());
    const StructureSearchResult part = SearchStructures(*query, lib.structures.size(), [&](std::size_t k) {
        if (k == 10) stop.request_stop();
        return lib.structures[k].mol.get();
    });
    // The structure at hand when the stop came may still be decided; none after it.
    EXPECT_TRUE(part.cancelled);
    EXPECT_GE(part.searched, 10u);
    EXPECT_LE(part.searched, 11u);
}

}  // namespace
}  // namespace geometry
