#include "devicelog/LogFilter.h"

#include "common/TextEncoding.h"
#include "devicelog/DeviceLog.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Finds a byte string in the log's buffer. Candidates are the places where the needle's two rarest
// bytes (as counted in samples of the buffer) both sit, sixteen places at a time; each candidate is
// then compared whole. The searcher is made once per filtering and asked once per matching entry.
class TextSearcher
{
public:
    TextSearcher(const std::string& needle, const char* buffer, size_t size)
        : needle_(needle), base_(buffer), size_(size)
    {
        if (needle_.empty())
            return;
        size_t counts[256] = {};
        constexpr size_t kSamples = 64, kSampleBytes = 4096;
        for (size_t s = 0; s < kSamples; ++s) {
            const size_t from = size_ > kSampleBytes ? (size_ - kSampleBytes) / kSamples * s : 0;
            for (size_t i = from; i < std::min(size_, from + kSampleBytes); ++i)
                ++counts[static_cast<uint8_t>(base_[i])];
        }
        const auto rarer = [&](size_t a, size_t b) {
            return counts[static_cast<uint8_t>(needle_[a])] < counts[static_cast<uint8_t>(needle_[b])];
        };
        for (size_t i = 1; i < needle_.size(); ++i)
            if (rarer(i, first_))
                first_ = i;
        second_ = first_;
        for (size_t i = 0; i < needle_.size(); ++i)
            if (i != first_ && (second_ == first_ || rarer(i, second_)))
                second_ = i;
    }

    // The first position at or after from where the needle starts, or the buffer's size.
    size_t Find(size_t from) const
    {
        const size_t m = needle_.size();
        if (m > size_)
            return size_;
        const size_t last = size_ - m; // the last possible start
        size_t pos = from;
#ifdef __SSE2__
        const __m128i c1 = _mm_set1_epi8(needle_[first_]);
        const __m128i c2 = _mm_set1_epi8(needle_[second_]);
        for (; pos + 15 <= last; pos += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base_ + pos + first_));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base_ + pos + second_));
            unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, c1), _mm_cmpeq_epi8(b, c2))));
            while (mask != 0) {
                const size_t candidate = pos + static_cast<size_t>(__builtin_ctz(mask));
                if (std::memcmp(base_ + candidate, needle_.data(), m) == 0)
                    return candidate;
                mask &= mask - 1;
            }
        }
#endif
        for (; pos <= last; ++pos)
            if (base_[pos + first_] == needle_[first_] && std::memcmp(base_ + pos, needle_.data(), m) == 0)
                return pos;
        return size_;
    }

private:
    const std::string& needle_;
    const char* base_;
    size_t size_;
    size_t first_ = 0;
    size_t second_ = 0;
};

// Finds a typed text in entries as the list shows them, for a text that holds a character of
// U+0080 to U+00FF: a device's text may hold such a character as UTF-8 or as one stray byte of the
// same value (a Latin-1 line), and the list shows both the same. An entry is decoded only when its
// bytes hold the text's longest run of plain ASCII, or else one form of its first other character.
class ShownTextSearcher
{
public:
    // Nothing when the bytes of search find exactly what the list shows: search is plain ASCII or
    // has no character of two forms, or it is not UTF-8 at all (then it is looked for as bytes).
    static std::optional<ShownTextSearcher> For(const std::string& search)
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(QByteArrayView(search.data(), static_cast<qsizetype>(search.size())));
        if (utf8.hasError())
            return std::nullopt;
        const auto twoForms = [](QChar c) {
            return (c.unicode() >= 0x80 && c.unicode() <= 0xFF) || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator;
        };
        if (std::none_of(text.begin(), text.end(), twoForms))
            return std::nullopt;
        return ShownTextSearcher(std::move(text));
    }

    bool FoundIn(std::string_view fullText) const
    {
        if (!anchor_.empty()) {
            if (fullText.find(anchor_) == std::string_view::npos)
                return false;
        } else if (fullText.find(firstUtf8_) == std::string_view::npos &&
                   (firstByte_ == 0 || fullText.find(firstByte_) == std::string_view::npos)) {
            return false;
        }
        return DisplayText(fullText).contains(text_);
    }

private:
    explicit ShownTextSearcher(QString text) : text_(std::move(text))
    {
        qsizetype runStart = 0;
        for (qsizetype i = 0; i <= text_.size(); ++i) {
            if (i < text_.size() && text_[i].unicode() < 0x80)
                continue;
            if (i - runStart > static_cast<qsizetype>(anchor_.size()))
                anchor_ = text_.mid(runStart, i - runStart).toStdString();
            runStart = i + 1;
        }
        if (!anchor_.empty())
            return;
        const QChar first = text_.front(); // not ASCII: there would be an anchor
        firstUtf8_ = QString(first).toStdString();
        if (first.unicode() <= 0xFF)
            firstByte_ = static_cast<char>(first.unicode());
    }

    QString text_;
    std::string anchor_;
    std::string firstUtf8_;
    char firstByte_ = 0;
};

} // namespace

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
    if (const std::optional<ShownTextSearcher> shown = ShownTextSearcher::For(filter.search)) {
        const std::string_view buffer(log.Buffer(), log.BufferSize());
        log.ForEach([&](size_t i, const DeviceLog::Packed& e) {
            if ((plusBookmarked && e.bookmarked) ||
                (e.level >= 0 && levelOn[e.level] && shown->FoundIn(buffer.substr(e.start, e.fullLen))))
                visible.push_back(static_cast<uint32_t>(i));
        });
        return visible;
    }
    const size_t m = filter.search.size();
    const TextSearcher searcher(filter.search, log.Buffer(), log.BufferSize());
    // The text is looked for in the whole buffer, not entry by entry: one search runs from an
    // entry's start to the next occurrence anywhere, which then decides every entry it passes.
    // An occurrence belongs to an entry only when it lies wholly inside the entry's fullText.
    if (m != 0 && !plusBookmarked) {
        // Only entries that hold the text can pass: go from one occurrence to the next, stepping
        // over the entries between them.
        const size_t count = log.Size();
        size_t i = 0;
        while (i < count) {
            const size_t pos = searcher.Find(log.At(i).start);
            if (pos >= log.BufferSize())
                break;
            while (i < count && size_t{log.At(i).start} + log.At(i).fullLen < pos + m)
                ++i;
            if (i == count)
                break;
            const DeviceLog::Packed& e = log.At(i);
            if (pos < e.start)
                continue; // in a header, or across two entries: look again from this entry on
            if (e.level >= 0 && levelOn[e.level])
                visible.push_back(static_cast<uint32_t>(i));
            ++i;
        }
        return visible;
    }

    size_t next = 0;
    bool nextValid = false;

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
                next = searcher.Find(e.start);
                nextValid = true;
            }
            if (next + m > size_t{e.start} + e.fullLen)
                return;
        }
        visible.push_back(static_cast<uint32_t>(i));
    });
    return visible;
}
