#pragma once

#include "devicelog/DeviceLogEntry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The entries of one device log. The raw text is kept once, in one buffer with every line break
// made a single line feed; an entry is a few offsets into it (16 bytes), so a log of a million lines
// costs little more than its text, and an entry's fullText is one piece of the buffer. The numbers
// of a header line are read again when an entry is asked for (DeviceLogEntry). A large log is cut
// into lines in two parts at once; the room that the first part's removed carriage returns leave
// between them holds line feeds, outside every entry.
class DeviceLog
{
public:
    // Logs larger than this are cut at this size (offsets are 32 bits); device replies are far
    // smaller (Device::kMaxReplyBytes).
    static constexpr size_t kMaxBytes = 0xFFFFFFFFu;

    DeviceLog() = default;
    DeviceLog(const DeviceLog&) = delete;
    DeviceLog& operator=(const DeviceLog&) = delete;

    // Replaces every entry (and bookmark) by those of text: cut into lines at CR, LF or CR LF (a
    // break ends a line, so a text that ends with one has no empty last line), each line given to
    // ParseLine in order. Takes the text over instead of copying it.
    void Load(std::string text);
    void Clear();

    // Adds one line (without its line break): a header line starts an entry, any other line
    // continues the last entry, and a continuation line before the first header line is dropped.
    void ParseLine(std::string_view line);

    size_t Size() const { return first_.count + second_.count; }
    bool Empty() const { return Size() == 0; }

    // The entry's fields; its texts stay valid until the next Load, Clear or ParseLine.
    DeviceLogEntry Entry(size_t i) const;
    std::string_view Text(size_t i) const;
    std::string_view FullText(size_t i) const;
    // The level when it is one of 0 to 5, else -1.
    int KnownLevel(size_t i) const { return At(i).level; }
    bool Bookmarked(size_t i) const { return At(i).bookmarked != 0; }
    void SetBookmarked(size_t i, bool on) { At(i).bookmarked = on ? 1 : 0; }

    // The compact form of an entry, for the loops that walk every entry (filter, finder).
    struct Packed
    {
        uint32_t start;    // buffer offset of fullText (the message of the first line)
        uint32_t textLen;  // length of text
        uint32_t fullLen;  // length of fullText
        uint8_t headerLen; // start minus the offset of the first line
        int8_t level;      // 0 to 5, or -1 for every other level
        uint8_t bookmarked;
        uint8_t unused;
    };
    // Entries are kept in chunks, so that growing never copies them or needs twice their memory.
    static constexpr unsigned kChunkBits = 16;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;

    // Calls f(index, packed) for every entry in order.
    template <class F> void ForEach(F&& f) const { ForEach(0, Size(), f); }
    // The same for the entries from first to before end.
    template <class F> void ForEach(size_t first, size_t end, F&& f) const
    {
        const size_t split = first_.count;
        if (first < split)
            first_.ForEach(first, std::min(end, split), 0, f);
        if (end > split)
            second_.ForEach(std::max(first, split) - split, end - split, split, f);
    }
    const Packed& At(size_t i) const
    {
        return i < first_.count ? first_.At(i) : second_.At(i - first_.count);
    }
    Packed& At(size_t i) { return i < first_.count ? first_.At(i) : second_.At(i - first_.count); }
    // A level-0 entry that has continuation lines: where its continuation text (fullText from its
    // first line feed on) lies, and that text's hash (XXH3), taken while the text was in the cache.
    struct Continued
    {
        uint32_t entry;
        uint32_t start;
        uint32_t length; // as of the entry's last line: only the log's last entry can grow (ParseLine)
        uint64_t hash;
    };
    // Calls f(continued) for the level-0 entries with continuation lines, in log order: the
    // retransmission finder's candidates, listed while the lines are cut so that it needs to walk
    // neither the entries nor their texts.
    template <class F> void ForEachContinuedLevel0(F&& f) const
    {
        for (const Continued& c : first_.continuedLevel0)
            f(c);
        for (Continued c : second_.continuedLevel0) {
            c.entry += static_cast<uint32_t>(first_.count);
            f(c);
        }
    }
    const char* Buffer() const { return buffer_.data(); }
    size_t BufferSize() const { return buffer_.size(); }

private:
    // A run of entries in the order they were made; indexes and continuation records count from
    // the run's first entry.
    struct EntryList
    {
        std::vector<std::unique_ptr<Packed[]>> chunks;
        size_t count = 0;
        Packed* last = nullptr; // the entry that continuation lines extend
        std::vector<Continued> continuedLevel0;

        const Packed& At(size_t i) const { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
        Packed& At(size_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
        // Calls f(offset + index, packed) for the run's entries from first to before end.
        template <class F> void ForEach(size_t first, size_t end, size_t offset, F&& f) const
        {
            size_t i = first;
            while (i < end) {
                const Packed* chunk = chunks[i >> kChunkBits].get();
                const size_t stop = std::min(end, (i | (kChunkSize - 1)) + 1);
                for (size_t k = i & (kChunkSize - 1); i < stop; ++k, ++i)
                    f(offset + i, chunk[k]);
            }
        }
        Packed& Push()
        {
            if ((count & (kChunkSize - 1)) == 0)
                AddChunk();
            last = &chunks.back()[count & (kChunkSize - 1)];
            ++count;
            return *last;
        }
        void AddChunk();
        // The line at [pos, pos + len) of base: a new entry or a continuation of the last one.
        void AddLine(const char* base, size_t pos, size_t len);
        // Records the last entry's continuation text when it is a level-0 entry's; inline, for it
        // runs for every entry.
        void FinishLast(const char* base)
        {
            if (last != nullptr && last->level == 0 && last->fullLen != last->textLen)
                HashLast(base);
        }
        void HashLast(const char* base);
    };
    // Where the lines of a part of the buffer went.
    struct CutResult
    {
        size_t end = 0;         // the compacted part ends here
        size_t lastLineEnd = 0; // the end of its last line, before that line's break
        bool hasLines = false;
    };
    static CutResult CutLines(char* base, size_t from, size_t to, EntryList& entries);
    template <bool kAvx2>
    static CutResult CutLinesWith(char* base, size_t from, size_t to, EntryList& entries);
    static CutResult CutLinesAvx2(char* base, size_t from, size_t to, EntryList& entries);
    static size_t SecondPartStart(const char* base, size_t n);

    // The run that holds the log's last entry, which lines added later extend.
    EntryList& Tail() { return second_.count != 0 ? second_ : first_; }

    std::string buffer_;
    // The entries: the first run's, then the second's. A large log is cut in two parts at once, one
    // run each, so that neither has to wait for the other's count or be copied after it.
    EntryList first_;
    EntryList second_;
    bool hasLines_ = false;
    size_t lastLineEnd_ = 0;
};

// The header as the text view prints it: "%d %02d %02d:%02d:%02d.%03d   ".
std::string FormatLogHeader(const DeviceLogEntry& entry);
// The time as the list shows it: "%02d:%02d:%02d.%03d".
std::string FormatLogTime(const DeviceLogEntry& entry);
// The text view's text for the given entries: each one's header, fullText and a line break.
std::string EntriesText(const DeviceLog& log, const std::vector<uint32_t>& entries);
