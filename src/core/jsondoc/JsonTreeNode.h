#pragma once

#include "jsondoc/JsonNode.h"

#include <memory>
#include <string>
#include <vector>

class JsonTree;

// One node of the JSON document tree: its payload and its children in order. Nodes are made, moved
// and deleted only through their JsonTree, which owns them and keeps parents, positions and observers
// right.
class JsonTreeNode
{
public:
    JsonTreeNode() = default;
    JsonTreeNode(const JsonTreeNode&) = delete;
    JsonTreeNode& operator=(const JsonTreeNode&) = delete;

    const JsonNode& Payload() const { return payload_; }

    // For changing the payload in place. The caption keeps showing the old payload until
    // JsonTree::RefreshCaption is called for the node.
    JsonNode& EditPayload();

    // The text shown for the node: NodeCaption of the payload as of the last refresh.
    std::string Caption() const;

    // nullptr for a top-level node.
    JsonTreeNode* Parent() const { return parent_ && parent_->parent_ ? parent_ : nullptr; }
    size_t Row() const { return row_; }
    size_t ChildCount() const { return children_.size(); }
    JsonTreeNode* Child(size_t row) const { return children_[row]; }
    JsonTreeNode* NextSibling() const;
    JsonTreeNode* PreviousSibling() const;
    // True for the node itself and every node above it.
    bool IsSelfOrAncestorOf(const JsonTreeNode* node) const;

private:
    friend class JsonTree;

    JsonNode payload_;
    std::unique_ptr<std::string> frozenCaption_; // set while the payload is ahead of the caption
    JsonTreeNode* parent_ = nullptr;             // the tree's hidden top for top-level nodes
    size_t row_ = 0;
    std::vector<JsonTreeNode*> children_;
};
