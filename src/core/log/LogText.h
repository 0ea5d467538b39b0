#pragma once

#include <string>
#include <string_view>

// Outside texts (user names, paths, device data) put into one log line: each control character
// becomes "\xNN", so that such a text can neither end the line nor start a forged one.
std::string EscapeControlChars(std::string_view text);
