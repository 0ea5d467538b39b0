#pragma once

class QAction;
class QMenu;
class JsonTextView;
class QWidget;

// The JSON editor's actions and its two context menus, the tree's and the text's, as the user sees
// them; every action carries its name as object name. Only the editor reaches the actions: it
// connects them to its commands.
class JsonEditorMenus
{
public:
    explicit JsonEditorMenus(QWidget* owner);

    // The tree items as when the menu opens: by whether a node is selected and the clipboard holds
    // text.
    void UpdateTreeMenu(bool selected, bool clipboard);
    // The text items as when the menu opens, by the view's selection and undo history.
    void UpdateTextMenu(const JsonTextView& view, bool clipboard);

private:
    friend class TfrmJsonEditor;

    void CreateTreeActions(QWidget* owner);
    void CreateTextActions(QWidget* owner);
    void BuildTreeMenu(QWidget* owner);
    void BuildTextMenu(QWidget* owner);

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

    QMenu* pmTree;
    QMenu* pmText;
};
