/*
 * Drawings built with Sketch go through the template fitting and free-direction functions, and the
 * results are compared with values worked out by hand. Every sketch is closed with finish() before
 * anything is measured on it. CleanTemplateGeometry changes the molecule in place, so coordinates
 * or measures are taken first and compared afterwards. Directly computed values are held to 1e-9
 * or tighter, while results of a fit get looser limits such as 1e-6 or 0.02.
 */
#include "geometry/layout/template_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/errors.h"
#include "tests/support/structures.h"

namespace geometry::layout {
namespace {

using testing::Sketch;

// Reduces all residual rows to their largest magnitude, so one near-zero result bounds every row
// at once; no rows at all also give 0.
double largestResidual(const core::TSimpleMolecule& mol, std::int32_t excluded) {
    TVector rows;
    ConstraintValues(mol, excluded, rows, false, kConstraintResiduals);
    double largest = 0;
    for (double r : rows) largest = std::max(largest, std::fabs(r));
    return largest;
}

TEST(TemplateFitting, RegularHexagonIsAlreadyIdeal) {
    TDrawMolecule mol;
    Sketch s(mol);
    s.ring(6, 0, 0);
    s.finish();
    core::TBondConnection BK;
    mol.DefineBondConnection(BK);
    EXPECT_NEAR(TotalAngleDeviation(mol, BK), 0.0, 1e-12);
    EXPECT_NEAR(largestResidual(mol, 1), 0.0, 1e-12);
    const double x3 = mol.atoms().GetXCoor(3), y3 = mol.atoms().GetYCoor(3);
    CleanTemplateGeometry(mol);
    EXPECT_NEAR(mol.atoms().GetXCoor(3), x3, 1e-6);
    EXPECT_NEAR(mol.atoms().GetYCoor(3), y3, 1e-6);
}

TEST(TemplateFitting, BondLengthsArePulledToTheirBand) {
    // A chain of three bonds of lengths 1.4, 1 and 0.8: the first is aimed at sqrt(3), the last at 1.
    TDrawMolecule mol;
    Sketch s(mol);
    const auto a = s.at(0, 0), b = s.at(1.4, 0), c = s.at(1.4, 1), d = s.at(2.2, 1);
    s.bond(a, b);
    s.bond(b, c);
    s.bond(c, d);
    s.finish();
    TVector rows;
    // The middle bond already has length 1 and adds no row, so rows[0] belongs to the first bond
    // (about 1.732 - 1.4 = 0.332) and rows[1] to the last (1 - 0.8). The count is asserted because
    // both entries are indexed next.
    ASSERT_EQ(ConstraintValues(mol, 2, rows, false, kConstraintResiduals), 2 + 4);
    EXPECT_NEAR(rows[0], std::numbers::sqrt3 - 1.4, 1e-12);
    EXPECT_NEAR(rows[1], 0.2, 1e-12);
}

TEST(TemplateFitting, CleaningStraightensADistortedBicycle) {
    // Naphthalene with its atoms pushed about: the fit restores unit bonds and 120-degree angles.
    TDrawMolecule mol;
    Sketch s(mol);
    const auto ring = s.ring(6, 0, 0);
    s.ringOn(ring[0], ring[1], 6, 0, 0);
    s.finish();
    const double push[][2] = {{0.2, -0.1}, {0, 0.15}, {-0.2, 0}, {0.1, 0.1}, {0, -0.2}, {0.15, 0}, {-0.1, 0.2}};
    // Atoms count from 1 and push from 0. Only the first seven of the ten atoms move, each by a
    // different offset, so the damage is no mere shift of the whole drawing.
    for (std::uint32_t a = 1; a <= 7; ++a) {
        mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) + push[a - 1][0]);
        mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) + push[a - 1][1]);
    }
    // The starting measure is taken on a copy, which leaves mol exactly as pushed for the fit.
    TDrawMolecule copy;
    copy.MoleculeCopy(&mol);
    copy.DefineConn();
    const double before = TemplateGeometryMeasure(copy);
    CleanTemplateGeometry(mol);
    EXPECT_LT(TemplateGeometryMeasure(mol), before / 100);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), 1.0, 0.02) << "bond " << b;
}

TEST(TemplateFitting, IsolatedAtomKeepsTheDrawing) {
    TDrawMolecule mol;
    Sketch s(mol);
    s.ring(5, 0, 0);
    s.at(5, 5);
    s.finish();
    mol.atoms().SetXCoor(1, mol.atoms().GetXCoor(1) + 0.3);
    TMatrix J;
    std::int32_t columns = 0, rows = 0;
    EXPECT_THROW(ConstraintSize(mol, J, columns, rows), TemplateFitRefused);
    const double x1 = mol.atoms().GetXCoor(1);
    CleanTemplateGeometry(mol);
    // Atom 6 is the lone atom at x = 5. Comparing the ratio of the two x values still passes if
    // the drawing was scaled evenly about the origin, but fails if atom 1 was pulled back into a
    // regular ring.
    EXPECT_NEAR(mol.atoms().GetXCoor(1) / mol.atoms().GetXCoor(6), x1 / 5.0, 1e-9);
}

TEST(FreeDirection, RingAtomPointsOutwardUnlessSomethingIsInTheWay) {
    TDrawMolecule mol;
    Sketch s(mol);
    const auto ring = s.ring(6, 0, 0);  // atom 1 at the top
    s.finish();
    const PlaneVector free = FreeDirection(ring[0], mol);
    EXPECT_NEAR(free.x, 0.0, 1e-9);
    EXPECT_NEAR(free.y, -1.0, 1e-9);  // up on the screen

    struct Case {
        const char* name;
        double x1, y1, x2, y2;  // an obstacle bond, or an atom when both ends agree
    };
    // The free ray runs straight up along x = 0 from the top atom. The bond spans x from -0.5 to
    // 0.5 and so crosses it; the lone atom misses it by only 0.03.
    const Case cases[] = {
        {"a bond across the ray, five bonds out", -0.5, -6, 0.5, -6},
        {"a lone atom just beside the ray", 0.03, -4, 0.03, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawMolecule blocked;
        blocked.MoleculeCopy(&mol);
        Sketch more(blocked);
        const auto p = more.at(c.x1, c.y1);
        const auto q = more.at(c.x2, c.y2);
        if (p != q) more.bond(p, q);
        more.finish();
        // A zero vector is the answer when no direction is free, so callers must test for it
        // before using it as a unit vector.
        const PlaneVector none = FreeDirection(ring[0], blocked);
        EXPECT_EQ(none.x, 0.0);
        EXPECT_EQ(none.y, 0.0);
    }
}

TEST(FreeDirection, FusionAtomTakesItsOnlyFreeContinuation) {
    // The fusion atom of naphthalene continues its shared bond outward; the ring bonds' continuations
    // run into the other ring.
    TDrawMolecule mol;
    Sketch s(mol);
    const auto ring = s.ring(6, 0, 0, 0);
    const auto second = s.ringOn(ring[0], ring[1], 6, 0, 0);
    s.finish();
    const PlaneVector free = FreeDirection(ring[0], mol);
    // Pointing from ring[1] to ring[0], this is the shared bond prolonged beyond ring[0].
    const PlaneVector shared = core::unit(core::atomPosition(mol.atoms(), ring[0]) - core::atomPosition(mol.atoms(), ring[1]));
    EXPECT_NEAR(free.x, shared.x, 1e-9);
    EXPECT_NEAR(free.y, shared.y, 1e-9);
    (void)second;
}

TEST(NeighbourAngleCosines, RefusesCoincidingAtoms) {
    TDrawMolecule mol;
    Sketch s(mol);
    const auto ring = s.ring(6, 0, 0);
    s.finish();
    const auto pair = NeighbourAngleCosines(ring[0], -ring[1], mol);
    // The ring angle of 120 degrees has cosine -0.5. A value of -2 lies below every cosine and
    // marks that there is no second angle.
    EXPECT_NEAR(pair.largest, -0.5, 1e-12);
    EXPECT_EQ(pair.secondLargest, -2.0);
    // With both atoms on one point the bond between them has no direction, so no angle can be
    // formed.
    mol.atoms().SetXCoor(ring[1], mol.atoms().GetXCoor(ring[0]));
    mol.atoms().SetYCoor(ring[1], mol.atoms().GetYCoor(ring[0]));
    EXPECT_THROW(NeighbourAngleCosines(ring[0], -ring[1], mol), TemplateFitRefused);
    EXPECT_THROW(AngleDeviation(mol, 1, 1, false, 1), platform::EInOutError);
}

}  // namespace
}  // namespace geometry::layout
