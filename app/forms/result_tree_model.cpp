/*
 * Serves a Qt view from a tree of nodes that grows as the view opens them. Both reset, for the
 * formulas, and fetchMore, for one opened node, call makeChildren, which asks the engine for the
 * next level, drops the hidden entries, then sorts and numbers the rest. The other model functions
 * only read nodes already made. An index holds the bare address of its Node, so nodes are never
 * moved or freed before the next reset. The engine is still queried while nodes are being opened,
 * so a change of its results calls for another reset.
 */
#include "app/forms/result_tree_model.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

#include "app/formula_index.h"
#include "core/formula.h"
#include "platform/errors.h"
#include "platform/qt/text.h"

namespace app::forms {

namespace {

const QString kNoName = QStringLiteral("<Название отсутствует>");

using platform::qt::toQString;

// Parses a copy, so the caption handed in keeps its text whatever the parser does with its
// argument.
core::TFormula parsedFormula(const std::string& text) {
    std::string rest = text;
    core::TFormula formula;
    core::ParseFormulaText(rest, formula);
    return formula;
}

}  // namespace

// A node owns its children and points back to its parent without owning it. Until fetched is set,
// hasChildren is a promise made from the engine's counts; afterwards the children vector is the
// answer.
struct ResultTreeModel::Node {
    TResultNodeData data;
    Node* parent = nullptr;
    int row = 0;
    bool hasChildren = false;
    bool fetched = false;
    QString caption;
    std::vector<std::unique_ptr<Node>> children;
};

ResultTreeModel::ResultTreeModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {
    // The root keeps kind 0, which makeChildren takes as the level above the formulas. It counts
    // as fetched because reset fills it, so the view never has to ask for it.
    root_->fetched = true;
}

ResultTreeModel::~ResultTreeModel() = default;

void ResultTreeModel::reset(TFormulaUkazatel* engine) {
    beginResetModel();
    engine_ = engine;
    root_ = std::make_unique<Node>();
    root_->fetched = true;
    if (engine_ != nullptr) {
        // The view cannot take an exception: a failure of the engine, of any kind, leaves the tree
        // empty and goes to the error handler once the reset is over.
        const bool listed = platform::absorbAnyFailure(
            [&] {
                root_->children = makeChildren(*root_);
                return true;
            },
            [&](const std::exception& error) {
                root_->children.clear();
                // The reset ends before the handler is called: a handler that opens a message box
                // lets the view repaint, and the view must then find a finished, empty model. This
                // path has ended the reset itself, hence the early return below.
                endResetModel();
                if (errorHandler_) errorHandler_(error);
                return false;
            });
        if (!listed) return;
    }
    endResetModel();
}

// The pointer leads into the node itself and dies with it at the next reset.
const TResultNodeData* ResultTreeModel::nodeData(const QModelIndex& index) const {
    return index.isValid() ? &nodeOf(index)->data : nullptr;
}

// An invalid index stands for the root, so callers need no special case for the top level and
// never get null. The cast is unchecked: the index must come from this model.
ResultTreeModel::Node* ResultTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

// Nothing is attached to parent here; the caller stores the result. If the engine throws halfway,
// the nodes made so far are simply freed and the tree is unchanged.
std::vector<std::unique_ptr<ResultTreeModel::Node>> ResultTreeModel::makeChildren(Node& parent) {
    TFormulaUkazatel& engine = *engine_;
    const TResultNodeData& up = parent.data;
    // The kinds are numbered by depth, so the level below is one more: root 0 gives formulas 1, a
    // structure 2 gives references 3.
    const std::int32_t kind = up.kind + 1;
    std::int32_t count = 0;
    switch (up.kind) {
        case 0: count = engine.getFormulaCount(); break;
        case kFormulaNode: count = engine.getNStructuresForFormula(up.formulaNo); break;
        case kStructureNode: count = engine.getNReferats(up.idStructure); break;
        case kReferenceNode: count = engine.getNReactions(up.idReferat, up.idStructure); break;
        // One more than the stages, for the information item. With 3 stages, i runs from 0 to 3
        // and stageItem from 1 to 4; item 1 is the information and items 2 to 4 are captioned as
        // stages 1 to 3.
        case kReactionNode: count = engine.getNStage(up.idReferat, up.idStructure, up.reactionIndex) + 1; break;
        default: break;
    }

    std::vector<std::unique_ptr<Node>> children;
    // A negative count would become a huge size after the cast; clamped to 0 it reserves nothing,
    // and the loop below does not run.
    children.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        auto node = std::make_unique<Node>();
        node->parent = &parent;
        TResultNodeData& d = node->data;
        // The parent's keys are copied first and each case adds its own, so a deep node can query
        // the engine without walking up the tree.
        d = up;
        d.kind = kind;
        bool hidden = false;
        switch (kind) {
            case kFormulaNode:
                d.formulaNo = engine.getFormulaEnumerator(i);
                node->hasChildren = engine.formulaContainNonGlossary(d.formulaNo);
                hidden = !node->hasChildren;
                // Formula numbers start at 1 but getFormula counts from 0: formula 7 is read with
                // 6.
                if (!hidden) node->caption = toQString(engine.getFormula(d.formulaNo - 1));
                break;
            case kStructureNode:
                d.idStructure = engine.getStructureIndex(d.formulaNo, i);
                node->hasChildren = engine.structureIsNonGlossary(d.idStructure);
                hidden = !node->hasChildren;
                if (!hidden) node->caption = toQString(engine.file().structureName(d.idStructure));
                break;
            case kReferenceNode:
                d.idReferat = engine.getReferatIndex(d.idStructure, i);
                hidden = engine.isGlossaryItem(d.idReferat, d.idStructure);
                // Unlike the two levels above, visibility and children are separate questions
                // here: a visible publication without reactions is shown as a leaf.
                node->hasChildren = engine.getNReactions(d.idReferat, d.idStructure) > 0;
                if (!hidden) node->caption = toQString(engine.getReferatName(d.idReferat));
                break;
            case kReactionNode:
                d.reactionIndex = i;
                node->hasChildren = true;
                node->caption = toQString(engine.getReactionString(d.idReferat, d.idStructure, d.reactionIndex));
                break;
            case kReactionItemNode:
                d.stageItem = i + 1;
                node->caption = d.stageItem == kReactionInfoItem ? QStringLiteral("Сведения о реакции")
                                                                 : QStringLiteral("Стадия %1").arg(d.stageItem - 1);
                break;
            default: break;
        }
        // A hidden node is freed here, so the list may be shorter than count and i is not the
        // final row.
        if (!hidden) children.push_back(std::move(node));
    }

    // Reaction items come in stage order already; formulas compare as formulas, the rest by text
    // ignoring case as the user's locale orders it (the structure's plain name, so that unnamed
    // structures come first).
    if (kind == kFormulaNode) {
        // Each caption is parsed once, not at every comparison. The sort permutes positions, not
        // nodes, because formulas and children must keep matching indexes: an order of 2, 0, 1
        // puts the old third child first.
        std::vector<core::TFormula> formulas;
        formulas.reserve(children.size());
        for (const auto& child : children) formulas.push_back(parsedFormula(child->caption.toStdString()));
        std::vector<std::size_t> order(children.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return core::CompareFormulas(formulas[a], formulas[b]) < 0; });
        std::vector<std::unique_ptr<Node>> sorted;
        sorted.reserve(children.size());
        for (const std::size_t k : order) sorted.push_back(std::move(children[k]));
        children = std::move(sorted);
    } else if (kind != kReactionItemNode) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QCollatorSortKey, std::unique_ptr<Node>>> keyed;
        keyed.reserve(children.size());
        // The sort key is computed while the arguments are evaluated, before the node is moved
        // into the pair, so the caption is still there to read.
        for (auto& child : children) keyed.emplace_back(collator.sortKey(child->caption), std::move(child));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        for (std::size_t k = 0; k < keyed.size(); ++k) children[k] = std::move(keyed[k].second);
    }
    // Rows are numbered only after hiding and sorting; parent() relies on them. The placeholder
    // name also waits until now, as it would otherwise be sorted by its own text.
    for (std::size_t k = 0; k < children.size(); ++k) {
        children[k]->row = static_cast<int>(k);
        if (kind == kStructureNode && children[k]->caption.isEmpty()) children[k]->caption = kNoName;
    }
    return children;
}

QModelIndex ResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* up = nodeOf(parent);
    // The negative test comes before the cast, which would turn -1 into a large unsigned number.
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= up->children.size()) return {};
    return createIndex(row, 0, up->children[static_cast<std::size_t>(row)].get());
}

QModelIndex ResultTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const Node* up = nodeOf(child)->parent;
    // A top-level node's parent is the root, which the view knows only as the invalid index.
    if (up == nullptr || up == root_.get()) return {};
    return createIndex(up->row, 0, const_cast<Node*>(up));
}

// Counts only children already fetched, so an unopened node reports 0 rows while hasChildren says
// true.
int ResultTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int ResultTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool ResultTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    return node->fetched ? !node->children.empty() : node->hasChildren;
}

bool ResultTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    return engine_ != nullptr && !node->fetched && node->hasChildren;
}

void ResultTreeModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    Node* node = nodeOf(parent);
    // Set before the engine is asked: a level that fails is not tried again at each request of the
    // view, and a handler that runs an event loop cannot start the same fetch twice.
    node->fetched = true;
    std::vector<std::unique_ptr<Node>> children;
    // As in reset: any failure of the engine goes to the error handler, never to the view.
    const bool listed = platform::absorbAnyFailure(
        [&] {
            children = makeChildren(*node);
            return true;
        },
        [&](const std::exception& error) {
            if (errorHandler_) errorHandler_(error);
            return false;
        });
    if (!listed) return;
    if (children.empty()) {
        // The view asked because the node promised children; say that it has none after all.
        emit dataChanged(parent, parent);
        return;
    }
    // Qt wants the row range before the rows appear, and the number is known only once hidden
    // entries are dropped; hence the separate vector. Five children give rows 0 to 4. An empty
    // level has no valid range and has returned above.
    beginInsertRows(parent, 0, static_cast<int>(children.size()) - 1);
    node->children = std::move(children);
    endInsertRows();
}

QVariant ResultTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return nodeOf(index)->caption;
    return {};
}

Qt::ItemFlags ResultTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return nodeOf(index)->data.kind == kReactionItemNode ? flags | Qt::ItemNeverHasChildren : flags;
}

}  // namespace app::forms
