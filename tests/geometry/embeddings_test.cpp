#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>

#include "core/chem_codes.h"
#include "exchange/smiles_reader.h"
#include "geometry/edited_molecule.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout_helpers.h"
#include "platform/errors.h"
#include "tests/geometry/inchi_library_fixture.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/structures.h"

namespace geometry {
namespace {

using core::testing::AtomSpec;

// A regular hexagon of carbons with bonds of 30 units, the editor's scale.
void hexagon(TEditedMolecule& mol) {
    testing::Sketch s(mol);
    s.ring(6, 0, 0);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) * 30);
        mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) * 30);
    }
    s.finish();
}

TEST(Embeddings, DirectionsSnapToThirtyDegrees) {
    struct Case {
        double x, y, degrees;
    };
    const Case cases[] = {{0.80, 0.60, 30},  {1, 0, 0},           {0, -1, -90},
                          {-1, 0.0001, 180}, {-1, -0.0001, -180}, {std::cos(0.26), std::sin(0.26), 0}};
    for (const Case& c : cases) {
        double x = c.x, y = c.y;
        SnapDirection(x, y);
        EXPECT_NEAR(x, std::cos(c.degrees * std::numbers::pi / 180), 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(y, std::sin(c.degrees * std::numbers::pi / 180), 1e-12) << c.x << "," << c.y;
    }
}

TEST(Embeddings, CombineMoleculesBondsOrMergesTheAddedAtom) {
    TEditedMolecule host, added;
    core::testing::build(host, {{"C", 5, 7}}, {});
    core::testing::build(added, {{"O", 100, 100}}, {});
    ASSERT_TRUE(host.CombineMolecules(1, added, 1, false));
    ASSERT_EQ(host.nAtoms(), 2u);
    ASSERT_EQ(host.nBonds(), 1u);
    // A lone atom's free direction is to the right; without bonds the bond is of the standard length
    // (not 1, which would land the atom within the merging distance and lose it).
    EXPECT_NEAR(host.atoms().GetXCoor(2), 5 + core::DefaultBondLength, 1e-9);
    EXPECT_NEAR(host.atoms().GetYCoor(2), 7, 1e-9);
    EXPECT_EQ(host.atoms().GetPeriodicPosition(2), 8);

    TEditedMolecule ring, methanol;
    hexagon(ring);
    core::testing::build(methanol, {{"C", 0, 0}, {"O", 30, 0}}, {{1, 2}});
    ASSERT_TRUE(ring.CombineMolecules(1, methanol, 1, true));
    EXPECT_EQ(ring.nAtoms(), 6u + 2u - 1u);
    EXPECT_EQ(ring.nBonds(), 7u);
    EXPECT_FALSE(ring.CombineMolecules(0, methanol, 1, false));
    EXPECT_FALSE(ring.CombineMolecules(1, methanol, 3, false));
}

TEST(Embeddings, BenzeneOnABenzeneBondGivesNaphthalene) {
    TEditedMolecule host, ring;
    hexagon(host);
    hexagon(ring);
    host.addAsTemplate(ring, 0, 0, 1, 1, false);
    EXPECT_EQ(host.nAtoms(), 10u);
    EXPECT_EQ(host.nBonds(), 11u);
    for (std::uint32_t b = 1; b <= host.nBonds(); ++b) EXPECT_NEAR(host.BondLength(b), 30, 0.01) << "bond " << b;
}

TEST(Embeddings, TemplateOnAnAtomIsBondedAlongItsFreeDirection) {
    // Cyclohexane hung on the end of ethane: the new bond from C2 runs along the chain's zig-zag and
    // has the host's bond length.
    TEditedMolecule host, ring;
    core::testing::build(host, {{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}});
    hexagon(ring);
    host.addAsTemplate(ring, 2, 1, 0, 0, true);
    ASSERT_EQ(host.nAtoms(), 8u);
    ASSERT_EQ(host.nBonds(), 8u);
    EXPECT_NEAR(host.BondLength(8), 30, 0.01);
    for (std::uint32_t a = 3; a <= 8; ++a)
        EXPECT_GT(std::hypot(host.atoms().GetXCoor(a) - 0, host.atoms().GetYCoor(a)), 30) << "atom " << a;
}

TEST(Embeddings, TemplateAddedApartIsAddedAsTemplateUnlessItWouldMerge) {
    // Where nothing is in the way, the same records byte for byte (places, bonds and their types,
    // connections, the cleared numbers and colours), whatever the host atom's neighbours and
    // wherever the template's walk starts. The templates carry numbers and colours to be cleared.
    auto marked = [](TEditedMolecule& mol) {
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            core::TSingleAtom atom = mol.atoms().GetData(a);
            atom.AEnumerator = static_cast<std::uint16_t>(40 + a);
            atom.FragIndex = 7;
            atom.AFColor = atom.ABColor = 0x123456;
            mol.atoms().PutData(a, atom);
        }
    };
    TEditedMolecule ring, lone, acid, ethane, isobutane, single, pyridine;
    hexagon(ring);
    // Aromatic bonds count by a Kekule structure of the whole molecule.
    core::testing::build(pyridine, {{"N", 30, 0}, {"C", 15, 26}, {"C", -15, 26}, {"C", -30, 0}, {"C", -15, -26}, {"C", 15, -26}},
                         {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}});
    core::testing::build(lone, {{"O", 5, 5}}, {});
    core::testing::build(acid, {{"C", 0, 0}, {"O", 15, 26}, {"O", 15, -26}, {"C", -30, 0}}, {{1, 2, 2}, {1, 3}, {1, 4}});
    core::testing::build(ethane, {{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}});
    core::testing::build(isobutane, {{"C", 0, 0}, {"C", 30, 0}, {"C", -15, 26}, {"C", -15, -26}}, {{1, 2}, {1, 3}, {1, 4}});
    core::testing::build(single, {{"N", 0, 0}}, {});
    struct Case {
        const char* name;
        const TEditedMolecule& host;
        std::int32_t hostAtom;
        TEditedMolecule& fragment;
        std::int32_t fragmentAtom;
    };
    const Case cases[] = {
        {"ring on a chain end", ethane, 2, ring, 1},
        {"lone atom on a branched atom", isobutane, 1, lone, 1},
        {"acid by its carbon on a chain end", isobutane, 3, acid, 1},
        {"acid by its methyl, walked from the end", isobutane, 2, acid, 4},
        {"ring on a lone atom", single, 1, ring, 3},
        {"aromatic ring on a chain end", ethane, 2, pyridine, 4},
        {"acid on an aromatic ring", pyridine, 4, acid, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        marked(c.fragment);
        TEditedMolecule merged, apart;
        merged.MoleculeCopy(&c.host);
        merged.DefineConn();
        merged.addAsTemplate(c.fragment, c.hostAtom, c.fragmentAtom, 0, 0, true);
        apart.MoleculeCopy(&c.host);
        apart.DefineConn();
        ASSERT_TRUE(apart.addAsTemplateApart(c.fragment, c.hostAtom, c.fragmentAtom));
        ASSERT_EQ(apart.nAtoms(), c.host.nAtoms() + c.fragment.nAtoms());
        ASSERT_EQ(apart.nAtoms(), merged.nAtoms());
        ASSERT_EQ(apart.nBonds(), merged.nBonds());
        for (std::uint32_t a = 1; a <= apart.nAtoms(); ++a) {
            const core::TSingleAtom x = apart.atoms().GetData(a), y = merged.atoms().GetData(a);
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "atom " << a;
        }
        for (std::uint32_t b = 1; b <= apart.nBonds(); ++b) {
            const core::TSingleBond x = apart.bonds().GetData(b), y = merged.bonds().GetData(b);
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "bond " << b;
        }
    }

    // A lone atom a unit away from where the ring's first atom goes: addAsTemplate merges the two,
    // addAsTemplateApart leaves the molecule as it was.
    TEditedMolecule placed, host;
    placed.MoleculeCopy(&ethane);
    placed.DefineConn();
    placed.addAsTemplate(ring, 2, 1, 0, 0, true);
    const double x = placed.atoms().GetXCoor(3) + 1, y = placed.atoms().GetYCoor(3);
    core::testing::build(host, {{"C", 0, 0}, {"C", 30, 0}, {"N", x, y}}, {{1, 2}});
    TEditedMolecule crowded;
    crowded.MoleculeCopy(&host);
    crowded.DefineConn();
    crowded.addAsTemplate(ring, 2, 1, 0, 0, true);
    EXPECT_LT(crowded.nAtoms(), 3u + 6u);
    EXPECT_FALSE(host.addAsTemplateApart(ring, 2, 1));
    EXPECT_EQ(host.nAtoms(), 3u);
    EXPECT_EQ(host.nBonds(), 1u);
    EXPECT_EQ(host.atoms().GetXCoor(3), x);
    EXPECT_FALSE(host.addAsTemplateApart(ring, 4, 1)) << "no atom 4";
}

TEST(Embeddings, TemplateApartBeyondTheEditorsLimitsIsRefusedBeforeAnythingChanges) {
    // A chain of four hung on atom 1 of a host that has room for neither its atoms nor its bonds;
    // the host's other atoms lie far off, so that nothing lands on them.
    TEditedMolecule chain;
    core::testing::build(chain, {{"C", 0, 0}, {"C", 30, 0}, {"C", 45, 26}, {"C", 75, 26}}, {{1, 2}, {2, 3}, {3, 4}});
    auto host = [](std::uint32_t atoms, std::uint32_t bonds) {
        std::vector<AtomSpec> atomSpecs{{"C", 0, 0}};
        for (std::uint32_t a = 2; a <= atoms; ++a) atomSpecs.push_back({"C", 1000.0 + 40.0 * a, 0});
        // Repeats of one far bond fill the bond table; the connection tables leave them out.
        std::vector<core::testing::BondSpec> bondSpecs(bonds, {2, 3});
        auto mol = std::make_unique<TEditedMolecule>();
        core::testing::build(*mol, atomSpecs, bondSpecs);
        return mol;
    };
    struct Case {
        const char* name;
        std::uint32_t atoms, bonds;
        const char* says;
    };
    const Case cases[] = {
        {"atoms", kEditedAtomLimit - 4, 1, "Number of atoms"},
        {"bonds", 3, kEditedBondLimit - 3, "Number of bonds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mol = host(c.atoms, c.bonds);
        try {
            static_cast<void>(mol->addAsTemplateApart(chain, 1, 1));
            ADD_FAILURE() << "accepted";
        } catch (const platform::EIntOverflow& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(mol->nAtoms(), c.atoms);
        EXPECT_EQ(mol->nBonds(), c.bonds);
    }
    // One atom or one bond fewer, the chain fits.
    EXPECT_TRUE(host(kEditedAtomLimit - 5, 1)->addAsTemplateApart(chain, 1, 1));
    EXPECT_TRUE(host(3, kEditedBondLimit - 4)->addAsTemplateApart(chain, 1, 1));
}

TEST(Embeddings, MeanDeviationAndEqualLists) {
    double mean = 1, deviation = 1;
    MeanAndDeviation({}, mean, deviation);
    EXPECT_EQ(mean, 0);
    MeanAndDeviation({2, 4, 6}, mean, deviation);
    EXPECT_DOUBLE_EQ(mean, 4);
    EXPECT_DOUBLE_EQ(deviation, 2);
    std::vector<core::TInt32List> lists(2);
    for (int v : {1, 2}) lists[0].Add(v);
    for (int v : {3}) lists[1].Add(v);
    core::TInt32List probe;
    for (int v : {3, 9}) probe.Add(v);
    EXPECT_EQ(IndexOfEqualIntList(lists, probe), 1);
    probe.Clear();
    probe.Add(2);
    EXPECT_EQ(IndexOfEqualIntList(lists, probe), -1);
}

TEST(Embeddings, RemoveCondencedKeepsOnlyRingsWithHeteroatoms) {
    // 2-phenylpyridine: the benzene ring and the bond between the rings go.
    TEditedMolecule mol;
    testing::Sketch s(mol);
    const auto pyridine = s.ring(6, 0, 0);
    s.element(pyridine[1], "N");
    const auto link = s.away(pyridine[3], 0, 0);
    s.ringOn(link, s.away(link, 0, 0), 6, 0, 0);
    s.finish();
    ASSERT_EQ(mol.nAtoms(), 12u);
    EXPECT_TRUE(mol.RemoveCondenced(false, false));
    EXPECT_EQ(mol.nAtoms(), 6u);
    EXPECT_EQ(mol.nBonds(), 6u);
    int nitrogens = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) nitrogens += mol.atoms().GetPeriodicPosition(a) == 7;
    EXPECT_EQ(nitrogens, 1);
}

// A structure from SMILES, laid out, with its connections and rings as stored records carry them.
std::unique_ptr<TEditedMolecule> fromSmiles(const std::string& smiles) {
    auto mol = std::make_unique<TEditedMolecule>();
    std::string problem;
    EXPECT_TRUE(exchange::ReadSmiles(smiles, *mol, true, &problem)) << smiles << ": " << problem;
    mol->DefineConn();
    mol->DetermineFormula();
    mol->AllAboutCycles();
    return mol;
}

std::unique_ptr<TEditedMolecule> preparedQuery(const core::TSimpleMolecule& drawn, core::TOption12Flags stereo = core::ss_Exact) {
    auto query = std::make_unique<TEditedMolecule>();
    query->FIOPT12 = stereo;
    const QueryPreparation result = query->PrepareQuery(&drawn, true);
    EXPECT_TRUE(canSearchWith(result)) << "PrepareQuery gave " << static_cast<int>(result);
    return query;
}

using Embeddings = std::vector<std::unique_ptr<core::TLongListar>>;

std::vector<std::int32_t> entries(const core::TLongListar& embedding) {
    std::vector<std::int32_t> list;
    for (std::uint32_t i = 1; i <= embedding.MaxIndex(); ++i) list.push_back(embedding.GetData(i));
    return list;
}

TEST(FindAllInsertions, EveryEmbeddingOnceOrOnePerSetOfEquivalentAtoms) {
    struct Case {
        const char* name;
        const char* query;
        const char* structure;
        std::size_t all, distinct;
    };
    const Case cases[] = {
        {"C-C-O in ethanol", "CCO", "CCO", 1, 1},
        {"a bond in butane: both ways along each bond", "CC", "CCCC", 6, 2},
        // The ends may go to any two of the three methyls, also to the pair that the first end's
        // first choice leaves untried.
        {"propane in isobutane", "CCC", "CC(C)C", 6, 1},
        {"benzene in benzene: six turns, two senses", "c1ccccc1", "c1ccccc1", 12, 1},
        {"benzene in naphthalene", "c1ccccc1", "c1ccc2ccccc2c1", 24, 1},
        {"toluene in p-xylene", "Cc1ccccc1", "Cc1ccc(C)cc1", 4, 1},
        {"a query the structure does not hold", "CN", "CCO", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = fromSmiles(c.query);
        const auto structure = fromSmiles(c.structure);
        auto query = preparedQuery(*drawn);
        Embeddings all, distinct;
        query->FindAllInsertions(structure.get(), all, nullptr, false);
        query->FindAllInsertions(structure.get(), distinct, nullptr, true);
        EXPECT_EQ(all.size(), c.all);
        EXPECT_EQ(distinct.size(), c.distinct);
        std::set<std::vector<std::int32_t>> seen;
        for (const auto& embedding : all) {
            const std::vector<std::int32_t> atoms = entries(*embedding);
            ASSERT_EQ(atoms.size(), drawn->nAtoms());
            EXPECT_TRUE(seen.insert(atoms).second) << "an embedding came twice";
            // Each query bond lands on a structure bond.
            for (std::uint32_t b = 1; b <= drawn->nBonds(); ++b) {
                const int s1 = atoms[drawn->bonds().GetAtomNumber(b, 1) - 1], s2 = atoms[drawn->bonds().GetAtomNumber(b, 2) - 1];
                EXPECT_GT(structure->bondNumber(s1, s2), 0) << "query bond " << b;
            }
        }
    }
}

TEST(FindAllInsertions, TellsOfEveryBondAssignment) {
    const auto drawn = fromSmiles("CCC");
    const auto structure = fromSmiles("CC(C)CC");
    auto query = preparedQuery(*drawn);
    int calls = 0, lastBondsAssigned = 0;
    const TNoticeAssignEvent note = [&](int BNQ, bool Test, const core::TListar&, const core::TListar& AQTESTED,
                                        const core::TListar&, const core::TListar&, const core::TListar&,
                                        const core::TSimpleMolecule& QueryMol, const core::TSimpleMolecule& SMol) {
        ++calls;
        EXPECT_GE(BNQ, 1);
        EXPECT_LE(static_cast<std::uint32_t>(BNQ), QueryMol.nBonds());
        EXPECT_EQ(SMol.nAtoms(), structure->nAtoms());
        if (Test && static_cast<std::uint32_t>(BNQ) == QueryMol.nBonds()) {
            ++lastBondsAssigned;
            EXPECT_NE(AQTESTED.GetData(QueryMol.nAtoms()), 0);
        }
    };
    Embeddings all;
    query->FindAllInsertions(structure.get(), all, note, false);
    EXPECT_EQ(all.size(), 8u);  // the four three-carbon paths, each both ways
    EXPECT_EQ(lastBondsAssigned, 8);
    EXPECT_GT(calls, lastBondsAssigned);
}

TEST(FindAllInsertions, TakesUpNoStartAtomOnceTheListIsFull) {
    // Fifty quaternary carbons in a row: the star query fits each in 4! = 24 ways, 1200 in all. The
    // list fills up part way through the 43rd centre, which is still finished.
    std::string chain = "C";
    for (int k = 0; k < 50; ++k) chain += "C(C)(C)";
    chain += "C";
    auto structure = std::make_unique<TEditedMolecule>();
    ASSERT_TRUE(exchange::ReadSmiles(chain, *structure, false));
    structure->DefineConn();
    structure->AllAboutCycles();
    const auto drawn = fromSmiles("CC(C)(C)C");
    auto query = preparedQuery(*drawn);
    Embeddings all;
    query->FindAllInsertions(structure.get(), all, nullptr, false);
    EXPECT_EQ(all.size(), 43u * 24u);
    EXPECT_GE(all.size(), kInsertionLimit);
}

TEST(FindAllInsertions, OneAtomQueriesAndStereo) {
    // A one-atom query is matched by element, charge, radical, valency and the hydrogens drawn on it
    // (a lone [O-] is a radical anion).
    const auto structure = fromSmiles("OCC[O-]");
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::size_t>>{
             {"O", 1}, {"[OH-]", 1}, {"[O-]", 0}, {"[H]O", 1}, {"[H]O[H]", 0}, {"N", 0}}) {
        SCOPED_TRACE(text);
        const auto drawn = fromSmiles(text);
        auto query = std::make_unique<TEditedMolecule>();
        EXPECT_EQ(query->PrepareQuery(drawn.get(), true), QueryPreparation::kNoBonds);
        Embeddings all;
        query->FindAllInsertions(structure.get(), all, nullptr, false);
        EXPECT_EQ(all.size(), expected);
    }

    // A wedged L-alanine query: the exact search finds only its own configuration, the replacing one
    // the mirror image too.
    const auto lAlanine = fromSmiles("C[C@H](N)C(=O)O");
    const auto dAlanine = fromSmiles("C[C@@H](N)C(=O)O");
    for (const auto& [stereo, inL, inD] : std::vector<std::tuple<core::TOption12Flags, std::size_t, std::size_t>>{
             {core::ss_Exact, 1, 0}, {core::ss_Replace, 1, 1}, {core::ss_Ignore, 1, 1}}) {
        SCOPED_TRACE(static_cast<int>(stereo));
        auto query = preparedQuery(*lAlanine, stereo);
        Embeddings all;
        query->FindAllInsertions(lAlanine.get(), all, nullptr, false);
        EXPECT_EQ(all.size(), inL);
        query->FindAllInsertions(dAlanine.get(), all, nullptr, false);
        EXPECT_EQ(all.size(), inD);
    }
}

TEST(RenderStructureWithoutMatch, NeedsAPreparedQueryAndLeavesAStructureWithoutTheQuery) {
    const auto structure = fromSmiles("CCO");
    TEditedMolecule unprepared;
    core::testing::build(unprepared, {{"C", 0, 0}, {"O", 30, 0}}, {{1, 2}});
    try {
        unprepared.renderStructure(*structure);
        ADD_FAILURE() << "no error";
    } catch (const platform::EInOutError& e) {
        EXPECT_STREQ(e.what(), "One has to call Prepare Query first");
    }
    const auto before = std::make_pair(structure->atoms().GetXCoor(2), structure->atoms().GetYCoor(2));
    const auto drawn = fromSmiles("CN");
    auto query = preparedQuery(*drawn);
    EXPECT_FALSE(query->renderStructure(*structure));
    EXPECT_EQ(std::make_pair(structure->atoms().GetXCoor(2), structure->atoms().GetYCoor(2)), before);
    // One atom matched gives no direction to follow: nothing turns.
    const auto oxygen = fromSmiles("O");
    query = preparedQuery(*oxygen);
    EXPECT_TRUE(query->renderStructure(*structure));
    EXPECT_EQ(std::make_pair(structure->atoms().GetXCoor(2), structure->atoms().GetYCoor(2)), before);
}

// Query atom positions against the matched structure atoms, each set moved to its centroid and
// scaled to unit spread; compared as sets, since a symmetric ring may be matched either way round.
double worstMisfit(const TEditedMolecule& query, const core::TSimpleMolecule& drawnQuery,
                   const core::TSimpleMolecule& structure) {
    std::vector<std::pair<double, double>> q, s;
    for (std::uint32_t i = 1; i <= drawnQuery.nAtoms(); ++i) {
        const int matched = query.QSMatch(static_cast<int>(i));
        if (matched <= 0) continue;
        q.emplace_back(drawnQuery.atoms().GetXCoor(i), drawnQuery.atoms().GetYCoor(i));
        s.emplace_back(structure.atoms().GetXCoor(matched), structure.atoms().GetYCoor(matched));
    }
    auto normalise = [](std::vector<std::pair<double, double>>& points) {
        double cx = 0, cy = 0, spread = 0;
        for (auto [x, y] : points) cx += x, cy += y;
        cx /= points.size(), cy /= points.size();
        for (auto [x, y] : points) spread += (x - cx) * (x - cx) + (y - cy) * (y - cy);
        spread = std::sqrt(spread / points.size());
        for (auto& [x, y] : points) x = (x - cx) / spread, y = (y - cy) / spread;
    };
    normalise(q);
    normalise(s);
    double worst = 0;
    for (auto [qx, qy] : q) {
        double nearest = 1e9;
        for (auto [sx, sy] : s) nearest = std::min(nearest, std::hypot(qx - sx, qy - sy));
        worst = std::max(worst, nearest);
    }
    return worst;
}

class RenderStructure : public testing::InChILibraryTest {};

TEST_F(RenderStructure, TheMatchFollowsTheQuerysDrawingAndTheIsomerStays) {
    // The query is drawn from the structure's own atoms: flipped about some chain bonds, turned,
    // perhaps mirrored. Rendering must bring the structure back to the query's drawing.
    struct Case {
        const char* name;
        const char* structure;
        const char* query;
        double degrees;
        bool mirrored;
        std::vector<std::pair<int, int>> flips;  // query atoms (as in its SMILES) of the bonds flipped about
        bool congruent = true;                   // false: the query's drawing is another isomer; only the key is checked
    };
    const Case cases[] = {
        {"turned", "CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O", "c1ccccc1C(C)C(=O)O", 70, false, {}},
        {"mirrored", "CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O", "c1ccccc1C(C)C(=O)O", 200, true, {}},
        {"flipped at the wedged centre", "CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O", "c1ccccc1C(C)C(=O)O", 30, false, {{6, 7}}},
        {"mirrored and flipped twice",
         "CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O",
         "CC(C)Cc1ccc(cc1)C(C)C(=O)O",
         -100,
         true,
         {{4, 5}, {8, 11}}},
        {"flipped where the wedged centre lies beyond the bond",
         "C[C@H](N)Cc1ccc(cc1)C(=O)O",
         "CC(N)Cc1ccccc1",
         150,
         false,
         {{4, 5}}},
        {"two centres, flipped between them", "C[C@@H](O)C[C@H](N)CC", "CC(O)CC(N)CC", 45, false, {{2, 4}, {4, 5}}},
        // The query drawn as the other isomer of the double bond: no flip about it may change the
        // structure's.
        {"an E double bond queried as drawn Z", "OC(=O)/C=C/c1ccccc1", "OC(=O)C=Cc1ccccc1", 10, false, {{4, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto structure = fromSmiles(c.structure);
        const std::string key = MoleculeToInChIKey(*structure, false);
        ASSERT_FALSE(key.empty());
        auto drawnQuery = fromSmiles(c.query);
        // Find where the query lies in the structure, then draw it there, changed.
        auto query = preparedQuery(*drawnQuery);
        ASSERT_TRUE(query->FragmentSearch(structure.get(), nullptr));
        TEditedMolecule changed;
        changed.MoleculeCopy(structure.get());
        changed.DefineConn();
        for (auto [q1, q2] : c.flips) {
            const int bond = changed.bondNumber(query->QSMatch(q1), query->QSMatch(q2));
            ASSERT_GT(bond, 0);
            FlipAboutBond(changed, static_cast<std::uint32_t>(bond));
        }
        const double r = c.degrees * std::numbers::pi / 180;
        for (std::uint32_t i = 1; i <= drawnQuery->nAtoms(); ++i) {
            const int s = query->QSMatch(static_cast<int>(i));
            ASSERT_GT(s, 0);
            double x = changed.atoms().GetXCoor(s), y = changed.atoms().GetYCoor(s);
            if (c.mirrored) x = -x;
            drawnQuery->atoms().SetXCoor(i, 3 * (std::cos(r) * x - std::sin(r) * y) + 50);
            drawnQuery->atoms().SetYCoor(i, 3 * (std::sin(r) * x + std::cos(r) * y) - 20);
        }
        query = preparedQuery(*drawnQuery);

        ASSERT_TRUE(query->renderStructure(*structure));
        if (c.congruent) {
            EXPECT_LT(worstMisfit(*query, *drawnQuery, *structure), 0.02);
        }
        EXPECT_EQ(MoleculeToInChIKey(*structure, false), key);
    }
}

}  // namespace
}  // namespace geometry
