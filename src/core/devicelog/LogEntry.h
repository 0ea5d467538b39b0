#pragma once

#include <cstdint>
#include <string_view>

// One entry of a device log as the viewer shows it. text and fullText point into the log's buffer
// and stay valid until the log is loaded again or cleared.
struct LogEntry
{
    int32_t secondField = 0; // the header's second number; carried and printed, not interpreted
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t level = 0;         // the header's first number; 0 to 5 are the levels the viewer knows
    std::string_view text;     // the message of the first line (from column 21)
    std::string_view fullText; // text, then each continuation line after a line feed
    bool bookmarked = false;
};

// The numbers of a header line, in the order the line holds them.
struct LogHeader
{
    int32_t level = 0;
    int32_t secondField = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
};

// The column at which a header line's message begins, whatever the widths of its numbers.
inline constexpr size_t kLogMessageColumn = 20;

// Whether line starts a new entry: its first character is a decimal digit and it reads as
// "%d %d %d:%d:%d.%d" with all six numbers converted. Each number may have leading blanks and a
// sign, a blank of the pattern matches any run of blanks (also none), the colons and the point must
// be there, and whatever follows the sixth number is the message. A number that does not fit in 32
// bits makes the line a continuation line.
bool ParseLogHeader(std::string_view line, LogHeader& header);
