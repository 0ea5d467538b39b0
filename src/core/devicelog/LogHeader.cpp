#include "devicelog/LogHeader.h"

#include <limits>

namespace {

// The white-space characters that a scanf conversion skips.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One "%d": blanks, an optional sign, at least one digit; false when there is no digit or the value
// does not fit.
bool ReadInt(std::string_view line, size_t& pos, int32_t& value)
{
    const size_t n = line.size();
    while (pos < n && IsBlank(line[pos]))
        ++pos;
    bool negative = false;
    if (pos < n && (line[pos] == '+' || line[pos] == '-')) {
        negative = line[pos] == '-';
        ++pos;
    }
    if (pos >= n || !IsDigit(line[pos]))
        return false;
    // Accumulated as a negative number, whose range holds the most negative value too.
    constexpr int64_t kLimit = -int64_t{std::numeric_limits<int32_t>::min()};
    int64_t magnitude = 0;
    while (pos < n && IsDigit(line[pos])) {
        magnitude = magnitude * 10 + (line[pos] - '0');
        if (magnitude > kLimit)
            return false;
        ++pos;
    }
    if (!negative && magnitude > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadChar(std::string_view line, size_t& pos, char wanted)
{
    if (pos >= line.size() || line[pos] != wanted)
        return false;
    ++pos;
    return true;
}

} // namespace

bool ParseLogHeader(std::string_view line, LogHeader& header)
{
    if (line.empty() || !IsDigit(line[0]))
        return false;
    // Devices write "%d %02d %02d:%02d:%02d.%03d": read that layout directly, the rest the long way.
    const auto digit = [&](size_t i) { return IsDigit(line[i]); };
    const auto number = [&](size_t i, size_t width) {
        int32_t v = 0;
        for (size_t k = i; k < i + width; ++k)
            v = v * 10 + (line[k] - '0');
        return v;
    };
    if (line.size() >= 17 && line[1] == ' ' && digit(2) && digit(3) && line[4] == ' ' && digit(5) &&
        digit(6) && line[7] == ':' && digit(8) && digit(9) && line[10] == ':' && digit(11) && digit(12) &&
        line[13] == '.' && digit(14) && digit(15) && digit(16) && (line.size() == 17 || !digit(17))) {
        header.level = line[0] - '0';
        header.secondField = number(2, 2);
        header.hour = number(5, 2);
        header.minute = number(8, 2);
        header.second = number(11, 2);
        header.millisecond = number(14, 3);
        return true;
    }
    // The blanks of the pattern need no code of their own: each number skips the blanks before it.
    size_t pos = 0;
    LogHeader h;
    if (!ReadInt(line, pos, h.level) || !ReadInt(line, pos, h.secondField) || !ReadInt(line, pos, h.hour) ||
        !ReadChar(line, pos, ':') || !ReadInt(line, pos, h.minute) || !ReadChar(line, pos, ':') ||
        !ReadInt(line, pos, h.second) || !ReadChar(line, pos, '.') || !ReadInt(line, pos, h.millisecond))
        return false;
    header = h;
    return true;
}

bool IsLogHeaderSlow(std::string_view line, int32_t& level)
{
    LogHeader header;
    if (!ParseLogHeader(line, header))
        return false;
    level = header.level;
    return true;
}
