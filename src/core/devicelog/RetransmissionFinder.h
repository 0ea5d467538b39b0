#pragma once

#include <array>
#include <cstdint>
#include <cstring>

class DeviceLog;

// A 16-byte MD5 digest, ordered by its bytes read as unsigned from the first to the last.
struct Hash
{
    std::array<uint8_t, 16> bytes{};

    friend bool operator<(const Hash& a, const Hash& b)
    {
        return std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) < 0;
    }
    friend bool operator==(const Hash& a, const Hash& b) { return a.bytes == b.bytes; }
};

// How many of the latest digests the finder remembers.
inline constexpr size_t kRetransmissionWindow = 1000;

// Bookmarks repeated level-0 entries: two level-0 entries whose continuation lines (fullText from its
// first line feed on) are the same bytes and that lie within the window of the latest digests. A
// digest leaves the map when it leaves the window, whatever entry the map then holds for it. Only
// sets bookmarks; returns how many entries were hashed.
size_t FindRetransmissions(DeviceLog& log);
