#include "common/HelpText.h"

#include <algorithm>

std::vector<std::string> HelpWords(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = std::min(text.find(' ', pos), text.size());
        words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

std::string HelpWrapped(std::string line, const std::vector<std::string>& words, const std::string& indent)
{
    std::string out;
    bool first = true;
    for (const std::string& word : words) {
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = indent;
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
    }
    return out + line + "\n";
}

std::string HelpOptionLines(const std::string& synopsis, const std::string& text)
{
    std::string line = "  " + synopsis;
    std::string out;
    const std::string indent(kHelpColumn, ' ');
    if (line.size() + 2 > kHelpColumn) {
        out += line + "\n";
        line = indent;
    } else {
        line.resize(kHelpColumn, ' ');
    }
    return out + HelpWrapped(line, HelpWords(text), indent);
}
