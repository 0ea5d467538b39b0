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
    std::string search; // the typed text, UTF-8; empty: no text filter
    bool bookmarkFilter = false;
    BookmarkFilterMode bookmarkMode = BookmarkFilterMode::FilteredPlusBookmarked;
};

// The indexes of the entries that pass filter, in log order: an entry passes when it is bookmarked
// and a bookmark filter is on, or (unless the mode is "bookmarked only") when its level is 0 to 5
// and ticked and the search text is empty or occurs in its fullText as the list shows it
// (case-sensitive; a character of U+0080 to U+00FF is found both as UTF-8 and as the stray
// single byte that shows as it). A search that is not UTF-8 is looked for as bytes.
std::vector<uint32_t> ApplyLogFilter(const DeviceLog& log, const LogFilter& filter);
