#pragma once

#include "jsondoc/JsonTree.h"
#include "jsondoc/JsonTreeCommands.h"
#include "jsondoc/JsonTreeSearch.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class JsonEditorMenus;
class JsonNodePanel;
class JsonTextFiller;
class JsonTextView;
class JsonTreeModel;
class JsonTreeView;
class MessageSink;
class QtMessageSink;
class QModelIndex;
class QSplitter;
class QTabWidget;
class TfrmJsonEditorTreeSearchDialog;

// Editor for one JSON document, shown as text (tab "Text") and as a tree (tab "Tree", with the node
// panel to its right). The two views are kept in step lazily: tree edits rewrite the text when the
// Text tab is shown or the document is taken; typed text is parsed into the tree (in place) when the
// Tree tab is shown.
class TfrmJsonEditor final : public QWidget, private ContainerTypeChooser
{
    Q_OBJECT
public:
    explicit TfrmJsonEditor(QWidget* parent = nullptr);
    ~TfrmJsonEditor() override;

    // Puts `text` into the text view and parses it into the tree; on success the root is expanded
    // one level. False for invalid JSON (message shown, tree unchanged, text kept). Leaves the
    // modified flags as they are.
    bool SetJson(const std::string& text);
    // The document: the text view's content, first rewritten from the tree if the tree was changed.
    // A text that is not JSON goes out as typed; a JSON value followed by more than white space and
    // comments is refused: the error is shown and nothing is returned.
    std::optional<std::string> GetJson();

    // Where parse errors and other messages go; nullptr restores message boxes over the editor.
    void SetMessageSink(MessageSink* sink);
    // Who answers the parent-type question; nullptr restores the application's dialog.
    void SetContainerTypeChooser(ContainerTypeChooser* chooser);

    // The text view's content as it holds it, without bringing it up to date with the tree.
    std::string TextViewContent() const;

    JsonTree& Tree() { return tree_; }
    JsonTreeModel* Model() const { return model_.get(); }
    bool TreeModified() const { return treeModified_; }
    bool TextModified() const { return textModified_; }
    // For the tree commands: the tree now says something the text does not.
    void SetTreeModified() { treeModified_ = true; }

    // The selected node of the tree, nullptr for none.
    JsonTreeNode* SelectedNode() const;
    // Selects node as a click on its row does, expanding what hides it.
    void SelectNode(const JsonTreeNode* node);
    JsonTreeSearch& Search() { return search_; }

private:
    // The title of the editor's own message boxes.
    static constexpr const char* kCaption = "JSON Editor";

    bool ChooseContainerType(JsonNodeType& type) override;
    void BuildTextTab();
    void BuildTreeTab();
    void ConnectViews();
    void ConnectTreeActions();
    void ConnectNodeActions();
    void ConnectTextActions();

    // Parses `text` into the tree in place. False with the parse error shown and the tree unchanged.
    bool ParseText(const std::string& text);
    // Replaces the text view with the styled text of the tree and clears both modified flags.
    void RegenerateText();
    // Replaces the text view's content; like typing, this sets textModified while the Text tab is
    // visible.
    void SetTextViewContent(const std::string& text);
    void ExpandRootOneLevel();
    // The text view widget, filled with the whole current text.
    JsonTextView* TextView();
    void ExpandAll(const JsonTreeNode* node);
    void CollapseAll(const JsonTreeNode* node);
    // The tree's drop: the selected node onto `target`.
    void DropNode(JsonTreeNode* target, bool move);

    void pcMainChange(int index);
    void redJsonChange();
    bool TextTabVisible() const;
    void ShowParseError(const std::string& errors);
    void UpdateTreeMenu();
    void UpdateTextMenu();
    void tvJsonContextPopup(const QPoint& pos);
    void redJsonContextPopup(const QPoint& pos);
    // Selects `node` if a command made one, and marks the tree ahead when it changed.
    void Done(JsonTreeNode* node);
    void Changed(bool changed);
    void FindNextInText();
    void FindNextInTree();
    bool ClipboardHasText() const;
    std::string ClipboardText() const;
    void actCopyNodeExecute();
    void actCloneNodeExecute();
    void actPasteAsRootExecute();
    void actNodeStatisticsExecute();
    void ActionFindExecute();
    void ActionFindNextExecute();
    void miParseTestClick();
    void miUpdateTreeClick();

    JsonTree tree_;
    std::unique_ptr<JsonTreeModel> model_;
    std::unique_ptr<QtMessageSink> messageBoxes_;
    MessageSink* messages_;
    ContainerTypeChooser* chooser_;
    std::unique_ptr<JsonTreeCommands> commands_;
    JsonTreeSearch search_;

    QTabWidget* pcMain;
    QWidget* tsText;
    QWidget* tsTree;
    JsonTextView* redJson;
    JsonTextFiller* filler_;
    QSplitter* splitter;
    JsonTreeView* tvJson;
    JsonNodePanel* pnlNode;
    TfrmJsonEditorTreeSearchDialog* searchDialog_;
    std::unique_ptr<JsonEditorMenus> menus_;

    bool treeModified_ = false;
    bool textModified_ = false;
};
