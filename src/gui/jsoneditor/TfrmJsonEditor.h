#pragma once

#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"

#include <QWidget>

#include <memory>
#include <string>

class JsonEditorMessageSink;
class JsonTreeModel;
class MessageSink;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTreeView;

// Editor for one JSON document, shown as text (tab "Text") and as a tree (tab "Tree", with the node
// panel to its right). The two views are kept in step lazily: tree edits rewrite the text when the
// Text tab is shown or the document is taken; typed text is parsed into the tree (in place) when the
// Tree tab is shown.
class TfrmJsonEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmJsonEditor(QWidget* parent = nullptr);
    ~TfrmJsonEditor() override;

    // Puts `text` into the text view and parses it into the tree; on success the root is expanded
    // one level. Returns 0, or -1 for invalid JSON (message shown, tree unchanged, text kept).
    // Leaves the modified flags as they are.
    int SetJson(const std::string& text);
    // The document: the text view's content, first rewritten from the tree if the tree was changed.
    // Not validated.
    std::string GetJson();

    // Where parse errors and other messages go; nullptr restores message boxes over the editor.
    void SetMessageSink(MessageSink* sink);

    // Parses `text` into the tree in place. 0, or -1 with the parse error shown and the tree unchanged.
    int ParseText(const std::string& text);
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
    // The text view widget, filled with the current text.
    QPlainTextEdit* TextView();
    QTreeView* TreeView() const { return tvJson; }
    QWidget* NodePanel() const { return pnlNode; }
    bool TreeModified() const { return treeModified_; }
    bool TextModified() const { return textModified_; }
    // For the tree commands: the tree now says something the text does not.
    void SetTreeModified() { treeModified_ = true; }

private:
    void pcMainChange(int index);
    void redJsonChange();
    bool TextTabVisible() const;
    void ShowParseError(const std::string& errors);
    void FillTextView();

    JsonTree tree_;
    std::unique_ptr<JsonTreeModel> model_;
    std::unique_ptr<JsonEditorMessageSink> messageBoxes_;
    MessageSink* messages_;

    QTabWidget* pcMain;
    QWidget* tsText;
    QWidget* tsTree;
    QPlainTextEdit* redJson;
    QSplitter* splitter;
    QTreeView* tvJson;
    QWidget* pnlNode;

    // Filling a text widget with megabytes takes several times as long as parsing them, so while the
    // Text tab is hidden the text is only kept here and goes into the widget when it is needed.
    std::string pendingText_;
    bool textPending_ = false;
    // How the text in the widget was decoded, so that it goes back as the same bytes.
    TextEncoding textEncoding_ = TextEncoding::Utf8;
    bool fillingTextView_ = false;

    bool treeModified_ = false;
    bool textModified_ = false;
};
