#include "jsoneditor/JsonEditorMenus.h"

#include "common/NamedControl.h"
#include "jsoneditor/JsonTextView.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

QAction* NewAction(QWidget* owner, const char* name, const char* text)
{
    return Named(new QAction(QString::fromLatin1(text), owner), name);
}

} // namespace

JsonEditorMenus::JsonEditorMenus(QWidget* owner)
{
    CreateTreeActions(owner);
    CreateTextActions(owner);
    actFind = NewAction(owner, "actFind", "Find...");
    actFindNext = NewAction(owner, "actFindNext", "Find Next");
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    actFindNext->setEnabled(false);
    for (QAction* action : {actFind, actFindNext}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(action);
    }
    BuildTreeMenu(owner);
    BuildTextMenu(owner);
}

void JsonEditorMenus::CreateTreeActions(QWidget* owner)
{
    actAddSibling = NewAction(owner, "actAddSibling", "Add sibling");
    actAddChild = NewAction(owner, "actAddChild", "Add child");
    actCopyNode = NewAction(owner, "actCopyNode", "Copy node");
    actPasteAsRoot = NewAction(owner, "actPasteAsRoot", "Paste as root from clipboard");
    actPasteAsSibling = NewAction(owner, "actPasteAsSibling", "Paste as sibling from clipboard");
    actPasteAsChild = NewAction(owner, "actPasteAsChild", "Paste as child from clipboard");
    actCloneNode = NewAction(owner, "actCloneNode", "Clone N times");
    actExpandAll = NewAction(owner, "actExpandAll", "Expand all");
    actCollapseAll = NewAction(owner, "actCollapseAll", "Collapse all");
    actNodeStatistics = NewAction(owner, "actNodeStatistics", "Node statistics");
    actDeleteNode = NewAction(owner, "actDeleteNode", "Delete selected node");
    actDeleteSiblingsAfter = NewAction(owner, "actDeleteSiblingsAfter", "Delete all siblings after node");
}

void JsonEditorMenus::CreateTextActions(QWidget* owner)
{
    actUndoJson = NewAction(owner, "actUndoJson", "Undo");
    actCutJson = NewAction(owner, "actCutJson", "Cut");
    actCopyJson = NewAction(owner, "actCopyJson", "Copy");
    actPasteJson = NewAction(owner, "actPasteJson", "Paste");
    actDeleteJson = NewAction(owner, "actDeleteJson", "Delete");
    actSelectAllJson = NewAction(owner, "actSelectAllJson", "Select All");
    miParseTest = NewAction(owner, "miParseTest", "Validate (only) text");
    miUpdateTree = NewAction(owner, "miUpdateTree", "Parse and update");
}

void JsonEditorMenus::BuildTreeMenu(QWidget* owner)
{
    pmTree = Named(new QMenu(owner), "pmTree");
    pmTree->addActions({actAddSibling, actAddChild});
    pmTree->addSeparator();
    pmTree->addActions({actCopyNode, actPasteAsRoot, actPasteAsSibling, actPasteAsChild});
    pmTree->addSeparator();
    pmTree->addAction(actCloneNode);
    pmTree->addSeparator();
    pmTree->addActions({actFind, actFindNext});
    pmTree->addSeparator();
    pmTree->addActions({actExpandAll, actCollapseAll});
    pmTree->addSeparator();
    pmTree->addAction(actNodeStatistics);
    pmTree->addSeparator();
    pmTree->addActions({actDeleteNode, actDeleteSiblingsAfter});
}

void JsonEditorMenus::BuildTextMenu(QWidget* owner)
{
    pmText = Named(new QMenu(owner), "pmText");
    pmText->addAction(actUndoJson);
    pmText->addSeparator();
    pmText->addActions({actCutJson, actCopyJson, actPasteJson, actDeleteJson});
    pmText->addSeparator();
    pmText->addAction(actSelectAllJson);
    pmText->addSeparator();
    pmText->addActions({actFind, actFindNext});
    pmText->addSeparator();
    pmText->addActions({miParseTest, miUpdateTree});
}

void JsonEditorMenus::UpdateTreeMenu(bool selected, bool clipboard)
{
    for (QAction* action : {actAddSibling, actAddChild, actCopyNode, actExpandAll, actCollapseAll,
                            actDeleteNode, actDeleteSiblingsAfter})
        action->setEnabled(selected);
    actPasteAsRoot->setEnabled(clipboard);
    actPasteAsSibling->setEnabled(selected && clipboard);
    actPasteAsChild->setEnabled(selected && clipboard);
}

void JsonEditorMenus::UpdateTextMenu(const JsonTextView& view, bool clipboard)
{
    const bool selection = view.HasSelection();
    actUndoJson->setEnabled(view.CanUndo());
    actCutJson->setEnabled(selection);
    actCopyJson->setEnabled(selection);
    actDeleteJson->setEnabled(selection);
    actPasteJson->setEnabled(clipboard);
}
