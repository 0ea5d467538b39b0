#pragma once

#include <cstdint>
#include <vector>

class DeviceLog;

enum class BookmarkChange
{
    Set,
    Clear,
    Toggle, // each entry by itself
};

void ChangeBookmarks(DeviceLog& log, const std::vector<uint32_t>& entries, BookmarkChange change);

// The first row after focusedRow (or before it, for the previous one) whose entry is bookmarked;
// -1 when there is none or no row has the focus (focusedRow -1).
int NextBookmarkedRow(const DeviceLog& log, const std::vector<uint32_t>& visible, int focusedRow);
int PreviousBookmarkedRow(const DeviceLog& log, const std::vector<uint32_t>& visible, int focusedRow);
