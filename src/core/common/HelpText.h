#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The --help layout of the command-line programs: option texts start in one column and wrap at
// word boundaries, so that every help reads the same and fits a terminal.
inline constexpr size_t kHelpColumn = 25; // where option texts start
inline constexpr size_t kHelpWidth = 89;  // longest help line

// The words of text, split at blanks.
std::vector<std::string> HelpWords(const std::string& text);

// The words after line's start, a blank between two, in lines of at most kHelpWidth characters;
// every further line starts with indent. Ends with a line break.
std::string HelpWrapped(std::string line, const std::vector<std::string>& words, const std::string& indent);

// "  SYNOPSIS               text", the text wrapped into the text column; a synopsis too long for
// the column gets a line of its own.
std::string HelpOptionLines(const std::string& synopsis, const std::string& text);
