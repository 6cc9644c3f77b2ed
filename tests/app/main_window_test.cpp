// Quorvex's main window, headless, on a formula index written at test time: the start-up load,
// the searches, what each level of the tree shows, the web look-ups, the scale and the zoom.
// Message and input boxes go to the test instead of waiting for a click. Pictures of the window at
// each level are left under the build folder ("tests/screenshots/quorvex_*.png") for a person to
// look at.
#include "app/forms/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "app/forms/program_state.h"
#include "app/forms/term_picker.h"
#include "app/local_database_manager.h"
#include "app/term_dictionaries.h"
#include "app/urb_file.h"
#include "core/chem_codes.h"
#include "editor/forms/structure_editor_dialog.h"
#include "exchange/exchange_formats.h"
#include "exchange/forms/structure_open_dialog.h"
#include "exchange/good_urls.h"
#include "exchange/plugin_registries.h"
#include "exchange/smiles_reader.h"
#include "exchange/test_hooks.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout/test_hooks.h"
#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "platform/test_hooks.h"
#include "platform/text_codec.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/pictures.h"
#include "tests/support/search_fixture.h"
#include "tools/editor_data.h"
#include "tools/ldb_builder.h"
#include "tools/urb_builder.h"

namespace app::testing {
using namespace app::forms;
namespace {

// The captions of the children of parent, which is opened first.
std::vector<std::string> captions(QAbstractItemModel& model, const QModelIndex& parent = {}) {
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts.push_back(model.index(row, 0, parent).data().toString().toStdString());
    return texts;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testFolder();
        platform::setUserConfigFolder(folder_ / "settings");
        platform::setProgramFolder(folder_);
        platform::qt::setModalRunner([this](QDialog& dialog) { return answer(dialog); });
        platform::qt::setAddressSink([this](const QUrl& address) { addresses_.push_back(address.toEncoded().toStdString()); });
    }
    void TearDown() override {
        window_.reset();
        platform::qt::setModalRunner({});
        platform::qt::setAddressSink({});
        FreeTermDictionaries();
        platform::setUserConfigFolder({});
        exchange::FreeGoodURLs();
        platform::setProgramFolder({});
    }

    // What start-up does before the window exists.
    void loadFolder() {
        exchange::LoadGoodURLs();
        LoadTermDictionaries();
    }
    TFormFormula& open() {
        loadFolder();
        window_ = std::make_unique<TFormFormula>();
        window_->resize(900, 620);
        window_->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->engine() != nullptr || !messages_.empty(); }, 10000));
        return *window_;
    }
    TFormFormula& openFixture() {
        writeSearchFixture(folder_);
        return open();
    }

    int answer(QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            messages_.push_back(box->text().toStdString());
            const int button = box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Close;
            if (!boxScreenshot_.empty()) {
                box->show();
                platform::qt::testing::screenshot(*box, "quorvex_" + std::exchange(boxScreenshot_, {}));
            }
            // A box runs its own loop, as it does for a user: what was queued before it runs inside
            // it, and then the box is answered.
            QMetaObject::invokeMethod(
                box, [box, button] { box->done(button); }, Qt::QueuedConnection);
            return box->exec();
        }
        if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
            prompts_.push_back(input->windowTitle().toStdString());
            if (queries_.empty()) return QDialog::Rejected;
            input->setTextValue(QString::fromStdString(queries_.front()));
            queries_.pop_front();
            return QDialog::Accepted;
        }
        if (auto* editor = dynamic_cast<editor::forms::TFormSEDialog*>(&dialog)) {
            ++editorsOpened_;
            editorWasQuery_ = editor->IsQuery();
            if (!drawInEditor_) return editor::forms::kModalCancel;
            // Offscreen windows do not stack: the pointer finds the first window under it, so the
            // dialog stands clear of the main window.
            editor->move(window_->frameGeometry().bottomLeft() + QPoint(0, 10));
            editor->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
            drawInEditor_(*editor);
            return editor->result();
        }
        if (auto* picker = dynamic_cast<TFormDisplayList*>(&dialog)) {
            for (int row = 0; row < picker->ListTerms->count(); ++row) {
                QListWidgetItem* item = picker->ListTerms->item(row);
                if (item->text().toStdString().find(termToTick_) == std::string::npos) continue;
                picker->ListTerms->setCurrentRow(row);
                item->setCheckState(Qt::Checked);
            }
            return QDialog::Accepted;
        }
        ADD_FAILURE() << "an unexpected dialog";
        return QDialog::Rejected;
    }
    std::string lastMessage() const { return messages_.empty() ? std::string() : messages_.back(); }

    // The row of the node with that caption among the children of parent, opened first.
    QModelIndex node(const QModelIndex& parent, const std::string& caption) {
        ResultTreeModel& model = *window_->treeModel();
        if (model.canFetchMore(parent)) model.fetchMore(parent);
        for (int row = 0; row < model.rowCount(parent); ++row)
            if (model.index(row, 0, parent).data().toString().toStdString() == caption) return model.index(row, 0, parent);
        ADD_FAILURE() << "no node " << caption;
        return {};
    }
    QModelIndex firstChild(const QModelIndex& parent) {
        ResultTreeModel& model = *window_->treeModel();
        if (model.canFetchMore(parent)) model.fetchMore(parent);
        return model.index(0, 0, parent);
    }
    void select(const QModelIndex& index) {
        window_->TreeView->scrollTo(index);
        window_->TreeView->setCurrentIndex(index);
        QApplication::processEvents();
    }
    // The node at the end of a path of captions from the top of the tree.
    QModelIndex at(const std::vector<std::string>& captions) {
        QModelIndex index;
        for (const std::string& caption : captions) index = node(index, caption);
        return index;
    }
    static std::vector<std::string> path(std::vector<std::string> parent, const std::string& caption) {
        parent.push_back(caption);
        return parent;
    }
    bool shown(const QWidget* widget) const { return widget->isVisibleTo(window_.get()); }

    // What the right half shows for a node: the detail panels that are on screen (the others are
    // not), whether the catalogue button is on, the structure the web search would look up.
    struct Level {
        const char* screenshot = "";
        std::vector<std::string> path;
        std::set<std::string> panels{};
        std::int32_t structure = -1;
        bool catalogue = false;
        std::function<void(TFormFormula&)> holds = [](TFormFormula&) {};
    };
    void expectDetails(const Level& level) {
        for (const char* panel :
             {"PanelMemo", "PanelScroll", "SpeedZoom", "Speed100", "PanelTerms", "MemoBibliography", "ImageInfo"}) {
            EXPECT_EQ(shown(window_->findChild<QWidget*>(panel)), level.panels.contains(panel)) << panel;
        }
        EXPECT_EQ(window_->shownStructure(), level.structure);
        EXPECT_EQ(window_->SpeedVelard->isEnabled(), level.catalogue);
        EXPECT_EQ(window_->SpeedInternet->isEnabled(), level.structure > 0);
        level.holds(*window_);
    }
    void screenshot(const std::string& name) {
        EXPECT_FALSE(platform::qt::testing::isBlank(platform::qt::testing::screenshot(*window_, "quorvex_" + name)));
    }

    std::filesystem::path folder_;
    std::unique_ptr<TFormFormula> window_;
    std::vector<std::string> messages_, prompts_, addresses_;
    std::string boxScreenshot_;  // the next message box is left as a picture of that name
    std::deque<std::string> queries_;
    std::string termToTick_;
    // Draws in the structure editor dialog and closes it; none: the dialog is cancelled.
    std::function<void(editor::forms::TFormSEDialog&)> drawInEditor_;
    int editorsOpened_ = 0;
    bool editorWasQuery_ = false;
};

// What a chemist does in the editor dialog.
namespace drawing {

using editor::forms::TFormSEDialog;

QPoint at(TFormSEDialog& dialog, std::uint32_t atom) {
    const geometry::TEditedMolecule& mol = dialog.SEActive->SE->Document().molecule();
    return {mol.XRoundForDC(mol.atoms().GetXCoor(atom)), mol.YRoundForDC(mol.atoms().GetYCoor(atom))};
}

void clickAt(TFormSEDialog& dialog, QPoint p) {
    QWidget* surface = dialog.SEActive->SE->StructureWindow1;
    QTest::mouseMove(surface, p + QPoint(17, 23));
    QTest::mouseMove(surface, p);
    QTest::mouseClick(surface, Qt::LeftButton, {}, p);
}

// A six-membered ring from its key, then every second ring bond made double.
void benzene(TFormSEDialog& dialog) {
    auto* surface = dialog.SEActive->SE->StructureWindow1;
    const geometry::TEditedMolecule& mol = surface->Document().molecule();
    QTest::keyClick(surface, Qt::Key_6, Qt::ControlModifier);
    clickAt(dialog, {surface->width() / 2, surface->height() / 2});
    QTest::keyClick(surface, Qt::Key_2);

    for (std::uint32_t b : {1u, 3u, 5u})
        clickAt(dialog, (at(dialog, mol.bonds().GetAtomNumber(b, 1)) + at(dialog, mol.bonds().GetAtomNumber(b, 2))) / 2);
}

void ok(TFormSEDialog& dialog) { QTest::mouseClick(dialog.SEActive->SE->BitOK, Qt::LeftButton); }

// The molecule handed in as a Variant, then OK.
std::function<void(TFormSEDialog&)> structure(std::shared_ptr<core::TSimpleMolecule> molecule) {
    return [molecule](TFormSEDialog& dialog) {
        dialog.SetMolecule(molecule->Structure());
        ok(dialog);
    };
}

}  // namespace drawing

const std::vector<std::string> kAllFormulas{"C2H6O", "C4H8",  "C5H5N", "C6H6",   "C7H8",  "C8H10",
                                            "C8H12", "C8H14", "C9H12", "C9H12O", "C10H12"};

TEST_F(MainWindow, LoadsTheIndexOfItsFolderAndShowsEachLevel) {
    TFormFormula& window = openFixture();
    EXPECT_EQ(window.windowTitle().toStdString(), "Система поиска структурных данных");
    EXPECT_TRUE(messages_.empty()) << lastMessage();
    EXPECT_FALSE(shown(window.PanelSplash));
    EXPECT_EQ(captions(*window.treeModel()), kAllFormulas);
    for (QWidget* button : {static_cast<QWidget*>(window.SpeedFormulaSearch), static_cast<QWidget*>(window.SpeedNameSearch),
                            static_cast<QWidget*>(window.SpeedTermSearch), static_cast<QWidget*>(window.SpeedClear),
                            static_cast<QWidget*>(window.SpeedExactSearch), static_cast<QWidget*>(window.SpeedFragmentSearch)})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();

    const std::vector<std::string> benzene{"C6H6", "бензол|Benzene"};
    const std::vector<std::string> reference = path(benzene, "Ж. орг. химии");
    const std::vector<std::string> reaction = path(reference, "C6H6+C2H6O = C8H10");
    const Level levels[] = {
        {.screenshot = "1_formula", .path = {"C6H6"}},
        {.screenshot = "2_structure",
         .path = benzene,
         .panels = {"PanelMemo", "PanelScroll", "SpeedZoom", "Speed100"},
         .structure = 1,
         .holds =
             [](TFormFormula& w) {
                 EXPECT_EQ(w.MemoName->toPlainText().toStdString(),
                           "Систематическое название: бензол\nТривиальное название: Benzene");
                 ASSERT_NE(w.ImageStructure->picture(), nullptr);
                 EXPECT_FALSE(w.ImageStructure->picture()->empty());
             }},
        {.screenshot = "3_reference",
         .path = reference,
         .panels = {"PanelTerms", "MemoBibliography"},
         .structure = 1,
         .catalogue = true,
         .holds =
             [](TFormFormula& w) {
                 EXPECT_EQ(w.MemoBibliography->toPlainText().toStdString(), "Ж. орг. химии 1985, 21, 512");
                 ASSERT_EQ(w.ListTerms->count(), 1);
                 EXPECT_EQ(w.ListTerms->item(0)->text().toStdString(), "ИК-спектры поглощения: в газе");
             }},
        {.screenshot = "4_reaction",
         .path = reaction,
         .panels = {"PanelScroll", "SpeedZoom", "Speed100"},
         .structure = 1,
         .holds =
             [](TFormFormula& w) {
                 ASSERT_NE(w.ImageStructure->picture(), nullptr);
                 const QModelIndex shown = w.TreeView->currentIndex();
                 EXPECT_EQ(captions(*w.treeModel(), shown),
                           (std::vector<std::string>{"Сведения о реакции", "Стадия 1", "Стадия 2"}));
             }},
        // The information picture holds the comment and the product line whole.
        {.screenshot = "5_reaction_info",
         .path = path(reaction, "Сведения о реакции"),
         .panels = {"PanelTerms", "ImageInfo"},
         .holds =
             [](TFormFormula& w) {
                 const QFontMetrics metrics(w.Label1->font());
                 EXPECT_GT(w.ImageInfo->pixmap().width(), metrics.horizontalAdvance("Продукт: информация о выходе отсутствует"));
                 EXPECT_GE(w.ImageInfo->pixmap().height(), 3 * metrics.height());
                 EXPECT_EQ(w.ListTerms->count(), 0);
             }},
        // Stage 2: ethanol as solvent at 80; the picture keeps its own size and is not zoomed.
        {.screenshot = "6_stage",
         .path = path(reaction, "Стадия 2"),
         .panels = {"PanelScroll"},
         .holds =
             [](TFormFormula& w) {
                 ASSERT_NE(w.ImageStructure->picture(), nullptr);
                 const platform::Size size = w.ImageStructure->picture()->extent();
                 EXPECT_EQ(w.ImageStructure->size(), QSize(size.width, size.height));
             }},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.screenshot);
        select(at(level.path));
        expectDetails(level);
        screenshot(level.screenshot);
    }
    EXPECT_TRUE(messages_.empty()) << lastMessage();
}

TEST_F(MainWindow, SearchesRebuildTheTreeAndReportWhatTheyFound) {
    TFormFormula& window = openFixture();
    ResultTreeModel& model = *window.treeModel();

    queries_ = {"C8H10"};
    window.SpeedFormulaSearchClick();
    EXPECT_EQ(prompts_.back(), "Поиск по молекулярной формуле");
    EXPECT_EQ(lastMessage(), "Найдено 1 молекулярных формул и 2 структур.");
    EXPECT_EQ(captions(model), std::vector<std::string>{"C8H10"});

    window.CheckFound->setChecked(true);
    queries_ = {"КСИЛ"};
    window.SpeedNameSearchClick();
    EXPECT_EQ(prompts_.back(), "Поиск по систематическому и тривиальному названию");
    EXPECT_EQ(lastMessage(), "Найдено 1 молекулярных формул и 1 структур.");
    EXPECT_EQ(captions(model, node({}, "C8H10")), std::vector<std::string>{"о-Ксилол"});

    // Nothing within the found: the previous results stay.
    queries_ = {"пиридин"};
    window.SpeedNameSearchClick();
    EXPECT_EQ(lastMessage(), "По запросу ничего не найдено. Попробуйте отключить опцию \"Поиск в найденном\".");
    EXPECT_EQ(captions(model), std::vector<std::string>{"C8H10"});

    window.CheckFound->setChecked(false);
    termToTick_ = "ИК-спектры поглощения";
    window.SpeedTermSearchClick();
    EXPECT_EQ(lastMessage(), "Найдено 2 молекулярных формул и 2 структур.");
    EXPECT_EQ(captions(model), (std::vector<std::string>{"C6H6", "C7H8"}));

    queries_ = {"пиридин"};
    window.SpeedNameSearchClick();
    EXPECT_EQ(lastMessage(), "Найдено 1 молекулярных формул и 1 структур.");
    queries_ = {"Xe"};
    window.SpeedFormulaSearchClick();
    EXPECT_EQ(lastMessage(), "По запросу ничего не найдено.");
    EXPECT_EQ(captions(model), std::vector<std::string>{"C5H5N"});

    const std::size_t shownMessages = messages_.size();
    window.SpeedClearClick();
    EXPECT_EQ(captions(model), kAllFormulas);
    queries_ = {"C>"};
    window.SpeedFormulaSearchClick();
    EXPECT_EQ(lastMessage(), "Невозможно распознать запрос.");
    window.SpeedNameSearchClick();  // cancelled: no query left
    EXPECT_EQ(messages_.size(), shownMessages + 1);
    EXPECT_EQ(captions(model), kAllFormulas);
}

TEST_F(MainWindow, FragmentDrawnInTheEditorFindsEveryBenzeneRing) {
    // The sample folder holds the editor's data files: its template sets are offered.
    tools::writeEditorData(folder_);
    TFormFormula& window = openFixture();
    drawInEditor_ = [](editor::forms::TFormSEDialog& dialog) {
        for (int templateSet = 601; templateSet <= 605; ++templateSet)
            EXPECT_TRUE(dialog.SEActive->SE->paletteButton(templateSet)->isEnabled()) << templateSet;
        drawing::benzene(dialog);
        EXPECT_FALSE(platform::qt::testing::isBlank(platform::qt::testing::screenshot(dialog, "quorvex_fragment_query")));
        drawing::ok(dialog);
    };
    window.SpeedFragmentSearchClick();
    EXPECT_TRUE(editorWasQuery_);
    EXPECT_EQ(lastMessage(), "Найдено 6 молекулярных формул и 7 структур.");
    EXPECT_EQ(captions(*window.treeModel()), (std::vector<std::string>{"C6H6", "C7H8", "C8H10", "C9H12", "C9H12O", "C10H12"}));
    EXPECT_EQ(captions(*window.treeModel(), node({}, "C8H10")), (std::vector<std::string>{"Этилбензол", "о-Ксилол"}));
    select(node(node({}, "C7H8"), "Толуол"));
    screenshot("fragment_hits");

    // Cancelled, or OK on nothing drawn: the results stay, and an empty query says it found nothing.
    const std::size_t shownMessages = messages_.size();
    drawInEditor_ = nullptr;
    window.SpeedFragmentSearchClick();
    EXPECT_EQ(messages_.size(), shownMessages);
    drawInEditor_ = drawing::ok;
    window.SpeedFragmentSearchClick();
    EXPECT_EQ(lastMessage(), "По запросу ничего не найдено.");
    EXPECT_EQ(captions(*window.treeModel()).size(), 6u);
}

// The atoms of a molecule moved to their centroid and scaled to unit spread.
std::vector<std::pair<double, double>> normalisedAtoms(const core::TSimpleMolecule& mol) {
    std::vector<std::pair<double, double>> points;
    double cx = 0, cy = 0, spread = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        points.emplace_back(mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a));
        cx += points.back().first, cy += points.back().second;
    }
    cx /= points.size(), cy /= points.size();
    for (auto [x, y] : points) spread += (x - cx) * (x - cx) + (y - cy) * (y - cy);
    spread = std::sqrt(spread / points.size());
    for (auto& [x, y] : points) x = (x - cx) / spread, y = (y - cy) / spread;
    return points;
}

// How far the furthest atom of a lies from the nearest atom of b, both normalised: 0 when b is a
// drawn as it is, whatever the scale and place and however a symmetric ring was matched.
double worstMisfit(const core::TSimpleMolecule& a, const core::TSimpleMolecule& b) {
    double worst = 0;
    const auto pb = normalisedAtoms(b);
    for (auto [ax, ay] : normalisedAtoms(a)) {
        double nearest = 1e9;
        for (auto [bx, by] : pb) nearest = std::min(nearest, std::hypot(ax - bx, ay - by));
        worst = std::max(worst, nearest);
    }
    return worst;
}

TEST_F(MainWindow, AFragmentHitIsShownAsTheQueryWasDrawn) {
    TFormFormula& window = openFixture();
    constexpr std::int32_t kPhenylpropanol = 6;
    core::TSimpleMolecule stored;
    window.engine()->file().readStructure(kPhenylpropanol, stored);
    // Before any fragment search the structure is shown as stored.
    EXPECT_LT(worstMisfit(*window.engine()->structureAsShown(kPhenylpropanol), stored), 1e-9);

    // The query: the structure's own drawing, mirrored and turned by 120 degrees.
    std::shared_ptr<core::TSimpleMolecule> query = fixtureMolecule(kPhenylpropanol);
    for (std::uint32_t a = 1; a <= query->nAtoms(); ++a) {
        const double x = -query->atoms().GetXCoor(a), y = query->atoms().GetYCoor(a);
        query->atoms().SetXCoor(a, x * std::cos(2.0944) - y * std::sin(2.0944));
        query->atoms().SetYCoor(a, x * std::sin(2.0944) + y * std::cos(2.0944));
    }
    ASSERT_GT(worstMisfit(*query, stored), 0.5) << "the query must be drawn otherwise than the structure";
    drawInEditor_ = [query](editor::forms::TFormSEDialog& dialog) {
        dialog.SetMolecule(query->Structure());
        EXPECT_FALSE(platform::qt::testing::isBlank(platform::qt::testing::screenshot(dialog, "quorvex_fragment_query_turned")));
        drawing::ok(dialog);
    };
    window.SpeedFragmentSearchClick();
    EXPECT_EQ(lastMessage(), "Найдено 1 молекулярных формул и 1 структур.");
    select(node(node({}, "C9H12O"), "1-Фенилпропанол-1"));
    EXPECT_EQ(window.shownStructure(), kPhenylpropanol);
    screenshot("fragment_hit_turned");
    EXPECT_LT(worstMisfit(*window.engine()->structureAsShown(kPhenylpropanol), *query), 0.01);
    // Only the copy shown is turned: the stored record is as it was.
    core::TSimpleMolecule again;
    window.engine()->file().readStructure(kPhenylpropanol, again);
    for (std::uint32_t a = 1; a <= stored.nAtoms(); ++a) {
        EXPECT_EQ(again.atoms().GetXCoor(a), stored.atoms().GetXCoor(a));
        EXPECT_EQ(again.atoms().GetYCoor(a), stored.atoms().GetYCoor(a));
    }

    // A search that replaces the result ends the query's orientation.
    queries_ = {"C9H12O"};
    window.SpeedFormulaSearchClick();
    EXPECT_LT(worstMisfit(*window.engine()->structureAsShown(kPhenylpropanol), stored), 1e-9);
}

TEST_F(MainWindow, ExactStructureComparesTheWholeKeyOnlyForAWedge) {
    geometry::installInChIBinding();
    if (!geometry::LoadInChILibrary()) GTEST_SKIP() << "no InChI library";
    TFormFormula& window = openFixture();
    std::shared_ptr<core::TSimpleMolecule> cis = fixtureMolecule(9);
    drawInEditor_ = drawing::structure(cis);
    window.SpeedExactSearchClick();
    EXPECT_FALSE(editorWasQuery_);
    EXPECT_EQ(lastMessage(), "Найдено 1 молекулярных формул и 2 структур.") << "both butenes share the skeleton";
    EXPECT_EQ(captions(*window.treeModel(), node({}, "C4H8")), (std::vector<std::string>{"ТРАНС-БУТЕН-2", "цис-Бутен-2"}));

    cis->bonds().SetBondType(2, core::chem::kWedgeUp);  // a methyl bond
    window.SpeedExactSearchClick();
    EXPECT_EQ(lastMessage(), "Найдено 1 молекулярных формул и 1 структур.");
    EXPECT_EQ(captions(*window.treeModel(), node({}, "C4H8")), std::vector<std::string>{"цис-Бутен-2"});

    drawInEditor_ = drawing::ok;
    window.SpeedExactSearchClick();
    EXPECT_EQ(lastMessage(), "По запросу ничего не найдено.") << "an empty drawing has no key";
}

TEST_F(MainWindow, ADrawingTooLargeForTheStructureRecordIsRefusedNotSearched) {
    TFormFormula& window = openFixture();
    drawInEditor_ = [](editor::forms::TFormSEDialog& dialog) {
        // 1100 carbons in a row: more than a bond end of the record can name.
        std::vector<core::testing::AtomSpec> atoms;
        std::vector<core::testing::BondSpec> bonds;
        for (int i = 0; i < 1100; ++i) atoms.push_back({"C", i * 1.0, 0});
        for (int i = 1; i < 1100; ++i) bonds.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
        core::testing::build(dialog.SEActive->SE->Document().molecule(), atoms, bonds);
        drawing::ok(dialog);
    };
    window.SpeedFragmentSearchClick();
    EXPECT_EQ(lastMessage(), "Число атомов в структуре: 1100 превышает максимальное число атомов в поисковом запросе: 1023.");
    EXPECT_EQ(captions(*window.treeModel()), kAllFormulas);
}

TEST_F(MainWindow, WithoutTheInChILibraryOnlyTheExactSearchRefuses) {
    TFormFormula& window = openFixture();
    core::testing::InChIBindingScope none(nullptr);
    drawInEditor_ = [](editor::forms::TFormSEDialog& dialog) {
        drawing::benzene(dialog);
        drawing::ok(dialog);
    };
    window.SpeedExactSearchClick();
    EXPECT_EQ(editorsOpened_, 0);
    EXPECT_EQ(lastMessage(), "Не найдена библиотека libInChI.dll - поиск невозможен.");
    window.SpeedFragmentSearchClick();
    EXPECT_EQ(editorsOpened_, 1);
    EXPECT_EQ(lastMessage(), "Найдено 6 молекулярных формул и 7 структур.");
}

TEST_F(MainWindow, WebSearchesTakeTheKeyEncodedAndTheCatalogueTheIdentifier) {
    // Benzene is also listed in a catalogue entry whose identifier would break an address.
    tools::UrbBuildInput input = searchFixtureInput();
    input.structures[0].references.push_back("Каталог 2000|RU 2000&TYP=9#1");
    tools::UrbBuildOptions options;
    options.computeKeys = false;
    platform::writeFileAtomically(folder_ / "fixture.urb", tools::buildUrb(input, options));
    tools::writeTermDictionaries(folder_, input.dictionary);
    std::ofstream(folder_ / "GoodURLs.txt", std::ios::binary)
        << platform::utf8ToCp1251("Поиск\thttps://search.example/?q=%s&again=%s&%s&n=%d\nhttps://plain.example/%s\n");
    TFormFormula& window = open();
    const std::string benzeneKey = "UHOVQNZJYSORNB-UHFFFAOYSA-N";

    window.SpeedInternetClick();  // nothing shown yet
    EXPECT_TRUE(addresses_.empty());
    ASSERT_EQ(window.popupInternet->actions().size(), 2);
    EXPECT_EQ(window.popupInternet->actions()[0]->text().toStdString(), "");  // the line without a tab
    EXPECT_EQ(window.popupInternet->actions()[1]->text().toStdString(), "Поиск");

    select(node(node({}, "C6H6"), "бензол|Benzene"));
    window.InternetMenuClick(0);
    window.InternetMenuClick(1);
    EXPECT_EQ(addresses_,
              (std::vector<std::string>{"https://plain.example/" + benzeneKey,
                                        "https://search.example/?q=" + benzeneKey + "&again=" + benzeneKey + "&%25s&n=%25d"}));

    addresses_.clear();
    const QModelIndex structure = node(node({}, "C6H6"), "бензол|Benzene");
    select(firstChild(structure));
    window.SpeedVelardClick();
    select(node(structure, "Каталог 2000 "));
    window.SpeedVelardClick();
    ASSERT_EQ(addresses_.size(), 2u);
    for (const std::string& address : addresses_) {
        EXPECT_NE(address.find("srch_result.aspx?IRL="), std::string::npos) << address;
        EXPECT_EQ(address.find("TYP="), address.rfind("TYP=")) << address;  // the identifier adds no key
    }
    EXPECT_NE(addresses_[0].find("RU-1985-21-512"), std::string::npos) << addresses_[0];
    EXPECT_NE(addresses_[1].find("RU%202000%26TYP%3D9%231"), std::string::npos) << addresses_[1];
}

TEST_F(MainWindow, WithoutAListTheBuiltInSearchTakesTheKey) {
    TFormFormula& window = openFixture();
    EXPECT_TRUE(window.popupInternet->actions().isEmpty());
    select(node({}, "C7H8"));
    window.SpeedInternetClick();  // a formula: no structure shown
    EXPECT_TRUE(addresses_.empty());
    select(node(node({}, "C7H8"), "Толуол"));
    window.SpeedInternetClick();
    ASSERT_EQ(addresses_.size(), 1u);
    EXPECT_NE(addresses_[0].find("YXFVVABEGXRONW-UHFFFAOYSA-N"), std::string::npos) << addresses_[0];
}

// Where the desktop has no program for an address (the offscreen platform has none), the web search
// and the catalogue say so, each in one box that shows the address to copy.
TEST_F(MainWindow, AnAddressNothingOpensIsSaidWithTheAddress) {
    TFormFormula& window = openFixture();
    platform::qt::setAddressSink({});
    const QModelIndex structure = node(node({}, "C6H6"), "бензол|Benzene");
    select(structure);
    window.SpeedInternetClick();
    select(firstChild(structure));
    window.SpeedVelardClick();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[0].find("\n\nhttps://www.google.com/search?q=UHOVQNZJYSORNB-UHFFFAOYSA-N"), std::string::npos)
        << messages_[0];
    EXPECT_NE(messages_[1].find("\n\nhttps://catalogue.velard.example/srch_result.aspx?IRL=%28ID%3DRU-1985-21-512"),
              std::string::npos)
        << messages_[1];
}

// A ligand from a 3-D SD file (every hydrogen an atom), indexed by make-urb, is shown as a drawing.
TEST_F(MainWindow, ARecordFromA3DFileIsShownAsADrawing) {
    const std::vector<std::byte> sd = platform::readWholeFile(std::filesystem::path(TEST_DATA) / "anilinopyrimidine_3d.sdf");
    std::istringstream in(std::string(reinterpret_cast<const char*>(sd.data()), sd.size()));
    tools::UrbBuildInput input = tools::readUrbSdFile(in, "anilinopyrimidine_3d.sdf");
    platform::writeFileAtomically(folder_ / "ligand.urb", tools::buildUrb(input));
    TFormFormula& window = open();
    select(at({"C10H9N3", "N-phenylpyrimidin-2-amine"}));
    ASSERT_NE(window.ImageStructure->picture(), nullptr);
    EXPECT_FALSE(window.ImageStructure->picture()->empty());
    screenshot("3d_record");
}

TEST_F(MainWindow, WithoutADataFileItSaysSoAndCloses) {
    std::ofstream(folder_ / "notes.txt") << "not an index";
    std::filesystem::create_directory(folder_ / "folder.urb");
    std::ofstream(folder_ / ".hidden.urb") << "hidden";
    TFormFormula& window = open();
    EXPECT_EQ(messages_,
              std::vector<std::string>{(folder_ / "*.urb").string() + ": Не найден файл с данными. Программа будет закрыта."});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(window.engine(), nullptr);
}

TEST_F(MainWindow, ADamagedIndexIsReportedAndNothingAsksTheMissingEngine) {
    std::ofstream(folder_ / "damaged.urb", std::ios::binary) << std::string("\x4E\x99\x2C\x86\x08\x00\x00\x00\x01", 9);
    TFormFormula& window = open();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(lastMessage(), (folder_ / "damaged.urb").string() +
                                 ": Данные не являются формульным указателем или запорчен файл\nbyte 8: unexpected end of data");
    EXPECT_EQ(window.engine(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(shown(window.PanelSplash));
    EXPECT_EQ(window.treeModel()->rowCount(), 0);
    for (QWidget* button : {static_cast<QWidget*>(window.SpeedFormulaSearch), static_cast<QWidget*>(window.SpeedNameSearch),
                            static_cast<QWidget*>(window.SpeedTermSearch), static_cast<QWidget*>(window.SpeedClear),
                            static_cast<QWidget*>(window.SpeedInternet), static_cast<QWidget*>(window.CheckFound)})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    queries_ = {"C6H6"};
    window.SpeedFormulaSearchClick();
    window.SpeedNameSearchClick();
    window.SpeedTermSearchClick();
    window.SpeedClearClick();
    window.SpeedInternetClick();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(prompts_.size(), 0u);
}

TEST_F(MainWindow, StoredScaleIsTakenToTheNearestStepAndStoredInTheCLocale) {
    writeSearchFixture(folder_);
    struct Case {
        const char* stored;
        double scale;
    };
    const Case cases[] = {{"0,8", 0.8}, {"0.8", 0.8}, {"1.3", 1.25}, {"0", 1}, {"-1.25", 1}, {"7.450580596923828", 1},
                          {"много", 1}, {"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            platform::SettingsStore settings(platform::programSettingsKey());
            settings.writeString("SETTING", "SCALE", c.stored);
            settings.save();
        }
        TFormFormula window;
        EXPECT_DOUBLE_EQ(window.scale(), c.scale);
    }
    {
        TFormFormula window;
        for (int press = 0; press < 10; ++press) window.UpDownScaleChangingEx(true);
        EXPECT_NEAR(window.scale(), 5.96, 0.01);
        EXPECT_EQ(window.lineHeight(), static_cast<int>(std::lround(18 * window.scale())));
        window.UpDownScaleChangingEx(false);
        EXPECT_NEAR(window.scale(), 4.77, 0.01);
    }
    const platform::SettingsStore settings(platform::programSettingsKey());
    EXPECT_EQ(settings.readString("SETTING", "SCALE", ""), "4.76837158203125");
    EXPECT_EQ(settings.readString("SETTING", "HEIGHT", ""), "18");
}

TEST_F(MainWindow, AFirstArgumentLLogsTheUserOffWhenTheWindowIsGone) {
    int logOffs = 0;
    platform::qt::setLogOffSink([&] { ++logOffs; });
    struct Case {
        QStringList arguments;
        bool logsOff;
    };
    const Case cases[] = {{{"L"}, true},   {{"l"}, true},       {{"L", "x"}, true}, {{"-L"}, false},
                          {{"/L"}, false}, {{"x", "L"}, false}, {{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        logOffs = 0;
        {
            TFormFormula window(c.arguments);
            EXPECT_EQ(window.logsOffAtClose(), c.logsOff);
            EXPECT_EQ(logOffs, 0);
        }
        EXPECT_EQ(logOffs, c.logsOff ? 1 : 0);
    }
    platform::qt::setLogOffSink({});
}

TEST_F(MainWindow, ZoomDoublesThePictureAreaUpToItsCap) {
    TFormFormula& window = openFixture();
    select(node(node({}, "C6H6"), "бензол|Benzene"));
    const QSize fitted = window.ImageStructure->size();
    ASSERT_GT(fitted.width(), 100);
    window.SpeedZoomClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.ImageStructure->width() > fitted.width(); }, 2000));
    EXPECT_NEAR(window.ImageStructure->width(), fitted.width() * std::sqrt(2.0), 1);
    EXPECT_NEAR(window.ImageStructure->height(), fitted.height() * std::sqrt(2.0), 1);
    for (int click = 0; click < 40; ++click) {
        window.SpeedZoomClick();
        window.TimerZoom->stop();
        window.TimerZoomTimer();
    }
    EXPECT_EQ(window.ImageStructure->width(), 16384);
    EXPECT_EQ(window.ImageStructure->height(), 16384);
    EXPECT_TRUE(messages_.empty()) << lastMessage();
    window.Speed100Click();
    EXPECT_EQ(window.ImageStructure->size(), fitted);

    // Two steps up: larger texts, taller rows, the picture fitted again once the steps settle.
    window.UpDownScaleChangingEx(true);
    window.UpDownScaleChangingEx(true);
    EXPECT_EQ(window.lineHeight(), 28);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.TimerScale->isActive(); }, 2000));
    QApplication::processEvents();
    screenshot("7_scaled");
}

// After a search of any kind the new results stand alone: the publication shown before is gone
// from the right half, and neither the web search nor the catalogue offers to look it up.
TEST_F(MainWindow, EverySearchClearsTheDetailsOfWhatWasShownBefore) {
    geometry::installInChIBinding();
    const bool withInChI = geometry::LoadInChILibrary();
    TFormFormula& window = openFixture();
    std::shared_ptr<core::TSimpleMolecule> cisButene = fixtureMolecule(9);
    struct Search {
        std::string kind;
        std::function<void()> run;
        std::string says;
    };
    const Search searches[] = {
        {"formula",
         [&] {
             queries_ = {"C8H10"};
             window.SpeedFormulaSearchClick();
         },
         "Найдено 1 молекулярных формул и 2 структур."},
        {"name",
         [&] {
             queries_ = {"бензол"};
             window.SpeedNameSearchClick();
         },
         "Найдено 2 молекулярных формул и 2 структур."},
        {"term",
         [&] {
             termToTick_ = "ИК-спектры поглощения";
             window.SpeedTermSearchClick();
         },
         "Найдено 2 молекулярных формул и 2 структур."},
        {"fragment",
         [&] {
             drawInEditor_ = [](editor::forms::TFormSEDialog& dialog) {
                 drawing::benzene(dialog);
                 drawing::ok(dialog);
             };
             window.SpeedFragmentSearchClick();
         },
         "Найдено 6 молекулярных формул и 7 структур."},
        {"within_found",
         [&] {
             window.CheckFound->setChecked(true);
             queries_ = {"КСИЛ"};
             window.SpeedNameSearchClick();
             window.CheckFound->setChecked(false);
         },
         "Найдено 1 молекулярных формул и 1 структур."},
        {"exact",
         [&] {
             drawInEditor_ = drawing::structure(cisButene);
             window.SpeedExactSearchClick();
         },
         "Найдено 1 молекулярных формул и 2 структур."},
        {"clear", [&] { window.SpeedClearClick(); }, ""},
    };
    for (const Search& search : searches) {
        SCOPED_TRACE(search.kind);
        if (search.kind == "exact" && !withInChI) continue;
        // A publication of the first structure is shown (the structure itself when it lists none).
        const QModelIndex structure = firstChild(firstChild({}));
        const QModelIndex publication = firstChild(structure);
        select(publication.isValid() ? publication : structure);
        ASSERT_GT(window.shownStructure(), 0);
        ASSERT_TRUE(window.SpeedInternet->isEnabled());
        const std::size_t shownMessages = messages_.size();
        search.run();
        if (!search.says.empty()) {
            EXPECT_EQ(lastMessage(), search.says);
        }
        EXPECT_EQ(messages_.size(), shownMessages + (search.says.empty() ? 0 : 1));
        expectDetails({});
        EXPECT_FALSE(window.TreeView->currentIndex().isValid());
        screenshot("search_" + search.kind);
    }
}

TEST_F(MainWindow, NewResultsStartAtTheTopOfTheTree) {
    TFormFormula& window = openFixture();
    window.resize(window.width(), window.minimumHeight());
    QApplication::processEvents();
    QScrollBar* bar = window.TreeView->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the formulas fill more than the tree shows";
    bar->setValue(bar->maximum());
    window.SpeedClearClick();  // the same formulas again, as a new list
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

// Steps there and back give back the window as it was: one step up and one down in either order,
// two of each, also where the screen or the minimum size cut a step between.
TEST_F(MainWindow, ScaleStepsThereAndBackGiveBackTheSameWindow) {
    writeSearchFixture(folder_);
    {
        // Three steps down to start with: the test's screen is 800 pixels wide.
        platform::SettingsStore settings(platform::programSettingsKey());
        settings.writeString("SETTING", "SCALE", "0.512");
        settings.save();
    }
    TFormFormula& window = open();
    window.resize(window.minimumWidth() + 40, 400);
    QApplication::processEvents();
    const QSize size = window.size();
    const int treeWidth = window.Splitter1->sizes()[0];
    const std::vector<std::vector<bool>> walks{{true, false}, {false, true}, {true, true, false, false}};
    for (const std::vector<bool>& walk : walks) {
        SCOPED_TRACE(::testing::Message() << walk.size() << " steps, the first " << (walk[0] ? "up" : "down"));
        for (const bool up : walk) {
            window.UpDownScaleChangingEx(up);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.TimerScale->isActive(); }, 2000));
            QApplication::processEvents();
        }
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(window.Splitter1->sizes()[0], treeWidth);
        EXPECT_NEAR(window.scale(), 0.512, 1e-9);
    }
}

TEST_F(MainWindow, HelpIsOfferedOnlyWhenTheFolderHasAHelpFile) {
    EXPECT_FALSE(openFixture().SpeedHelp->isEnabled());
    window_.reset();
    std::ofstream(folder_ / "Help.doc") << "documentation";
    TFormFormula& window = open();
    ASSERT_TRUE(window.SpeedHelp->isEnabled());
    QTest::mouseClick(window.SpeedHelp, Qt::LeftButton);
    ASSERT_EQ(addresses_.size(), 1u);
    EXPECT_NE(addresses_[0].find("Help.doc"), std::string::npos) << addresses_[0];
}

// The sample data as the run script writes it: the stage of the Friedel-Crafts acylation draws its
// solvent, catalyst and reagent from the compound base, with the formulas that the base holds.
TEST_F(MainWindow, TheSampleStagePicturesDrawTheirReagentsFromTheCompoundBase) {
    {
        const std::vector<std::byte> sd = platform::readWholeFile(SAMPLE_COMPOUNDS);
        std::istringstream in(std::string(reinterpret_cast<const char*>(sd.data()), sd.size()));
        tools::UrbBuildInput input = tools::readUrbSdFile(in, SAMPLE_COMPOUNDS);
        platform::writeFileAtomically(folder_ / "sample.urb",
                                      tools::buildUrb(input, {.computeIndices = false, .computeKeys = false}));
        tools::LdbBuildOptions options;
        options.nameItem = "NAME";
        ASSERT_TRUE(tools::makeLdb(SAMPLE_REAGENTS, folder_ / "comp.ldb", options).written);
    }
    const ProgramState state;  // opens the compound base, as the program does at start
    TFormFormula& window = open();
    ASSERT_TRUE(messages_.empty()) << lastMessage();
    const QModelIndex reaction = firstChild(firstChild(at({"C8H8O", "ацетилбензол|ацетофенон"})));
    select(node(reaction, "Стадия 1"));
    ASSERT_NE(window.ImageStructure->picture(), nullptr);
    std::string texts;
    for (const auto& record : window.ImageStructure->picture()->records())
        if (const auto* text = std::get_if<platform::records::Text>(&record)) texts += text->text + "\n";
    for (const char* formula : {"CS2", "AlCl3", "C2H3ClO"})
        EXPECT_NE(texts.find(formula), std::string::npos) << formula << "\n" << texts;
    EXPECT_NE(texts.find("хлорид алюминия"), std::string::npos) << texts;
    screenshot("sample_stage_from_the_compound_base");
    EXPECT_TRUE(messages_.empty()) << lastMessage();
    window_.reset();  // before the program's state, as at exit
}

// A structure entry damaged inside the index passes the load and is met when the structure is
// shown, the first picture since the start: one box names the index file after the index's message,
// and what was damaged, and where, on a line of its own; that line reaches the error stream once.
TEST_F(MainWindow, DamageMetAfterTheLoadNamesTheIndexFile) {
    const std::filesystem::path file = writeSearchFixture(folder_);
    std::vector<std::byte> bytes = platform::readWholeFile(file);
    {
        // Structure 5's entry ends before the entry of structure 4: the entries are checked when
        // the first of them is read, not when the index is opened.
        const UrbFile index(file);
        const std::string key = index.inChIKey(5);
        const auto row = std::search(bytes.begin(), bytes.end(), key.begin(), key.end(),
                                     [](std::byte b, char c) { return b == static_cast<std::byte>(c); });
        ASSERT_NE(row, bytes.end());
        const std::size_t endOffset = static_cast<std::size_t>(row - bytes.begin()) - 1 + 55;
        for (std::size_t i = 0; i < 4; ++i) bytes[endOffset + i] = std::byte{i == 0 ? std::uint8_t{3} : std::uint8_t{0}};
    }
    platform::writeFileAtomically(file, bytes);
    TFormFormula& window = open();
    ASSERT_NE(window.engine(), nullptr);
    ASSERT_TRUE(messages_.empty()) << lastMessage();

    ::testing::internal::CaptureStderr();
    boxScreenshot_ = "damaged_structure_box";
    ResultTreeModel& model = *window.treeModel();
    const QModelIndex formula = node({}, "C9H12");
    if (model.canFetchMore(formula)) model.fetchMore(formula);
    if (model.rowCount(formula) > 0) select(model.index(0, 0, formula));
    // Once: the picture area's first showing resizes it, and the refit that queues runs inside the
    // box's loop; it must not show the failed node again.
    QApplication::processEvents();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(messages_.size(), 1u);
    const std::string place = "structure 5: entry from ";
    EXPECT_TRUE(messages_[0].starts_with(file.string() + ": " + urbDamagedMessage() + "\n" + place)) << messages_[0];
    const std::string said = "quorvex: " + file.string() + ": " + place;
    const std::size_t first = errors.find(said);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("quorvex: ", first + 1), std::string::npos) << errors;
    // A zoom or a resize of the window leaves it said; choosing it again says it again.
    window.Speed100->click();
    window.resize(window.width() + 40, window.height());
    QApplication::processEvents();
    EXPECT_EQ(messages_.size(), 1u);
    select(model.index(0, 0));
    select(model.index(0, 0, formula));
    EXPECT_EQ(messages_.size(), 2u);
}

// Start-up, before the window: a compound base that cannot be read stops the program with a
// message that names it; a "comp.bin" that cannot be written is said, and the program goes on.
TEST_F(MainWindow, StartUpMessagesNameTheirFiles) {
    writeSearchFixture(folder_);
    std::ofstream(folder_ / "comp.ldb", std::ios::binary) << "not a compound base at all";
    try {
        ProgramState state;
        ADD_FAILURE() << "a damaged comp.ldb was opened";
    } catch (const platform::EInOutError& error) {
        EXPECT_EQ(std::string(error.what()), (folder_ / "comp.ldb").string() + ": Это не локальные данные!");
    }
    EXPECT_TRUE(messages_.empty()) << lastMessage();

    std::filesystem::remove(folder_ / "comp.ldb");
    {
        core::TStringList fields;
        fields.Add("STRUCTURE", kFieldStructure);
        fields.Add("II", kFieldInteger);
        const auto base = TLocalDatabaseManager::Create(nullptr, folder_ / "comp.ldb", &fields);
    }
    std::filesystem::create_directories(folder_ / "comp.bin" / "in the way");
    {
        ProgramState state;
        ASSERT_EQ(messages_.size(), 1u);
        // The file that failed, in the program's language; the system's reason goes to the error stream.
        EXPECT_EQ(lastMessage(),
                  "Не удалось записать файл " + (folder_ / "comp.bin").string() + ".\nПрограмма продолжит работу.");
        messages_.clear();
        EXPECT_NE(open().engine(), nullptr);
        window_.reset();
    }
}

// A damaged template database is read by the first layout: it is said once, naming the file and the
// fault, after the command that laid out, and the program goes on with the built-in templates.
TEST_F(MainWindow, ADamagedRedrawDatabaseIsSaidOnceAfterTheLayoutThatReadIt) {
    std::ofstream(folder_ / "redrawBase.bin", std::ios::binary) << std::string("\x6C\x1E\x27\xB8\x02\x00", 6);
    geometry::layout::ResetRedrawTemplates();
    {
        ProgramState state;
        EXPECT_TRUE(messages_.empty()) << lastMessage();
        for (int layout = 0; layout < 2; ++layout) {
            core::TSimpleMolecule mol;
            ASSERT_TRUE(exchange::ReadSmiles("C1CCC2CCCCC2C1", mol, false));
            const std::size_t before = messages_.size();
            geometry::layout::FineRedrawMolecule(mol);
            EXPECT_EQ(messages_.size(), before) << "a box inside the layout: " << lastMessage();
            QApplication::processEvents();
        }
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(lastMessage().starts_with((folder_ / "redrawBase.bin").string() + ": ")) << lastMessage();
        EXPECT_NE(lastMessage().find("byte 4: unexpected end of data"), std::string::npos) << lastMessage();
        EXPECT_TRUE(lastMessage().ends_with("\nПрограмма продолжит работу.")) << lastMessage();
    }
    geometry::layout::ResetRedrawTemplates();
}

// The plug-in registries live from start to exit: a structure format registered in "DLLDat1.dat"
// reaches the open dialog of every editor window, and the file is written back when the program
// ends, when it would change. A damaged file is said, naming it, kept aside, and the program goes on without plug-ins.
TEST_F(MainWindow, PluginRegistriesAreReadAtStartAndWrittenAtExit) {
    const std::filesystem::path file = folder_ / exchange::kPluginRegistryFileName;
    const std::string library = (folder_ / "reader.so").string();
    std::ofstream(library) << "a library";
    {
        exchange::PluginRegistries registries;
        registries.CustomStructure.Register({library, "Registered reader", "rrd", exchange::kImportFormat, 9, 1.5});
        registries.CustomStructure.Register({(folder_ / "gone.so").string(), "Gone", "gon", exchange::kImportFormat, 9, 1.5});
        ASSERT_TRUE(exchange::SavePluginRegistries(registries, folder_));
    }
    const auto sizeBefore = std::filesystem::file_size(file);
    const auto registered = [] {
        exchange::InitExchangeFormats();
        exchange::LoadExchangeFormats();  // what every new editor window does
        return exchange::forms::structureOpenFilters().contains("Registered reader (*.rrd)");
    };
    {
        ProgramState state;
        EXPECT_TRUE(messages_.empty()) << lastMessage();
        EXPECT_TRUE(registered());
    }
    EXPECT_EQ(exchange::pluginRegistries().CustomStructure.Count(), 0);
    // The record of the library that is gone was dropped at start, and the file lost it at exit.
    EXPECT_LT(std::filesystem::file_size(file), sizeBefore);
    exchange::PluginRegistries back;
    ASSERT_TRUE(exchange::LoadPluginRegistries(back, folder_));
    ASSERT_EQ(back.CustomStructure.Count(), 1);
    EXPECT_EQ(back.CustomStructure.GetRecord(1).FFormatName, "Registered reader");

    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
    {
        ProgramState state;
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(lastMessage().find(file.string()), std::string::npos) << lastMessage();
        EXPECT_NE(lastMessage().find(file.string() + ".damaged"), std::string::npos) << lastMessage();
        EXPECT_TRUE(lastMessage().ends_with("\nПрограмма продолжит работу.")) << lastMessage();
        EXPECT_FALSE(registered());
    }
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(file)) << "empty registries, and no file to change";
    exchange::FreeExchangeFormats();
}

}  // namespace
}  // namespace app::testing
