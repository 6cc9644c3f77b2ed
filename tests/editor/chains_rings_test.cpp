// Chains, rings and templates.
#include <set>

#include "tests/editor/editor_fixture.h"

namespace editor::testing {
namespace {

using namespace core::chem;
using ChainsAndRings = SurfaceTest;

// Every bond joins two different atoms, and no two bonds join the same pair.
void expectSimpleGraph(const core::TSimpleMolecule& mol) {
    // Each pair is stored with the smaller number first, so bonds 3-7 and 7-3 count as the same
    // one. Atoms and bonds are numbered from 1, and so are the two ends of a bond.
    std::set<std::pair<int, int>> pairs;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const int a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        EXPECT_NE(a1, a2) << "bond " << b;
        EXPECT_TRUE(pairs.insert({std::min(a1, a2), std::max(a1, a2)}).second) << "bond " << b << " repeats";
    }
}

TEST_F(ChainsAndRings, ChainLengthFollowsTheDrag) {
    struct Case {
        std::uint8_t button;
        int newAtoms;
        double angle;
    };
    // 100 pixels from a lone carbon: steps of 25.98 (standard) and 15 (compressed).
    const Case cases[] = {{1, 4, 120}, {2, 7, 60}};
    // A step is the advance of one 30 pixel bond along the axis: 30 * sin(120/2) = 25.98, or 30 *
    // sin(60/2) = 15. The 100 pixels make 3.85 steps, giving 4 atoms, or 6.67 steps, giving 7.
    for (const Case& c : cases) {
        mol.MoleculeZero();
        const auto a = atom("C", 100, 200);
        surface.DrawChain(click(command::DrawChain, a, 0, at(a), c.button));
        drag({{150, 200}, {200, 200}}, {}, c.button);
        ASSERT_EQ(static_cast<int>(mol.nAtoms()), 1 + c.newAtoms) << "button " << int(c.button);
        // An open chain has one bond fewer than atoms; an equal number would mean that it closed
        // on itself.
        EXPECT_EQ(mol.nBonds(), mol.nAtoms() - 1);
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), 30, 1e-9);
        // The chain runs towards the cursor: its last atom lies right of the start.
        EXPECT_GT(x(static_cast<std::uint16_t>(mol.nAtoms())), 180);
        const double ux = x(2) - x(1), uy = y(2) - y(1), vx = x(3) - x(2), vy = y(3) - y(2);
        // Both bond vectors are 30 long, so the dot product over 900 is the cosine of the turn at
        // atom 2. Negating it gives the angle inside the bend: a turn of 60 degrees has cosine
        // 0.5, and acos(-0.5) is 120.
        EXPECT_NEAR(std::acos(-(ux * vx + uy * vy) / 900) * 180 / M_PI, c.angle, 1e-6);
    }
}

TEST_F(ChainsAndRings, ChainPromptCountsTheStartAtomMadeOnEmptySpace) {
    // A recognisable text shows that the release puts back the prompt that was there before the
    // drag.
    prompt = "before";
    surface.DrawChain(click(command::DrawChain, 0, 0, {100, 200}));
    surface.dragMove({200, 200}, {});
    // Four new atoms fit in 100 pixels, and the start atom made by the click is the fifth.
    EXPECT_EQ(prompt, "Chain length: 5");
    surface.dragRelease(1, {200, 200}, {});
    EXPECT_EQ(prompt, "before");
    EXPECT_EQ(mol.nAtoms(), 5u);

    // Released before leaving the start: the start atom stays alone.
    surface.DrawChain(click(command::DrawChain, 0, 0, {300, 100}));
    // The cursor ends 3.6 pixels from the start, too near for a bond. The click has already placed
    // its atom, so the count goes from 5 to 6 while the bonds stay at 4.
    drag({{303, 102}});
    EXPECT_EQ(mol.nAtoms(), 6u);
    EXPECT_EQ(mol.nBonds(), 4u);
}

TEST_F(ChainsAndRings, RingOnEmptySpaceStartsBelowLeftAndEndsLeftOfTheClick) {
    // The ring size travels in the selection, which click fills and MakePoli reads.
    click(command::DrawCycle, 0, 0, {300, 200}).TransferNumber = 6;
    surface.MakePoli(sel);
    ASSERT_EQ(mol.nAtoms(), 6u);
    ASSERT_EQ(mol.nBonds(), 6u);
    // In a regular hexagon the distance from centre to corner equals the side, so bonds of 30 put
    // every atom 30 from the click.
    for (std::uint16_t a = 1; a <= 6; ++a) EXPECT_NEAR(std::hypot(x(a) - 300, y(a) - 200), 30, 1e-9);
    EXPECT_LT(x(1), 300);
    // Screen y grows downwards, so a larger y is lower. With atom 6 at (270, 200), the only corner
    // below and left of the click is near (285, 226).
    EXPECT_GT(y(1), 200);
    EXPECT_NEAR(x(6), 270, 1e-9);
    EXPECT_NEAR(y(6), 200, 1e-9);
    EXPECT_TRUE(view.modified);
}

TEST_F(ChainsAndRings, SpiroAndFusedRingsShareTheirClickedAtomOrBond) {
    const auto a = chain(2, 300, 200);
    click(command::DrawCycle, a[1], 0, at(a[1])).TransferNumber = 5;
    surface.MakePoli(sel);
    EXPECT_EQ(mol.nAtoms(), 6u) << "spiro: n - 1 new atoms";
    // One neighbour from the chain and two from the ring: the clicked atom itself is a ring
    // member, not linked to the ring by an extra bond.
    EXPECT_EQ(mol.atoms().GetNB(a[1]), 3);
    // Bond 1 belongs to the starting chain; the ring's own bonds begin at 2.
    for (std::uint32_t b = 2; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), 30, 1e-6);

    mol.MoleculeZero();
    ring(6, 300, 200);
    click(command::DrawCycle, 0, 1, {0, 0}).TransferNumber = 6;
    surface.MakePoli(sel);
    EXPECT_EQ(mol.nAtoms(), 10u) << "fused: n - 2 new atoms";
    // The old ring has 6 bonds and the new one adds 5, since the clicked bond serves both. A
    // second copy of it would give 12 and fail the graph check.
    EXPECT_EQ(mol.nBonds(), 11u);
    expectSimpleGraph(mol);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), 30, 1e-6);
}

TEST_F(ChainsAndRings, FusedRingMergesNewAtomsLandingOnOldOnes) {
    // Naphthalene; a ring fused onto the bond from a fusion atom into the bay closes phenalene.
    const auto first = ring(6, 300, 200, 90);
    // The centres lie 51.96 apart, twice the 25.98 from a hexagon's centre to its side. The rings
    // therefore share a side, and 12 corners become the 10 atoms asserted next.
    const auto second = ring(6, 300 + 30 * std::sqrt(3.0), 200, 90);
    ASSERT_EQ(mol.nAtoms(), 10u);
    ASSERT_EQ(mol.nBonds(), 11u);
    // The first ring's lower right atom is a fusion atom; its neighbour at the bottom faces the bay.
    const std::uint16_t fusion = first[4], bottom = first[3];
    // Three neighbours confirm that this corner belongs to both rings; a wrong index would fuse
    // onto some outer bond and test nothing about merging.
    ASSERT_EQ(mol.atoms().GetNB(fusion), 3);
    (void)second;
    const auto b = static_cast<std::uint16_t>(mol.bondNumber(fusion, bottom));
    ASSERT_GT(b, 0);
    click(command::DrawCycle, 0, b, {0, 0}).TransferNumber = 6;
    surface.MakePoli(sel);
    EXPECT_EQ(mol.nAtoms(), 13u) << "one of the four new atoms fell on an old one";
    // The new hexagon finds two of its six sides already drawn, one in each old ring, so it adds
    // four bonds to the 11.
    EXPECT_EQ(mol.nBonds(), 15u);
    expectSimpleGraph(mol);
    // An unmerged atom would lie almost on top of an old one, which the atom count alone does not
    // locate. Every pair must be more than 3 pixels apart.
    for (std::uint32_t k = 1; k <= mol.nAtoms(); ++k)
        for (std::uint32_t j = k + 1; j <= mol.nAtoms(); ++j)
            EXPECT_GT(distance(static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(j)), 3) << k << " and " << j;
}

TEST_F(ChainsAndRings, RingLimitsAreCheckedBeforeAnythingIsAdded) {
    const auto centre = atom("C", 300, 200);
    // The centre gets 19 neighbours, and a spiro ring would add two more. The refusal must leave
    // the 20 atoms as they are.
    for (int k = 0; k < 19; ++k) bond(centre, atom("C", 300 + 30 * std::cos(k * 0.33), 200 + 30 * std::sin(k * 0.33)));
    click(command::DrawCycle, centre, 0, at(centre)).TransferNumber = 6;
    surface.MakePoli(sel);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unable to make bond(s)"});
    EXPECT_EQ(mol.nAtoms(), 20u);

    prompter.messages.clear();
    fillAtoms(900);
    // 900 atoms and a ring of 100 would make 1000, one more than the 999 at which adding stops.
    // The ring is refused whole, not cut short.
    click(command::DrawCycle, 0, 0, {100, 100}).TransferNumber = 100;
    surface.MakePoli(sel);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{" No more atoms can be added, overall maximum reached"});
    EXPECT_EQ(mol.nAtoms(), 900u);

    // A chain at 999 atoms does nothing and says nothing; one that reaches it says which limit.
    prompter.messages.clear();
    fillAtoms(997);
    surface.DrawChain(click(command::DrawChain, 1, 0, at(1)));
    // 200 pixels would hold more than seven standard steps, but only two atoms fit above 997.
    // Unlike a ring, a chain is drawn as far as the limit allows.
    drag({{at(1).x + 200, at(1).y}});
    EXPECT_EQ(mol.nAtoms(), 999u);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{" No more atoms can be added, overall maximum reached"});
    prompter.messages.clear();
    surface.DrawChain(click(command::DrawChain, 1, 0, at(1)));
    EXPECT_FALSE(surface.dragging());
    EXPECT_TRUE(prompter.messages.empty());
}

// ---- templates ----

class Templates : public SurfaceTest {
protected:
    // A six-membered ring template (bond length 20) with its attachment atom 1 and bond 1.
    void armRing(std::uint16_t attachmentAtom, std::uint16_t attachmentBond) {
        // The template is not part of the drawing: it lives in the selection, where Template finds
        // it together with the attachment numbers.
        geometry::TEditedMolecule& t = *sel.TempMol;
        t.MoleculeZero();
        // Six corners at radius 20 give sides of 20, deliberately different from the drawing's 30
        // so that rescaling shows.
        for (int k = 0; k < 6; ++k) {
            core::TSingleAtom a{};
            core::TAtomArray::AtomZero(a);
            a.RX = 20 * std::cos(k * M_PI / 3);
            a.RY = 20 * std::sin(k * M_PI / 3);
            t.atoms().Append(&a, 1);
        }
        // The remainder closes the ring: k = 6 gives 6 % 6 + 1 = 1. Bond 1 joins atoms 1 and 2.
        for (int k = 1; k <= 6; ++k) t.appendBond(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k % 6 + 1));
        t.DefineConn();
        sel.CommandNo = command::Ring;
        // Zero in either field means that the template has no attachment of that kind.
        sel.CHA2 = attachmentAtom;
        sel.CHB2 = attachmentBond;
    }
};

TEST_F(Templates, LeftClickOnAChainEndAddsTheRingOneBondAwayAndTurnsItIn30DegreeSteps) {
    const auto a = chain(2, 300, 200);
    armRing(1, 0);
    click(command::Ring, a[1], 0, at(a[1]));
    surface.Template(sel);
    ASSERT_TRUE(surface.dragging());
    // The two chain atoms and all six ring atoms remain. The bonds are one in the chain, six in
    // the ring and one joining them.
    ASSERT_EQ(mol.nAtoms(), 8u);
    EXPECT_EQ(mol.nBonds(), 8u);
    EXPECT_NEAR(distance(a[1], 3), 30, 1e-6) << "bonded at the structure's bond length";
    for (std::uint32_t b = 2; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), 30, 1e-6);
    // Turned by dragging: the ring's first atom stays one bond from the clicked atom.
    surface.dragMove({at(a[1]).x, at(a[1]).y + 60}, {});
    // The release is 2 pixels off the vertical over 60, about 1.9 degrees, so the nearest 30
    // degree step is straight down.
    surface.dragRelease(1, {at(a[1]).x + 2, at(a[1]).y + 60}, {});
    EXPECT_NEAR(x(3), x(a[1]), 1e-6) << "snapped straight down";
    EXPECT_NEAR(y(3), y(a[1]) + 30, 1e-6);
    EXPECT_EQ(prompt, "");
}

TEST_F(Templates, RightClickPutsTheAttachmentAtomInPlaceOfTheClickedAtom) {
    const auto a = chain(2, 300, 200);
    armRing(1, 0);
    click(command::Ring, a[1], 0, at(a[1]), 2);
    surface.Template(sel);
    surface.dragRelease(2, at(1), {});
    // The attachment atom replaces the clicked one, so 2 + 6 - 1 atoms remain, and no joining bond
    // is added: 1 + 6 bonds.
    EXPECT_EQ(mol.nAtoms(), 7u);
    EXPECT_EQ(mol.nBonds(), 7u);
    // With the clicked atom gone, number 2 is a ring atom: two ring neighbours and the remaining
    // chain atom.
    EXPECT_EQ(mol.atoms().GetNB(2), 3) << "the old bond moved to the ring atom";
}

TEST_F(Templates, CrowdedAtomRefusesTheTemplate) {
    const auto centre = atom("C", 300, 200);
    for (int k = 0; k < 15; ++k) bond(centre, atom("C", 300 + 30 * std::cos(k * 0.4), 200 + 30 * std::sin(k * 0.4)));
    armRing(1, 0);
    // These come on top of the two ring neighbours. Merging the atoms would need 15 + 8 = 23
    // neighbours on one atom.
    for (int k = 0; k < 6; ++k) {  // the attachment atom gets six neighbours
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        sel.TempMol->atoms().Append(&atom, 1);
        sel.TempMol->appendBond(1, sel.TempMol->nAtoms());
    }
    sel.TempMol->DefineConn();
    click(command::Ring, centre, 0, at(centre), 2);
    surface.Template(sel);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unable to make bond(s)"});
    EXPECT_EQ(mol.nAtoms(), 16u);
    EXPECT_FALSE(view.modified);
}

TEST_F(Templates, FusedTemplateSharesExactlyTheClickedBond) {
    const auto r = ring(6, 300, 200);
    armRing(0, 1);
    click(command::Ring, 0, 1, {0, 0});
    surface.Template(sel);
    EXPECT_FALSE(surface.dragging()) << "no drag on a bond";
    // Two atoms and one bond are shared: 6 + 6 - 2 atoms and 6 + 6 - 1 bonds.
    EXPECT_EQ(mol.nAtoms(), 10u);
    EXPECT_EQ(mol.nBonds(), 11u);
    expectSimpleGraph(mol);
    EXPECT_EQ(mol.atoms().GetNB(r[0]), 3);
    EXPECT_EQ(mol.atoms().GetNB(r[1]), 3);
}

TEST_F(Templates, TemplateWithoutAttachmentBondLeavesAClickedBondAlone) {
    ring(6, 300, 200);
    armRing(1, 0);
    // The template has an attachment atom only, so there is nothing to lay on the clicked bond;
    // neither the atoms nor the modified flag may change.
    click(command::Ring, 0, 1, {0, 0});
    surface.Template(sel);
    EXPECT_EQ(mol.nAtoms(), 6u);
    EXPECT_FALSE(view.modified);
}

TEST_F(Templates, TemplateOnEmptySpaceTakesTheStructuresBondLengthAndKeepsIt) {
    chain(2, 100, 100);
    // The second atom moves from 130 to 140. A length other than the usual 30 shows that the scale
    // comes from this drawing and not from a constant.
    mol.atoms().SetXCoor(2, 140);  // bond length 40
    mol.DefineConn();
    armRing(1, 0);
    click(command::Ring, 0, 0, {300, 200});
    surface.Template(sel);
    surface.dragRelease(1, {300, 200}, {});
    ASSERT_EQ(mol.nAtoms(), 8u);
    for (std::uint32_t b = 2; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b), 40, 1e-6);
    EXPECT_NEAR(sel.TempMol->BondLength(1), 40, 1e-6) << "the next placement starts from the rescaled copy";
}

TEST_F(Templates, TemplateBeyondTheAtomLimitIsRefusedBeforeAnythingChanges) {
    fillAtoms(995);
    armRing(1, 0);
    click(command::Ring, 0, 0, {300, 200});
    // 995 + 6 atoms would pass the limit. Here the refusal is an exception instead of a prompt,
    // and it must come before an atom is added or a drag begins.
    EXPECT_THROW(surface.Template(sel), platform::EIntOverflow);
    EXPECT_EQ(mol.nAtoms(), 995u);
    EXPECT_FALSE(surface.dragging());
}

TEST_F(Templates, ReflectedRingPartsAndRefusals) {
    const auto r = ring(6, 300, 200);
    const auto methyl = atom("C", 300, 100);
    bond(r[0], methyl);
    sel.CHA1 = r[0];
    sel.CHA2 = r[1];
    surface.reflectCycles(sel);
    // The same atom given twice is refused with the same text as two neighbours.
    sel.CHA2 = r[0];
    surface.reflectCycles(sel);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Pair of atoms must be separated, at least, with two bonds.",
                                                          "Pair of atoms must be separated, at least, with two bonds."}));
    const auto lone = atom("C", 500, 300);
    prompter.messages.clear();
    sel.CHA2 = lone;
    surface.reflectCycles(sel);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Pair of atoms are not connected."});

    // Opposite atoms of the ring: one side is mirrored onto the other, the methyl stays.
    sel.CHA1 = r[0];
    sel.CHA2 = r[3];
    surface.reflectCycles(sel);
    // The axis runs through atoms 0 and 3 of the ring, so 1 falls on 5 and 2 on 4.
    EXPECT_NEAR(distance(r[1], r[5]), 0, 1e-6);
    EXPECT_NEAR(distance(r[2], r[4]), 0, 1e-6);
    EXPECT_NEAR(x(methyl), 300, 1e-9);
    // Just the last call rescales the view; the three refused ones leave it alone.
    EXPECT_EQ(view.rescales, 1);
}

}  // namespace
}  // namespace editor::testing
