#include "devicelog/DeviceLog.h"

#include "devicelog/LogHeader.h"
#include "log/CLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>

#define XXH_INLINE_ALL
#include <xxhash.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

void DeviceLog::Clear()
{
    std::string().swap(buffer_);
    first_ = EntryList();
    second_ = EntryList();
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

// Moves the bytes from pos up to the next CR or LF back by shift (at least 16) and returns that
// break's position, or n. Each block of 16 is stored as soon as it is read: its destination lies
// wholly before it, so no byte that is still to be read is overwritten. Bytes after the break are
// stored too, into room that the following lines fill.
size_t MoveToBreak(char* base, size_t pos, size_t shift, size_t n)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; pos + 16 <= n; pos += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(base + pos - shift), v);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0)
            return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; pos < n && base[pos] != '\r' && base[pos] != '\n'; ++pos)
        base[pos - shift] = base[pos];
    return pos;
}

#ifdef __x86_64__
// The same 32 bytes at a time, for processors that have AVX2 (most lines then end in one step);
// a block may only be stored that far back.
__attribute__((target("avx2"))) inline size_t MoveToBreakAvx2(char* base, size_t pos, size_t shift, size_t n)
{
    if (shift < 32)
        return MoveToBreak(base, pos, shift, n);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; pos + 32 <= n; pos += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + pos));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(base + pos - shift), v);
        const unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
        if (mask != 0)
            return pos + static_cast<size_t>(__builtin_ctz(mask));
    }
    return MoveToBreak(base, pos, shift, n);
}
#endif

} // namespace

void DeviceLog::Load(std::string text)
{
    Clear();
    if (text.size() > kMaxBytes) {
        LOG("Device log: %zu bytes, only the first %zu read", text.size(), size_t{kMaxBytes});
        text.resize(kMaxBytes);
    }
    buffer_ = std::move(text);
    char* base = buffer_.data();
    const size_t n = buffer_.size();
    // A second thread cuts the second part, which begins with a header line, so that no entry spans
    // the two. Each part is compacted within its own bytes; the second part's entries then follow the
    // first's.
    const size_t second = SecondPartStart(base, n);
    std::future<CutResult> secondCut;
    if (second < n)
        secondCut = std::async(std::launch::async, [&] { return CutLines(base, second, n, second_); });
    CutResult cut = CutLines(base, 0, second, first_);
    if (secondCut.valid()) {
        std::fill(base + cut.end, base + second, '\n');
        cut = secondCut.get();
    }
    hasLines_ = cut.hasLines;
    lastLineEnd_ = cut.lastLineEnd;
    buffer_.resize(cut.end);
}

// Where the second part of a text to cut begins: the first header line from the middle on, or n
// when the text is small or no header line follows its middle.
size_t DeviceLog::SecondPartStart(const char* base, size_t n)
{
    constexpr size_t kSmallest = 4u << 20; // below this, a second thread would not pay
    if (n < kSmallest)
        return n;
    size_t pos = NextBreak(base, n / 2, n);
    while (pos < n) {
        pos += base[pos] == '\r' && pos + 1 < n && base[pos + 1] == '\n' ? 2 : 1;
        const size_t end = NextBreak(base, pos, n);
        int32_t level = 0;
        if (IsLogHeader(std::string_view(base + pos, end - pos), level))
            return pos;
        pos = end;
    }
    return n;
}

// Inline: it runs for every line of a log.
inline void DeviceLog::EntryList::AddLine(const char* base, size_t pos, size_t len)
{
    const char* line = base + pos;
    int32_t level = 0;
    if (len > 0 && line[0] >= '0' && line[0] <= '9' && IsLogHeader(std::string_view(line, len), level)) {
        const size_t headerLen = std::min(len, kLogMessageColumn);
        FinishLast(base);
        Packed& e = Push();
        e.start = static_cast<uint32_t>(pos + headerLen);
        e.textLen = static_cast<uint32_t>(len - headerLen);
        e.fullLen = e.textLen;
        e.headerLen = static_cast<uint8_t>(headerLen);
        e.level = level >= 0 && level <= 5 ? static_cast<int8_t>(level) : int8_t{-1};
        e.bookmarked = 0;
        e.unused = 0;
    } else if (last) {
        if (last->fullLen == last->textLen && last->level == 0)
            continuedLevel0.push_back({static_cast<uint32_t>(count - 1), last->start + last->textLen, 0, 0});
        last->fullLen = static_cast<uint32_t>(pos + len - last->start);
    }
}

void DeviceLog::EntryList::HashLast(const char* base)
{
    Continued& c = continuedLevel0.back();
    c.length = last->fullLen - last->textLen;
    c.hash = XXH3_64bits(base + c.start, c.length);
}

// Cuts [from, to) into lines, each given to entries, and compacts it in place meanwhile: every CR
// LF and every lone CR becomes one LF, so that an entry's lines lie side by side with a line feed
// between them. Each line is moved while it is scanned for its end: the bytes are read once. Reads
// and writes nothing outside [from, to).
template <bool kAvx2>
[[gnu::always_inline]] inline DeviceLog::CutResult DeviceLog::CutLinesWith(char* base, size_t from, size_t to,
                                                                           EntryList& entries)
{
    CutResult cut;
    size_t read = from, write = from;
    while (read < to) {
        const size_t shift = read - write;
        size_t end;
        if (shift >= 16) {
            end = kAvx2 ? MoveToBreakAvx2(base, read, shift, to) : MoveToBreak(base, read, shift, to);
        } else {
            end = NextBreak(base, read, to); // line feeds only so far: nothing or little to move
            if (shift != 0)
                std::memmove(base + write, base + read, end - read);
        }
        const size_t len = end - read;
        entries.AddLine(base, write, len);
        write += len;
        cut.hasLines = true;
        cut.lastLineEnd = write;
        if (end >= to)
            break;
        const bool crLf = base[end] == '\r' && end + 1 < to && base[end + 1] == '\n';
        base[write++] = '\n'; // may be base[end] itself
        read = end + (crLf ? 2 : 1);
    }
    entries.FinishLast(base);
    cut.end = write;
    return cut;
}

#ifdef __x86_64__
__attribute__((target("avx2"))) DeviceLog::CutResult DeviceLog::CutLinesAvx2(char* base, size_t from,
                                                                             size_t to, EntryList& entries)
{
    return CutLinesWith<true>(base, from, to, entries);
}
#endif

DeviceLog::CutResult DeviceLog::CutLines(char* base, size_t from, size_t to, EntryList& entries)
{
#ifdef __x86_64__
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return CutLinesAvx2(base, from, to, entries);
#endif
    return CutLinesWith<false>(base, from, to, entries);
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
    Tail().AddLine(buffer_.data(), pos, line.size());
    hasLines_ = true;
    lastLineEnd_ = buffer_.size();
}

void DeviceLog::EntryList::AddChunk()
{
    chunks.push_back(std::make_unique_for_overwrite<Packed[]>(kChunkSize));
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
