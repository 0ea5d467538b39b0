#include "jsondoc/JsonStyledWriter.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>

namespace {

constexpr size_t kRightMargin = 74;
constexpr std::string_view kIndent = "   ";

std::string QuotedString(const std::string& s)
{
    if (s.find('\0') == std::string::npos)
        return Json::valueToQuotedString(s.c_str());
    // jsoncpp's length-aware quoting is not public; such strings are rare enough to go the long way.
    std::string text = Json::StyledWriter().write(Json::Value(s.data(), s.data() + s.size()));
    text.pop_back(); // the writer's closing line break
    return text;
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
        WriteWithIndent(Json::valueToQuotedString(members[i]->Payload().name.c_str()));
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
