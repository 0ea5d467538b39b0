#include "discovery/FoundDevicesModel.h"

#include "discovery/DevInfoFields.h"

#include <iterator>

static_assert(std::size(kFoundDeviceColumns) == FoundDevicesModel::ColumnCount);

FoundDevicesModel::FoundDevicesModel(const std::vector<DevInfo>& devices, QObject* parent)
    : QAbstractTableModel(parent), devices_(devices)
{
}

int FoundDevicesModel::ColumnWidth(int column)
{
    return kFoundDeviceColumns[column].width;
}

QString FoundDevicesModel::WidestText(int column)
{
    const auto member = kFoundDeviceColumns[column].member;
    if (member == &DevInfo::ip)
        return QStringLiteral("192.168.100.200");
    if (member == &DevInfo::serialNumber)
        return QStringLiteral("000000000000");
    if (member == &DevInfo::httpPort)
        return QStringLiteral("65535");
    if (member == &DevInfo::MAC)
        return QStringLiteral("00:00:00:00:00:00");
    return {};
}

int FoundDevicesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

int FoundDevicesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FoundDevicesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(devices_.size()) ||
        index.column() >= ColumnCount)
        return {};
    const DevInfo& info = devices_[static_cast<size_t>(index.row())];
    return QString::fromStdString(info.*kFoundDeviceColumns[index.column()].member);
}

QVariant FoundDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kFoundDeviceColumns[section].caption);
}
