// A device log of any content loads into entries whose texts lie inside it, filters and the
// retransmission finder run over it; never a crash, never a read outside the text.
#include "devicelog/DeviceLog.h"
#include "devicelog/LogFilter.h"
#include "devicelog/RetransmissionFinder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    DeviceLog log;
    log.Load(raw);
    for (size_t i = 0; i < log.Size(); ++i) {
        const DeviceLogEntry entry = log.Entry(i);
        // The message of the first line begins fullText; a header line always parses again.
        if (entry.fullText.substr(0, entry.text.size()) != entry.text)
            std::abort();
        if (entry.text.find('\n') != std::string_view::npos ||
            entry.fullText.find('\r') != std::string_view::npos)
            std::abort();
        if ((entry.level >= 0 && entry.level <= 5) != (log.KnownLevel(i) >= 0))
            std::abort();
        FormatLogHeader(entry);
    }
    FindRetransmissions(log);

    // The first bytes are also a search text, with every bookmark mode.
    LogFilter filter;
    filter.search = raw.substr(0, size % 5);
    for (int mode = 0; mode < 3; ++mode) {
        filter.bookmarkFilter = mode != 0;
        filter.bookmarkMode =
            mode == 2 ? BookmarkFilterMode::BookmarkedOnly : BookmarkFilterMode::FilteredPlusBookmarked;
        const std::vector<uint32_t> visible = ApplyLogFilter(log, filter);
        for (size_t k = 0; k < visible.size(); ++k)
            if (visible[k] >= log.Size() || (k > 0 && visible[k] <= visible[k - 1]))
                std::abort();
    }

    // Line by line, the same lines give the same entries and retransmissions.
    DeviceLog byLine;
    size_t start = 0;
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '\n' || raw[i] == '\r') {
            if (i < raw.size() || start < raw.size())
                byLine.ParseLine(std::string_view(raw).substr(start, i - start));
            if (i + 1 < raw.size() && raw[i] == '\r' && raw[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (byLine.Size() != log.Size())
        std::abort();
    FindRetransmissions(byLine);
    for (size_t i = 0; i < log.Size(); ++i)
        if (byLine.FullText(i) != log.FullText(i) || byLine.Bookmarked(i) != log.Bookmarked(i))
            std::abort();
    return 0;
}
