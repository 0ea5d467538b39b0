#include "jsondoc/PlainJsonReader.h"

#include <algorithm>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits at text[at], or -1.
int Hex4(std::string_view text, size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void AppendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

bool PlainJsonReader::Read(std::string_view text)
{
    return Parse(text, true);
}

bool PlainJsonReader::Check(std::string_view text)
{
    return Parse(text, false);
}

bool PlainJsonReader::Parse(std::string_view text, bool keep)
{
    keep_ = keep;
    text_ = text;
    pos_ = 0;
    nodes_.clear();
    children_.clear();
    pending_.clear();
    uint32_t root = 0;
    if (!Value(0, root))
        return false;
    SkipSpace();
    return pos_ == text_.size();
}

void PlainJsonReader::SkipSpace()
{
    // Locals: the compiler keeps them in registers across the loop (indented texts are half spaces).
    const char* p = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    pos_ = static_cast<size_t>(p - text_.data());
}

bool PlainJsonReader::Value(int depth, uint32_t& node)
{
    SkipSpace();
    if (pos_ >= text_.size())
        return false;
    // A check writes every node into the one it keeps.
    node = keep_ ? static_cast<uint32_t>(nodes_.size()) : 0;
    if (keep_ || nodes_.empty())
        nodes_.emplace_back();
    switch (text_[pos_]) {
    case '{':
        return Container(depth + 1, true, node);
    case '[':
        return Container(depth + 1, false, node);
    case '"': {
        std::string_view span;
        bool escaped = false;
        if (!String(span, escaped))
            return false;
        nodes_[node].kind = Kind::String;
        nodes_[node].text = span;
        nodes_[node].escaped = escaped;
        return true;
    }
    case 't':
        return Literal("true", Kind::Bool, node);
    case 'f':
        return Literal("false", Kind::Bool, node);
    case 'n':
        return Literal("null", Kind::Null, node);
    default:
        return Number(node);
    }
}

bool PlainJsonReader::Container(int depth, bool object, uint32_t node)
{
    if (depth > kMaxDepth)
        return false;
    nodes_[node].kind = object ? Kind::Object : Kind::Array;
    ++pos_;
    const size_t mark = pending_.size();
    SkipSpace();
    const char close = object ? '}' : ']';
    if (pos_ < text_.size() && text_[pos_] == close) {
        ++pos_;
    } else {
        for (;;) {
            std::string_view name;
            if (object) {
                SkipSpace();
                bool escaped = false;
                if (pos_ >= text_.size() || text_[pos_] != '"' || !String(name, escaped) || escaped)
                    return false;
                SkipSpace();
                if (pos_ >= text_.size() || text_[pos_] != ':')
                    return false;
                ++pos_;
            }
            uint32_t child = 0;
            if (!Value(depth, child))
                return false;
            nodes_[child].name = object ? name.substr(1, name.size() - 2) : std::string_view();
            if (keep_)
                pending_.push_back(child);
            SkipSpace();
            if (pos_ >= text_.size())
                return false;
            const char c = text_[pos_++];
            if (c == close)
                break;
            if (c != ',')
                return false;
        }
    }
    if (!keep_)
        return true;
    const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(mark);
    if (object) {
        const auto byName = [this](uint32_t a, uint32_t b) { return nodes_[a].name < nodes_[b].name; };
        std::sort(begin, pending_.end(), byName);
        const auto same = [this](uint32_t a, uint32_t b) { return nodes_[a].name == nodes_[b].name; };
        if (std::adjacent_find(begin, pending_.end(), same) != pending_.end())
            return false; // jsoncpp keeps the last of repeated names: left to it
    }
    nodes_[node].first = static_cast<uint32_t>(children_.size());
    children_.insert(children_.end(), begin, pending_.end());
    nodes_[node].last = static_cast<uint32_t>(children_.size());
    pending_.resize(mark);
    return true;
}

bool PlainJsonReader::String(std::string_view& span, bool& escaped)
{
    const size_t start = pos_++;
    while (pos_ < text_.size()) {
        // The plain run up to the next quote, backslash or control character.
        const char* p = text_.data() + pos_;
        const char* const end = text_.data() + text_.size();
        while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
            ++p;
        pos_ = static_cast<size_t>(p - text_.data());
        if (p == end)
            return false;
        const char c = *p;
        if (c == '"') {
            ++pos_;
            span = text_.substr(start, pos_ - start);
            return true;
        }
        if (c == '\\') {
            escaped = true;
            if (pos_ + 1 >= text_.size())
                return false;
            const char e = text_[pos_ + 1];
            if (e == 'u') {
                const int code = Hex4(text_, pos_ + 2);
                if (code < 0 || (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                pos_ += 6;
                continue;
            }
            if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
                return false;
            pos_ += 2;
            continue;
        }
        return false; // a control character
    }
    return false;
}

bool PlainJsonReader::Number(uint32_t node)
{
    const size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-')
        ++pos_;
    const size_t digits = pos_;
    if (pos_ >= text_.size() || !IsDigit(text_[pos_]))
        return false;
    if (text_[pos_] == '0')
        ++pos_;
    else
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
    const size_t integerDigits = pos_ - digits;
    bool real = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        real = true;
        ++pos_;
        const size_t fraction = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        if (pos_ == fraction)
            return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E'))
        return false;
    // Integers that fit 64 bits keep their text; reals stay far from the double's range.
    if ((!real && integerDigits > 18) || (real && pos_ - start > 40))
        return false;
    nodes_[node].kind = real ? Kind::Real : Kind::Integer;
    nodes_[node].text = text_.substr(start, pos_ - start);
    return true;
}

bool PlainJsonReader::Literal(std::string_view word, Kind kind, uint32_t node)
{
    if (text_.substr(pos_, word.size()) != word)
        return false;
    nodes_[node].kind = kind;
    nodes_[node].text = word;
    pos_ += word.size();
    return true;
}

std::string PlainJsonReader::Unescaped(std::string_view quoted)
{
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            out += quoted[i];
            continue;
        }
        const char e = quoted[++i];
        switch (e) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u':
            AppendUtf8(out, static_cast<unsigned>(Hex4(quoted, i + 1)));
            i += 4;
            break;
        default: // '"', '\\', '/'
            out += e;
        }
    }
    return out;
}
