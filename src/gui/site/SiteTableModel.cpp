#include "site/SiteTableModel.h"

#include "common/TextEncoding.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>

namespace {

// Where a cell sorts: missing values, then numbers by value, then the rest by text.
struct CellKey
{
    int kind = 0; // 0 missing, 1 number, 2 other
    double number = 0;
    const std::string* text = nullptr;

    bool operator<(const CellKey& other) const
    {
        if (kind != other.kind)
            return kind < other.kind;
        if (kind == 1)
            return number < other.number;
        return kind == 2 && *text < *other.text;
    }
};

CellKey KeyOf(const std::string* value)
{
    if (!value)
        return {};
    const char* begin = value->data();
    const char* end = begin + value->size();
    double number = 0;
    if (!value->empty() && ((*begin >= '0' && *begin <= '9') || *begin == '-')) {
        const auto [last, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && last == end)
            return {1, number, value};
    }
    return {2, 0, value};
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Paths in text order, except that runs of digits (array elements) compare by their number.
bool PathLess(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t iEnd = i;
            size_t jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && IsDigit(b[jEnd]))
                ++jEnd;
            if (iEnd - i != jEnd - j)
                return iEnd - i < jEnd - j;
            if (const int c = a.compare(i, iEnd - i, b, j, jEnd - j); c != 0)
                return c < 0;
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

} // namespace

void SiteTableModel::Show(const SiteComparison* comparison, std::vector<std::string> labels,
                          std::vector<bool> tookPart, bool all)
{
    beginResetModel();
    shown_ = comparison ? comparison->Shown(all) : std::vector<const SiteComparison::Row*>();
    labels_ = std::move(labels);
    tookPart_ = std::move(tookPart);
    Arrange();
    endResetModel();
}

void SiteTableModel::sort(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    Rearrange();
}

void SiteTableModel::SortByPath(Qt::SortOrder order)
{
    sortColumn_ = kPathColumn;
    sortOrder_ = order;
    Rearrange();
}

void SiteTableModel::Rearrange()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> places;
    places.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        places.push_back(order_[static_cast<size_t>(index.row())]);
    Arrange();
    std::vector<int> rowOf(order_.size());
    for (size_t r = 0; r < order_.size(); ++r)
        rowOf[order_[r]] = static_cast<int>(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOf[places[static_cast<size_t>(i)]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SiteTableModel::Arrange()
{
    order_.resize(shown_.size());
    std::iota(order_.begin(), order_.end(), 0U);
    if (order_.size() < 3) // the firmware row and at most one more
        return;
    if (sortColumn_ == kPathColumn)
        ArrangeByPath();
    else if (sortColumn_ >= 0 && static_cast<size_t>(sortColumn_) < labels_.size())
        ArrangeByColumn(static_cast<size_t>(sortColumn_));
}

void SiteTableModel::ArrangeByColumn(size_t column)
{
    std::vector<CellKey> keys(shown_.size());
    for (size_t i = 1; i < shown_.size(); ++i)
        keys[i] = KeyOf(column < shown_[i]->cells.size() ? shown_[i]->cells.Value(column) : nullptr);
    // Equal values keep the comparison's order in both directions.
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(order_.begin() + 1, order_.end(),
                         [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(order_.begin() + 1, order_.end(),
                         [&keys](uint32_t a, uint32_t b) { return keys[b] < keys[a]; });
}

void SiteTableModel::ArrangeByPath()
{
    const auto less = [this](uint32_t a, uint32_t b) { return PathLess(shown_[a]->path, shown_[b]->path); };
    // The comparison's order mostly is the path order already.
    if (!std::is_sorted(order_.begin() + 1, order_.end(), less))
        std::sort(order_.begin() + 1, order_.end(), less);
    if (sortOrder_ == Qt::DescendingOrder)
        std::reverse(order_.begin() + 1, order_.end());
}

int SiteTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int SiteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(labels_.size());
}

QVariant SiteTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<size_t>(index.row()) >= order_.size())
        return {};
    const auto column = static_cast<size_t>(index.column());
    const SiteComparison::Row& row = RowAt(index.row());
    if (column >= row.cells.size())
        return {};
    const std::string* value = row.cells.Value(column);
    const bool uncommon = row.cells.Uncommon(column);
    const bool tookPart = column < tookPart_.size() && tookPart_[column];
    switch (role) {
    case Qt::DisplayRole:
        if (value)
            return DisplayText(*value);
        return tookPart ? QStringLiteral("-") : QString();
    case Qt::ToolTipRole:
        return value ? DisplayText(*value) : QVariant();
    case Qt::BackgroundRole:
        // Amber: differs from what most devices have there.
        return uncommon ? QVariant(QBrush(QColor(255, 221, 140))) : QVariant();
    case Qt::ForegroundRole:
        return uncommon ? QVariant(QBrush(QColor(Qt::black))) : QVariant();
    case Qt::FontRole:
        if (uncommon) {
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
    return i < order_.size() ? DisplayText(RowAt(section).path) : QVariant();
}
