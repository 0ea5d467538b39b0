#include "Printable.h"

std::string Printable(const std::string& text, bool keepLineBreaks)
{
    std::string out = text;
    for (char& c : out) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        if (control && !(keepLineBreaks && c == '\n'))
            c = '?';
    }
    return out;
}
