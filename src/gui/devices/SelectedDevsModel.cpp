#include "devices/SelectedDevsModel.h"

#include "devices/SelectedDevs.h"

#include <QColor>

SelectedDevsModel::SelectedDevsModel(SelectedDevs& devs, QObject* parent)
    : QAbstractTableModel(parent), devs_(devs)
{
    devs_.AddListener(this);
}

SelectedDevsModel::~SelectedDevsModel()
{
    devs_.RemoveListener(this);
}

int SelectedDevsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(devs_.Size());
}

int SelectedDevsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SelectedDevsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= devs_.Size())
        return {};
    const SelectedDev& dev = devs_.At(static_cast<size_t>(index.row()));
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
    endResetModel();
}

void SelectedDevsModel::DevsAboutToBeInserted(int first, int last)
{
    beginInsertRows(QModelIndex(), first, last);
}

void SelectedDevsModel::DevsInserted()
{
    endInsertRows();
}

void SelectedDevsModel::DevsAboutToBeRemoved(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
}

void SelectedDevsModel::DevsRemoved()
{
    endRemoveRows();
}

void SelectedDevsModel::DevsChanged(int first, int last)
{
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}
