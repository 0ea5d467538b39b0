#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <vector>

class DeviceLog;

// The visible entries of a device log as table rows. It holds no texts: a row's cells are made from
// the log when the view draws the row.
class LogEntriesModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColBookmark,
        ColTimestamp,
        ColLevel,
        ColMessage,
        ColumnCount
    };

    LogEntriesModel(const DeviceLog& log, const std::vector<uint32_t>& visible, QObject* parent = nullptr);

    // Around every change of the log or of the visible list.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // Redraws every row (bookmarks changed).
    void RowsChanged();

    // Row background of an entry of that level.
    static QColor LevelColour(int level);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const DeviceLog& log_;
    const std::vector<uint32_t>& visible_;
    QIcon bookmarkIcon_;
};
