#include "jsondoc/JsonTreeCommands.h"

#include "common/MessageSink.h"
#include "common/TextEncoding.h"
#include "jsondoc/JsonStyledWriter.h"
#include "jsondoc/JsonTree.h"

#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

const char* const kEditorCaption = "JSON Editor";
const char* const kErrorCaption = "Error";
const char* const kAddName = "<add name>";

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

JsonNode NewNode()
{
    JsonNode node;
    node.name = kAddName;
    return node;
}

} // namespace

NodeStatistics NodeStatistics::Of(const JsonTreeNode& node)
{
    NodeStatistics s;
    std::vector<const JsonTreeNode*> pending{&node};
    while (!pending.empty()) {
        const JsonTreeNode* n = pending.back();
        pending.pop_back();
        const JsonNode& p = n->Payload();
        ++s.nodes;
        switch (p.type) {
        case JsonNull:
            ++s.nulls;
            break;
        case JsonInt:
        case JsonUInt:
            ++s.integers;
            break;
        case JsonReal:
            ++s.reals;
            break;
        case JsonString:
            ++s.strings;
            s.stringBytes += static_cast<long long>(p.stringValue.size());
            break;
        case JsonBool:
            ++s.bools;
            break;
        case JsonArray:
            ++s.arrays;
            break;
        case JsonObject:
            ++s.objects;
            break;
        default:
            break;
        }
        const JsonTreeNode* parent = n->Parent();
        if (n == &node || (parent && parent->Payload().type == JsonObject)) {
            ++s.named;
            s.nameBytes += static_cast<long long>(p.name.size());
        }
        for (size_t i = 0; i < n->ChildCount(); ++i)
            pending.push_back(n->Child(i));
    }
    return s;
}

std::string NodeStatistics::Text() const
{
    char buf[1024];
    std::snprintf(
        buf, sizeof(buf),
        "Node statistics (node + recursive subnodes):\nnodes:\t\t\t%12d\nnull nodes:\t\t%12d\nint + uint "
        "nodes:\t\t%12d\nreal nodes:\t\t%12d\nstring nodes:\t%12d\nbool nodes:\t\t%12d\narray "
        "nodes:\t%12d\nobject nodes:\t%12d\nnamed nodes (map keys):\t%12d\nnode names total "
        "length:\t%12d B\nstring values total length:\t%12d B\n",
        nodes, nulls, integers, reals, strings, bools, arrays, objects, named, static_cast<int>(nameBytes),
        static_cast<int>(stringBytes));
    return buf;
}

bool JsonTreeCommands::EnsureContainer(JsonTreeNode* node)
{
    if (node->Payload().IsContainer())
        return true;
    JsonNodeType type = JsonObject;
    if (!chooser_.ChooseContainerType(type))
        return false;
    node->EditPayload().type = type == JsonArray ? JsonArray : JsonObject;
    tree_.RefreshCaption(node);
    return true;
}

bool JsonTreeCommands::ApplyPanel(JsonTreeNode* node, const NodePanelValues& values, NodePanelSource source,
                                  const QLocale& locale)
{
    if (!node || values.type < JsonNull || values.type > JsonObject)
        return false;
    JsonNode& p = node->EditPayload();
    const uint8_t oldType = p.type;
    p.type = static_cast<uint8_t>(values.type);
    const bool number = p.type == JsonInt || p.type == JsonUInt || p.type == JsonReal;
    if (number && source == NodePanelSource::Value) {
        // Half-typed numbers wait for the next key.
        const std::string text = Trimmed(values.value);
        if (text.empty() || text == "-")
            return false;
    }
    // A real is read before anything is deleted: an unreadable one changes no container.
    double real = 0;
    if (p.type == JsonReal) {
        bool ok = false;
        real = locale.toDouble(QString::fromUtf8(Trimmed(values.value)), &ok);
        if (!ok) {
            if (node->ChildCount() > 0)
                p.type = oldType;
            messages_.ShowMessage(kErrorCaption, "'" + values.value + "' is not a valid floating point value",
                                  MessageIcon::Error);
            return false; // the caption keeps showing the old payload
        }
    }
    const bool wasContainer = oldType == JsonArray || oldType == JsonObject;
    if (wasContainer && !p.IsContainer())
        tree_.DeleteChildren(node, 0);
    switch (p.type) {
    case JsonInt:
    case JsonUInt: {
        // As sscanf "%lli" / "%llu": blanks, a sign, then 0x hexadecimal or 0 octal (signed only),
        // up to the first character that does not fit; a minus sign wraps the unsigned value.
        const char* begin = values.value.c_str();
        char* end = nullptr;
        int64_t v = 0;
        if (p.type == JsonInt)
            v = std::strtoll(begin, &end, 0);
        else
            v = static_cast<int64_t>(std::strtoull(begin, &end, 10));
        if (end == begin)
            messages_.ShowMessage(kErrorCaption, "Could not convert string to number.", MessageIcon::Warning);
        else
            p.intValue = v;
        break;
    }
    case JsonReal:
        p.realValue = real;
        break;
    case JsonString:
        p.stringValue = values.value;
        break;
    case JsonBool:
        p.boolValue = values.boolValue;
        break;
    default:
        break;
    }
    p.name = values.name;
    tree_.RefreshCaption(node);
    return true;
}

JsonTreeNode* JsonTreeCommands::AddSibling(JsonTreeNode* node)
{
    if (!node)
        return nullptr;
    JsonTreeNode* parent = node->Parent();
    if (!parent) {
        messages_.ShowMessage(kErrorCaption, "Selected node has no parent.", MessageIcon::Warning);
        return nullptr;
    }
    return AddChild(parent);
}

JsonTreeNode* JsonTreeCommands::AddChild(JsonTreeNode* node)
{
    if (!node || !EnsureContainer(node))
        return nullptr;
    JsonTreeNode* added = tree_.AppendChild(node, NewNode());
    tree_.RenumberArray(node);
    return added;
}

bool JsonTreeCommands::DeleteNode(JsonTreeNode* node)
{
    if (!node)
        return false;
    JsonTreeNode* parent = node->Parent();
    tree_.DeleteNode(node);
    tree_.RenumberArray(parent);
    return true;
}

bool JsonTreeCommands::DeleteSiblingsAfter(JsonTreeNode* node)
{
    if (!node)
        return false;
    // Top-level nodes have the tree itself as parent; the tree has only one.
    if (JsonTreeNode* parent = node->Parent())
        tree_.DeleteChildren(parent, node->Row() + 1);
    return true;
}

std::string JsonTreeCommands::CopyText(const JsonTreeNode* node) const
{
    return node ? JsonStyledWriter().Write(*node) : std::string();
}

JsonTreeNode* JsonTreeCommands::Paste(JsonTreeNode* container, const std::string& clipboard)
{
    Json::Value value;
    std::string errors;
    if (JsonTree::ParseJson(clipboard, value, errors) != JsonTree::ParseResult::Parsed) {
        messages_.ShowMessage(kErrorCaption, "Could not parse text from clipboard as JSON.",
                              MessageIcon::Warning);
        return nullptr;
    }
    if (!EnsureContainer(container))
        return nullptr;
    JsonTreeNode* node = tree_.BuildNode(container, kAddName, value, JsonTree::Match::ByName, nullptr);
    tree_.RenumberArray(container);
    return node;
}

JsonTreeNode* JsonTreeCommands::PasteAsSibling(JsonTreeNode* node, const std::string& clipboard)
{
    if (!node)
        return nullptr;
    if (!node->Parent()) {
        messages_.ShowMessage(kErrorCaption, "Selected node has no parent.", MessageIcon::Warning);
        return nullptr;
    }
    return Paste(node->Parent(), clipboard);
}

JsonTreeNode* JsonTreeCommands::PasteAsChild(JsonTreeNode* node, const std::string& clipboard)
{
    return node ? Paste(node, clipboard) : nullptr;
}

bool JsonTreeCommands::CanClone(const JsonTreeNode* node)
{
    if (!node)
        return false;
    if (!node->Parent()) {
        messages_.ShowMessage(kErrorCaption, "Node must have a parent", MessageIcon::Information);
        return false;
    }
    if (node->Parent()->Payload().type != JsonArray) {
        messages_.ShowMessage(kErrorCaption, "Node parent must be an array", MessageIcon::Information);
        return false;
    }
    return true;
}

bool JsonTreeCommands::Clone(JsonTreeNode* node, long long count)
{
    if (count <= 0 || !node || !node->Parent())
        return false;
    // Checked before anything is copied: the nodes first, so that the text is only written for a
    // subtree of bounded size.
    const auto copies = static_cast<unsigned long long>(count);
    const auto nodes = static_cast<unsigned long long>(NodeStatistics::Of(*node).nodes);
    bool tooLarge = copies > kCloneMaxNodes / nodes;
    if (!tooLarge)
        tooLarge = copies > kCloneMaxTextBytes / std::max<size_t>(CopyText(node).size(), 1);
    if (tooLarge) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "%lld copies of this node would exceed %llu nodes or %llu MiB of text.", count,
                      kCloneMaxNodes, kCloneMaxTextBytes >> 20);
        messages_.ShowMessage(kErrorCaption, text, MessageIcon::Information);
        return false;
    }
    JsonTreeNode* parent = node->Parent();
    tree_.AppendCopies(parent, *node, static_cast<size_t>(count));
    tree_.RenumberArray(parent);
    return true;
}

long long JsonTreeCommands::ParseCount(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long count = std::strtoll(begin, &end, 10);
    return end == begin ? 0 : count;
}

bool JsonTreeCommands::HasChildNamed(const JsonTreeNode* node, const std::string& name) const
{
    for (size_t i = 0; i < node->ChildCount(); ++i)
        if (node->Child(i)->Payload().name == name)
            return true;
    return false;
}

bool JsonTreeCommands::Drop(JsonTreeNode* dragged, JsonTreeNode* target, bool move)
{
    if (!dragged || !target)
        return false;
    const std::string& name = dragged->Payload().name;
    if (move) {
        // Into its own subtree would cut the node off the tree: nothing happens.
        if (dragged->IsSelfOrAncestorOf(target))
            return false;
    } else if (dragged != target && dragged->IsSelfOrAncestorOf(target)) {
        messages_.ShowMessage(kEditorCaption, "Cannot copy node to one of its subnodes",
                              MessageIcon::Information);
        return false;
    } else if (dragged == target) {
        messages_.ShowMessage(kEditorCaption, "Cannot copy node to itself", MessageIcon::Information);
        return false;
    }
    if (target->Payload().type == JsonObject && HasChildNamed(target, name)) {
        messages_.ShowMessage(kEditorCaption, "Target already has subnode with same name",
                              MessageIcon::Information);
        return false;
    }
    if (!EnsureContainer(target))
        return false;
    if (move) {
        JsonTreeNode* oldParent = dragged->Parent();
        tree_.MoveNode(dragged, target);
        tree_.RenumberArray(oldParent);
    } else {
        tree_.AppendCopies(target, *dragged, 1);
    }
    tree_.RenumberArray(target);
    return true;
}
