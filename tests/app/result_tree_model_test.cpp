// The result tree's model over a small index written at test time, checked by Qt's model tester
// while every level is opened.
#include "app/forms/result_tree_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QtGlobal>
#include <functional>

#include "app/formula_index.h"
#include "platform/atomic_file.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
using namespace app::forms;
namespace {

// Seven structures: two of C2H6O shown (one unnamed), one glossary-only C2H6O, a glossary-only
// C4H8 that is its formula's only structure, benzene with a publication of its own that holds
// nothing for it, mesitylene (C9H12) and tetralin (C10H12). Benzene and ethanol give the unnamed
// C2H6O in publication A; the record names a ninth stage.
std::filesystem::path writeTreeFixture(const std::filesystem::path& folder) {
    const std::string a = "Публикация А 2001|A-1", b = "Публикация Б 2002|B-2";
    struct Row {
        int molecule;
        const char* name;
        std::vector<std::string> references;
        bool terms;
        bool glossary;
    };
    const Row rows[] = {
        {12, "Этанол", {a}, true, false},    {12, "", {a}, true, false},          {12, "Глоссарий", {a}, true, true},
        {9, "цис-Бутен-2", {a}, true, true}, {1, "бензол", {a, b}, false, false}, {5, "Мезитилен", {a}, true, false},
        {8, "Тетралин", {a}, true, false},
    };
    tools::UrbBuildInput input;
    int id = 0;
    for (const Row& row : rows) {
        tools::UrbStructureInput structure;
        structure.molecule = fixtureMolecule(row.molecule);
        ++id;
        structure.molecule->SetinChIKey("TREEFIXTURES" + std::string(id < 10 ? "0" : "") + std::to_string(id) + "-UHFFFAOYSA-N");
        structure.name = row.name;
        structure.references = row.references;
        if (row.terms) structure.terms = {{"A", 7, ""}};
        structure.glossaryOnly = row.glossary;
        input.structures.push_back(std::move(structure));
    }
    auto record = std::make_unique<TReactionData>();
    record->FTemperature.Add("100", 9);
    input.reactions.push_back({a, {5, 1, -2}, std::move(record)});
    input.dictionary = {{"A", 7, "ЯМР-спектры"}};
    tools::UrbBuildOptions options;
    options.computeKeys = false;
    const auto file = folder / "tree.urb";
    platform::writeFileAtomically(file, tools::buildUrb(input, options));
    return file;
}

std::vector<std::string> captions(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts.push_back(model.index(row, 0, parent).data().toString().toStdString());
    return texts;
}

QModelIndex child(QAbstractItemModel& model, const QModelIndex& parent, const std::string& caption) {
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString().toStdString() == caption) return index;
    }
    ADD_FAILURE() << "no child " << caption;
    return {};
}

void openAll(QAbstractItemModel& model, const QModelIndex& parent = {}) {
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    for (int row = 0; row < model.rowCount(parent); ++row) openAll(model, model.index(row, 0, parent));
}

std::vector<std::string>* collected = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (collected != nullptr && type != QtDebugMsg && type != QtInfoMsg) collected->push_back(text.toStdString());
}

class ResultTree : public ::testing::Test {
protected:
    void SetUp() override { engine_ = TFormulaUkazatel::createFromFile(writeTreeFixture(testFolder())); }

    // Qt's model tester, attached to the model while a reset is already done: it checks the whole
    // tree at once (opening every node) and then every change. (This Qt's tester opens nodes while
    // a reset is still being announced, and then blames the model for the rows it inserts.)
    std::vector<std::string> testerWarnings(const std::function<void()>& changes) {
        std::vector<std::string> warnings;
        collected = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        {
            QAbstractItemModelTester tester(&model_, QAbstractItemModelTester::FailureReportingMode::Warning);
            changes();
        }
        qInstallMessageHandler(previous);
        collected = nullptr;
        return warnings;
    }

    std::unique_ptr<TFormulaUkazatel> engine_;
    ResultTreeModel model_;
};

TEST_F(ResultTree, LevelsAreMadeWhenOpenedSortedAndWithoutGlossaryItems) {
    model_.reset(engine_.get());
    // Formulas compare element by element and count by count (C9 before C10); C4H8 has only a
    // glossary structure.
    EXPECT_EQ(captions(model_), (std::vector<std::string>{"C2H6O", "C6H6", "C9H12", "C10H12"}));
    const QModelIndex c2h6o = model_.index(0, 0);
    EXPECT_TRUE(model_.hasChildren(c2h6o));
    EXPECT_EQ(model_.rowCount(c2h6o), 0);  // nothing is read ahead
    ASSERT_TRUE(model_.canFetchMore(c2h6o));
    model_.fetchMore(c2h6o);
    EXPECT_FALSE(model_.canFetchMore(c2h6o));
    // The unnamed structure sorts as an empty name, before the named ones; the glossary one is gone.
    EXPECT_EQ(captions(model_, c2h6o), (std::vector<std::string>{"<Название отсутствует>", "Этанол"}));

    // Benzene's second publication holds neither a term nor a reaction of it.
    const QModelIndex benzene = child(model_, child(model_, {}, "C6H6"), "бензол");
    model_.fetchMore(benzene);
    ASSERT_EQ(model_.rowCount(benzene), 1);
    const QModelIndex publication = model_.index(0, 0, benzene);
    EXPECT_TRUE(publication.data().toString().startsWith("Публикация А")) << publication.data().toString().toStdString();
    const QModelIndex reaction = child(model_, publication, "C6H6+C2H6O = C2H6O");
    ASSERT_TRUE(reaction.isValid());
    model_.fetchMore(reaction);
    // A ninth stage counts as the fourth, the last a reaction has; items keep their numeric order.
    EXPECT_EQ(captions(model_, reaction),
              (std::vector<std::string>{"Сведения о реакции", "Стадия 1", "Стадия 2", "Стадия 3", "Стадия 4"}));
    const TResultNodeData* stage = model_.nodeData(model_.index(2, 0, reaction));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->kind, kReactionItemNode);
    EXPECT_EQ(stage->stageItem, 3);
    EXPECT_EQ(stage->idStructure, 5);
    EXPECT_EQ(stage->reactionIndex, 0);
    EXPECT_FALSE(model_.hasChildren(model_.index(2, 0, reaction)));
}

TEST_F(ResultTree, EveryLevelPassesTheModelTester) {
    model_.reset(engine_.get());
    EXPECT_EQ(testerWarnings([&] { openAll(model_); }), std::vector<std::string>{});

    ASSERT_TRUE(engine_->nameSearch("Мезитилен", false));
    model_.reset(engine_.get());
    EXPECT_EQ(captions(model_), std::vector<std::string>{"C9H12"});
    EXPECT_EQ(testerWarnings([&] { openAll(model_); }), std::vector<std::string>{});

    model_.reset(nullptr);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_FALSE(model_.canFetchMore({}));
    EXPECT_EQ(testerWarnings([] {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace app::testing
