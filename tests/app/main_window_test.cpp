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
#include <QTest>
#include <deque>
#include <fstream>

#include "app/forms/term_picker.h"
#include "app/term_dictionaries.h"
#include "editor/forms/structure_editor_dialog.h"
#include "core/chem_codes.h"
#include "geometry/inchi_binding.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"
#include "exchange/good_urls.h"
#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/qt/desktop.h"
#include "platform/text_codec.h"
#include "tests/support/pictures.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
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
            return box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Close;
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
    bool shown(const QWidget* widget) const { return widget->isVisibleTo(window_.get()); }
    void screenshot(const std::string& name) {
        EXPECT_FALSE(platform::qt::testing::isBlank(platform::qt::testing::screenshot(*window_, "quorvex_" + name)));
    }

    std::filesystem::path folder_;
    std::unique_ptr<TFormFormula> window_;
    std::vector<std::string> messages_, prompts_, addresses_;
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

const std::vector<std::string> kAllFormulas{"C2H6O", "C4H8",  "C5H5N",  "C6H6",   "C7H8",  "C8H10",
                                            "C8H12", "C8H14", "C9H12", "C9H12O", "C10H12"};

TEST_F(MainWindow, LoadsTheIndexOfItsFolderAndShowsEachLevel) {
    TFormFormula& window = openFixture();
    EXPECT_EQ(window.windowTitle().toStdString(), "Система поиска структурных данных");
    EXPECT_TRUE(messages_.empty()) << lastMessage();
    EXPECT_FALSE(shown(window.PanelSplash));
    EXPECT_EQ(captions(*window.treeModel()), kAllFormulas);
    for (QWidget* button : {static_cast<QWidget*>(window.SpeedFormulaSearch), static_cast<QWidget*>(window.SpeedNameSearch),
                            static_cast<QWidget*>(window.SpeedTermSearch), static_cast<QWidget*>(window.SpeedClear)})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(window.SpeedExactSearch->isEnabled());
    EXPECT_TRUE(window.SpeedFragmentSearch->isEnabled());

    const QModelIndex formula = node({}, "C6H6");
    select(formula);
    EXPECT_FALSE(shown(window.PanelMemo));
    EXPECT_FALSE(shown(window.PanelScroll));
    EXPECT_FALSE(shown(window.PanelTerms));
    EXPECT_FALSE(window.SpeedVelard->isEnabled());
    EXPECT_EQ(window.shownStructure(), -1);
    screenshot("1_formula");

    const QModelIndex structure = node(formula, "бензол|Benzene");
    select(structure);
    EXPECT_TRUE(shown(window.PanelMemo));
    EXPECT_TRUE(shown(window.PanelScroll));
    EXPECT_TRUE(shown(window.SpeedZoom));
    EXPECT_EQ(window.MemoName->toPlainText().toStdString(),
              "Систематическое название: бензол\nТривиальное название: Benzene");
    ASSERT_NE(window.ImageStructure->picture(), nullptr);
    EXPECT_FALSE(window.ImageStructure->picture()->empty());
    EXPECT_EQ(window.shownStructure(), 1);
    screenshot("2_structure");

    const QModelIndex reference = firstChild(structure);
    select(reference);
    EXPECT_FALSE(shown(window.PanelScroll));
    EXPECT_TRUE(shown(window.PanelTerms));
    EXPECT_TRUE(shown(window.MemoBibliography));
    EXPECT_EQ(window.MemoBibliography->toPlainText().toStdString(), "Ж. орг. химии 1985, 21, 512");
    ASSERT_EQ(window.ListTerms->count(), 1);
    EXPECT_EQ(window.ListTerms->item(0)->text().toStdString(), "ИК-спектры поглощения: в газе");
    EXPECT_TRUE(window.SpeedVelard->isEnabled());
    EXPECT_EQ(window.shownStructure(), 1);
    screenshot("3_reference");

    const QModelIndex reaction = node(reference, "C6H6+C2H6O = C8H10");
    select(reaction);
    EXPECT_TRUE(shown(window.PanelScroll));
    EXPECT_FALSE(shown(window.PanelTerms));
    ASSERT_NE(window.ImageStructure->picture(), nullptr);
    EXPECT_FALSE(window.SpeedVelard->isEnabled());
    EXPECT_EQ(window.shownStructure(), 1);
    screenshot("4_reaction");

    const QModelIndex information = node(reaction, "Сведения о реакции");
    EXPECT_EQ(captions(*window.treeModel(), reaction),
              (std::vector<std::string>{"Сведения о реакции", "Стадия 1", "Стадия 2"}));
    select(information);
    EXPECT_TRUE(shown(window.PanelTerms));
    EXPECT_TRUE(shown(window.ImageInfo));
    EXPECT_FALSE(shown(window.MemoBibliography));
    // The information picture holds the comment and the product line whole.
    const QFontMetrics metrics(window.Label1->font());
    EXPECT_GT(window.ImageInfo->pixmap().width(), metrics.horizontalAdvance("Продукт: информация о выходе отсутствует"));
    EXPECT_GE(window.ImageInfo->pixmap().height(), 3 * metrics.height());
    EXPECT_EQ(window.ListTerms->count(), 0);
    EXPECT_EQ(window.shownStructure(), -1);
    screenshot("5_reaction_info");

    // Stage 2: ethanol as solvent at 80; the picture keeps its own size and is not zoomed.
    select(node(reaction, "Стадия 2"));
    EXPECT_FALSE(shown(window.PanelTerms));
    EXPECT_TRUE(shown(window.PanelScroll));
    EXPECT_FALSE(shown(window.SpeedZoom));
    ASSERT_NE(window.ImageStructure->picture(), nullptr);
    const platform::Size stageSize = window.ImageStructure->picture()->extent();
    EXPECT_EQ(window.ImageStructure->size(), QSize(stageSize.width, stageSize.height));
    EXPECT_EQ(window.shownStructure(), -1);
    screenshot("6_stage");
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
    TFormFormula& window = openFixture();
    drawInEditor_ = [this](editor::forms::TFormSEDialog& dialog) {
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
    EXPECT_EQ(addresses_, (std::vector<std::string>{
                              "https://plain.example/" + benzeneKey,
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

TEST_F(MainWindow, WithoutADataFileItSaysSoAndCloses) {
    std::ofstream(folder_ / "notes.txt") << "not an index";
    std::filesystem::create_directory(folder_ / "folder.urb");
    std::ofstream(folder_ / ".hidden.urb") << "hidden";
    TFormFormula& window = open();
    EXPECT_EQ(messages_, std::vector<std::string>{"Не найден файл с данными. Программа будет закрыта."});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(window.engine(), nullptr);
}

TEST_F(MainWindow, ADamagedIndexIsReportedAndNothingAsksTheMissingEngine) {
    std::ofstream(folder_ / "damaged.urb", std::ios::binary) << std::string("\x4E\x99\x2C\x86\x08\x00\x00\x00\x01", 9);
    TFormFormula& window = open();
    ASSERT_EQ(messages_.size(), 1u);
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
    struct Case { const char* stored; double scale; };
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
    struct Case { QStringList arguments; bool logsOff; };
    const Case cases[] = {{{"L"}, true}, {{"l"}, true}, {{"L", "x"}, true}, {{"-L"}, false},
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

}  // namespace
}  // namespace app::testing
