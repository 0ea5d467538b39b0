#pragma once

#include "site/SiteComparison.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

// The site comparison as a table: a row per shown path (the path is the row's header, so it stays
// in view while the device columns scroll), a column per device (its address and port as header).
// A value that differs from one more common than every other stands out; a missing value shows as
// "-"; a device that took no part has empty cells. The rows sort by a device's values or by path; the
// firmware row stays first.
class SiteTableModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The comparison stays the caller's: it must outlive its use here, until the next Show (nullptr
    // shows nothing). The rows keep the order last sorted by.
    void Show(const SiteComparison* comparison, std::vector<std::string> labels, std::vector<bool> tookPart,
              bool all);
    // By a device's values (column -1: the comparison's own order): missing values first, then
    // numbers by value, then the other values by their text.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // By path, array elements by their number ("zones[2]" before "zones[10]").
    void SortByPath(Qt::SortOrder order);
    bool SortedByPathAscending() const
    {
        return sortColumn_ == kPathColumn && sortOrder_ == Qt::AscendingOrder;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static constexpr int kPathColumn = -2;
    // Puts order_ in the order sortColumn_ and sortOrder_ say.
    void Arrange();
    void ArrangeByColumn(size_t column);
    void ArrangeByPath();
    // Sorts again while the view keeps its selection on the same cells.
    void Rearrange();
    const SiteComparison::Row& RowAt(int row) const { return *shown_[order_[static_cast<size_t>(row)]]; }

    std::vector<const SiteComparison::Row*> shown_; // in the comparison's order, the firmware row first
    std::vector<uint32_t> order_;                   // the places in shown_ as the table shows them
    std::vector<std::string> labels_;
    std::vector<bool> tookPart_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
