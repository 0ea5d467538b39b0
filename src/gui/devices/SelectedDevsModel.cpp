#include "devices/SelectedDevsModel.h"

#include "devices/SelectedDevs.h"

#include <QColor>

SelectedDevsModel::SelectedDevsModel(SelectedDevs& devs, QObject* parent)
    : QAbstractTableModel(parent), devs_(devs), rows_(static_cast<int>(devs.devs.size()))
{
    devs_.AddListener(this);
}

SelectedDevsModel::~SelectedDevsModel()
{
    devs_.RemoveListener(this);
}

bool SelectedDevsModel::Refresh()
{
    if (devs_.changeCounter == 0)
        return false;
    devs_.changeCounter = 0;
    SyncRowCount();
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, ColumnCount - 1));
    return true;
}

void SelectedDevsModel::SyncRowCount()
{
    const int size = static_cast<int>(devs_.devs.size());
    if (size > rows_) {
        beginInsertRows(QModelIndex(), rows_, size - 1);
        rows_ = size;
        endInsertRows();
    } else if (size < rows_) {
        beginRemoveRows(QModelIndex(), size, rows_ - 1);
        rows_ = size;
        endRemoveRows();
    }
}

int SelectedDevsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int SelectedDevsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SelectedDevsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= devs_.devs.size())
        return {};
    const SelectedDev& dev = devs_.devs[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColAddress:
            return QString::fromStdString(dev.devInfo.ip + ":" + dev.devInfo.httpPort);
        case ColSerial:
            return QString::fromStdString(dev.devInfo.serialNumber);
        case ColStatus:
            return QString::fromStdString(dev.status);
        default:
            return {};
        }
    }
    // A device's own message can make a status wider than the column: the whole text on hovering.
    if (role == Qt::ToolTipRole && index.column() == ColStatus && !dev.status.empty())
        return QString::fromStdString(dev.status);
    if (role == Qt::BackgroundRole && dev.result != SelectedDev::kResultOk)
        return QColor(255, 34, 34);
    return {};
}

QVariant SelectedDevsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColAddress:
        return QStringLiteral("IP:port");
    case ColSerial:
        return QStringLiteral("Serial #");
    case ColStatus:
        return QStringLiteral("Status");
    default:
        return {};
    }
}

Qt::ItemFlags SelectedDevsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void SelectedDevsModel::DevsAboutToBeReset()
{
    beginResetModel();
}

void SelectedDevsModel::DevsReset()
{
    rows_ = static_cast<int>(devs_.devs.size());
    endResetModel();
}

void SelectedDevsModel::DevsAboutToBeInserted(int first, int last)
{
    SyncRowCount();
    beginInsertRows(QModelIndex(), first, last);
}

void SelectedDevsModel::DevsInserted()
{
    rows_ = static_cast<int>(devs_.devs.size());
    endInsertRows();
}

void SelectedDevsModel::DevsAboutToBeRemoved(int first, int last)
{
    SyncRowCount();
    beginRemoveRows(QModelIndex(), first, last);
}

void SelectedDevsModel::DevsRemoved()
{
    rows_ = static_cast<int>(devs_.devs.size());
    endRemoveRows();
}
