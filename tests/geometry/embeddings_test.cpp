#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/edited_molecule.h"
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
    const Case cases[] = {{0.80, 0.60, 30}, {1, 0, 0}, {0, -1, -90}, {-1, 0.0001, 180}, {-1, -0.0001, -180},
                          {std::cos(0.26), std::sin(0.26), 0}};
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

}  // namespace
}  // namespace geometry
