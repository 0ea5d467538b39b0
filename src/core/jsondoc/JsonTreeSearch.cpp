#include "jsondoc/JsonTreeSearch.h"

#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

} // namespace

void JsonTreeSearch::SetParams(const Params& params)
{
    params_ = params;
    bytes_ = EncodeText(params.text);
    upper_ = bytes_;
    std::transform(upper_.begin(), upper_.end(), upper_.begin(), UpperAscii);
    boolValid_ = bytes_ == "true" || bytes_ == "false";
    boolValue_ = bytes_ == "true";
    nullValid_ = bytes_ == "null";
    // As sscanf's "%lli" and "%f" read the beginning of the text.
    const char* begin = bytes_.c_str();
    char* end = nullptr;
    errno = 0;
    const long long i = std::strtoll(begin, &end, 0);
    intValid_ = end != begin;
    intValue_ = intValid_ ? static_cast<int64_t>(i) : 0;
    const float f = std::strtof(begin, &end);
    floatValid_ = end != begin;
    floatValue_ = floatValid_ ? f : 0.0f;
}

bool JsonTreeSearch::TextMatches(const std::string& s) const
{
    if (params_.caseSensitive) {
        if (params_.wholeWords)
            return s == bytes_;
        return s.find(bytes_) != std::string::npos;
    }
    const auto equalUpper = [](char a, char b) { return UpperAscii(a) == b; };
    if (params_.wholeWords)
        return s.size() == upper_.size() && std::equal(s.begin(), s.end(), upper_.begin(), equalUpper);
    return std::search(s.begin(), s.end(), upper_.begin(), upper_.end(), equalUpper) != s.end();
}

bool JsonTreeSearch::Matches(const JsonTreeNode& node) const
{
    const JsonNode& p = node.Payload();
    if (params_.searchFor != ValuesOnly && TextMatches(p.name))
        return true;
    if (params_.searchFor == NamesOnly)
        return false;
    switch (p.type) {
    case JsonString:
        return TextMatches(p.stringValue);
    case JsonInt:
    case JsonUInt:
        return intValid_ && p.intValue == intValue_;
    case JsonReal:
        // In single precision, as the search value was read: 2 finds 1.98 and 2.02.
        return floatValid_ &&
               std::fabs(static_cast<float>(p.realValue) - floatValue_) <= std::fabs(floatValue_) * 0.01f;
    case JsonBool:
        return boolValid_ && p.boolValue == boolValue_;
    case JsonNull:
        return nullValid_;
    default:
        return false;
    }
}

JsonTreeNode* JsonTreeSearch::NextInPreOrder(const JsonTreeNode* node)
{
    if (node->ChildCount() > 0)
        return node->Child(0);
    for (; node; node = node->Parent())
        if (JsonTreeNode* next = node->NextSibling())
            return next;
    return nullptr;
}

JsonTreeNode* JsonTreeSearch::PreviousInPreOrder(const JsonTreeNode* node)
{
    JsonTreeNode* previous = node->PreviousSibling();
    if (!previous)
        return node->Parent();
    while (previous->ChildCount() > 0)
        previous = previous->Child(previous->ChildCount() - 1);
    return previous;
}

JsonTreeNode* JsonTreeSearch::FindNext(const JsonTree& tree, const JsonTreeNode* from) const
{
    if (params_.text.isEmpty() || tree.Empty())
        return nullptr;
    JsonTreeNode* candidate = nullptr;
    if (!from)
        candidate = tree.Root();
    else
        candidate = params_.backwards ? PreviousInPreOrder(from) : NextInPreOrder(from);
    while (candidate && !Matches(*candidate))
        candidate = params_.backwards ? PreviousInPreOrder(candidate) : NextInPreOrder(candidate);
    return candidate;
}

bool JsonTreeSearch::IsWordAt(const QString& text, qsizetype start) const
{
    const qsizetype end = start + params_.text.size();
    return (start == 0 || !IsWordChar(text[start - 1])) && (end >= text.size() || !IsWordChar(text[end]));
}

std::optional<qsizetype> JsonTreeSearch::FindInText(const QString& text, qsizetype selStart,
                                                    qsizetype selEnd) const
{
    const qsizetype length = params_.text.size();
    if (length == 0)
        return std::nullopt;
    const Qt::CaseSensitivity cs = params_.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!params_.backwards) {
        for (qsizetype at = text.indexOf(params_.text, selEnd, cs); at >= 0;
             at = text.indexOf(params_.text, at + 1, cs))
            if (!params_.wholeWords || IsWordAt(text, at))
                return at;
        return std::nullopt;
    }
    // The match must end no later than the start of the selection.
    qsizetype from = selStart - length;
    while (from >= 0) {
        const qsizetype at = text.lastIndexOf(params_.text, from, cs);
        if (at < 0)
            return std::nullopt;
        if (!params_.wholeWords || IsWordAt(text, at))
            return at;
        from = at - 1;
    }
    return std::nullopt;
}
