#include "site/JsonMergePatch.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A JSON value that keeps its members in their order and its scalars as the text they were
// written as.
struct Node
{
    enum class Kind
    {
        Scalar,
        Object,
        Array,
    };
    Kind kind = Kind::Scalar;
    std::string scalar; // the value's text: "60", "\"hall\"", "null", ...
    // An object's members: each key's text with its quotes, and its value at the same place.
    std::vector<std::string> keys;
    std::vector<Node> values;
    std::vector<Node> elements;

    bool IsNull() const { return kind == Kind::Scalar && scalar == "null"; }
};

// Reads a text that jsoncpp has accepted as strict JSON, so it only needs to find the pieces.
class Reader
{
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Node Value()
    {
        Skip();
        Node node;
        const char c = text_[pos_];
        if (c == '{') {
            node.kind = Node::Kind::Object;
            ++pos_;
            while (Next() != '}') {
                node.keys.push_back(StringToken());
                Next(); // ':'
                ++pos_;
                node.values.push_back(Value());
                if (Next() == ',')
                    ++pos_;
            }
            ++pos_;
        } else if (c == '[') {
            node.kind = Node::Kind::Array;
            ++pos_;
            while (Next() != ']') {
                node.elements.push_back(Value());
                if (Next() == ',')
                    ++pos_;
            }
            ++pos_;
        } else if (c == '"') {
            node.scalar = StringToken();
        } else {
            const size_t start = pos_;
            while (pos_ < text_.size() &&
                   std::string_view(",]} \t\r\n").find(text_[pos_]) == std::string_view::npos)
                ++pos_;
            node.scalar = std::string(text_.substr(start, pos_ - start));
        }
        return node;
    }

private:
    void Skip()
    {
        while (pos_ < text_.size() && std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos)
            ++pos_;
    }
    char Next()
    {
        Skip();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    std::string StringToken()
    {
        Skip();
        const size_t start = pos_++;
        while (pos_ < text_.size() && text_[pos_] != '"')
            pos_ += text_[pos_] == '\\' ? 2 : 1;
        ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// What a key's text stands for, so that "a" and "\u0061" name the same member.
std::string KeyName(const std::string& token)
{
    if (token.find('\\') == std::string::npos)
        return token.substr(1, token.size() - 2);
    Json::Value name;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(token.data(), token.data() + token.size(), &name, &errors);
    return name.asString();
}

std::optional<Node> Parse(const std::string& text)
{
    // Strict JSON with any value at the top (a patch may be a plain value), no comments, no
    // member named twice (which of the two would a device take?).
    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return std::nullopt;
    return Reader(text).Value();
}

bool Same(const Node& a, const Node& b)
{
    if (a.kind != b.kind || a.scalar != b.scalar || a.keys.size() != b.keys.size() ||
        a.elements.size() != b.elements.size())
        return false;
    for (size_t i = 0; i < a.keys.size(); ++i)
        if (KeyName(a.keys[i]) != KeyName(b.keys[i]) || !Same(a.values[i], b.values[i]))
            return false;
    for (size_t i = 0; i < a.elements.size(); ++i)
        if (!Same(a.elements[i], b.elements[i]))
            return false;
    return true;
}

// The patch without its nulls, as a value that replaces: RFC 7396 applies an object patch to
// nothing, which drops its nulls all the way down.
Node WithoutNulls(const Node& patch)
{
    Node node = patch;
    if (node.kind != Node::Kind::Object)
        return node;
    node.keys.clear();
    node.values.clear();
    for (size_t i = 0; i < patch.keys.size(); ++i)
        if (!patch.values[i].IsNull()) {
            node.keys.push_back(patch.keys[i]);
            node.values.push_back(WithoutNulls(patch.values[i]));
        }
    return node;
}

// Applies patch to target; true when target changed.
bool Merge(Node& target, const Node& patch)
{
    if (patch.kind != Node::Kind::Object) {
        if (Same(target, patch))
            return false;
        target = patch;
        return true;
    }
    bool changed = false;
    if (target.kind != Node::Kind::Object) {
        target = Node();
        target.kind = Node::Kind::Object;
        changed = true;
    }
    for (size_t p = 0; p < patch.keys.size(); ++p) {
        const std::string name = KeyName(patch.keys[p]);
        const Node& value = patch.values[p];
        size_t at = 0;
        while (at < target.keys.size() && KeyName(target.keys[at]) != name)
            ++at;
        const bool found = at < target.keys.size();
        if (value.IsNull()) {
            if (found) {
                target.keys.erase(target.keys.begin() + static_cast<std::ptrdiff_t>(at));
                target.values.erase(target.values.begin() + static_cast<std::ptrdiff_t>(at));
                changed = true;
            }
        } else if (found) {
            changed = Merge(target.values[at], value) || changed;
        } else {
            target.keys.push_back(patch.keys[p]);
            target.values.push_back(WithoutNulls(value));
            changed = true;
        }
    }
    return changed;
}

void Write(const Node& node, std::string& out, const std::string& indent)
{
    if (node.kind == Node::Kind::Scalar) {
        out += node.scalar;
        return;
    }
    const bool object = node.kind == Node::Kind::Object;
    const size_t count = object ? node.keys.size() : node.elements.size();
    if (count == 0) {
        out += object ? "{}" : "[]";
        return;
    }
    const std::string inner = indent + "   ";
    out += object ? "{\n" : "[\n";
    for (size_t i = 0; i < count; ++i) {
        out += inner;
        if (object) {
            out += node.keys[i];
            out += " : ";
        }
        Write(object ? node.values[i] : node.elements[i], out, inner);
        out += i + 1 < count ? ",\n" : "\n";
    }
    out += indent;
    out += object ? "}" : "]";
}

} // namespace

MergePatchResult ApplyMergePatch(const std::string& target, const std::string& patch, std::string& merged)
{
    std::optional<Node> document = Parse(target);
    if (!document)
        return MergePatchResult::TargetNotJson;
    const std::optional<Node> changes = Parse(patch);
    if (!changes)
        return MergePatchResult::PatchNotJson;
    if (!Merge(*document, *changes)) {
        merged = target;
        return MergePatchResult::Merged;
    }
    merged.clear();
    Write(*document, merged, std::string());
    merged += '\n';
    return MergePatchResult::Merged;
}
