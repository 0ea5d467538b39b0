#include "jsondoc/JsonTreeNode.h"

JsonNode& JsonTreeNode::EditPayload()
{
    if (!frozenCaption_)
        frozenCaption_ = std::make_unique<std::string>(NodeCaption(payload_));
    return payload_;
}

std::string JsonTreeNode::Caption() const
{
    return frozenCaption_ ? *frozenCaption_ : NodeCaption(payload_);
}

JsonTreeNode* JsonTreeNode::NextSibling() const
{
    if (!parent_ || row_ + 1 >= parent_->children_.size())
        return nullptr;
    return parent_->children_[row_ + 1];
}

JsonTreeNode* JsonTreeNode::PreviousSibling() const
{
    if (!parent_ || row_ == 0)
        return nullptr;
    return parent_->children_[row_ - 1];
}

bool JsonTreeNode::IsSelfOrAncestorOf(const JsonTreeNode* node) const
{
    for (; node; node = node->parent_)
        if (node == this)
            return true;
    return false;
}
