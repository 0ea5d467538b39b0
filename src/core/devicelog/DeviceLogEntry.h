#pragma once

#include <cstdint>
#include <string_view>

// One entry of a device log as the viewer shows it. text and fullText point into the log's buffer
// and stay valid until the log is loaded again or cleared.
struct DeviceLogEntry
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
