#pragma once

#include "discovery/DevInfo.h"

#include <QAbstractTableModel>

#include <vector>

// The found-devices list over the screen's copy of the latest search result; holds no rows itself.
class FoundDevicesModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColIp,
        ColType,
        ColSerial,
        ColDescription,
        ColFw,
        ColBuildTimestamp,
        ColBuildType,
        ColHttpPort,
        ColMac,
        ColumnCount
    };

    explicit FoundDevicesModel(const std::vector<DevInfo>& devices, QObject* parent = nullptr);

    // Call around every replacement of the vector.
    void BeginReplace() { beginResetModel(); }
    void EndReplace() { endResetModel(); }

    // The column's width in the 8-point layout.
    static int ColumnWidth(int column);
    // The widest text the column is to show whole (empty for free text, which may be cut).
    static QString WidestText(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<DevInfo>& devices_;
};
