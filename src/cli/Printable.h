#pragma once

#include <string>

// Texts from device list files and devices go to a terminal: control characters (escape sequences
// among them) become '?'. Line breaks stay when asked for, for messages that hold several lines.
std::string Printable(const std::string& text, bool keepLineBreaks = false);
