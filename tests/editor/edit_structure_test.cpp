// The editing surface widget driven by the mouse: a fixed-size surface with a pinned font, clicks
// dispatched to one operation as the editor window does, and the molecule read afterwards.
#include "editor/forms/edit_structure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/chem_codes.h"
#include "editor/commands.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/pictures.h"

namespace editor::forms {
namespace {

using namespace core::chem;

// Each test gets a widget of its own. A test arms a command, then clicks; the widget calls
// OnSelection, which writes the hit into sel and runs the armed command on it. Since sel belongs
// to the fixture, values a click or a test puts there stay until something overwrites them.
class EditStructureTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto folder = std::filesystem::path(BUILD_FOLDER) / "edit_structure_settings" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder bears the test's name and is emptied and set before the widget is made, so
        // settings saved by an earlier run of the same test cannot reach it.
        std::filesystem::remove_all(folder);
        platform::setUserConfigFolder(folder);
        surface = std::make_unique<TEditStructure>();
        QFont pinned(QStringLiteral("DejaVu Sans"));
        // A size in pixels, unlike one in points, does not change with the resolution of the
        // screen.
        pinned.setPixelSize(12);
        surface->setFont(pinned);
        surface->resize(400, 300);
        surface->setPrompter(&prompter);
        surface->SetHighlightAtom(true);
        surface->SetHighlightBond(true);
        surface->SetEmptyNotify(true);
        surface->SetShowPopupMenu(false);
        // The editor window's part: a click fills the selection and runs the armed command.
        surface->OnSelection = [this](QWidget*, int, exchange::forms::TShiftState shift, int x, int y, int atom, int bond) {
            sel.CHA1 = static_cast<std::uint16_t>(atom);
            sel.CHB1 = static_cast<std::uint16_t>(bond);
            sel.CurPos1 = {x, y};
            // Left gives 1 and anything else gives 2, so a middle click would count as a right
            // one.
            sel.MouseButton1 = (shift.buttons & Qt::LeftButton) ? 1 : 2;
            sel.IsS1 = (shift.keys & Qt::ShiftModifier) != 0;
            sel.IsC1 = (shift.keys & Qt::ControlModifier) != 0;
            // Until a test has called arm() the command is empty, and a click just fills sel.
            if (command) command(sel);
        };
        surface->show();
        // A failure here leaves SetUp at once; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
        // The picture is dropped. What counts is the painting that grab() forces, so the surface
        // has been drawn once before the first click.
        surface->grab();
    }
    void TearDown() override {
        // Members are destroyed in reverse order of declaration, so without this reset the
        // prompter, sel and command would be gone before the surface that was given a pointer to
        // the first and a handler using the others.
        surface.reset();
        platform::setUserConfigFolder({});
    }

    geometry::TEditedMolecule& mol() { return surface->Document().molecule(); }
    // Goes from molecule coordinates to whole widget pixels, ready to be clicked. Atom numbers
    // start from 1.
    QPoint at(std::uint32_t atom) {
        return {mol().XRoundForDC(mol().atoms().GetXCoor(atom)), mol().YRoundForDC(mol().atoms().GetYCoor(atom))};
    }
    // The pointer comes to p first, as a hand would bring it, so that the atom or bond there lights up.
    void clickAt(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
        pointTo(p);
        QTest::mouseClick(surface.get(), button, keys, p);
    }
    // A pointer already standing at p moves nowhere: it comes from aside.
    void pointTo(QPoint p) {
        QTest::mouseMove(surface.get(), p + QPoint(17, 23));
        QTest::mouseMove(surface.get(), p);
    }
    // Presses at the first point, sends a move for each point including the first, and releases at
    // the last. The path must not be empty, since its first element is read unconditionally.
    void dragAlong(std::initializer_list<QPoint> path, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint start = *path.begin();
        pointTo(start);
        QTest::mousePress(surface.get(), button, {}, start);
        QPoint last = start;
        for (const QPoint p : path) {
            // Qt wants NoButton as the button of a move and the held one among the buttons; a drag
            // is recognised by the latter.
            QMouseEvent move(QEvent::MouseMove, p, surface->mapToGlobal(p), Qt::NoButton, button, {});
            QApplication::sendEvent(surface.get(), &move);
            last = p;
        }
        QTest::mouseRelease(surface.get(), button, {}, last);
    }
    // Sets the number, the parameter and the operation together. The rest of sel is left as the
    // last click made it.
    void arm(std::uint16_t number, std::uint16_t parameter, std::function<void(TSelection&)> run) {
        sel.CommandNo = number;
        sel.TransferNumber = parameter;
        command = std::move(run);
    }

    std::unique_ptr<TEditStructure> surface;
    testing::ScriptedPrompter prompter;
    TSelection sel;
    std::function<void(TSelection&)> command;
};

TEST_F(EditStructureTest, ClickAddsAnAtomThirtyPixelsAlongTheSnappedDirection) {
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    clickAt({150, 150});
    ASSERT_EQ(mol().nAtoms(), 1u);
    EXPECT_EQ(at(1), QPoint(150, 150));
    // This click lands on the atom just made, so it grows a bond instead of placing a loose atom.
    // The pointer does not move while the button is down, and the bond goes to the right: 150 + 30
    // = 180.
    clickAt({150, 150});
    ASSERT_EQ(mol().nAtoms(), 2u);
    EXPECT_EQ(mol().nBonds(), 1u);
    EXPECT_EQ(at(2), QPoint(180, 150));
    EXPECT_TRUE(surface->IsModified());
    // The release must have ended the drag that the press began and turned the notification on
    // again.
    EXPECT_FALSE(surface->surface().dragging());
    EXPECT_TRUE(surface->NotificationEnable());
}

TEST_F(EditStructureTest, BondDragFollowsTheCursorInThirtyDegreeSteps) {
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    clickAt({150, 150});
    dragAlong({{150, 150}, {170, 160}, {160, 200}});  // towards 79 degrees: 90
    ASSERT_EQ(mol().nAtoms(), 2u);
    // The last position decides: from (150,150) to (160,200) is 10 across and 50 down, 78.7
    // degrees, and the nearest step is 90. Since y grows downwards, that is (150,180). The point
    // passed on the way, at about 27 degrees, would have given 30.
    EXPECT_EQ(at(2), QPoint(150, 180));
}

TEST_F(EditStructureTest, RingsOnEmptySpaceFusedAndSpiro) {
    arm(command::DrawCycle, 6, [this](TSelection& s) { surface->MakePoli(s); });
    clickAt({200, 150});
    ASSERT_EQ(mol().nAtoms(), 6u);
    ASSERT_EQ(mol().nBonds(), 6u);
    // Fused on the ring's first bond, clicked at its middle.
    clickAt((at(1) + at(2)) / 2);
    // A fused ring shares two atoms and one bond with the old one, so it brings four atoms and
    // five bonds: 6 + 4 = 10 and 6 + 5 = 11.
    EXPECT_EQ(mol().nAtoms(), 10u);
    EXPECT_EQ(mol().nBonds(), 11u);
    // Spiro on an atom of the new ring that has two neighbours.
    std::uint32_t free = 0;
    // Atoms 1 to 6 are the first ring, so the search begins at 7. It stops at the first match, and
    // 0 means that none was found.
    for (std::uint32_t a = 7; a <= mol().nAtoms() && free == 0; ++a)
        if (mol().atoms().GetNB(a) == 2) free = a;
    ASSERT_NE(free, 0u);
    clickAt(at(free));
    // A spiro ring shares a single atom, so it brings five atoms and six bonds: 10 + 5 = 15 and 11
    // + 6 = 17.
    EXPECT_EQ(mol().nAtoms(), 15u);
    EXPECT_EQ(mol().nBonds(), 17u);
}

TEST_F(EditStructureTest, ChainLengthFollowsTheDrag) {
    std::string prompt;
    // The callback stores the new text and hands back the one it replaced, which lets the surface
    // restore the old prompt when the drag is over.
    surface->FCommandChange = [&prompt](const std::string& text) { return std::exchange(prompt, text); };
    arm(command::DrawChain, 0, [this](TSelection& s) { surface->DrawChain(s); });
    dragAlong({{50, 150}, {100, 150}, {150, 150}});
    EXPECT_EQ(mol().nAtoms(), 5u) << "the start atom and four more over 100 pixels";
    EXPECT_EQ(mol().nBonds(), 4u);
    EXPECT_EQ(prompt, "");
}

TEST_F(EditStructureTest, CompassPointClickedDrawsTheBondThere) {
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    clickAt({200, 150});
    bool shown = false;
    std::uint16_t centre = 1;
    // Both arguments are passed by reference; shown reports whether the compass is now up.
    surface->SetCompass(shown, centre);
    ASSERT_TRUE(shown);
    // While the compass is up its twelve points are atoms of the molecule, here 2 to 13 beside the
    // centre, so a click finds them as it finds other atoms.
    ASSERT_EQ(mol().nAtoms(), 13u);
    sel.CHA1 = 1;
    // Replaces the fixture's handler, so the armed command no longer runs. The click now fills the
    // fields of a second click, the first being the centre put into CHA1 by hand.
    surface->OnSelection = [this, &shown](QWidget*, int, exchange::forms::TShiftState shift, int x, int y, int atom, int) {
        sel.CommandNo = command::Grid;
        sel.CHA2 = static_cast<std::uint16_t>(atom);
        sel.CurPos2 = {x, y};
        sel.MouseButton2 = (shift.buttons & Qt::LeftButton) ? 1 : 2;
        surface->MakeBond(sel, shown);
    };
    clickAt(at(5));  // the point below the atom
    EXPECT_EQ(mol().nBonds(), 1u);
    // The point clicked was atom 5 and the atom drawn there is number 2, so numbers read while the
    // compass was up do not hold after MakeBond.
    EXPECT_EQ(at(2), QPoint(200, 180));
    EXPECT_TRUE(surface->surface().compassPresent()) << "the compass moved to the new atom";
}

TEST_F(EditStructureTest, AtomLimitIsReportedThroughThePrompter) {
    for (int k = 0; k < 995; ++k) {
        core::TSingleAtom a{};
        core::TAtomArray::AtomZero(a);
        // Forty columns 8 pixels apart and rows 1 pixel apart fill x 30 to 342 and y 250 to 274,
        // which leaves the click at (200,80) on empty space.
        a.RX = 30 + (k % 40) * 8;
        a.RY = 250 + (k / 40);
        mol().atoms().Append(&a, 1);
    }
    mol().DefineConn();
    arm(command::DrawCycle, 6, [this](TSelection& s) { surface->MakePoli(s); });
    clickAt({200, 80});
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{" No more atoms can be added, overall maximum reached"});
    // The ring would have needed 995 + 6 = 1001 atoms. It is refused whole, with no part of it
    // left behind.
    EXPECT_EQ(mol().nAtoms(), 995u);
}

TEST_F(EditStructureTest, RotationSnapsNearFifteenDegrees) {
    arm(command::DrawChain, 0, [this](TSelection& s) { surface->DrawChain(s); });
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    clickAt({185, 150});
    clickAt({185, 150});
    ASSERT_EQ(mol().nAtoms(), 2u);
    arm(command::RotateMolecule, 0, [this](TSelection& s) { surface->Rotate(s); });
    // The whole path is worked out before the first event is sent, so the atom's movement during
    // the drag does not bend it.
    dragAlong({at(1), at(1) - QPoint(40, 0), at(1) - QPoint(78, 0)});
    const double degrees =
        std::atan2(mol().atoms().GetYCoor(2) - mol().atoms().GetYCoor(1), mol().atoms().GetXCoor(2) - mol().atoms().GetXCoor(1)) *
        180 / M_PI;
    // The two atoms were drawn on a horizontal line, so the direction from atom 1 to atom 2 is the
    // turn itself: 45 = 3 x 15. The narrow tolerance lets just a snapped angle pass.
    EXPECT_NEAR(degrees, 45, 1e-6);
}

TEST_F(EditStructureTest, MirrorKeepsTheConfiguration) {
    // A wedged stereo centre drawn by hand.
    auto add = [this](const char* symbol, double x, double y) {
        mol().AddAtom(static_cast<std::uint16_t>(core::TAtomArray::PositionOfAtom(symbol)), 0, x, y);
        // A new atom goes to the end of the list, so the count is its number.
        return static_cast<std::uint16_t>(mol().nAtoms());
    };
    const auto c = add("C", 200, 150), f = add("F", 230, 150), cl = add("Cl", 185, 176), br = add("Br", 185, 124);
    const auto h = add("H", 215, 124);
    // Bonds are numbered in the order they are added, so bond 1, wedged on the next line, is the
    // one from c to f.
    for (auto other : {f, cl, br, h}) mol().AddBond(c, other);
    mol().bonds().SetBondType(1, kWedgeUp);
    mol().DefineConn();
    std::uint16_t before = 0, after = 0;
    mol().AnalizeRS(c, before, false);
    // With no configuration found, both results could be 0 and the comparison below would pass
    // without proving anything.
    ASSERT_NE(before, 0);
    arm(command::MirrorX, 0, [this](TSelection& s) { surface->Mirror(s); });
    clickAt(at(c));
    mol().AnalizeRS(c, after, false);
    EXPECT_EQ(after, before);
    // An untouched molecule would keep its configuration too, so this shows that the fluorine
    // really went from the right of the centre to the left.
    EXPECT_LT(mol().atoms().GetXCoor(f), mol().atoms().GetXCoor(c)) << "mirrored";
}

TEST_F(EditStructureTest, DragThatThrowsRestoresTheSurface) {
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    clickAt({150, 150});
    // A group atom grown from the carbon is reported when the drag ends; the report fails.
    arm(command::ShortSpeedGroup, kGroupAtom, [this](TSelection& s) { surface->NewAtom(s); });
    surface->GroupSelection = [](QWidget*, int, int, int, int) { throw std::runtime_error("group list unavailable"); };
    std::string prompt = "Click on an atom";
    surface->FCommandChange = [&prompt](const std::string& text) { return std::exchange(prompt, text); };
    clickAt({150, 150});
    EXPECT_FALSE(surface->surface().dragging());
    EXPECT_TRUE(surface->NotificationEnable());
    EXPECT_EQ(prompt, "Click on an atom");
    // The exception does not come out of the click: its text is handed to the prompter instead.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"group list unavailable"});
    // The surface goes on working.
    surface->GroupSelection = nullptr;
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    clickAt({300, 100});
    // The first carbon, the group atom, which stays although its report failed, and the carbon
    // just placed.
    EXPECT_EQ(mol().nAtoms(), 3u);
}

TEST_F(EditStructureTest, ActivationFollowsTheActivateType) {
    std::vector<bool> notices;
    surface->OnActivate = [&notices](QWidget*, QWidget*, bool active) { notices.push_back(active); };
    surface->SetActivateType(atClick);
    QTest::mousePress(surface.get(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseRelease(surface.get(), Qt::LeftButton, {}, {20, 20});
    // Comparing the whole list also shows that the release brought no second notice.
    EXPECT_EQ(notices, std::vector<bool>{true});
    notices.clear();
    surface->SetActivateType(atNone);
    QTest::mouseDClick(surface.get(), Qt::LeftButton, {}, {20, 20});
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    // Focus changes may wait in the event queue, so each is let through before the next is asked
    // for.
    QApplication::processEvents();
    surface->setFocus();
    QApplication::processEvents();
    other.setFocus();
    QApplication::processEvents();
    // An empty list passes as well, so the test does not depend on the platform really moving the
    // focus.
    for (bool active : notices) EXPECT_FALSE(active) << "only the loss of focus with atNone";
}

TEST_F(EditStructureTest, RubberBandsShowDuringTheDragAndAreGoneAfterTheRelease) {
    arm(command::DrawCycle, 6, [this](TSelection& s) { surface->MakePoli(s); });
    clickAt({200, 150});
    arm(command::AtomC, kCarbon, [this](TSelection& s) { surface->NewAtom(s); });
    const QPoint start = at(1);
    pointTo(start);
    QTest::mousePress(surface.get(), Qt::LeftButton, {}, start);
    // Sent by hand, because dragAlong would also release the button and the picture must be taken
    // in the middle of the drag.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(-30, 40), surface->mapToGlobal(start + QPoint(-30, 40)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(surface.get(), &move);
    auto grey = [](const QImage& image) {
        int count = 0;
        // Counts exact matches, so pixels blended with the background by smoothing are left out.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(127, 127, 127);
        return count;
    };
    const QImage during = platform::qt::testing::screenshot(*surface, "edit_structure_bond_drag");
    EXPECT_GT(grey(during.convertToFormat(QImage::Format_RGB32)), 20);
    QTest::mouseRelease(surface.get(), Qt::LeftButton, {}, start + QPoint(-30, 40));
    const QImage after = platform::qt::testing::screenshot(*surface, "edit_structure_after_release");
    EXPECT_EQ(grey(after.convertToFormat(QImage::Format_RGB32)), 0);
    EXPECT_EQ(mol().nAtoms(), 7u);
    // A blank picture would have no grey either; this makes sure that the structure itself is
    // still drawn.
    EXPECT_GT(platform::qt::testing::darkPixels(after), platform::qt::testing::darkPixels(during) / 2);
}

}  // namespace
}  // namespace editor::forms
