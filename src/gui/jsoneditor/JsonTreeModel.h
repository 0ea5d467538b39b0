#pragma once

#include "jsondoc/JsonTreeObserver.h"

#include <QAbstractItemModel>

#include <unordered_map>
#include <utility>

class JsonTree;
class JsonTreeNode;

// Item model over a JsonTree, one column, one row per node, the node's caption as display text.
// Indexes point at the tree's own nodes, so a node that survives a re-parse keeps its index (and with
// it its expansion and selection in a view). The model follows the tree's changes as they happen.
class JsonTreeModel final : public QAbstractItemModel, private JsonTreeObserver
{
    Q_OBJECT
public:
    explicit JsonTreeModel(JsonTree& tree, QObject* parent = nullptr);
    ~JsonTreeModel() override;

    JsonTreeNode* NodeFromIndex(const QModelIndex& index) const;
    // An invalid index for nullptr.
    QModelIndex IndexFromNode(const JsonTreeNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void NodesAboutToBeInserted(JsonTreeNode* parent, size_t first, size_t last) override;
    void NodesInserted() override;
    void NodesAboutToBeRemoved(JsonTreeNode* parent, size_t first, size_t last) override;
    void NodesRemoved() override;
    void NodesAboutToBeMoved(JsonTreeNode* from, size_t row, JsonTreeNode* to, size_t toRow) override;
    void NodesMoved() override;
    void NodeChanged(JsonTreeNode* node) override;
    void BatchStarted() override;
    void BatchFinished() override;
    void FlushChanges();

    JsonTree& tree_;
    int batchDepth_ = 0;
    // While a batch runs: per parent, the lowest and highest changed row.
    std::unordered_map<JsonTreeNode*, std::pair<size_t, size_t>> changed_;
};
