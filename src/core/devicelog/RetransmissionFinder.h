#pragma once

#include <cstddef>

class DeviceLog;

// How many of the latest continuation texts the finder remembers.
inline constexpr size_t kRetransmissionWindow = 1000;

// Bookmarks repeated level-0 entries: two level-0 entries whose continuation lines (fullText from its
// first line feed on) are the same bytes and that lie within the window of the latest continuation
// texts seen. A text leaves the finder's memory when it leaves the window, whatever entry the finder
// then holds for it. Only sets bookmarks; returns how many continuation texts were looked at.
size_t FindRetransmissions(DeviceLog& log);
