#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
// Reads only the first bytes of a line in the layout devices write; other lines the long way. Inline:
// it runs for every line of a log.
bool IsLogHeaderSlow(std::string_view line, int32_t& level);
inline bool IsLogHeader(std::string_view line, int32_t& level)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.empty() || !digit(line[0]))
        return false;
#ifdef __SSE2__
    // "%d %02d %02d:%02d:%02d.%03d" with a one-digit level, checked sixteen bytes at once after the
    // first: blanks, colons and the point where the template has them, digits everywhere else.
    if (line.size() >= 17 && (line.size() == 17 || !digit(line[17]))) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + 1));
        const __m128i punctuation = _mm_setr_epi8(' ', 0, 0, ' ', 0, 0, ':', 0, 0, ':', 0, 0, '.', 0, 0, 0);
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
        constexpr int kPunctuationBits = 1 << 0 | 1 << 3 | 1 << 6 | 1 << 9 | 1 << 12;
        constexpr int kDigitBits = 0xFFFF & ~kPunctuationBits;
        if ((_mm_movemask_epi8(digits) & kDigitBits) == kDigitBits &&
            (_mm_movemask_epi8(_mm_cmpeq_epi8(v, punctuation)) & kPunctuationBits) == kPunctuationBits) {
            level = line[0] - '0';
            return true;
        }
    }
#endif
    return IsLogHeaderSlow(line, level);
}
