#include "devicelog/LogBookmarks.h"

#include "devicelog/DeviceLog.h"

void ChangeBookmarks(DeviceLog& log, const std::vector<uint32_t>& entries, BookmarkChange change)
{
    for (uint32_t i : entries) {
        switch (change) {
        case BookmarkChange::Set:
            log.SetBookmarked(i, true);
            break;
        case BookmarkChange::Clear:
            log.SetBookmarked(i, false);
            break;
        case BookmarkChange::Toggle:
            log.SetBookmarked(i, !log.Bookmarked(i));
            break;
        }
    }
}

int NextBookmarkedRow(const DeviceLog& log, const std::vector<uint32_t>& visible, int focusedRow)
{
    if (focusedRow < 0)
        return -1;
    for (size_t row = size_t(focusedRow) + 1; row < visible.size(); ++row)
        if (log.Bookmarked(visible[row]))
            return static_cast<int>(row);
    return -1;
}

int PreviousBookmarkedRow(const DeviceLog& log, const std::vector<uint32_t>& visible, int focusedRow)
{
    if (focusedRow < 0)
        return -1;
    for (int row = std::min(focusedRow, static_cast<int>(visible.size())) - 1; row >= 0; --row)
        if (log.Bookmarked(visible[size_t(row)]))
            return row;
    return -1;
}
