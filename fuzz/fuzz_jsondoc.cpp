// A configuration text from a device, parsed into a tree that already holds an earlier text: whatever
// the two texts are, the update must not crash and the tree must afterwards stand for the new text.
// The tree's styled text reads back as the value the tree stands for (unless a key holds a NUL,
// which the writers cut off), and it is the text jsoncpp writes wherever that text reads back too.
// Whatever its bytes, the text goes through the editor's text view and back unchanged.
// Input: the earlier text, a NUL byte, the new text.
#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool HasKeyWithNul(const Json::Value& value)
{
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames())
            if (name.find('\0') != std::string::npos || HasKeyWithNul(value[name]))
                return true;
    } else if (value.isArray()) {
        for (const Json::Value& element : value)
            if (HasKeyWithNul(element))
                return true;
    }
    return false;
}

bool ReadsBackAs(const std::string& text, const Json::Value& value)
{
    Json::Value back;
    std::string errors;
    return JsonTree::ParseJson(text, back, errors) == JsonTree::ParseResult::Parsed && back == value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string before = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string after = split == std::string::npos ? input : input.substr(split + 1);

    if (EncodeText(DecodeText(input), LineBreaks::FromTextView) != input)
        std::abort();

    JsonTree tree;
    std::string errors;
    tree.ParseText(before, errors);
    Json::Value old;
    const bool hadTree = !tree.Empty();
    if (hadTree)
        old = JsonTree::TreeToValue(*tree.Root());

    Json::Value expected;
    if (tree.ParseText(after, errors) == JsonTree::ParseResult::Parsed) {
        if (JsonTree::ParseJson(after, expected, errors) != JsonTree::ParseResult::Parsed ||
            tree.TopLevelCount() != 1 || !(JsonTree::TreeToValue(*tree.Root()) == expected))
            std::abort();
    } else if (hadTree != !tree.Empty() || (hadTree && !(JsonTree::TreeToValue(*tree.Root()) == old)))
        std::abort();
    if (!tree.Empty()) {
        const Json::Value value = JsonTree::TreeToValue(*tree.Root());
        const std::string styled = tree.StyledText();
        const std::string reference = Json::StyledWriter().write(value);
        if (ReadsBackAs(reference, value) && styled != reference)
            std::abort();
        if (!HasKeyWithNul(value) && !ReadsBackAs(styled, value))
            std::abort();
    }
    return 0;
}
