// A configuration text from a device, parsed into a tree that already holds an earlier text: whatever
// the two texts are, the update must not crash and the tree must afterwards stand for the new text.
// The tree's styled text is always the text jsoncpp writes for the value the tree stands for.
// Input: the earlier text, a NUL byte, the new text.
#include "jsondoc/JsonTree.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string before = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string after = split == std::string::npos ? input : input.substr(split + 1);

    JsonTree tree;
    std::string errors;
    tree.ParseText(before, errors);
    Json::Value old;
    const bool hadTree = !tree.Empty();
    if (hadTree)
        old = JsonTree::TreeToValue(*tree.Root());

    Json::Value expected;
    if (tree.ParseText(after, errors) == 0) {
        if (JsonTree::ParseJson(after, expected, errors) != 0 || tree.TopLevelCount() != 1 ||
            !(JsonTree::TreeToValue(*tree.Root()) == expected))
            std::abort();
    } else if (hadTree != !tree.Empty() || (hadTree && !(JsonTree::TreeToValue(*tree.Root()) == old)))
        std::abort();
    if (!tree.Empty() && tree.StyledText() != Json::StyledWriter().write(JsonTree::TreeToValue(*tree.Root())))
        std::abort();
    return 0;
}
