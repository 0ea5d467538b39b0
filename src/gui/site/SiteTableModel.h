#pragma once

#include "site/SiteComparison.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

// The site comparison as a table: a row per shown path (the path is the row's header, so it stays
// in view while the device columns scroll), a column per device (its address and port as header).
// A value that differs from the most common one stands out; a missing value shows as "-"; a
// device that took no part has empty cells.
class SiteTableModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The comparison stays the caller's: it must outlive its use here, until the next Show (nullptr
    // shows nothing).
    void Show(const SiteComparison* comparison, std::vector<std::string> labels, std::vector<bool> tookPart,
              bool all);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<const SiteComparison::Row*> rows_;
    std::vector<std::string> labels_;
    std::vector<bool> tookPart_;
};
