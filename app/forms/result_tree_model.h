#pragma once
// The result tree of the main window as a Qt item model over the formula-index engine: formulas,
// the structures of a formula, the publications of a structure, the reactions of a structure in a
// publication, and per reaction an information item followed by one item per stage.
//
// Nothing is read ahead: the formulas are made when the model is reset, and the children of a
// node when the view opens it (canFetchMore / fetchMore). Each level is sorted as it is made, and
// glossary-only structures and publications are left out.
#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace app {
class TFormulaUkazatel;
}  // namespace app

namespace app::forms {

enum NodeKind : std::int32_t {
    kFormulaNode = 1,
    kStructureNode = 2,
    kReferenceNode = 3,
    kReactionNode = 4,
    kReactionItemNode = 5,
};

// stageItem of the reaction information item; stage s is item s + 1.
inline constexpr std::int32_t kReactionInfoItem = 1;

// What a node stands for. Keys a level does not use are 0 (reactionIndex -1).
struct TResultNodeData {
    std::int32_t kind = 0;
    std::int32_t formulaNo = 0;       // formula number (1-based), in every level
    std::int32_t idStructure = 0;     // structure id, from the structure level down
    std::int32_t idReferat = 0;       // reference id, from the publication level down
    std::int32_t reactionIndex = -1;  // the reaction among those of the structure in the reference
    std::int32_t stageItem = 0;       // reaction items: kReactionInfoItem, or stage + 1
};

class ResultTreeModel : public QAbstractItemModel {
public:
    explicit ResultTreeModel(QObject* parent = nullptr);
    ~ResultTreeModel() override;

    // Shows the engine's current results (null: an empty tree). The formulas are made at once; the
    // engine must outlive the model or the next reset.
    void reset(TFormulaUkazatel* engine);
    // The record of a node; null for the invisible root.
    const TResultNodeData* nodeData(const QModelIndex& index) const;
    // Errors of the engine while a level is made: the level stays empty and the error goes here.
    void setErrorHandler(std::function<void(const std::exception&)> handler) { errorHandler_ = std::move(handler); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    // The children of parent, made, sorted and without the hidden ones.
    std::vector<std::unique_ptr<Node>> makeChildren(Node& parent);

    TFormulaUkazatel* engine_ = nullptr;
    std::unique_ptr<Node> root_;
    std::function<void(const std::exception&)> errorHandler_;
};

}  // namespace app::forms
