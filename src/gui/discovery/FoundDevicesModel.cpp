#include "discovery/FoundDevicesModel.h"

namespace {

struct ColumnInfo
{
    const char* caption;
    int width;
    std::string DevInfo::*field;
};

// cpuSerial is never shown.
const ColumnInfo kColumns[FoundDevicesModel::ColumnCount] = {
    {"IP", 100, &DevInfo::ip},
    {"Type", 90, &DevInfo::devName},
    {"Serial #", 50, &DevInfo::serialNumber},
    {"Description", 220, &DevInfo::description},
    {"FW", 70, &DevInfo::appVersion},
    {"Build timestamp", 140, &DevInfo::buildTimestamp},
    {"Build type", 60, &DevInfo::buildType},
    {"HTTP port", 60, &DevInfo::httpPort},
    {"MAC", 120, &DevInfo::MAC},
};

} // namespace

FoundDevicesModel::FoundDevicesModel(const std::vector<DevInfo>& devices, QObject* parent)
    : QAbstractTableModel(parent), devices_(devices)
{
}

int FoundDevicesModel::ColumnWidth(int column)
{
    return kColumns[column].width;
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
    return QString::fromStdString(info.*kColumns[index.column()].field);
}

QVariant FoundDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kColumns[section].caption);
}
