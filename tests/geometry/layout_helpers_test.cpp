// Flips, wedge normalisation and equivalence classes of the layout code.
#include "geometry/layout_helpers.h"

#include <gtest/gtest.h>

#include "core/chem_codes.h"
#include "tests/geometry/inchi_library_fixture.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"

namespace geometry {
namespace {

using core::TSimpleMolecule;
using core::testing::molecule;

TEST(FlipAboutBond, MirrorsTheSideOfTheSecondAtom) {
    auto mol = core::testing::molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 1}}, {{1, 2}, {2, 3}});
    FlipAboutBond(*mol, 1);
    EXPECT_NEAR(mol->atoms().GetYCoor(3), -1, 1e-12);
    EXPECT_NEAR(mol->atoms().GetXCoor(3), 2, 1e-12);
    EXPECT_EQ(mol->atoms().GetXCoor(1), 0);
    // The part beyond is the second atom alone: nothing moves.
    FlipAboutBond(*mol, 2);
    EXPECT_NEAR(mol->atoms().GetYCoor(3), -1, 1e-12);
}

TEST(NormalizeWedgeBonds, LeavesWedgesAsDrawnWithoutTheInChILibrary) {
    core::testing::InChIBindingScope none(nullptr);
    auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -1, 0}, {"C", 0, 1}, {"C", 0, -1}}, {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}});
    EXPECT_FALSE(NormalizeWedgeBonds(*mol));
    EXPECT_EQ(mol->bonds().GetBondType(1), 9);
}

class NormalizeWedgeBondsWithLibrary : public testing::InChILibraryTest {};

TEST_F(NormalizeWedgeBondsWithLibrary, ClearsAWedgeAtACentreOfEqualNeighboursOnly) {
    // 2,2-Dimethylpropane: four equal neighbours, the wedge means nothing.
    auto neopentane =
        molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -1, 0}, {"C", 0, 1}, {"C", 0, -1}}, {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}});
    EXPECT_TRUE(NormalizeWedgeBonds(*neopentane));
    EXPECT_EQ(neopentane->bonds().GetBondType(1), 1);

    // Bromochlorofluoromethane with an explicit hydrogen: a true centre keeps its configuration.
    auto centre =
        molecule({{"C", 0, 0}, {"F", 1, 0}, {"Cl", -1, 0}, {"Br", 0, 1}, {"H", 0, -1}}, {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}});
    centre->DefineConn();
    const std::string before = centre->calculateInChIKey();
    NormalizeWedgeBonds(*centre);
    EXPECT_EQ(centre->calculateInChIKey(), before);
    int wedges = 0;
    for (std::uint32_t b = 1; b <= centre->nBonds(); ++b) wedges += core::chem::isWedge(centre->bonds().GetBondType(b));
    EXPECT_EQ(wedges, 1);
}

TEST(CalculateEquivalenceClasses, GroupsAtomsBySpheresAndHandsThemOut) {
    // Propan-2-ol: the two methyls are equal; with the skeleton the oxygen joins them.
    auto mol = molecule({{"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {2, 4}});
    core::TLongListar classes;
    std::vector<std::vector<std::int32_t>> spheres;
    CalculateEquivalenceClasses(*mol, classes, false, &spheres);
    EXPECT_EQ(classes.GetData(1), classes.GetData(3));
    EXPECT_NE(classes.GetData(1), classes.GetData(4));
    EXPECT_EQ(spheres.size(), 4u);
    CalculateEquivalenceClasses(*mol, classes, true);
    EXPECT_EQ(classes.GetData(1), classes.GetData(4));
}

TEST(AtomEquivalence, AgreesWithTheClassesAndRefusesAtomsTheMoleculeLacks) {
    // 2-Methylbutan-2-ol: three equal neighbours of C2 with the oxygen among them in the skeleton.
    auto mol = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"O"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {2, 6}});
    for (const bool skeleton : {false, true}) {
        SCOPED_TRACE(skeleton);
        core::TLongListar classes;
        CalculateEquivalenceClasses(*mol, classes, skeleton);
        AtomEquivalence equivalent(*mol, skeleton);
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a)
            for (std::uint32_t b = 1; b <= mol->nAtoms(); ++b)
                EXPECT_EQ(equivalent(a, b), classes.GetData(a) == classes.GetData(b)) << a << " " << b;
        EXPECT_FALSE(equivalent(1, 7));
        EXPECT_FALSE(equivalent(0, 0));
    }
}

}  // namespace
}  // namespace geometry
