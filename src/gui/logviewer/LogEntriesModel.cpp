#include "logviewer/LogEntriesModel.h"

#include "common/TextEncoding.h"
#include "devicelog/DeviceLog.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace {

// A small ribbon with a notch, drawn once.
QIcon MakeBookmarkIcon()
{
    QPixmap pixmap(12, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(20, 40, 120));
    painter.setBrush(QColor(40, 90, 220));
    const QPointF ribbon[] = {{1.5, 0.5}, {10.5, 0.5}, {10.5, 13.5}, {6, 9.5}, {1.5, 13.5}};
    painter.drawPolygon(ribbon, 5);
    return QIcon(pixmap);
}

} // namespace

LogEntriesModel::LogEntriesModel(const DeviceLog& log, const std::vector<uint32_t>& visible, QObject* parent)
    : QAbstractTableModel(parent), log_(log), visible_(visible), bookmarkIcon_(MakeBookmarkIcon())
{
}

void LogEntriesModel::RowsChanged()
{
    if (!visible_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QColor LogEntriesModel::LevelColour(int level)
{
    switch (level) {
    case 0:
        return {231, 153, 255};
    case 1:
        return {44, 255, 144};
    case 2:
        return {180, 163, 255};
    case 3:
        return {255, 214, 163};
    case 4:
    case 5:
        return {255, 163, 213};
    default:
        return {255, 0, 0};
    }
}

int LogEntriesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int LogEntriesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const uint32_t entry = visible_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColTimestamp:
            return QString::fromStdString(FormatLogTime(log_.Entry(entry)));
        case ColLevel:
            return QString::number(log_.Entry(entry).level);
        case ColMessage: {
            return DisplayText(log_.Text(entry));
        }
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == ColBookmark && log_.Bookmarked(entry))
            return bookmarkIcon_;
        return {};
    case Qt::BackgroundRole:
        return LevelColour(log_.KnownLevel(entry));
    case Qt::ForegroundRole:
        return QColor(Qt::black); // the row colours are light whatever the palette
    default:
        return {};
    }
}

QVariant LogEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColTimestamp:
        return QStringLiteral("Timestamp");
    case ColLevel:
        return QStringLiteral("L");
    case ColMessage:
        return QStringLiteral("Message");
    default:
        return QString();
    }
}

Qt::ItemFlags LogEntriesModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
