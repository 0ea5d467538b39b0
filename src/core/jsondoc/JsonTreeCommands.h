#pragma once

#include "jsondoc/JsonTreeNode.h"

#include <QLocale>

#include <string>

class JsonTree;
class MessageSink;

// Asks the user how a scalar node that is to get children becomes a container.
class ContainerTypeChooser
{
public:
    virtual ~ContainerTypeChooser() = default;
    // True with `type` set to JsonObject or JsonArray; false when the user cancelled.
    virtual bool ChooseContainerType(JsonNodeType& type) = 0;
};

// The node panel's fields, as the user left them.
struct NodePanelValues
{
    int type = -1; // the type selector's item, -1 for none
    std::string name;
    std::string value;
    bool boolValue = false;
};

// Which panel control changed.
enum class NodePanelSource
{
    Type,
    Name,
    Value,
    Bool,
};

// Counts over a node and its subtree, as "Node statistics" shows them.
struct NodeStatistics
{
    int nodes = 0;
    int nulls = 0;
    int integers = 0; // signed and unsigned
    int reals = 0;
    int strings = 0;
    int bools = 0;
    int arrays = 0;
    int objects = 0;
    int named = 0; // the node itself and members of objects
    long long nameBytes = 0;
    long long stringBytes = 0;

    static NodeStatistics Of(const JsonTreeNode& node);
    std::string Text() const;
};

// The edit commands of the document tree. Each reports its messages through the sink, and returns
// whether it changed the tree (the caller then marks the tree ahead of the text) or the node to
// select. A command given no node does nothing.
class JsonTreeCommands
{
public:
    JsonTreeCommands(JsonTree& tree, MessageSink& messages, ContainerTypeChooser& chooser)
        : tree_(tree), messages_(messages), chooser_(chooser)
    {
    }

    // True if `node` is an array or object, or has been made one; false when the user cancelled.
    bool EnsureContainer(JsonTreeNode* node);

    // Apply the panel to `node` after a change of `source`; true when the tree changed.
    bool ApplyPanel(JsonTreeNode* node, const NodePanelValues& values, NodePanelSource source,
                    const QLocale& locale = QLocale());

    // A new null node "<add name>" after the last child of the parent / as the last child; returns it.
    JsonTreeNode* AddSibling(JsonTreeNode* node);
    JsonTreeNode* AddChild(JsonTreeNode* node);
    bool DeleteNode(JsonTreeNode* node);
    bool DeleteSiblingsAfter(JsonTreeNode* node);
    // The node's value as styled JSON text, without its name.
    std::string CopyText(const JsonTreeNode* node) const;
    // Builds the parsed clipboard text as "<add name>" under the parent / the node itself (updating
    // an existing "<add name>" in place); returns that node.
    JsonTreeNode* PasteAsSibling(JsonTreeNode* node, const std::string& clipboard);
    JsonTreeNode* PasteAsChild(JsonTreeNode* node, const std::string& clipboard);
    // Whether the node can be cloned (an element of an array); tells the user why not.
    bool CanClone(const JsonTreeNode* node);
    // "Clone N times" refuses a count whose copies together would exceed either bound.
    static constexpr unsigned long long kCloneMaxNodes = 100'000;
    static constexpr unsigned long long kCloneMaxTextBytes = 64ULL << 20;
    // Appends `count` copies of the node at the end of its array; a count beyond the bounds is
    // refused with a message and copies nothing.
    bool Clone(JsonTreeNode* node, long long count);
    // The clone count as the input box's text reads: blanks, a sign, decimal digits; else 0.
    static long long ParseCount(const std::string& text);

    // Dragging `dragged` onto `target`: a copy, or a move. True when the tree changed.
    bool Drop(JsonTreeNode* dragged, JsonTreeNode* target, bool move);

private:
    JsonTreeNode* Paste(JsonTreeNode* container, const std::string& clipboard);
    bool HasChildNamed(const JsonTreeNode* node, const std::string& name) const;

    JsonTree& tree_;
    MessageSink& messages_;
    ContainerTypeChooser& chooser_;
};
