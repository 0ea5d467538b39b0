#pragma once

#include "devicelog/DeviceLogEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The entries of one device log. The raw text is kept once, in one buffer with every line break
// made a single line feed; an entry is a few offsets into it (16 bytes), so a log of a million lines
// costs little more than its text, and an entry's fullText is one piece of the buffer. The numbers
// of a header line are read again when an entry is asked for (DeviceLogEntry).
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

    size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }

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
    template <class F> void ForEach(F&& f) const
    {
        size_t i = 0;
        for (const auto& chunk : chunks_) {
            const size_t n = std::min(kChunkSize, count_ - i);
            for (size_t k = 0; k < n; ++k, ++i)
                f(i, chunk[k]);
        }
    }
    const Packed& At(size_t i) const { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
    Packed& At(size_t i) { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
    const char* Buffer() const { return buffer_.data(); }
    size_t BufferSize() const { return buffer_.size(); }

private:
    // The line at [pos, pos + len) of the buffer.
    void AddLine(size_t pos, size_t len);
    void CutLines();

    std::string buffer_;
    std::vector<std::unique_ptr<Packed[]>> chunks_;
    size_t count_ = 0;
    Packed* last_ = nullptr; // the entry that continuation lines extend
    bool hasLines_ = false;
    size_t lastLineEnd_ = 0;
};

// The header as the text view prints it: "%d %02d %02d:%02d:%02d.%03d   ".
std::string FormatLogHeader(const DeviceLogEntry& entry);
// The time as the list shows it: "%02d:%02d:%02d.%03d".
std::string FormatLogTime(const DeviceLogEntry& entry);
// The text view's text for the given entries: each one's header, fullText and a line break.
std::string EntriesText(const DeviceLog& log, const std::vector<uint32_t>& entries);
