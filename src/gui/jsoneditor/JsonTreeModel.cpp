#include "jsoneditor/JsonTreeModel.h"

#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"
#include "jsoneditor/CaptionDelegate.h"

#include <algorithm>

JsonTreeModel::JsonTreeModel(JsonTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree)
{
    tree_.SetObserver(this);
}

JsonTreeModel::~JsonTreeModel()
{
    tree_.SetObserver(nullptr);
}

JsonTreeNode* JsonTreeModel::NodeFromIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<JsonTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex JsonTreeModel::IndexFromNode(const JsonTreeNode* node) const
{
    if (!node)
        return {};
    return createIndex(static_cast<int>(node->Row()), 0, const_cast<JsonTreeNode*>(node));
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return {};
    const auto r = static_cast<size_t>(row);
    if (!parent.isValid())
        return r < tree_.TopLevelCount() ? createIndex(row, 0, tree_.TopLevel(r)) : QModelIndex();
    if (parent.column() != 0)
        return {};
    JsonTreeNode* node = NodeFromIndex(parent);
    return r < node->ChildCount() ? createIndex(row, 0, node->Child(r)) : QModelIndex();
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const
{
    JsonTreeNode* node = NodeFromIndex(child);
    return node ? IndexFromNode(node->Parent()) : QModelIndex();
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(tree_.TopLevelCount());
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(NodeFromIndex(parent)->ChildCount());
}

int JsonTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool JsonTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return DisplayText(NodeFromIndex(index)->Caption());
    if (role == CaptionDelegate::kDecodedCaptionRole)
        return DecodeText(NodeFromIndex(index)->Caption());
    return {};
}

Qt::ItemFlags JsonTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void JsonTreeModel::NodesAboutToBeInserted(JsonTreeNode* parent, size_t first, size_t last)
{
    beginInsertRows(IndexFromNode(parent), static_cast<int>(first), static_cast<int>(last));
}

void JsonTreeModel::NodesInserted()
{
    endInsertRows();
}

void JsonTreeModel::NodesAboutToBeRemoved(JsonTreeNode* parent, size_t first, size_t last)
{
    // Gathered changes hold rows, which the removal shifts.
    FlushChanges();
    beginRemoveRows(IndexFromNode(parent), static_cast<int>(first), static_cast<int>(last));
}

void JsonTreeModel::NodesRemoved()
{
    endRemoveRows();
}

void JsonTreeModel::NodesAboutToBeMoved(JsonTreeNode* from, size_t row, JsonTreeNode* to, size_t toRow)
{
    FlushChanges();
    const int r = static_cast<int>(row);
    beginMoveRows(IndexFromNode(from), r, r, IndexFromNode(to), static_cast<int>(toRow));
}

void JsonTreeModel::NodesMoved()
{
    endMoveRows();
}

void JsonTreeModel::NodeChanged(JsonTreeNode* node)
{
    if (batchDepth_ == 0) {
        const QModelIndex index = IndexFromNode(node);
        emit dataChanged(index, index, {Qt::DisplayRole});
        return;
    }
    auto [it, inserted] = changed_.try_emplace(node->Parent(), node->Row(), node->Row());
    if (!inserted) {
        it->second.first = std::min(it->second.first, node->Row());
        it->second.second = std::max(it->second.second, node->Row());
    }
}

void JsonTreeModel::BatchStarted()
{
    ++batchDepth_;
}

void JsonTreeModel::BatchFinished()
{
    if (--batchDepth_ == 0)
        FlushChanges();
}

void JsonTreeModel::FlushChanges()
{
    auto changed = std::move(changed_);
    changed_.clear();
    for (const auto& [parent, rows] : changed) {
        const QModelIndex parentIndex = IndexFromNode(parent);
        emit dataChanged(index(static_cast<int>(rows.first), 0, parentIndex),
                         index(static_cast<int>(rows.second), 0, parentIndex), {Qt::DisplayRole});
    }
}
