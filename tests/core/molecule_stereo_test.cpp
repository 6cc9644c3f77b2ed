#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/chem_codes.h"
#include "core/wedge_choice.h"
#include "tests/support/molecule_builder.h"

namespace core {

using namespace chem;

namespace {

using testing::AtomSpec;
using testing::BondSpec;

constexpr std::uint16_t R = 1, S = 2;
constexpr std::uint16_t Z = 1, E = 2;

// A drawing in screen coordinates (y grows downward), one bond length about 30.
struct Drawing {
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    std::vector<double> depth = {};  // RZ of the atoms, when the drawing is three-dimensional
};

std::unique_ptr<TSimpleMolecule> build(const Drawing& d) {
    auto mol = testing::molecule(d.atoms, d.bonds);
    for (std::size_t i = 0; i < d.depth.size(); ++i) mol->atoms().SetZCoor(static_cast<std::uint32_t>(i + 1), d.depth[i]);
    return mol;
}

// The drawing with the stereo type of bond b (from 1) replaced.
Drawing withBondType(Drawing d, std::size_t b, std::uint8_t type) {
    d.bonds[b - 1].type = type;
    return d;
}

// Alanine at C1: N lower left, carboxyl lower right, methyl up with the wedge (bond 5).
Drawing alanine(std::uint8_t wedge) {
    return {{{"C", 0, 0}, {"N", -26, 15}, {"C", 26, 15}, {"O", 52, 0}, {"O", 26, 45}, {"C", 0, -30}},
            {{1, 2}, {1, 3}, {3, 4, 2}, {3, 5}, {1, 6, wedge}}};
}

// Butan-2-ol at C1 (C2 of the chain): O up with the wedge, ethyl lower right, methyl lower left.
Drawing butanol(std::uint8_t wedge) {
    return {{{"C", 0, 0}, {"O", 0, -30}, {"C", 26, 15}, {"C", 52, 0}, {"C", -26, 15}}, {{1, 2, wedge}, {1, 3}, {3, 4}, {1, 5}}};
}

// 3-Methylcyclohexanone at C3 (atom 1): ring below it, carbonyl on atom 3, methyl up (bond 8).
Drawing methylcyclohexanone(std::uint8_t wedge) {
    return {
        {{"C", 0, 0}, {"C", -26, 15}, {"C", -26, 45}, {"C", 0, 60}, {"C", 26, 45}, {"C", 26, 15}, {"O", -52, 60}, {"C", 0, -30}},
        {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {3, 7, 2}, {1, 8, wedge}}};
}

// Ethanol-1-d at C1: O lower left, methyl lower right, deuterium up with the wedge.
Drawing deuteroethanol(std::uint8_t wedge) {
    return {{{"C", 0, 0}, {"O", -26, 15}, {"C", 26, 15}, {"D", 0, -30}}, {{1, 2}, {1, 3}, {1, 4, wedge}}};
}

// C1 with Cl up, O right, methyl down and tritium left on the wedge: tritium ranks last.
Drawing tritiated(std::uint8_t wedge) {
    return {{{"C", 0, 0}, {"Cl", 0, -30}, {"O", 30, 0}, {"C", 0, 30}, {"T", -30, 0}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5, wedge}}};
}

// Glyceraldehyde as a Fischer cross at C1: CHO up, CH2OH down, OH and H left or right.
Drawing glyceraldehyde(bool hydroxylRight) {
    const double side = hydroxylRight ? 30 : -30;
    return {{{"C", 0, 0}, {"C", 0, -30}, {"O", 26, -45}, {"C", 0, 30}, {"O", 26, 45}, {"O", side, 0}, {"H", -side, 0}},
            {{1, 2}, {2, 3, 2}, {1, 4}, {4, 5}, {1, 6}, {1, 7}}};
}

// Bromochlorofluoromethane with real depth: Br, Cl, F behind the centre, H in front.
Drawing bromochlorofluoromethane() {
    return {{{"C", 0, 0}, {"Br", 0, -30}, {"Cl", 26, 15}, {"F", -26, 15}, {"H", 0, 0}},
            {{1, 2}, {1, 3}, {1, 4}, {1, 5}},
            {0, -10, -10, -10, 30}};
}

// 2-Methylcyclohexanone drawn as a flat ring in perspective: the centre C2 (atom 1) at its right
// corner, the methyl drawn straight up (above the ring) or down.
Drawing flatRing(bool methylUp) {
    return {{{"C", 0, 0},
             {"C", -20, -15},
             {"C", -50, -15},
             {"C", -70, 0},
             {"C", -50, 15},
             {"C", -20, 15},
             {"O", -20, -45},
             {"C", 0, methylUp ? -30.0 : 30.0}},
            {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {2, 7, 2}, {1, 8}}};
}

struct RSCase {
    const char* name;
    Drawing drawing;
    std::uint16_t centre;
    std::uint16_t expected;
};

std::vector<RSCase> rsCases() {
    return {
        {"(S)-alanine", alanine(kWedgeUp), 1, S},
        {"(R)-alanine", alanine(kWedgeDown), 1, R},
        {"(R)-butan-2-ol", butanol(kWedgeUp), 1, R},
        {"(S)-butan-2-ol", butanol(kWedgeDown), 1, S},
        {"(S)-3-methylcyclohexanone", methylcyclohexanone(kWedgeUp), 1, S},
        {"(R)-3-methylcyclohexanone", methylcyclohexanone(kWedgeDown), 1, R},
        {"(S)-ethanol-1-d", deuteroethanol(kWedgeUp), 1, S},
        {"(R)-ethanol-1-d", deuteroethanol(kWedgeDown), 1, R},
        {"tritium last, wedge up", tritiated(kWedgeUp), 1, S},
        {"tritium last, wedge down", tritiated(kWedgeDown), 1, R},
        {"D-glyceraldehyde (Fischer)", glyceraldehyde(true), 1, R},
        {"L-glyceraldehyde (Fischer)", glyceraldehyde(false), 1, S},
        {"bromochlorofluoromethane in 3-D", bromochlorofluoromethane(), 1, S},
        {"flat ring, methyl up", flatRing(true), 1, S},
        {"flat ring, methyl down", flatRing(false), 1, R},
    };
}

TEST(RSPerception, KnownDescriptors) {
    for (const RSCase& c : rsCases()) {
        SCOPED_TRACE(c.name);
        auto mol = build(c.drawing);
        std::uint16_t rsn = 99;
        EXPECT_TRUE(mol->AnalizeRS(c.centre, rsn, false));
        EXPECT_EQ(rsn, c.expected);
        // Mirrored left to right, every drawing shows the other enantiomer.
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) mol->atoms().SetXCoor(a, -mol->atoms().GetXCoor(a));
        mol->AnalizeRS(c.centre, rsn, false);
        EXPECT_EQ(rsn, c.expected == R ? S : R) << "mirror image";
    }
}

TEST(RSPerception, UndeterminableCentresGiveZero) {
    struct Case {
        const char* name;
        Drawing drawing;
    };
    const Case cases[] = {
        // Two equal methyls (isopropanol's CH) with a wedge.
        {"equal substituents", {{{"C", 0, 0}, {"O", 0, -30}, {"C", 26, 15}, {"C", -26, 15}}, {{1, 2, kWedgeUp}, {1, 3}, {1, 4}}}},
        // A sulfoxide sulfur drawn with S=O.
        {"double bond at the centre",
         {{{"S", 0, 0}, {"O", 0, -30}, {"C", 26, 15}, {"C", -26, 15}, {"C", 52, 0}},
          {{1, 2, 2}, {1, 3, kWedgeUp}, {1, 4}, {3, 5}}}},
        // Flat, no wedge, no ring, not a Fischer cross.
        {"flat without convention", withBondType(alanine(kWedgeUp), 5, 1)},
        // Two substituents on the centre.
        {"two bonds", {{{"C", 0, 0}, {"O", 0, -30}, {"Cl", 26, 15}}, {{1, 2, kWedgeUp}, {1, 3}}}},
        // A symmetric flat ring vertex: the ring bonds lie alike about the vertical bond.
        {"symmetric flat ring",
         {{{"C", 0, 0},
           {"C", -30, 10},
           {"C", -40, 40},
           {"C", 0, 50},
           {"C", 40, 40},
           {"C", 30, 10},
           {"O", -60, 55},
           {"C", 0, -30}},
          {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {3, 7, 2}, {1, 8}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = build(c.drawing);
        std::uint16_t rsn = 99;
        mol->AnalizeRS(1, rsn, false);
        EXPECT_EQ(rsn, 0);
    }
}

TEST(RSPerception, CalculateStereoStoresDescriptorsOfWedgedAtomsOnly) {
    auto mol = build(alanine(kWedgeUp));
    mol->atoms().SetStereo(2, R);  // a stale descriptor on the nitrogen
    mol->CalculateStereo();
    EXPECT_EQ(mol->atoms().GetStereo(1), S);
    EXPECT_EQ(mol->atoms().GetStereo(2), 0);
    // The same centre drawn as a Fischer cross has no wedge of its own: not analysed.
    auto fischer = build(glyceraldehyde(true));
    fischer->CalculateStereo();
    EXPECT_EQ(fischer->atoms().GetStereo(1), 0);
    // An either bond beside the wedge: no descriptor.
    Drawing either = alanine(kWedgeUp);
    either.bonds[0].type = kEitherBond;
    auto unknown = build(either);
    unknown->CalculateStereo();
    EXPECT_EQ(unknown->atoms().GetStereo(1), 0);
}

// ---- Z/E ----

// But-2-ene: C1 up-left of C2, C4 up or down right of C3.
Drawing butene(double c4y) { return {{{"C", -15, -26}, {"C", 0, 0}, {"C", 30, 0}, {"C", 45, c4y}}, {{1, 2}, {2, 3, 2}, {3, 4}}}; }

// 3-Methylpent-2-ene: C1 on C2; ethyl (C4, C5) and methyl (C6) on C3.
Drawing methylpentene(bool ethylUp) {
    const double ethylY = ethylUp ? -26 : 26;
    return {{{"C", -15, -26}, {"C", 0, 0}, {"C", 30, 0}, {"C", 45, ethylY}, {"C", 75, ethylY}, {"C", 45, -ethylY}},
            {{1, 2}, {2, 3, 2}, {3, 4}, {4, 5}, {3, 6}}};
}

TEST(ZEPerception, KnownDescriptors) {
    struct Case {
        const char* name;
        Drawing drawing;
        std::uint16_t expected;  // C of AnalizeZE
        std::uint8_t stored;     // BStereo after CalculateStereo
    };
    const Case cases[] = {
        {"(Z)-but-2-ene", butene(-26), Z, 2},
        {"(E)-but-2-ene", butene(26), E, 1},
        {"(Z)-3-methylpent-2-ene", methylpentene(true), Z, 2},
        {"(E)-3-methylpent-2-ene", methylpentene(false), E, 1},
        {"2-methylbut-2-ene",
         {{{"C", -15, -26}, {"C", 0, 0}, {"C", 30, 0}, {"C", 45, -26}, {"C", 45, 26}}, {{1, 2}, {2, 3, 2}, {3, 4}, {3, 5}}},
         0,
         0},
        {"substituent on the line of the bond", butene(0), 0, 0},
        {"either bond at an end", withBondType(butene(-26), 3, kEitherBond), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = build(c.drawing);
        std::uint16_t ze = 99;
        mol->AnalizeZE(2, ze);
        EXPECT_EQ(ze, c.expected);
        mol->bonds().SetStereo(2, c.stored == 1 ? 2 : 1);  // a stale note is replaced
        mol->CalculateStereo();
        EXPECT_EQ(mol->bonds().GetStereo(2), c.stored);
    }
}

// A geometry a file or a SMILES left open is not read from the drawing.
TEST(ZEPerception, AnOpenGeometryStaysOpen) {
    auto mol = build(butene(-26));
    mol->bonds().SetStereo(2, kOpenGeometry);
    mol->CalculateStereo();
    EXPECT_EQ(mol->bonds().GetStereo(2), kOpenGeometry);
}

TEST(ZEPerception, RingDoubleBondsKeepTheirDescriptor) {
    // Cyclohexene with a methyl on each end of the double bond.
    auto mol = build(
        {{{"C", 0, 0}, {"C", 30, 0}, {"C", 45, 26}, {"C", 30, 52}, {"C", 0, 52}, {"C", -15, 26}, {"C", -15, -26}, {"C", 45, -26}},
         {{1, 2, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {2, 8}}});
    mol->bonds().SetStereo(1, 1);
    mol->CalculateStereo();
    EXPECT_EQ(mol->bonds().GetStereo(1), 1);
    std::uint16_t ze = 0;
    mol->AnalizeZE(1, ze);
    EXPECT_EQ(ze, Z) << "asked directly, the ring bond is still read";
}

// ---- wedges and parities ----

// Makes every wedge a plain single bond, keeping its direction.
void dropWedges(TSimpleMolecule& mol) {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const std::uint8_t type = mol.bonds().GetBondType(b);
        if (type == kWedgeUp || type == kWedgeDown) mol.bonds().SetBondType(b, 1);
    }
}

TEST(StereoRoundTrip, WedgesToParitiesAndBackKeepRS) {
    for (const RSCase& c : rsCases()) {
        bool wedged = false;
        for (const BondSpec& b : c.drawing.bonds) wedged |= b.type == kWedgeUp || b.type == kWedgeDown;
        if (!wedged) continue;
        SCOPED_TRACE(c.name);
        auto mol = build(c.drawing);
        mol->CalculateStereo();
        ASSERT_EQ(mol->atoms().GetStereo(c.centre), c.expected);

        TInt32List parities;
        mol->CalculateAStereodescriptors(parities);
        ASSERT_EQ(parities.Count(), static_cast<std::int32_t>(mol->nAtoms()));
        EXPECT_NE(parities.getAsLongint(c.centre - 1), 0);
        dropWedges(*mol);
        mol->CalculateStereo();
        ASSERT_EQ(mol->atoms().GetStereo(c.centre), 0);
        for (std::int32_t i = 0; i < parities.Count(); ++i)
            if (parities.getAsLongint(i) != 0) mol->AssignBondFromStereodescriptor(i + 1, parities.getAsLongint(i), false);
        mol->CalculateStereo();
        EXPECT_EQ(mol->atoms().GetStereo(c.centre), c.expected);
        TInt32List again;
        mol->CalculateAStereodescriptors(again);
        EXPECT_EQ(again.getAsLongint(c.centre - 1), parities.getAsLongint(c.centre - 1));

        // From the stored descriptor alone.
        dropWedges(*mol);
        mol->atoms().SetStereo(c.centre, c.expected);
        mol->createStereoBonds(c.centre);
        std::uint16_t rsn = 0;
        mol->AnalizeRS(c.centre, rsn, false);
        EXPECT_EQ(rsn, c.expected) << "createStereoBonds";
    }
}

TEST(StereoRoundTrip, CreateStereoBondsLeavesSingleWhenNoWedgeFits) {
    // Isopropanol's CH cannot be R or S: the chosen bond stays single.
    auto mol = build({{{"C", 0, 0}, {"O", 0, -30}, {"C", 26, 15}, {"C", -26, 15}}, {{1, 2}, {1, 3}, {1, 4}}});
    mol->AllAboutCycles();
    mol->atoms().SetStereo(1, R);
    mol->createStereoBonds(1);
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) EXPECT_EQ(mol->bonds().GetBondType(b), 1);
}

// 2 500 atoms: a backbone of 500 carbons, each carrying a centre C(F)(Cl)(Br) wedged to its fluorine,
// all drawn alike. Every routine of the topic runs on it; tables are sized from the molecule and
// centres lie far past atom 999.
// A centre of three neighbours (F, Cl, Br) at the given angles in degrees, in screen coordinates.
Drawing threeNeighboursAt(double a, double b, double c) {
    auto at = [](const char* symbol, double degrees) {
        const double r = degrees * 3.14159265358979 / 180;
        return AtomSpec{symbol, 30 * std::cos(r), 30 * std::sin(r)};
    };
    return {{{"C", 0, 0}, at("F", a), at("Cl", b), at("Br", c)}, {{1, 2}, {1, 3}, {1, 4}}};
}

// Readers agree about a wedge at a centre of three neighbours unless the three lie within a
// half-plane and the wedge goes to the middle one; there the rule picks an outer bond instead.
TEST(WedgeChoice, AWedgeToTheMiddleOfThreeNeighboursInAHalfPlaneIsAvoided) {
    struct Case {
        const char* name;
        Drawing drawing;
        std::vector<bool> clear;  // per bond
    };
    const Case cases[] = {
        {"spread evenly", threeNeighboursAt(90, 210, 330), {true, true, true}},
        {"within 120 degrees", threeNeighboursAt(0, 60, 120), {true, false, true}},
        {"on a straight line and one across", threeNeighboursAt(0, 90, 180), {true, false, true}},
        {"just over a half-plane", threeNeighboursAt(0, 100, 200), {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = build(c.drawing);
        mol->DefineConn();
        for (std::uint32_t b = 1; b <= 3; ++b) {
            EXPECT_EQ(wedgeReadsClearly(*mol, 1, b), c.clear[b - 1]) << "bond " << b;
            const std::uint32_t chosen = clearWedgeBond(*mol, 1, b);
            EXPECT_TRUE(wedgeReadsClearly(*mol, 1, chosen)) << "bond " << b << " gave " << chosen;
        }
    }
}

// After a new drawing, a wedge left on the middle bond moves to an outer one with its parity.
TEST(WedgeChoice, AnUnclearWedgeMovesAndKeepsItsParity) {
    auto mol = build(withBondType(threeNeighboursAt(0, 60, 120), 2, kWedgeUp));
    mol->DefineConn();
    // The middle wedge read as the InChI library reads it; on the clear bond the two readings agree.
    const std::int32_t parity = drawnParity(*mol, 1);
    ASSERT_NE(parity, 0);
    EXPECT_TRUE(moveUnclearWedges(*mol));
    EXPECT_EQ(mol->bonds().GetBondType(2), kSingleBond);
    const std::uint32_t moved = isWedge(mol->bonds().GetBondType(1)) ? 1 : 3;
    EXPECT_TRUE(isWedge(mol->bonds().GetBondType(moved)));
    EXPECT_EQ(mol->SingleAtomicDescriptor(1, static_cast<std::int32_t>(moved), false), parity);
    EXPECT_FALSE(moveUnclearWedges(*mol)) << "nothing left to move";
}

TEST(StereoLargeMolecule, EveryRoutineOnTwoAndAHalfThousandAtoms) {
    constexpr int kUnits = 500;
    Drawing d;
    for (int i = 1; i <= kUnits; ++i) {
        const double x = 30.0 * i;
        const auto backbone = static_cast<std::uint16_t>(5 * i - 4), centre = static_cast<std::uint16_t>(5 * i - 3);
        d.atoms.insert(d.atoms.end(), {{"C", x, 0}, {"C", x, 30}, {"F", x - 26, 45}, {"Cl", x + 26, 45}, {"Br", x, 60}});
        if (i > 1) d.bonds.push_back({static_cast<std::uint16_t>(backbone - 5), backbone});
        d.bonds.push_back({backbone, centre});
        d.bonds.push_back({centre, static_cast<std::uint16_t>(centre + 1), kWedgeUp});
        d.bonds.push_back({centre, static_cast<std::uint16_t>(centre + 2)});
        d.bonds.push_back({centre, static_cast<std::uint16_t>(centre + 3)});
    }
    auto mol = build(d);
    ASSERT_EQ(mol->nAtoms(), 2500u);
    auto centres = [] {
        std::vector<std::uint32_t> out;
        for (int i = 1; i <= kUnits; ++i) out.push_back(static_cast<std::uint32_t>(5 * i - 3));
        return out;
    }();
    mol->CalculateStereo();
    const std::uint16_t first = mol->atoms().GetStereo(2);
    EXPECT_NE(first, 0);
    for (const std::uint32_t c : centres) ASSERT_EQ(mol->atoms().GetStereo(c), first) << "centre " << c;

    TInt32List parities;
    mol->CalculateAStereodescriptors(parities);
    dropWedges(*mol);
    for (std::int32_t i = 0; i < parities.Count(); ++i)
        if (parities.getAsLongint(i) != 0) mol->AssignBondFromStereodescriptor(i + 1, parities.getAsLongint(i), false);
    mol->CalculateStereo();
    for (const std::uint32_t c : centres) ASSERT_EQ(mol->atoms().GetStereo(c), first) << "centre " << c;
    for (const std::uint32_t c : {2u, 2497u}) EXPECT_TRUE(mol->IsChiralAtom(static_cast<std::int32_t>(c)));
    EXPECT_FALSE(mol->EnumerateHydrogenStereobonds());

    // A stray wedge from the last fluorine (atom 2498) back to its centre: found and mended.
    EXPECT_TRUE(mol->IsStereoQueryCorrect());
    const std::int32_t stray = mol->bondNumber(2497, 2498);
    mol->bonds().SetAtomNumber(stray, 1, 2498);
    mol->bonds().SetAtomNumber(stray, 2, 2497);
    mol->bonds().SetBondType(stray, kWedgeUp);
    EXPECT_FALSE(mol->IsStereoQueryCorrect());
    mol->CalculateAStereodescriptors(mol->atomicDescriptors());
    mol->correctBadStereo();
    EXPECT_TRUE(mol->IsStereoQueryCorrect());
    EXPECT_EQ(mol->bonds().GetBondType(stray), 1);
    EXPECT_EQ(mol->atomicDescriptors().getAsLongint(2497), 0);

    // The last centre from its descriptor alone.
    dropWedges(*mol);
    mol->atoms().SetStereo(2497, first);
    mol->createStereoBonds(2497);
    std::uint16_t rsn = 0;
    mol->AnalizeRS(2497, rsn, false);
    EXPECT_EQ(rsn, first);
}

}  // namespace
}  // namespace core
