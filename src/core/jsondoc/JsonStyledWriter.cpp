#include "jsondoc/JsonStyledWriter.h"

#include "jsondoc/JsonTree.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>

namespace {

constexpr size_t kRightMargin = 74;
constexpr std::string_view kIndent = "   ";

// Length of the well-formed UTF-8 sequence at s[i] (shortest form, no surrogate, at most
// U+10FFFF), with its code point; 0 when the bytes there are not one.
size_t Utf8Sequence(std::string_view s, size_t i, unsigned& codePoint)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    size_t length = 0;
    unsigned min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned unit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

// Quotes as jsoncpp's writers do (short escapes, \u for other control characters and for every
// character beyond ASCII) as long as the text is UTF-8. Texts are bytes, though: a device or an
// older list file may hold single-byte (Latin-1) text, which jsoncpp would misread as UTF-8 and
// garble together with the bytes after it. A byte that does not start a well-formed sequence is
// written as it is, and the readers give it back unchanged.
std::string QuotedString(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            AppendEscape(out, byte);
        } else if (byte < 0x80) {
            out += c;
        } else {
            unsigned codePoint = 0;
            const size_t length = Utf8Sequence(s, i, codePoint);
            if (length == 0) {
                out += c;
            } else if (codePoint < 0x10000) {
                AppendEscape(out, codePoint);
            } else {
                codePoint -= 0x10000;
                AppendEscape(out, 0xD800 + (codePoint >> 10));
                AppendEscape(out, 0xDC00 + (codePoint & 0x3FF));
            }
            if (length > 1)
                i += length - 1;
        }
    }
    out += '"';
    return out;
}

std::string ScalarText(const JsonNode& p)
{
    switch (p.type) {
    case JsonInt:
        return Json::valueToString(static_cast<Json::LargestInt>(p.intValue));
    case JsonUInt:
        return Json::valueToString(static_cast<Json::LargestUInt>(p.intValue));
    case JsonReal:
        return Json::valueToString(p.realValue);
    case JsonString:
        return QuotedString(p.stringValue);
    case JsonBool:
        return Json::valueToString(p.boolValue);
    default:
        return "null";
    }
}

bool IsFilledContainer(const JsonTreeNode& node)
{
    return node.Payload().IsContainer() && node.ChildCount() > 0;
}

} // namespace

std::string JsonStyledWriter::Write(const JsonTreeNode& node)
{
    document_.clear();
    indent_.clear();
    addChildValues_ = false;
    WriteValue(node);
    document_ += '\n';
    return std::move(document_);
}

void JsonStyledWriter::WriteValue(const JsonTreeNode& node)
{
    switch (node.Payload().type) {
    case JsonArray:
        WriteArray(node);
        break;
    case JsonObject:
        WriteObject(node);
        break;
    default:
        PushValue(ScalarText(node.Payload()));
    }
}

void JsonStyledWriter::WriteObject(const JsonTreeNode& node)
{
    if (node.ChildCount() == 0) {
        PushValue("{}");
        return;
    }
    std::vector<const JsonTreeNode*> members;
    members.reserve(node.ChildCount());
    for (size_t i = 0; i < node.ChildCount(); ++i)
        members.push_back(node.Child(i));
    std::stable_sort(members.begin(), members.end(), [](const JsonTreeNode* a, const JsonTreeNode* b) {
        return a->Payload().name < b->Payload().name;
    });
    WriteWithIndent("{");
    indent_ += kIndent;
    for (size_t i = 0; i < members.size(); ++i) {
        // Of members with equal keys only the last one stands in the value.
        if (i + 1 < members.size() && members[i + 1]->Payload().name == members[i]->Payload().name)
            continue;
        // The writer quotes keys as C strings: a key ends at its first NUL.
        const std::string& name = members[i]->Payload().name;
        WriteWithIndent(QuotedString(std::string_view(name.c_str())));
        document_ += " : ";
        WriteValue(*members[i]);
        if (i + 1 < members.size())
            document_ += ',';
    }
    indent_.resize(indent_.size() - kIndent.size());
    WriteWithIndent("}");
}

void JsonStyledWriter::WriteArray(const JsonTreeNode& node)
{
    const size_t size = node.ChildCount();
    if (size == 0) {
        PushValue("[]");
        return;
    }
    if (!IsMultilineArray(node)) {
        document_ += "[ ";
        for (size_t i = 0; i < size; ++i) {
            if (i > 0)
                document_ += ", ";
            document_ += childValues_[i];
        }
        document_ += " ]";
        return;
    }
    WriteWithIndent("[");
    indent_ += kIndent;
    const bool hasChildValues = !childValues_.empty();
    for (size_t i = 0; i < size; ++i) {
        if (hasChildValues)
            WriteWithIndent(childValues_[i]);
        else {
            WriteIndent();
            WriteValue(*node.Child(i));
        }
        if (i + 1 < size)
            document_ += ',';
    }
    indent_.resize(indent_.size() - kIndent.size());
    WriteWithIndent("]");
}

bool JsonStyledWriter::IsMultilineArray(const JsonTreeNode& node)
{
    const size_t size = node.ChildCount();
    bool multiline = size * 3 >= kRightMargin;
    childValues_.clear();
    for (size_t i = 0; i < size && !multiline; ++i)
        multiline = IsFilledContainer(*node.Child(i));
    if (!multiline) {
        childValues_.reserve(size);
        addChildValues_ = true;
        size_t lineLength = 4 + (size - 1) * 2; // "[ " + ", " between elements + " ]"
        for (size_t i = 0; i < size; ++i) {
            WriteValue(*node.Child(i));
            lineLength += childValues_[i].size();
        }
        addChildValues_ = false;
        multiline = lineLength >= kRightMargin;
    }
    return multiline;
}

void JsonStyledWriter::PushValue(std::string_view text)
{
    if (addChildValues_)
        childValues_.emplace_back(text);
    else
        document_ += text;
}

void JsonStyledWriter::WriteIndent()
{
    if (!document_.empty()) {
        const char last = document_.back();
        if (last == ' ') // already indented
            return;
        if (last != '\n')
            document_ += '\n';
    }
    document_ += indent_;
}

void JsonStyledWriter::WriteWithIndent(std::string_view text)
{
    WriteIndent();
    document_ += text;
}

std::string StyledJsonText(const Json::Value& value)
{
    JsonTree tree;
    tree.BuildNode(nullptr, std::string(), value, JsonTree::Match::ByName, nullptr);
    return JsonStyledWriter().Write(*tree.Root());
}
