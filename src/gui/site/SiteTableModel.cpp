#include "site/SiteTableModel.h"

#include "common/TextEncoding.h"

#include <QBrush>
#include <QColor>
#include <QFont>

void SiteTableModel::Show(const SiteComparison* comparison, std::vector<std::string> labels,
                          std::vector<bool> tookPart, bool all)
{
    beginResetModel();
    rows_ = comparison ? comparison->Shown(all) : std::vector<const SiteComparison::Row*>();
    labels_ = std::move(labels);
    tookPart_ = std::move(tookPart);
    endResetModel();
}

int SiteTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SiteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(labels_.size());
}

QVariant SiteTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size())
        return {};
    const auto column = static_cast<size_t>(index.column());
    const SiteComparison::Row& row = *rows_[static_cast<size_t>(index.row())];
    if (column >= row.cells.size())
        return {};
    const SiteComparison::Cell& cell = row.cells[column];
    const bool tookPart = column < tookPart_.size() && tookPart_[column];
    switch (role) {
    case Qt::DisplayRole:
        if (cell.present)
            return DisplayText(cell.value);
        return tookPart ? QStringLiteral("-") : QString();
    case Qt::ToolTipRole:
        return cell.present ? DisplayText(cell.value) : QVariant();
    case Qt::BackgroundRole:
        // Amber: differs from what most devices have there.
        return cell.uncommon ? QVariant(QBrush(QColor(255, 221, 140))) : QVariant();
    case Qt::ForegroundRole:
        return cell.uncommon ? QVariant(QBrush(QColor(Qt::black))) : QVariant();
    case Qt::FontRole:
        if (cell.uncommon) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant SiteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    const auto i = static_cast<size_t>(section);
    if (orientation == Qt::Horizontal)
        return i < labels_.size() ? DisplayText(labels_[i]) : QVariant();
    return i < rows_.size() ? DisplayText(rows_[i]->path) : QVariant();
}
