#pragma once

#include "jsondoc/JsonTreeNode.h"

#include <json/value.h>

#include <future>
#include <memory>
#include <string>
#include <string_view>

class JsonTreeObserver;

// The JSON document tree: one top-level node named "root" (none when empty), array elements named
// "[0]", "[1]", ... and object members named by their keys. A text is parsed into the existing tree
// in place, so nodes that still stand for a value keep their identity.
class JsonTree
{
public:
    enum class Match
    {
        ByName,     // object members and the root: the first child with the same name
        ByPosition, // array elements: the candidate given
    };

    JsonTree();
    ~JsonTree();
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    // At most one observer; nullptr removes it.
    void SetObserver(JsonTreeObserver* observer) { observer_ = observer; }

    bool Empty() const { return top_.children_.empty(); }
    // The first top-level node, nullptr when the tree is empty.
    JsonTreeNode* Root() const { return Empty() ? nullptr : top_.children_.front(); }
    size_t TopLevelCount() const { return top_.children_.size(); }
    JsonTreeNode* TopLevel(size_t row) const { return top_.children_[row]; }

    enum class ParseResult
    {
        Parsed,
        Invalid,
        TrailingText, // a valid value followed by more than blanks and comments
    };

    // Parses a JSON text with comments allowed. Only white space and comments may follow the value.
    // Returns Parsed, or another result with formatted error messages (each with its line and
    // column) in `errors`.
    static ParseResult ParseJson(const std::string& text, Json::Value& value, std::string& errors);

    // Parses `text` (as ParseJson) and updates the tree in place: nodes whose value is still there keep their
    // place, new values are appended to their parent, nodes without a value are deleted. Any result but
    // Parsed leaves the tree untouched, with the errors in `errors`.
    ParseResult ParseText(const std::string& text, std::string& errors);

    // Makes the subtree for `value` under `parent` (nullptr: top level) and returns its node. The node
    // is `candidate` (ByPosition) or the first child named `name` (ByName), else a new last child.
    // Below it, array elements reuse children by position and members by name; children that stand
    // for nothing are left in place (and stale, when the tree was marked).
    JsonTreeNode* BuildNode(JsonTreeNode* parent, const std::string& name, const Json::Value& value,
                            Match match, JsonTreeNode* candidate);
    // Marks every node stale.
    void MarkStale();
    // Deletes every stale node with its subtree.
    void SweepStale();

    // The value that `node` and its subtree stand for. Object members with the same name: the later
    // child wins.
    static Json::Value TreeToValue(const JsonTreeNode& node);
    // The whole tree as Json::StyledWriter text; empty text for an empty tree.
    std::string StyledText() const;

    // For an array node: names its children "[i]" by their positions and refreshes their captions.
    // Any other node (or nullptr) is left alone.
    void RenumberArray(JsonTreeNode* node);
    // Makes the caption show the node's payload again.
    void RefreshCaption(JsonTreeNode* node);
    // Appends a node with `payload` as the last child of `parent` (nullptr: top level).
    JsonTreeNode* AppendChild(JsonTreeNode* parent, const JsonNode& payload);
    // Deletes the node with its subtree; deleting the root leaves an empty tree.
    void DeleteNode(JsonTreeNode* node);
    // Deletes the children of `node` from row `first` on, with their subtrees.
    void DeleteChildren(JsonTreeNode* node, size_t first);
    // Appends `count` deep copies of `source` (payload, caption and subtree) to `parent`; returns the
    // first copy (nullptr for none). `parent` must not lie inside `source`'s subtree.
    JsonTreeNode* AppendCopies(JsonTreeNode* parent, const JsonTreeNode& source, size_t count);
    // Moves `node` with its subtree to the end of `parent`'s children. `parent` must not lie inside
    // the node's subtree.
    void MoveNode(JsonTreeNode* node, JsonTreeNode* parent);
    void Clear();

private:
    class ChildFinder;
    class NodePool;

    JsonTreeNode* ParentOf(JsonTreeNode* container) { return container == &top_ ? nullptr : container; }
    JsonTreeNode* AppendNew(JsonTreeNode& container);
    void Fill(JsonTreeNode& node, std::string_view name, const Json::Value& value);
    void Destroy(JsonTreeNode* node);
    void CopyInto(JsonTreeNode& copy, const JsonTreeNode& source);
    void Update(JsonTreeNode& node, std::string_view name, const Json::Value& value);
    void UpdateArray(JsonTreeNode& node, const Json::Value& value);
    void UpdateObject(JsonTreeNode& node, const Json::Value& value);
    void Sweep(JsonTreeNode& container);
    void RemoveChildren(JsonTreeNode& container, size_t first, size_t last);

    // Nodes come from the tree's own pool: a large document has hundreds of thousands of them.
    std::unique_ptr<NodePool> pool_;
    JsonTreeNode top_; // hidden holder of the top-level nodes
    JsonTreeObserver* observer_ = nullptr;
    // A large parsed value is freed on a thread of its own after the tree has taken it in.
    static constexpr size_t kBackgroundDisposal = 256 * 1024;
    std::future<void> disposal_;
};
