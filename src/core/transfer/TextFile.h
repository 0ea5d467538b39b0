#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Transfer files are exchanged as text: lines end at CR, LF or CR LF, text stops at the first zero
// byte, and every line (also an unterminated last one) is written back followed by CR LF.

// Converts data to that form; empty data gives an empty text.
std::string ToCrLfText(std::string_view data);

// Reads a file as text. Returns false when it cannot be opened or read (a link is not followed) or
// holds more than maxBytes bytes; text is then left as it was.
bool ReadTextFile(const std::string& path, std::string& text, size_t maxBytes);

// Reads the whole file behind an open descriptor (from its start) as text, with the same rules.
bool ReadTextFd(int fd, std::string& text, size_t maxBytes);
// The same bytes with their line breaks as they are (up to the first zero byte); a regular file's
// bytes are read straight into text, with no other copy.
bool ReadBytesFd(int fd, std::string& text, size_t maxBytes);
