// The forms of Vardolin on the sample base, headless. Each test leaves a PNG of what it showed
// under the build folder ("tests/screenshots/") for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/qt/emf_picture.h"
#include "platform/test_hooks.h"
#include "reactions/forms/main_form.h"
#include "reactions/forms/query_forms.h"
#include "reactions/forms/reaction_card_form.h"
#include "reactions/forms/stage_form.h"
#include "reactions/forms/test_hooks.h"
#include "tests/support/pictures.h"
#include "tools/sdr_builder.h"

namespace fs = std::filesystem;
using reactions::forms::TFMain;

namespace {

std::string sampleDescription() {
    std::ifstream in(SAMPLE_DESCRIPTION, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample base with its pictures, built afresh for each test in a folder of its own.
class VardolinForms : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = fs::path(BUILD_FOLDER) / "vardolin_forms" / name;
        fs::remove_all(root_);
        const auto summary = tools::buildSdrFolder(sampleDescription(), SAMPLE_DESCRIPTION, root_ / "SDR");
        ASSERT_GT(summary.picturesWritten, 0u) << "the sample base has no pictures";
        reactions::forms::setMessageSink([this](const QString& text) { messages_.push_back(text.toStdString()); });
        platform::qt::setAddressSink([this](const QUrl& address) { addresses_.push_back(address); });
        form_ = std::make_unique<TFMain>(reactions::SdrFolder(root_ / "SDR"));
        form_->show();
        form_->Button1Click();
        ASSERT_TRUE(messages_.empty()) << messages_.front();
    }
    void TearDown() override {
        form_.reset();
        reactions::forms::setMessageSink({});
        platform::qt::setAddressSink({});
    }

    // The tree item whose equation begins with the text.
    QTreeWidgetItem* hitItem(const std::string& equationStart) const {
        for (QTreeWidgetItemIterator it(form_->TreeView1); *it; ++it)
            if ((*it)->parent() != nullptr && (*it)->text(0).toStdString().starts_with(equationStart)) return *it;
        return nullptr;
    }
    void openCard(const std::string& equationStart) {
        QTreeWidgetItem* item = hitItem(equationStart);
        ASSERT_NE(item, nullptr) << equationStart;
        ASSERT_TRUE(form_->selectForCard(item));
        form_->FPict->hide();
        form_->FPict->show();
    }

    // Saves what the widget shows and returns it; fails when it is all one colour.
    static QImage screenshot(QWidget* widget, const std::string& name) {
        const QImage image = platform::qt::testing::screenshot(*widget, name);
        EXPECT_FALSE(platform::qt::testing::isBlank(image)) << name;
        return image;
    }

    fs::path root_;
    std::unique_ptr<TFMain> form_;
    std::vector<std::string> messages_;
    std::vector<QUrl> addresses_;
};

std::vector<std::string> itemsOf(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
}

}  // namespace

TEST_F(VardolinForms, MainFormReadsGroupsAndSearches) {
    EXPECT_EQ(form_->windowTitle().toStdString(), "Программа поиска химических реакций Базы СД ВЕЛАРД ОКТ");
    EXPECT_FALSE(form_->Button1->isEnabled());  // the read runs once
    EXPECT_GT(form_->ComboBox2->count(), 1);

    // Every reaction is in the tree, under a group item headed by its key; groups hold no hit.
    int hits = 0;
    for (int g = 0; g < form_->TreeView1->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = form_->TreeView1->topLevelItem(g);
        EXPECT_FALSE(form_->selectForCard(group));
        hits += group->childCount();
    }
    EXPECT_EQ(hits, 32);

    // Two reactant formula fragments that must go to different reactants.
    form_->ComboBox2DblClick();  // no count: the fields up to the largest count are shown
    form_->ComboBox3DblClick();
    EXPECT_TRUE(form_->reactantSide.formulas[2]->isVisible());
    form_->reactantSide.formulas[0]->setText("C6H");
    form_->reactantSide.formulas[2]->setText("Br2");
    form_->BitBtn1Click();
    ASSERT_EQ(messages_.size(), 1u);
    int found = 0;
    for (QTreeWidgetItemIterator it(form_->TreeView1); *it; ++it) {
        if ((*it)->parent() == nullptr) continue;
        ++found;
        const std::string equation = (*it)->text(0).toStdString();
        const std::string reactants = equation.substr(0, equation.find(" = "));
        EXPECT_NE(reactants.find("Br2"), std::string::npos) << equation;
        EXPECT_NE(reactants.find("C6H"), std::string::npos) << equation;
    }
    EXPECT_GT(found, 0);
    EXPECT_EQ(messages_[0], "По запросу найдено " + std::to_string(found) + " реакций");
    form_->TreeView1->expandAll();
    screenshot(form_.get(), "main_form_after_search");

    form_->reactantSide.formulas[2]->setText("br2");  // case matters
    form_->BitBtn1Click();
    EXPECT_EQ(messages_.back(), "По запросу ничего не найдено");
    EXPECT_EQ(form_->TreeView1->topLevelItemCount(), 0);

    // Reset: every filter off, the whole base again, the fields hidden and empty.
    form_->Button2Click();
    EXPECT_TRUE(form_->reactantSide.formulas[2]->text().isEmpty());
    EXPECT_TRUE(form_->reactantSide.formulas[2]->isHidden());
    form_->BitBtn1Click();
    EXPECT_EQ(messages_.back(), "По запросу найдено 32 реакций");
}

TEST_F(VardolinForms, CountChoicesShowTheFragmentFields) {
    form_->reactantSide.formulas[2]->setText("Cl");
    form_->ComboBox2Click(2);  // three reactants
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form_->reactantSide.formulas[i]->isVisible(), i < 3) << i;
        EXPECT_EQ(form_->reactantSide.names[i]->isVisible(), i < 3) << i;
    }
    EXPECT_FALSE(form_->ComboBox4->isEnabled());
    form_->ComboBox2Click(1);  // two: field 3 hidden, its text kept and still searched
    EXPECT_FALSE(form_->reactantSide.formulas[2]->isVisible());
    EXPECT_EQ(form_->query().reactantFormulas[2], "Cl");
    EXPECT_EQ(form_->query().reactantCount, 2);
    form_->ComboBox2DblClick();
    EXPECT_EQ(form_->query().reactantCount, 0);
}

// A double click on a count box as a person makes it: the first press opens the box's list over the
// box, and the second press, a double click, lands on that list. It clears the count without
// choosing an item, and keeps the fragments typed.
TEST_F(VardolinForms, ADoubleClickOnACountBoxClearsItsCount) {
    form_->reactantSide.formulas[0]->setText("C6H");
    for (QComboBox* box : {form_->ComboBox2, form_->ComboBox3}) {
        const bool reactants = box == form_->ComboBox2;
        SCOPED_TRACE(reactants ? "reactants" : "products");
        reactants ? form_->ComboBox2Click(0) : form_->ComboBox3Click(0);
        ASSERT_EQ(reactants ? form_->query().reactantCount : form_->query().productCount, 1);
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->view()->isVisible());
        QWidget* list = box->view()->viewport();
        QTest::mouseDClick(list, Qt::LeftButton, {}, list->mapFromGlobal(box->mapToGlobal(box->rect().center())));
        EXPECT_FALSE(box->view()->isVisible());
        const reactions::ReactionQuery query = form_->query();
        EXPECT_EQ(reactants ? query.reactantCount : query.productCount, 0);
        EXPECT_EQ(box->currentIndex(), -1);
        // The fields up to the largest count of the side are shown again.
        const TFMain::SideFields& side = reactants ? form_->reactantSide : form_->productSide;
        const int largest =
            std::min(5, reactants ? form_->browser().base().maxReactantCount : form_->browser().base().maxProductCount);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(side.formulas[i]->isVisible(), i < largest) << i;
    }
    EXPECT_EQ(form_->query().reactantFormulas[0], "C6H");
    screenshot(form_.get(), "main_form_counts_cleared");
}

TEST_F(VardolinForms, CardShowsSchemeProductsTermsAndStructure) {
    openCard("C6H6 + Br2 = C6H5Br");
    const reactions::forms::TFPict& card = *form_->FPict;
    EXPECT_EQ(card.windowTitle().toStdString(), "Сведения о реакции");
    EXPECT_EQ(card.Label12->text().toStdString(), "RX000001.RDF");
    EXPECT_EQ(card.Label13->text().toStdString(), "1");
    EXPECT_EQ(itemsOf(card.ListBox2), (std::vector<std::string>{"85% Бромбензол", "Бромистый водород"}));
    EXPECT_EQ(itemsOf(card.ListBox1).front(), "E001  Галогенирование");
    ASSERT_FALSE(card.Image1->isEmpty());
    EXPECT_GT(card.Image1->pictureSize().width(), 100);
    const QImage shown = screenshot(form_->FPict, "reaction_card");
    EXPECT_GT(platform::qt::testing::darkPixels(card.Image1->grab().toImage()), 50);  // the scheme is drawn
    EXPECT_TRUE(messages_.empty());

    form_->FPict->ListBox2Click(card.ListBox2->item(0));
    const reactions::forms::TFStruct& structure = *form_->FStruct;
    EXPECT_TRUE(structure.isVisible());
    EXPECT_EQ(structure.windowTitle().toStdString(), "Продукт 1");
    EXPECT_EQ(structure.Edit1->text().toStdString(), "Бромбензол");
    EXPECT_FALSE(structure.Image1->isEmpty());
    screenshot(form_->FStruct, "structure_form");
    form_->FStruct->hide();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(VardolinForms, APictureOfThePreviousReactionNeverStays) {
    openCard("C6H6 + Br2 = C6H5Br");
    ASSERT_FALSE(form_->FPict->Image1->isEmpty());
    fs::remove_all(root_ / "SDR" / "Pics" / "RX000001" / "REACT" / "2.emf");
    openCard("C6H5CH3");  // reaction 2 of the same source, its scheme now missing
    EXPECT_EQ(form_->FPict->Label13->text().toStdString(), "2");
    EXPECT_TRUE(form_->FPict->Image1->isEmpty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("2.emf"), std::string::npos) << messages_[0];
}

// Every scheme and structure picture of the base, through our player: it has the size its
// frame gives and shows its lines and texts. A picture cut short is refused on the card with a
// message naming it, and the card goes on.
TEST_F(VardolinForms, EveryPictureOfTheBaseIsPlayedAndACutOneIsRefused) {
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "SDR" / "Pics")) {
        if (entry.path().extension() != ".emf") continue;
        SCOPED_TRACE(entry.path().string());
        ++pictures;
        const auto picture = platform::qt::EmfPicture::fromFile(entry.path());
        EXPECT_GT(picture.size().width(), 40);
        EXPECT_GT(picture.size().height(), 20);
        EXPECT_GT(platform::qt::testing::darkPixels(picture.toImage()), 40);
    }
    EXPECT_GT(pictures, 10);

    const fs::path scheme = root_ / "SDR" / "Pics" / "RX000001" / "REACT" / "2.emf";
    fs::resize_file(scheme, fs::file_size(scheme) / 2);
    openCard("C6H5CH3");
    EXPECT_TRUE(form_->FPict->Image1->isEmpty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("2.emf"), std::string::npos) << messages_[0];
}

TEST_F(VardolinForms, BibliographyShowsThePageOrTheTextAndEncodesTheCatalogueLink) {
    openCard("C6H6 + Br2 = C6H5Br");
    form_->FBiblio->show();
    const reactions::forms::TFBiblio& biblio = *form_->FBiblio;
    EXPECT_EQ(biblio.Edit2->text().toStdString(), "J20823468182");
    EXPECT_EQ(biblio.Edit3->text().toStdString(), "98.12-19Ж.101");
    ASSERT_EQ(biblio.pages_->currentWidget(), biblio.Image1);  // a scanned page
    EXPECT_FALSE(biblio.Image1->isEmpty());
    screenshot(form_->FBiblio, "bibliography_page");
    form_->FBiblio->SpeedButton1Click();
    ASSERT_EQ(addresses_.size(), 1u);
    EXPECT_TRUE(addresses_[0].isValid());
    EXPECT_NE(addresses_[0].toEncoded().toStdString().find("J20823468182"), std::string::npos);
    form_->FBiblio->hide();

    // A reaction without a bibliography line: nothing of the earlier page is left.
    QTreeWidgetItem* other = nullptr;
    for (QTreeWidgetItemIterator it(form_->TreeView1); *it && other == nullptr; ++it) {
        if ((*it)->parent() == nullptr || !form_->selectForCard(*it)) continue;
        if (form_->browser().recordOf(form_->selection().hit).documentId.empty()) other = *it;
    }
    ASSERT_NE(other, nullptr) << "the sample has a reaction without a document id";
    form_->FPict->hide();
    form_->FPict->show();
    form_->FBiblio->show();
    EXPECT_TRUE(biblio.Edit2->text().isEmpty());
    EXPECT_TRUE(biblio.Image1->isEmpty());
    form_->FBiblio->hide();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Where the desktop has no program for an address (the offscreen platform has none), the manual and
// the catalogue link say so, each in one box that shows the address to copy.
TEST_F(VardolinForms, AnAddressNothingOpensIsSaidWithTheAddress) {
    platform::qt::setAddressSink({});
    form_->findChild<QAction*>("N3")->trigger();
    openCard("C6H6 + Br2 = C6H5Br");
    form_->FBiblio->show();
    form_->FBiblio->SpeedButton1Click();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(messages_[0].ends_with("Поиск реакций/Инструкция.docx")) << messages_[0];
    EXPECT_NE(messages_[1].find("\n\nhttps://"), std::string::npos) << messages_[1];
    EXPECT_NE(messages_[1].find("J20823468182"), std::string::npos) << messages_[1];
}

TEST_F(VardolinForms, StageFormShowsEachStageAndClearsTheRest) {
    openCard("C6H7N + NaNO2 + HCl");  // three stages
    form_->FAddition->show();
    const auto& panels = form_->FAddition->panels();
    for (int s = 0; s < 6; ++s) EXPECT_EQ(panels[s].panel->isVisible(), s < 3) << "stage " << s + 1;
    EXPECT_EQ(panels[0].conditions[0]->text().toStdString(), "0-5 °C");
    EXPECT_FALSE(panels[0].conditions[2]->isVisible());  // no pressure given
    EXPECT_EQ(itemsOf(panels[0].lists[0]), (std::vector<std::string>{"Анилин", "Нитрит натрия"}));
    EXPECT_EQ(itemsOf(panels[1].lists[0]), (std::vector<std::string>{"Хлороводород"}));
    EXPECT_EQ(itemsOf(panels[2].lists[0]), (std::vector<std::string>{"Фенол"}));
    EXPECT_EQ(itemsOf(panels[0].lists[1]), (std::vector<std::string>{"Вода"}));  // solvent -1: F_999 line 1
    EXPECT_FALSE(panels[1].lists[1]->isVisible());
    screenshot(form_->FAddition, "stage_form");
    form_->FAddition->hide();

    openCard("C6H6 + Br2 = C6H5Br");  // one stage
    form_->FAddition->show();
    EXPECT_TRUE(panels[0].panel->isVisible());
    EXPECT_FALSE(panels[1].panel->isVisible());
    EXPECT_EQ(panels[1].lists[0]->count(), 0);
    EXPECT_EQ(panels[2].lists[0]->count(), 0);
    EXPECT_EQ(itemsOf(panels[0].lists[2]), (std::vector<std::string>{"Железо"}));
    // The panel and its heading bars keep the height they need, however much room the form has.
    EXPECT_LE(panels[0].panel->height(), panels[0].panel->sizeHint().height());
    for (const auto& panel : panels)
        for (const QLabel* heading : panel.listCaptions)
            if (heading->isVisible()) {
                EXPECT_LE(heading->height(), heading->sizeHint().height()) << heading->text().toStdString();
            }
    screenshot(form_->FAddition, "stage_form_one_stage");
    form_->FAddition->hide();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(VardolinForms, TermChooserAndBaseInformation) {
    form_->FTerms->show();
    form_->FTerms->StaticText4Click();  // Z
    QListWidget* list = form_->FTerms->CheckListBox1;
    ASSERT_GE(list->count(), 2);
    list->item(1)->setCheckState(Qt::Checked);
    form_->FTerms->Button1Click();
    EXPECT_EQ(itemsOf(form_->ListBox1), (std::vector<std::string>{list->item(1)->text().toStdString()}));
    EXPECT_EQ(form_->query().terms.codes, (std::vector<std::string>{"Z002"}));

    form_->FBaseInfo->show();
    EXPECT_TRUE(form_->FBaseInfo->Memo1->toPlainText().startsWith("База данных химических реакций"));
    form_->FBaseInfo->hide();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(VardolinForms, AStructureNameInNeitherListShowsNoPicture) {
    openCard("C6H6 + Br2 = C6H5Br");
    form_->FPict->ListBox2Click(form_->FPict->ListBox2->item(0));
    ASSERT_FALSE(form_->FStruct->Image1->isEmpty());
    form_->FStruct->hide();
    form_->FStruct->setRequest("Реактант ", 2, "Нет такого вещества");
    form_->FStruct->show();
    EXPECT_EQ(form_->FStruct->windowTitle().toStdString(), "Реактант 2");
    EXPECT_EQ(messages_, (std::vector<std::string>{"Название структуры не найдено"}));
    EXPECT_TRUE(form_->FStruct->Image1->isEmpty());  // not the previous picture, nor another line's
    form_->FStruct->hide();
}
