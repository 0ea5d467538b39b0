#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Whether line is a header line, as ParseLogHeader decides, and then its level: the first number.
// Reads only the first bytes of a line in the layout devices write; other lines the long way.
bool IsLogHeader(std::string_view line, int32_t& level);
