#include "devicelog/LogFilter.h"

#include "devicelog/DeviceLog.h"

#include <cstring>
#include <string.h>

std::vector<uint32_t> ApplyLogFilter(const DeviceLog& log, const LogFilter& filter)
{
    std::vector<uint32_t> visible;
    visible.reserve(log.Size());
    if (filter.bookmarkFilter && filter.bookmarkMode == BookmarkFilterMode::BookmarkedOnly) {
        log.ForEach([&](size_t i, const DeviceLog::Packed& e) {
            if (e.bookmarked)
                visible.push_back(static_cast<uint32_t>(i));
        });
        return visible;
    }

    const bool plusBookmarked = filter.bookmarkFilter;
    bool levelOn[6];
    std::copy(filter.levelOn.begin(), filter.levelOn.end(), levelOn);
    const std::string& search = filter.search;
    const size_t m = search.size();
    const char* buffer = log.Buffer();
    const size_t bufferSize = log.BufferSize();
    // The text is looked for in the whole buffer, not entry by entry: one search runs from an
    // entry's start to the next occurrence anywhere, which then decides every entry it passes.
    // An occurrence belongs to an entry only when it lies wholly inside the entry's fullText.
    size_t next = 0;
    bool nextValid = false;
    const auto findFrom = [&](size_t from) {
        const void* p = memmem(buffer + from, bufferSize - from, search.data(), m);
        return p ? static_cast<size_t>(static_cast<const char*>(p) - buffer) : bufferSize;
    };

    log.ForEach([&](size_t i, const DeviceLog::Packed& e) {
        if (plusBookmarked && e.bookmarked) {
            visible.push_back(static_cast<uint32_t>(i));
            return;
        }
        if (e.level < 0 || !levelOn[e.level])
            return;
        if (m != 0) {
            if (e.fullLen < m)
                return;
            if (!nextValid || next < e.start) {
                next = findFrom(e.start);
                nextValid = true;
            }
            if (next + m > size_t{e.start} + e.fullLen)
                return;
        }
        visible.push_back(static_cast<uint32_t>(i));
    });
    return visible;
}
