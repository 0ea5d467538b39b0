#include "devicelog/DeviceLog.h"

#include "devicelog/LogHeader.h"
#include "log/CLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

void DeviceLog::Clear()
{
    std::string().swap(buffer_);
    chunks_.clear();
    count_ = 0;
    last_ = nullptr;
    hasLines_ = false;
    lastLineEnd_ = 0;
}

namespace {

// The position of the next CR or LF at or after pos, or n.
size_t NextBreak(const char* base, size_t pos, size_t n)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; pos + 16 <= n; pos += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0)
            return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (pos < n && base[pos] != '\r' && base[pos] != '\n')
        ++pos;
    return pos;
}

} // namespace

void DeviceLog::Load(std::string text)
{
    Clear();
    if (text.size() > kMaxBytes) {
        LOG("Device log: %zu bytes, only the first %zu read", text.size(), size_t{kMaxBytes});
        text.resize(kMaxBytes);
    }
    buffer_ = std::move(text);
    CutLines();
}

// Cuts the buffer into lines and compacts it in place meanwhile: every CR LF and every lone CR
// becomes one LF, so that an entry's lines lie side by side with a line feed between them.
void DeviceLog::CutLines()
{
    char* base = buffer_.data();
    const size_t n = buffer_.size();
    size_t read = 0, write = 0;
    while (read < n) {
        const size_t end = NextBreak(base, read, n);
        const size_t len = end - read;
        if (write != read)
            std::memmove(base + write, base + read, len);
        AddLine(write, len);
        write += len;
        hasLines_ = true;
        lastLineEnd_ = write;
        if (end >= n)
            break;
        const bool crLf = base[end] == '\r' && end + 1 < n && base[end + 1] == '\n';
        base[write++] = '\n'; // may be base[end] itself
        read = end + (crLf ? 2 : 1);
    }
    buffer_.resize(write);
}

void DeviceLog::ParseLine(std::string_view line)
{
    if (hasLines_) {
        buffer_.resize(lastLineEnd_);
        buffer_ += '\n';
    }
    const size_t pos = buffer_.size();
    if (pos + line.size() > kMaxBytes)
        return;
    buffer_.append(line);
    AddLine(pos, line.size());
    hasLines_ = true;
    lastLineEnd_ = buffer_.size();
}

void DeviceLog::AddLine(size_t pos, size_t len)
{
    const char* line = buffer_.data() + pos;
    LogHeader header;
    if (len > 0 && line[0] >= '0' && line[0] <= '9' && ParseLogHeader(std::string_view(line, len), header)) {
        if ((count_ & (kChunkSize - 1)) == 0)
            chunks_.push_back(std::make_unique_for_overwrite<Packed[]>(kChunkSize));
        const size_t headerLen = std::min(len, kLogMessageColumn);
        Packed& e = chunks_.back()[count_ & (kChunkSize - 1)];
        e.start = static_cast<uint32_t>(pos + headerLen);
        e.textLen = static_cast<uint32_t>(len - headerLen);
        e.fullLen = e.textLen;
        e.headerLen = static_cast<uint8_t>(headerLen);
        e.level = header.level >= 0 && header.level <= 5 ? static_cast<int8_t>(header.level) : int8_t{-1};
        e.bookmarked = 0;
        e.unused = 0;
        last_ = &e;
        ++count_;
    } else if (last_) {
        last_->fullLen = static_cast<uint32_t>(pos + len - last_->start);
    }
}

std::string_view DeviceLog::Text(size_t i) const
{
    const Packed& e = At(i);
    return {buffer_.data() + e.start, e.textLen};
}

std::string_view DeviceLog::FullText(size_t i) const
{
    const Packed& e = At(i);
    return {buffer_.data() + e.start, e.fullLen};
}

DeviceLogEntry DeviceLog::Entry(size_t i) const
{
    const Packed& e = At(i);
    LogHeader h;
    ParseLogHeader(std::string_view(buffer_.data() + e.start - e.headerLen, e.headerLen + e.textLen), h);
    DeviceLogEntry entry;
    entry.secondField = h.secondField;
    entry.hour = h.hour;
    entry.minute = h.minute;
    entry.second = h.second;
    entry.millisecond = h.millisecond;
    entry.level = h.level;
    entry.text = Text(i);
    entry.fullText = FullText(i);
    entry.bookmarked = e.bookmarked != 0;
    return entry;
}

std::string FormatLogHeader(const DeviceLogEntry& entry)
{
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%d %02d %02d:%02d:%02d.%03d   ", entry.level,
                                entry.secondField, entry.hour, entry.minute, entry.second, entry.millisecond);
    return std::string(text, static_cast<size_t>(std::clamp(n, 0, int(sizeof text) - 1)));
}

std::string FormatLogTime(const DeviceLogEntry& entry)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", entry.hour, entry.minute,
                                entry.second, entry.millisecond);
    return std::string(text, static_cast<size_t>(std::clamp(n, 0, int(sizeof text) - 1)));
}

std::string EntriesText(const DeviceLog& log, const std::vector<uint32_t>& entries)
{
    std::string text;
    size_t size = 0;
    for (uint32_t i : entries)
        size += log.FullText(i).size() + 40;
    text.reserve(size);
    for (uint32_t i : entries) {
        const DeviceLogEntry entry = log.Entry(i);
        text += FormatLogHeader(entry);
        text += entry.fullText;
        text += '\n';
    }
    return text;
}
