#pragma once

#include <cstddef>

class JsonTreeNode;

// Told about every change of a JsonTree, in the order a Qt item model needs: "about to" before the
// children change, the plain call after. `parent` is nullptr for the top level. Inserted rows are
// always appended at the end of their parent.
class JsonTreeObserver
{
public:
    virtual ~JsonTreeObserver() = default;
    virtual void NodesAboutToBeInserted(JsonTreeNode* parent, size_t first, size_t last) = 0;
    virtual void NodesInserted() = 0;
    virtual void NodesAboutToBeRemoved(JsonTreeNode* parent, size_t first, size_t last) = 0;
    virtual void NodesRemoved() = 0;
    // One node moves to the end of `to` (`toRow` is the row count of `to` before the move).
    virtual void NodesAboutToBeMoved(JsonTreeNode* from, size_t row, JsonTreeNode* to, size_t toRow) = 0;
    virtual void NodesMoved() = 0;
    // The node's caption may have changed.
    virtual void NodeChanged(JsonTreeNode* node) = 0;
    // Around a re-parse, which may report many changes; NodeChanged calls in between may be
    // gathered and passed on at the end.
    virtual void BatchStarted() {}
    virtual void BatchFinished() {}
};
