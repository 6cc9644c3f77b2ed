// Atoms, bonds, the compass, charges and isotopes.
#include "tests/editor/editor_fixture.h"

namespace editor::testing {
namespace {

using namespace core::chem;
using AtomsAndBonds = SurfaceTest;

TEST_F(AtomsAndBonds, BondDragPlacesTheNewAtomOnTheSnappedDirection) {
    struct Case {
        const char* name;
        std::vector<platform::Point> path;
        Keys keys;
        double x, y;
    };
    // From a lone carbon at (100, 100): the preferred direction is to the right, length 30.
    const Case cases[] = {
        {"click without moving", {{100, 100}}, {}, 130, 100},
        {"towards 100 degrees snaps to 90", {{95, 160}}, {}, 100, 130},
        {"Shift sets the length", {{100, 150}}, {true, false}, 100, 150},
        {"Ctrl gives any angle", {{140, 140}}, {false, true}, 100 + 30 / std::sqrt(2.0), 100 + 30 / std::sqrt(2.0)},
        {"within 10 pixels nothing turns", {{108, 108}}, {}, 130, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the molecule makes the carbon atom 1 and the new atom 2 in every case, which
        // the checks below rely on.
        mol.MoleculeZero();
        const auto a = atom("C", 100, 100);
        // The element has to be in TransferNumber before NewAtom is called, as NewAtom reads the
        // request from sel.
        click(command::AtomC + 3, a, 0, at(a)).TransferNumber = kOxygen;
        // On an existing atom a left click only opens a drag. The end of the bond then follows
        // dragMove until dragRelease settles it.
        surface.NewAtom(sel);
        ASSERT_TRUE(surface.dragging());
        for (const platform::Point p : c.path) surface.dragMove(p, c.keys);
        surface.dragRelease(1, c.path.back(), c.keys);
        ASSERT_EQ(mol.nAtoms(), 2u);
        ASSERT_EQ(mol.nBonds(), 1u);
        EXPECT_EQ(mol.atoms().GetPeriodicPosition(2), kOxygen);
        EXPECT_NEAR(x(2), c.x, 1e-9);
        EXPECT_NEAR(y(2), c.y, 1e-9);
    }
}

TEST_F(AtomsAndBonds, LengthSetWithShiftStaysAfterShiftIsReleased) {
    const auto a = atom("C", 100, 100);
    click(command::AtomC, a, 0, at(a)).TransferNumber = kCarbon;
    surface.NewAtom(sel);
    drag({{160, 100}}, {true, false});
    surface.NewAtom(click(command::AtomC, a, 0, at(a)));
    surface.dragMove({100, 160}, {true, false});
    // With Shift up the cursor only turns the bond. The length of 60 set before is kept, so atom 3
    // lands at y = 100 - 60 = 40; a return to the usual 30 would put it at 70.
    surface.dragMove({100, 40}, {});
    surface.dragRelease(1, {100, 40}, {});
    EXPECT_NEAR(distance(a, 3), 60, 1e-9);
    EXPECT_NEAR(y(3), 40, 1e-9);
}

TEST_F(AtomsAndBonds, ClickOnEmptySpacePlacesAnUnconnectedAtom) {
    // The two zeros say that the click hit neither an atom nor a bond, so there is nothing to drag
    // from and the atom is placed at once.
    click(command::AtomC + 2, 0, 0, {200, 150}).TransferNumber = kNitrogen;
    surface.NewAtom(sel);
    EXPECT_FALSE(surface.dragging());
    ASSERT_EQ(mol.nAtoms(), 1u);
    EXPECT_EQ(at(1), (platform::Point{200, 150}));
    EXPECT_EQ(prompt, "Unconnected atom!");
    EXPECT_EQ(view.wholeRepaints, 1) << "a lone atom repaints everything";
    EXPECT_TRUE(view.modified);
}

TEST_F(AtomsAndBonds, RightClickOrAClickOnAnRAtomReplacesTheAtom) {
    const auto a = atom("C", 100, 100), r = atom("C", 130, 100);
    bond(a, r);
    mol.atoms().SetPeriodicPosition(r, kFirstRAtom + 2);
    // A left click on an ordinary atom would start a drag; the R atom is replaced in its place,
    // and its valence becomes the 2 of oxygen.
    click(command::AtomC + 3, r, 0, at(r)).TransferNumber = kOxygen;
    surface.NewAtom(sel);
    EXPECT_FALSE(surface.dragging());
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(r), kOxygen);
    EXPECT_EQ(mol.atoms().GetValency(r), 2);

    // The last argument is the mouse button. With 2 even an ordinary carbon is replaced, and the
    // atom count stays at 2.
    click(command::AtomC + 2, a, 0, at(a), 2).TransferNumber = kNitrogen;
    surface.NewAtom(sel);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(a), kNitrogen);
    EXPECT_EQ(mol.nAtoms(), 2u);
}

TEST_F(AtomsAndBonds, GroupAtomIsReportedWithItsPlaceAndGroup) {
    const auto a = atom("C", 100, 100);
    std::vector<int> reported;
    // The callback writes to a local vector by reference, so it is only good while this test body
    // runs.
    surface.GroupSelection = [&reported](int atomNo, int x, int y, int group) { reported = {atomNo, x, y, group}; };
    click(command::ShortSpeedGroup, a, 0, at(a)).TransferNumber = kGroupAtom;
    surface.NewAtom(sel);
    // The drag ends where it began, so the new atom 2 takes the preferred place to the right, 100
    // + 30 = 130, and that is the place reported.
    drag({{100, 100}});
    EXPECT_EQ(reported, (std::vector<int>{2, 130, 100, 0}));
}

TEST_F(AtomsAndBonds, ElementListIsReadSymbolBySymbol) {
    const auto a = atom("C", 100, 100);
    click(command::QueryAtomList, a, 0, at(a)).TransferNumber = parameter::AtomList;

    // Spaces round the symbols and the comma at the end add no entries: three elements are stored,
    // and the 0 after them ends the list.
    prompter.answers = {std::string(" N , O,S, ")};
    surface.NewAtom(sel);
    core::TSingleAtom record = mol.atoms().GetData(a);
    EXPECT_EQ(record.AList[0], kNitrogen);
    EXPECT_EQ(record.AList[1], kOxygen);
    EXPECT_EQ(record.AList[2], kSulfur);
    EXPECT_EQ(record.AList[3], 0);
    EXPECT_EQ(record.Special & kAtomListBits, kAtomListBit);
    EXPECT_TRUE(prompter.messages.empty());

    // An unknown symbol: the message names it and the rest comes back to be edited.
    prompter.answers = {std::string("N, Qq, O"), std::string(""), std::nullopt};
    // Drops the prompt of the first part, so that offered[1] is the second prompt of this one.
    prompter.offered.clear();
    sel.TransferNumber = parameter::NotList;
    surface.NewAtom(sel);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Illegal symbol of atom: Qq", "Empty element list"}));
    ASSERT_EQ(prompter.offered.size(), 3u);
    EXPECT_EQ(prompter.offered[1], " O");
    record = mol.atoms().GetData(a);
    // The list bit set in the first part must be gone too, so cancelling leaves the atom with no
    // list instead of the earlier one.
    EXPECT_EQ(record.Special & kAtomListBits, 0) << "cancelled: neither list";
}

TEST_F(AtomsAndBonds, QueryAttributesToggle) {
    const auto a = atom("C", 100, 100);
    click(command::AtomExactlyCoordianted, a, 0, at(a)).TransferNumber = parameter::ExactlyCoordinated;
    surface.NewAtom(sel);
    EXPECT_EQ(mol.atoms().GetSpecial(a), kExactlyCoordinatedBit);
    sel.TransferNumber = parameter::Unsaturated;
    surface.NewAtom(sel);
    EXPECT_EQ(mol.atoms().GetSpecial(a), kExactlyCoordinatedBit | kUnsaturatedBit);
    sel.TransferNumber = parameter::Saturated;
    surface.NewAtom(sel);
    // Saturated and unsaturated exclude each other, so setting one clears the other, while the
    // exactly coordinated bit is left alone. Asking again for a bit that is set, as below, clears
    // it.
    EXPECT_EQ(mol.atoms().GetSpecial(a), kExactlyCoordinatedBit | kSaturatedBit);
    sel.TransferNumber = parameter::ExactlyCoordinated;
    surface.NewAtom(sel);
    EXPECT_EQ(mol.atoms().GetSpecial(a), kSaturatedBit);
}

TEST_F(AtomsAndBonds, UpBondKeepsItsDirectionTowardsHydrogenAndTurnsBetweenCarbons) {
    const auto c = atom("C", 100, 100), h = atom("H", 130, 100), d = atom("C", 100, 130);
    const auto ch = bond(c, h), cc = bond(c, d);
    click(command::BondSingle + 3, 0, ch, at(c)).TransferNumber = kWedgeUp;
    surface.NewBond(sel);
    EXPECT_EQ(mol.bonds().GetAtomNumber(ch, 1), c);
    EXPECT_EQ(mol.bonds().GetBondType(ch), kWedgeUp);
    // Between two carbons each request swaps the ends, the first included: c-d becomes d-c and
    // then c-d again. The bond to hydrogen above kept c as its first atom.
    sel.CHB1 = cc;
    surface.NewBond(sel);
    EXPECT_EQ(mol.bonds().GetAtomNumber(cc, 1), d);
    surface.NewBond(sel);
    EXPECT_EQ(mol.bonds().GetAtomNumber(cc, 1), c);
}

TEST_F(AtomsAndBonds, BondQueryMarksAndDoubleBondMarksCycle) {
    const auto a = atom("C", 100, 100), b = atom("C", 130, 100);
    const auto ab = bond(a, b, kDoubleBond);
    // From each mark 0 to 5, the mark that chain, ring and cis/trans give.
    const int next[6][3] = {{1, 2, 3}, {0, 2, 4}, {1, 0, 5}, {4, 5, 0}, {3, 5, 1}, {4, 3, 2}};
    for (int mark = 0; mark <= 5; ++mark)
        for (int q = 0; q < 3; ++q) {
            mol.bonds().SetSpecial(ab, mark);
            // The three commands and the three parameters each run in the same order, so q picks a
            // matching pair: 0 chain, 1 ring, 2 cis/trans.
            click(command::BondCisTrans - 2 + q, 0, ab, at(a)).TransferNumber =
                static_cast<std::uint16_t>(parameter::ChainBond + q);
            surface.NewBond(sel);
            EXPECT_EQ(mol.bonds().GetSpecial(ab), next[mark][q]) << "mark " << mark << " query " << q;
        }
    click(command::StereoE, 0, ab, at(a)).TransferNumber = parameter::StereoE;
    surface.NewBond(sel);
    // The same request sets the mark and then removes it, so the E or Z request further down
    // starts from 0.
    EXPECT_EQ(mol.bonds().GetStereo(ab), 1);
    surface.NewBond(sel);
    EXPECT_EQ(mol.bonds().GetStereo(ab), 0);
    sel.TransferNumber = parameter::StereoEorZ;
    surface.NewBond(sel);
    EXPECT_EQ(mol.bonds().GetStereo(ab), 3);
    // A single bond keeps no E/Z mark.
    sel.TransferNumber = kSingleBond;
    surface.NewBond(sel);
    EXPECT_EQ(mol.bonds().GetStereo(ab), 0);
}

TEST_F(AtomsAndBonds, BondDragFromAnAtomMakesABondOfTheType) {
    const auto a = atom("C", 100, 100);
    click(command::BondSingle + 2, a, 0, at(a)).TransferNumber = kTripleBond;
    surface.NewBond(sel);
    drag({{100, 100}});
    ASSERT_EQ(mol.nBonds(), 1u);
    EXPECT_EQ(mol.bonds().GetBondType(1), kTripleBond);
    // The new bond counts with its order: one triple bond gives the carbon a current valence of 3,
    // not 1.
    EXPECT_EQ(mol.atoms().GetCurrValence(a), 3);
}

TEST_F(AtomsAndBonds, RubberBandBondsToTheAtomUnderTheCursorOrRefusesAShortOne) {
    const auto a = atom("C", 100, 100), b = atom("C", 200, 100);
    click(command::RubberBend, a, 0, at(a));
    bool compass = false;
    surface.MakeBond(sel, compass);
    surface.dragMove({150, 120}, {});
    EXPECT_EQ(surface.drag()->overlay().highlightedAtom, 0u);
    // One pixel off b on each axis is near enough to catch it, so the release bonds to b and the
    // atom count stays at 2. The point before, (150, 120), was near no atom and highlighted none.
    surface.dragMove({201, 101}, {});
    EXPECT_EQ(surface.drag()->overlay().highlightedAtom, b);
    surface.dragRelease(1, {201, 101}, {});
    ASSERT_EQ(mol.nBonds(), 1u);
    EXPECT_EQ(mol.nAtoms(), 2u);

    click(command::RubberBend, a, 0, at(a));
    surface.MakeBond(sel, compass);
    // (107, 107) is about 9.9 pixels from a. The drag is refused with a message, and no atom is
    // left behind.
    drag({{107, 107}});
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Distance is too short to make bond"});
    EXPECT_EQ(mol.nAtoms(), 2u);

    // On empty space: a new atom at each end.
    click(command::RubberBend, 0, 0, {300, 300});
    surface.MakeBond(sel, compass);
    drag({{340, 300}});
    EXPECT_EQ(mol.nAtoms(), 4u);
    EXPECT_EQ(mol.nBonds(), 2u);
}

TEST_F(AtomsAndBonds, ContinuousBondsGoOnFromTheLastAtom) {
    click(command::Continous, 0, 0, {100, 100});
    // No atom at either end: the call must make both atoms and the bond between them.
    sel.CHA2 = 0;
    sel.CurPos2 = {131, 101};
    bool compass = false;
    surface.MakeBond(sel, compass);
    ASSERT_EQ(mol.nAtoms(), 2u);
    EXPECT_EQ(at(2), (platform::Point{131, 100})) << "snapped to the first atom's y";
    // The atom just drawn becomes the start of the next bond, which is why the second call sets
    // only CHA2 and CurPos2. CurPos1 takes the raw cursor (131, 101), although the atom was
    // snapped to (131, 100).
    EXPECT_EQ(sel.CHA1, 2);
    EXPECT_EQ(sel.CurPos1, (platform::Point{131, 101}));
    sel.CHA2 = 0;
    sel.CurPos2 = {150, 130};
    surface.MakeBond(sel, compass);
    ASSERT_EQ(mol.nBonds(), 2u);
    EXPECT_EQ(mol.bonds().GetAtomNumber(2, 1), 2);
    EXPECT_EQ(mol.bonds().GetAtomNumber(2, 2), 3);
    // A bond between atoms already bonded raises the order.
    sel.CommandNo = command::Normal;
    sel.CHA1 = 1;
    sel.CHA2 = 2;
    // The first call makes the single bond double and the second makes it triple, with no second
    // bond between the same atoms.
    surface.MakeBond(sel, compass);
    surface.MakeBond(sel, compass);
    EXPECT_EQ(mol.nBonds(), 2u);
    EXPECT_EQ(mol.bonds().GetBondType(1), kTripleBond);
}

TEST_F(AtomsAndBonds, CompassPointsRunClockwiseFromTheRight) {
    const auto a = atom("C", 300, 200);
    bool shown = false;
    std::uint16_t centre = a;
    surface.SetCompass(shown, centre);
    ASSERT_TRUE(shown);
    // The centre and 12 points, which are stored as atoms 2 to 13 with periodic position 0. They
    // stand 30 degrees apart, so atom 5 is three steps, 90 degrees, past atom 2; y grows
    // downwards, which puts it below the centre.
    ASSERT_EQ(mol.nAtoms(), 13u);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(2), 0);
    EXPECT_NEAR(x(2), 330, 1e-9);
    EXPECT_NEAR(y(2), 200, 1e-9);
    EXPECT_NEAR(x(5), 300, 1e-9);
    EXPECT_NEAR(y(5), 230, 1e-9);
    EXPECT_TRUE(surface.compassPresent());

    // Taking the compass out remembers it, so RestoreCompass can put the same 12 points back.
    surface.DeleteCompass();
    EXPECT_EQ(mol.nAtoms(), 1u);
    surface.RestoreCompass();
    EXPECT_EQ(mol.nAtoms(), 13u);
    surface.RestoreCompass();
    EXPECT_EQ(mol.nAtoms(), 13u) << "a compass present is not restored twice";
}

TEST_F(AtomsAndBonds, CompassPointCountIsHeldToItsStoreAndRemembered) {
    // Settings are held to 3 to 36 points: 0 and 1 are raised to 3, while 37 and 255 are lowered
    // to 36.
    const int settings[] = {0, 1, 3, 36, 37, 255};
    const int points[] = {3, 3, 3, 36, 36, 36};
    for (int k = 0; k < 6; ++k) {
        mol.MoleculeZero();
        const auto a = atom("C", 300, 200);
        mol.FIOPT15 = static_cast<std::uint8_t>(settings[k]);
        bool shown = false;
        std::uint16_t centre = a;
        surface.SetCompass(shown, centre);
        EXPECT_EQ(static_cast<int>(mol.nAtoms()), 1 + points[k]) << "setting " << settings[k];
        mol.FIOPT15 = 12;  // changed in the settings while the compass stands
        // The compass has to go by the number of points it placed, not by the current setting.
        // With 36 points standing and the setting now 12, removing only 12 would leave 1 + 36 - 12
        // = 25 atoms.
        surface.DeleteCompass();
        EXPECT_EQ(mol.nAtoms(), 1u) << "setting " << settings[k];
        surface.RestoreCompass();
        EXPECT_EQ(static_cast<int>(mol.nAtoms()), 1 + points[k]);
    }
    mol.MoleculeZero();
    // The molecule was emptied with a compass standing, so this finds none to take out. The
    // restore after it must not bring back the points remembered from the loop above.
    surface.DeleteCompass();
    surface.RestoreCompass();
    EXPECT_EQ(mol.nAtoms(), 0u) << "no compass taken out, none put back";
}

TEST_F(AtomsAndBonds, CompassClickDrawsABondAndMovesTheCompass) {
    const auto a = atom("C", 300, 200);
    bool shown = false;
    std::uint16_t centre = a;
    surface.SetCompass(shown, centre);
    click(command::Grid, a, 0, at(a));
    sel.CHA2 = 5;  // the point below the atom
    sel.MouseButton2 = 1;
    surface.MakeBond(sel, shown);
    ASSERT_EQ(mol.nBonds(), 1u);
    // The old points are removed before the bond is drawn, so the new atom gets number 2, and the
    // new compass follows as atoms 3 to 14. Atom 3 is its first point, 30 to the right of the new
    // atom: (330, 230).
    EXPECT_EQ(sel.CHA1, 2);
    EXPECT_NEAR(x(2), 300, 1e-9);
    EXPECT_NEAR(y(2), 230, 1e-9);
    EXPECT_EQ(mol.nAtoms(), 14u) << "two atoms and a new compass";
    EXPECT_NEAR(x(3), 330, 1e-9) << "around the new atom";
    EXPECT_NEAR(y(3), 230, 1e-9);

    // The other button moves the compass without a bond.
    sel.CHA2 = 1;
    sel.MouseButton2 = 2;
    // The compass is centred on atom 1 again, so its first point, still atom 3, goes back to y =
    // 200.
    surface.MakeBond(sel, shown);
    EXPECT_EQ(mol.nBonds(), 1u);
    EXPECT_EQ(sel.CHA1, 1);
    EXPECT_NEAR(y(3), 200, 1e-9);
}

TEST_F(AtomsAndBonds, ChargeAndIsotopeLimits) {
    const auto a = atom("C", 100, 100);
    // Eight steps reach the limit of 8; the ninth changes nothing and brings the one message.
    for (int k = 0; k < 9; ++k) surface.ChangeChargeIsotop(a, parameter::ChargeUp, 0, false);
    EXPECT_EQ(mol.atoms().GetCharge(a), 8);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Sorry, a charge of more than 8 may not be defined"});
    mol.atoms().SetCharge(a, 0);
    // Counted from 0 again: seven steps reach -7 and the eighth is refused.
    for (int k = 0; k < 8; ++k) surface.ChangeChargeIsotop(a, parameter::ChargeDown, 0, false);
    EXPECT_EQ(mol.atoms().GetCharge(a), -7);
    EXPECT_EQ(prompter.messages.back().second, "Sorry, a charge of less than -7 may not be defined");

    prompter.messages.clear();
    // No isotope is a value of its own, apart from a difference of 0, so the first step up must
    // give 1.
    mol.atoms().SetIzotopDifference(a, kNoIsotope);
    surface.ChangeChargeIsotop(a, parameter::IsotopeUp, 0, false);
    EXPECT_EQ(mol.atoms().GetIzotopDifference(a), 1) << "no isotope counts from 0";
    // From 1, thirty steps reach 31 and the last one is refused, which gives exactly one message.
    for (int k = 0; k < 31; ++k) surface.ChangeChargeIsotop(a, parameter::IsotopeUp, 0, false);
    EXPECT_EQ(mol.atoms().GetIzotopDifference(a), 31);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Sorry, an isotope difference of more than 31 may not be defined"});
    // With true as the last argument the request clears the isotope altogether; the same request
    // with false then counts down from 0 to -1.
    surface.ChangeChargeIsotop(a, parameter::IsotopeDown, 0, true);
    EXPECT_EQ(mol.atoms().GetIzotopDifference(a), kNoIsotope);
    surface.ChangeChargeIsotop(a, parameter::IsotopeDown, 0, false);
    EXPECT_EQ(mol.atoms().GetIzotopDifference(a), -1);

    const auto h = atom("H", 200, 100);
    prompter.messages.clear();
    // One step down would take hydrogen's mass from 1 to 0, so it is refused.
    surface.ChangeChargeIsotop(h, parameter::IsotopeDown, 0, false);
    EXPECT_EQ(mol.atoms().GetIzotopDifference(h), 0);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Atoms with zero or less mass do not exist in nature"});
}

TEST_F(AtomsAndBonds, RadicalValenceAndReactionCentre) {
    const auto a = atom("N", 100, 100);
    surface.ChangeChargeIsotop(a, parameter::Radical, 0, false);
    EXPECT_EQ(mol.atoms().GetRadical(a), 1);
    surface.ChangeChargeIsotop(a, parameter::Radical, 0, false);
    EXPECT_EQ(mol.atoms().GetRadical(a), 0);
    surface.ChangeChargeIsotop(a, parameter::Valence, 5, false);
    EXPECT_EQ(mol.atoms().GetValency(a), 5);
    surface.ChangeChargeIsotop(a, parameter::ReactionCentre, 0, false);
    EXPECT_TRUE(mol.atoms().GetRC(a));
    // Cleared first, so that the flag shows whether the next two calls changed anything: neither
    // atom 0 nor a valence of -1 may mark the document as modified.
    view.modified = false;
    surface.ChangeChargeIsotop(0, parameter::ChargeUp, 0, false);
    surface.ChangeChargeIsotop(a, parameter::Valence, -1, false);
    EXPECT_FALSE(view.modified);
}

TEST_F(AtomsAndBonds, AtomLimitStopsDrawingQuietlyOrWithItsMessage) {
    fillAtoms(999);
    click(command::AtomC, 1, 0, at(1)).TransferNumber = kCarbon;
    surface.NewAtom(sel);
    EXPECT_FALSE(surface.dragging()) << "no drag at 999 atoms";
    // A lone atom is refused at 999 as well, and neither attempt shows a message.
    click(command::AtomC, 0, 0, {10, 10});
    surface.NewAtom(sel);
    EXPECT_EQ(mol.nAtoms(), 999u);
    EXPECT_TRUE(prompter.messages.empty());

    // No compass where its points would reach the limit.
    mol.MoleculeZero();
    // 987 atoms and 12 compass points would make exactly 999, which is already too many.
    fillAtoms(987);
    // Starts as true, so the check below passes only if SetCompass itself writes false when it
    // refuses.
    bool shown = true;
    std::uint16_t centre = 1;
    surface.SetCompass(shown, centre);
    EXPECT_FALSE(shown);
    EXPECT_EQ(mol.nAtoms(), 987u);
}

}  // namespace
}  // namespace editor::testing
