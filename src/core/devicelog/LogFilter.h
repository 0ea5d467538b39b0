#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DeviceLog;

enum class BookmarkFilterMode
{
    FilteredPlusBookmarked = 0, // what passes the level and text filters, and every bookmarked entry
    BookmarkedOnly = 1,         // every bookmarked entry, whatever its level and text
};

// What the viewer's filter controls hold.
struct LogFilter
{
    std::array<bool, 6> levelOn{true, true, true, true, true, true};
    std::string search; // bytes; empty: no text filter
    bool bookmarkFilter = false;
    BookmarkFilterMode bookmarkMode = BookmarkFilterMode::FilteredPlusBookmarked;
};

// The indexes of the entries that pass filter, in log order: an entry passes when it is bookmarked
// and a bookmark filter is on, or (unless the mode is "bookmarked only") when its level is 0 to 5
// and ticked and the search text is empty or occurs in its fullText (case-sensitive, bytes).
std::vector<uint32_t> ApplyLogFilter(const DeviceLog& log, const LogFilter& filter);
