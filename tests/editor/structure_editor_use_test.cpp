// The editor window used as a hand uses it: the pointer comes to a place, presses, drags, releases
// and presses again where it stands (what lies under the pointer after each gesture decides what
// the next click hits); an embedded editor woken by a click; the buttons that add custom templates,
// set up the speed bar and the printer, show help and add a record; damaged files told.
#include "editor/forms/structure_editor_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/commands.h"
#include "editor/editor_settings.h"
#include "editor/fast_templates.h"
#include "editor/forms/choice_dialogs.h"
#include "editor/forms/speedbar_setup.h"
#include "exchange/forms/print_preview.h"
#include "platform/qt/desktop.h"
#include "platform/scope_exit.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "platform/test_hooks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_window_fixture.h"
#include "tests/support/pictures.h"

namespace editor::forms {
namespace {

class EditorUseTest : public EditorWindowTest {
public:
    QWidget* surface() { return window->StructureWindow1; }
    // Widget point of a client point and of an atom.
    QPoint widgetPoint(QPoint client) { return client + surface()->contentsRect().topLeft(); }
    QPoint atAtom(std::uint32_t atom) {
        return widgetPoint({mol().XRoundForDC(mol().atoms().GetXCoor(atom)), mol().YRoundForDC(mol().atoms().GetYCoor(atom))});
    }
    // The pointer comes to p from aside, so that what stands there lights up.
    void pointTo(QPoint p) {
        QTest::mouseMove(surface(), p + QPoint(17, 23));
        QTest::mouseMove(surface(), p);
        sendMove(p, Qt::NoButton);
    }
    void sendMove(QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, p, surface()->mapToGlobal(p), Qt::NoButton, buttons, {});
        QApplication::sendEvent(surface(), &move);
    }
    // Press at from, drag in steps to to, release there; the pointer stays at to.
    void drag(QPoint from, QPoint to) {
        pointTo(from);
        QTest::mousePress(surface(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) sendMove(from + (to - from) * step / 4, Qt::LeftButton);
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, to);
    }
    // A click where the pointer already stands: no move comes first.
    void clickInPlace(QPoint p) {
        QTest::mousePress(surface(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, p);
    }
    // The atoms that stand on another atom's point.
    int coincidingAtoms() {
        int count = 0;
        for (std::uint32_t a = 1; a <= mol().nAtoms(); ++a)
            for (std::uint32_t b = a + 1; b <= mol().nAtoms(); ++b)
                count += std::abs(mol().atoms().GetXCoor(a) - mol().atoms().GetXCoor(b)) < 1 &&
                         std::abs(mol().atoms().GetYCoor(a) - mol().atoms().GetYCoor(b)) < 1;
        return count;
    }
    int neighbours(std::uint32_t atom) {
        int count = 0;
        for (std::uint32_t b = 1; b <= mol().nBonds(); ++b)
            count += mol().bonds().GetAtomNumber(b, 1) == static_cast<std::int32_t>(atom) ||
                     mol().bonds().GetAtomNumber(b, 2) == static_cast<std::int32_t>(atom);
        return count;
    }
};

// A click on atom A, a drag from A that makes B, and a click where the drag ended: the click hits
// B, whatever was lit when the drag began, so no atom lands on another.
TEST_F(EditorUseTest, AClickAfterADragHitsWhatTheDragLeftUnderThePointer) {
    open();
    ASSERT_EQ(window->commands().selection().CommandNo, command::AtomC);
    const QPoint a = widgetPoint({200, 200});
    pointTo(a);
    clickInPlace(a);
    ASSERT_EQ(mol().nAtoms(), 1u);
    // The bond keeps its length: released one bond length to the right, the pointer stands on B.
    const QPoint end = atAtom(1) + QPoint(30, 0);
    drag(atAtom(1), end);
    ASSERT_EQ(mol().nAtoms(), 2u);
    ASSERT_EQ(atAtom(2), end);
    clickInPlace(end);
    platform::qt::testing::screenshot(*parent, "editor_click_after_drag");
    EXPECT_EQ(mol().nAtoms(), 3u);
    EXPECT_EQ(coincidingAtoms(), 0);
    EXPECT_EQ(neighbours(1), 1) << "the third atom hangs on B, not on A";
    EXPECT_EQ(neighbours(2), 2);
}

// "Unconnected atom!" tells of the lone atom just placed; once a bond is drawn from it the status
// line shows the command's prompt again, and the drag does not bring the notice back.
TEST_F(EditorUseTest, TheUnconnectedAtomNoticeGoesOnceTheAtomIsBonded) {
    open();
    const QPoint a = widgetPoint({200, 200});
    pointTo(a);
    clickInPlace(a);
    EXPECT_EQ(window->messageLines().join(QString()), "Unconnected atom!");
    drag(atAtom(1), atAtom(1) + QPoint(30, 0));
    ASSERT_EQ(mol().nAtoms(), 2u);
    EXPECT_EQ(window->messageLines().join(QString()).toStdString(), current().CM3);
}

// After a click that added an atom, a second click where the pointer stands hits the atom that is
// there now, not empty space.
TEST_F(EditorUseTest, AClickAfterAClickHitsTheNewAtom) {
    open();
    const QPoint a = widgetPoint({200, 200});
    pointTo(a);
    clickInPlace(a);
    clickInPlace(a);
    EXPECT_EQ(mol().nAtoms(), 2u);
    EXPECT_EQ(coincidingAtoms(), 0);
}

TEST_F(EditorUseTest, APressAfterAChainDragGrowsNoSecondChainFromTheRingAtom) {
    open();
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<TNumberDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->NumberText->setText("6");
        dialog->BitOK->click();
    });
    window->paletteButton(command::DrawCycle)->click();
    pointTo(widgetPoint({250, 200}));
    clickInPlace(widgetPoint({250, 200}));
    const std::uint32_t ringAtoms = mol().nAtoms();
    ASSERT_GE(ringAtoms, 5u);
    window->paletteButton(command::DrawChain)->click();
    ASSERT_EQ(window->commands().selection().CommandNo, command::DrawChain);
    std::uint32_t start = 1;
    for (std::uint32_t a = 2; a <= ringAtoms; ++a)
        if (atAtom(a).x() > atAtom(start).x()) start = a;
    const QPoint end = atAtom(start) + QPoint(90, 0);
    drag(atAtom(start), end);
    const std::uint32_t afterChain = mol().nAtoms();
    ASSERT_GT(afterChain, ringAtoms);
    QTest::mousePress(surface(), Qt::LeftButton, {}, end);
    for (int step = 1; step <= 4; ++step) sendMove(end + QPoint(0, 20 * step), Qt::LeftButton);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, end + QPoint(0, 80));
    platform::qt::testing::screenshot(*parent, "editor_press_after_chain");
    EXPECT_EQ(neighbours(start), 3) << "the ring atom keeps its one chain";
    EXPECT_GT(mol().nAtoms(), afterChain);
    EXPECT_EQ(coincidingAtoms(), 0);
}

TEST_F(EditorUseTest, AClickAfterATemplateDragHitsTheTemplateNotTheAtomItHangsOn) {
    {
        TFastTemplates index(folder / "FTempl.tdb");
        index.load();
        auto propane = testing::chainMolecule(3);
        ASSERT_EQ(index.add(static_cast<std::int16_t>(0x4000 | 'Q'), *propane, 1, 0), TFastTemplates::AddResult::Added);
    }
    open();
    const QPoint a = widgetPoint({200, 200});
    pointTo(a);
    clickInPlace(a);
    ASSERT_EQ(mol().nAtoms(), 1u);
    QTest::keyClick(surface(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(window->commands().selection().CommandNo, command::Ring);
    const QPoint end = atAtom(1) + QPoint(50, 40);
    drag(atAtom(1), end);
    const std::uint32_t afterTemplate = mol().nAtoms();
    ASSERT_GT(afterTemplate, 1u);
    const int onA = neighbours(1);
    clickInPlace(end);
    EXPECT_EQ(neighbours(1), onA) << "a second template does not hang on the first atom";
    EXPECT_EQ(coincidingAtoms(), 0);
}

// After the drawing was refitted to a new surface size (a resize, the "Menu" toggle), what is drawn
// away from any bond (a ring or a chain on empty space, a bond from a lone atom) takes the
// drawing's bond length, so that one drawing keeps one scale.
TEST_F(EditorUseTest, NewPartsTakeTheBondLengthOfTheRefittedDrawing) {
    struct Case {
        const char* name;
        bool menuToggle;
        std::function<void(EditorUseTest&)> drawNew;
    };
    const Case cases[] = {
        {"ring on empty space after a resize", false,
         [](EditorUseTest& t) {
             QTimer::singleShot(0, [] {
                 auto* dialog = dynamic_cast<TNumberDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(dialog, nullptr);
                 dialog->NumberText->setText("6");
                 dialog->BitOK->click();
             });
             t.window->paletteButton(command::DrawCycle)->click();
             t.pointTo(t.widgetPoint({40, 40}));
             t.clickInPlace(t.widgetPoint({40, 40}));
         }},
        {"chain on empty space after the Menu toggle", true,
         [](EditorUseTest& t) {
             t.window->paletteButton(command::DrawChain)->click();
             t.drag(t.widgetPoint({40, 40}), t.widgetPoint({40, 40}) + QPoint(250, 0));
         }},
        {"bond from a lone atom after a resize", false,
         [](EditorUseTest& t) {
             t.window->paletteButton(command::AtomC)->click();
             t.pointTo(t.widgetPoint({40, 40}));
             t.clickInPlace(t.widgetPoint({40, 40}));
             t.pointTo(t.atAtom(t.mol().nAtoms()));
             t.clickInPlace(t.atAtom(t.mol().nAtoms()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        mol().MoleculeCopy(testing::chainMolecule(4).get());
        mol().DefineConn();
        if (c.menuToggle) window->SpeedChangeMenu->click();
        else window->resize(700, 480);
        window->StructureWindow1->RescaleStructure();
        window->StructureWindow1->repaint();
        QApplication::processEvents();
        const std::uint32_t oldBonds = mol().nBonds();
        const double refitted = mol().BondLength(1);
        ASSERT_GT(refitted, 40) << "the chain was fitted to the surface";
        c.drawNew(*this);
        ASSERT_GT(mol().nBonds(), oldBonds);
        const double scale = mol().BondLength(1);
        for (std::uint32_t b = oldBonds + 1; b <= mol().nBonds(); ++b)
            EXPECT_NEAR(mol().BondLength(b), scale, scale * 0.02) << "bond " << b;
        window.reset();
        parent.reset();
    }
}

// An editor embedded inactive wakes at the click its host chose, and that click only wakes it.
TEST_F(EditorUseTest, TheChosenClickWakesAnInactiveEditor) {
    for (const TxActivateType type : {atxClick, atxDblClk}) {
        SCOPED_TRACE(type == atxClick ? "click" : "double click");
        open();
        int activations = 0;
        window->OnActivate = [&activations](QWidget*) { ++activations; };
        window->Set_ActivateType(type);
        window->Set_ActiveState(false);
        ASSERT_FALSE(window->PanelEdit->isVisible());
        const QPoint p = widgetPoint({200, 200});
        pointTo(p);
        clickInPlace(p);
        EXPECT_EQ(window->Get_ActiveState(), type == atxClick);
        if (type == atxDblClk) QTest::mouseDClick(surface(), Qt::LeftButton, {}, p);
        EXPECT_TRUE(window->Get_ActiveState());
        EXPECT_TRUE(window->PanelEdit->isVisible()) << "the tools are shown";
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(mol().nAtoms(), 0u) << "the waking click draws nothing";
        pointTo(p);
        clickInPlace(p);
        EXPECT_EQ(mol().nAtoms(), 1u) << "the next click draws";
        window.reset();
        parent.reset();
    }
}

// The help buttons work when the help file is there and are disabled when it is not.
TEST_F(EditorUseTest, HelpButtonsShowTheHelpFileOrAreDisabledWithoutOne) {
    const std::uint16_t help[] = {command::SpeedHelpIndex, command::SpeedHelpKeyboard, command::SpeedHelpCommands,
                                  command::SpeedHelpOnHelp};
    open();
    for (const std::uint16_t number : help) {
        ASSERT_NE(window->paletteButton(number), nullptr) << number;
        EXPECT_FALSE(window->paletteButton(number)->isEnabled()) << number;
    }
    EXPECT_TRUE(window->paletteButton(command::SpeedHelpAbout)->isEnabled());
    window.reset();
    parent.reset();

    std::ofstream(folder / "str.hlp") << "help";
    std::vector<QUrl> shown;
    platform::qt::setAddressSink([&shown](const QUrl& address) { shown.push_back(address); });
    const platform::ScopeExit restore([] { platform::qt::setAddressSink({}); });
    open();
    for (const std::uint16_t number : help) {
        ASSERT_TRUE(window->paletteButton(number)->isEnabled()) << number;
        window->paletteButton(number)->click();
    }
    ASSERT_EQ(shown.size(), 4u);
    for (const QUrl& address : shown) EXPECT_EQ(address.toLocalFile().toStdString(), (folder / "str.hlp").string());
}

// Template and list files that could not be read are told once, when the window first shows.
TEST_F(EditorUseTest, DamagedFilesAreToldOnce) {
    std::ofstream(folder / "nonsense.ctl", std::ios::binary) << "\xFF\xFF\x01";
    open();
    ASSERT_EQ(window->damagedFiles().size(), 1u);
    QApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].first, MessageKind::Warning);
    EXPECT_EQ(prompter.messages[0].second, window->damagedFiles()[0]);
    parent->hide();
    parent->show();
    QApplication::processEvents();
    EXPECT_EQ(prompter.messages.size(), 1u);
}

// New adds a record when the host lets it, and the record stepping then offers both records.
TEST_F(EditorUseTest, NewAddsARecordThatTheRecordSteppingOffers) {
    open();
    bool allow = false;
    window->OnNewClick = [&allow](QWidget*, bool& canAdd) { canAdd = allow; };
    window->Set_ShowNew(true);
    window->SetDatabaseCommunication(1, 1);
    ASSERT_TRUE(window->BitNew->isVisible());
    ASSERT_FALSE(window->rxSpinRecord->isEnabled());
    window->BitNew->click();
    EXPECT_EQ(window->Get_DataCount(), 1) << "the host said no";
    allow = true;
    window->BitNew->click();
    EXPECT_EQ(window->Get_DataCount(), 2);
    EXPECT_TRUE(window->rxSpinRecord->isEnabled());
    EXPECT_EQ(window->rxSpinRecord->maximum(), 2);
    EXPECT_EQ(window->rxSpinRecord->value(), 2);
}

// "Add..." on the Templates page and in the Custom menu: the chosen template file becomes a custom
// template button; a file that cannot be read adds none.
TEST_F(EditorUseTest, AddMakesTheChosenTemplateFileACustomTemplateButton) {
    platform::MemoryStream stream;
    testing::chainMolecule(3)->SaveToStream(stream);
    std::ofstream(root / "propane.tpl", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data().data()), static_cast<std::streamsize>(stream.data().size()));
    std::ofstream(root / "broken.tpl", std::ios::binary) << "no structure";
    std::string chosen;
    QStringList filters;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        filters = files.nameFilters();
        files.selectFile(QString::fromStdString(chosen));
        return static_cast<int>(QDialog::Accepted);
    });
    const platform::ScopeExit restore([] { platform::qt::setModalRunner({}); });
    open();
    auto customButtons = [this] {
        std::vector<std::string> hints;
        for (const TShortSpeedButton* b : window->page(Page::Templates)->findChildren<TShortSpeedButton*>())
            if (b->Tag == command::CustomTemplate) hints.push_back(b->Hint.substr(0, b->Hint.find('|')));
        return hints;
    };
    chosen = (root / "propane.tpl").string();
    window->AddTemplate->click();
    EXPECT_EQ(filters.size(), 1) << "template files only";
    EXPECT_EQ(customButtons(), std::vector<std::string>{chosen});
    chosen = (root / "broken.tpl").string();
    window->AddTemplate->click();
    EXPECT_EQ(customButtons().size(), 1u);
    chosen = (root / "propane.tpl").string();
    QMenu* custom = window->findChild<QMenu*>("Custom1");
    ASSERT_NE(custom, nullptr);
    custom->actions().front()->trigger();
    EXPECT_EQ(customButtons().size(), 2u) << "the menu's Add... adds as the button does";
}

// The speed-bar setup offers the custom template and custom atom buttons, and after OK their
// copies stand on the speed bar and do what the buttons do.
TEST_F(EditorUseTest, SpeedBarSetupKeepsCustomTemplateAndCustomAtomButtons) {
    platform::MemoryStream stream;
    testing::chainMolecule(3)->SaveToStream(stream);
    std::ofstream(root / "propane.tpl", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data().data()), static_cast<std::streamsize>(stream.data().size()));
    writeSettings("[CUSTOM]\nNTemplates=1\nTemplate1=" + (root / "propane.tpl").string() + "\nNAtoms=1\nAtom1=5\n");
    open();
    ASSERT_NE(window->customButton(command::CustomAtom), nullptr);
    ASSERT_NE(window->customButton(command::CustomTemplate), nullptr);
    QTimer::singleShot(0, [] {
        auto* setup = dynamic_cast<TSpeedbarSetup*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        for (const int tag : {int(command::CustomTemplate), int(command::CustomAtom)}) {
            const std::vector<int> proposed = setup->Proposed();
            const auto row = std::find(proposed.begin(), proposed.end(), tag) - proposed.begin();
            ASSERT_LT(row, static_cast<long>(proposed.size())) << tag << " is offered";
            setup->ProposedItems->clearSelection();
            setup->ProposedItems->item(static_cast<int>(row))->setSelected(true);
            setup->AddClick();
        }
        setup->BitOK->click();
    });
    window->paletteButton(command::SpeedOptionsSpeedbar)->click();
    const auto buttons = window->speedBarButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->Tag, command::CustomTemplate);
    EXPECT_EQ(buttons[1]->Tag, command::CustomAtom);
    EXPECT_FALSE(buttons[0]->icon().isNull()) << "the template's picture";
    buttons[1]->click();
    EXPECT_EQ(window->commands().selection().CommandNo, command::AtomPeriodic);
    EXPECT_EQ(window->commands().selection().TransferNumber, 5) << "boron, the custom atom";
}

// The printer chosen in the printer setup is the one printing uses.
TEST_F(EditorUseTest, PrinterSetupChoosesThePrinterThatPrintingUses) {
    const QString target = QString::fromStdString((root / "chosen.pdf").string());
    QPrinter* offered = nullptr;
    platform::qt::setModalRunner([&](QDialog& dialog) {
        auto& setup = dynamic_cast<QPrintDialog&>(dialog);
        offered = setup.printer();
        offered->setOutputFileName(target);
        return static_cast<int>(QDialog::Accepted);
    });
    const platform::ScopeExit restore([] { platform::qt::setModalRunner({}); });
    open();
    window->paletteButton(command::SpeedFilePrinterSetup)->click();
    EXPECT_EQ(offered, &exchange::forms::currentPrinter());
    EXPECT_EQ(exchange::forms::currentPrinter().outputFileName(), target);
    exchange::forms::currentPrinter().setOutputFileName({});
}

}  // namespace
}  // namespace editor::forms
