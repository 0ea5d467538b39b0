#pragma once

#include "jsondoc/JsonTree.h"
#include "jsondoc/JsonTreeCommands.h"
#include "jsondoc/JsonTreeSearch.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class JsonTextView;
class JsonTreeModel;
class JsonTreeView;
class MessageSink;
class QtMessageSink;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTreeView;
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

    // Parses `text` into the tree in place. False with the parse error shown and the tree unchanged.
    bool ParseText(const std::string& text);
    // Replaces the text view with the styled text of the tree and clears both modified flags.
    void RegenerateText();
    // The text view's content as it holds it.
    std::string TextViewContent() const;
    // Replaces the text view's content; like typing, this sets textModified while the Text tab is
    // visible.
    void SetTextViewContent(const std::string& text);
    void ExpandRootOneLevel();

    JsonTree& Tree() { return tree_; }
    JsonTreeModel* Model() const { return model_.get(); }
    QTabWidget* Tabs() const { return pcMain; }
    // The text view widget, filled with the whole current text.
    JsonTextView* TextView();
    QTreeView* TreeView() const;
    QWidget* NodePanel() const { return pnlNode; }
    bool TreeModified() const { return treeModified_; }
    bool TextModified() const { return textModified_; }
    // For the tree commands: the tree now says something the text does not.
    void SetTreeModified() { treeModified_ = true; }

    // The selected node of the tree, nullptr for none.
    JsonTreeNode* SelectedNode() const;
    void SelectNode(const JsonTreeNode* node);
    TfrmJsonEditorTreeSearchDialog* SearchDialog() const { return searchDialog_; }
    JsonTreeSearch& Search() { return search_; }
    // The two context menus, with their items enabled as when they open.
    QMenu* TreeMenu();
    QMenu* TextMenu();

    // Node panel.
    QComboBox* cmbType;
    QLineEdit* edName;
    QLineEdit* edValue;
    QComboBox* cmbBool;
    QLabel* lblType;
    QLabel* lblName;
    QLabel* lblValue;

    // Tree menu.
    QAction* actAddSibling;
    QAction* actAddChild;
    QAction* actCopyNode;
    QAction* actPasteAsRoot;
    QAction* actPasteAsSibling;
    QAction* actPasteAsChild;
    QAction* actCloneNode;
    QAction* actExpandAll;
    QAction* actCollapseAll;
    QAction* actNodeStatistics;
    QAction* actDeleteNode;
    QAction* actDeleteSiblingsAfter;
    // Both menus.
    QAction* actFind;
    QAction* actFindNext;
    // Text menu.
    QAction* actUndoJson;
    QAction* actCutJson;
    QAction* actCopyJson;
    QAction* actPasteJson;
    QAction* actDeleteJson;
    QAction* actSelectAllJson;
    QAction* miParseTest;
    QAction* miUpdateTree;

    void ExpandAll(const JsonTreeNode* node);
    void CollapseAll(const JsonTreeNode* node);
    // The tree's drop: the selected node onto `target`.
    void DropNode(JsonTreeNode* target, bool move);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ChooseContainerType(JsonNodeType& type) override;
    void CreateNodePanel();
    void CreateActions();
    void pcMainChange(int index);
    void redJsonChange();
    bool TextTabVisible() const;
    void ShowParseError(const std::string& errors);
    void FillTextView();
    qsizetype NextSliceEnd(qsizetype from, qsizetype size) const;
    void AppendSlice(qsizetype end);
    void tmrFillTimer();
    void FinishFilling();
    void StopFilling();
    void FillPanel(const JsonTreeNode* node);
    void LayoutPanel(int type);
    void ApplyPanel(NodePanelSource source);
    void cmbTypeChange(int index);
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
    void actCloneNodeExecute();
    void actPasteAsRootExecute();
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
    TfrmJsonEditorTreeSearchDialog* searchDialog_;

    QTabWidget* pcMain;
    QWidget* tsText;
    QWidget* tsTree;
    JsonTextView* redJson;
    QSplitter* splitter;
    JsonTreeView* tvJson;
    QWidget* pnlNode;
    QMenu* pmTree;
    QMenu* pmText;

    // Filling a text widget with megabytes takes several times as long as parsing them, so while the
    // Text tab is hidden the text is only kept here and goes into the widget when it is shown.
    std::string pendingText_;
    bool textPending_ = false;
    bool fillingTextView_ = false;
    // The decoded text while it goes into the widget slice by slice; fillPos_ is how far it got.
    QString fillRest_;
    qsizetype fillPos_ = 0;
    QTimer tmrFill;
    bool crlf_ = false; // every line of the text in the widget ended in CR LF

    bool treeModified_ = false;
    bool textModified_ = false;
    // Set while the panel is filled from the selected node, so that filling applies nothing.
    bool suppressPanelUpdate_ = true;
    // The bytes of the name and value fields as last filled or applied.
    std::string panelName_;
    std::string panelValue_;
};
