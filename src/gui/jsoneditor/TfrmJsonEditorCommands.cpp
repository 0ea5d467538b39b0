// The JSON editor's commands: the tree's (menu, keys, drops), the text's and the search. The
// editor's construction and the text/tree synchronisation are in TfrmJsonEditor.cpp.
#include "jsoneditor/TfrmJsonEditor.h"

#include "common/AppTexts.h"
#include "common/MessageSink.h"
#include "jsoneditor/JsonEditorMenus.h"
#include "jsoneditor/JsonNodePanel.h"
#include "jsoneditor/JsonTextView.h"
#include "jsoneditor/JsonTreeModel.h"
#include "jsoneditor/JsonTreeView.h"
#include "jsoneditor/TfrmJsonEditorTreeSearchDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <vector>

// ---- the tree view

void TfrmJsonEditor::ExpandRootOneLevel()
{
    if (JsonTreeNode* root = tree_.Root())
        tvJson->expand(model_->IndexFromNode(root));
}

JsonTreeNode* TfrmJsonEditor::SelectedNode() const
{
    return model_->NodeFromIndex(tvJson->selectionModel()->currentIndex());
}

void TfrmJsonEditor::SelectNode(const JsonTreeNode* node)
{
    const QModelIndex index = model_->IndexFromNode(node);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        tvJson->expand(parent);
    tvJson->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tvJson->scrollTo(index);
}

void TfrmJsonEditor::ExpandAll(const JsonTreeNode* node)
{
    if (!node)
        return;
    // The whole tree takes the view's own path for it, which lays the rows out in the same pass.
    if (node == tree_.Root() && tree_.TopLevelCount() == 1)
        tvJson->expandAll();
    else
        tvJson->expandRecursively(model_->IndexFromNode(node));
}

void TfrmJsonEditor::CollapseAll(const JsonTreeNode* node)
{
    if (!node)
        return;
    // The node first: its descendants are hidden then, and collapsing them costs no relayout.
    tvJson->collapse(model_->IndexFromNode(node));
    std::vector<const JsonTreeNode*> pending;
    for (size_t i = 0; i < node->ChildCount(); ++i)
        pending.push_back(node->Child(i));
    while (!pending.empty()) {
        const JsonTreeNode* n = pending.back();
        pending.pop_back();
        if (n->ChildCount() == 0)
            continue;
        tvJson->collapse(model_->IndexFromNode(n));
        for (size_t i = 0; i < n->ChildCount(); ++i)
            pending.push_back(n->Child(i));
    }
}

// ---- tree commands

void TfrmJsonEditor::Changed(bool changed)
{
    if (changed)
        treeModified_ = true;
}

void TfrmJsonEditor::Done(JsonTreeNode* node)
{
    if (!node)
        return;
    treeModified_ = true;
    SelectNode(node);
}

bool TfrmJsonEditor::ClipboardHasText() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasText();
}

std::string TfrmJsonEditor::ClipboardText() const
{
    return JsonTextView::BytesOf(QGuiApplication::clipboard()->mimeData());
}

void TfrmJsonEditor::actCopyNodeExecute()
{
    if (const JsonTreeNode* node = SelectedNode())
        QGuiApplication::clipboard()->setMimeData(JsonTextView::MimeDataOf(commands_->CopyText(node)));
}

void TfrmJsonEditor::actPasteAsRootExecute()
{
    // The clipboard's document replaces the text (undoable as the view's own Paste), then goes
    // into the tree.
    TextView()->SelectAll();
    TextView()->Paste();
    if (ParseText(TextViewContent()))
        ExpandRootOneLevel();
}

void TfrmJsonEditor::actCloneNodeExecute()
{
    JsonTreeNode* node = SelectedNode();
    if (!node || !commands_->CanClone(node))
        return;
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Clone node"),
                                                 QStringLiteral("Enter number of cloned nodes to create"),
                                                 QLineEdit::Normal, QStringLiteral("0"), &ok);
    const long long count = ok ? JsonTreeCommands::ParseCount(answer.toStdString()) : 0;
    Changed(commands_->Clone(node, count));
}

void TfrmJsonEditor::actNodeStatisticsExecute()
{
    if (const JsonTreeNode* node = SelectedNode())
        messages_->ShowMessage(kAppCaption, NodeStatistics::Of(*node).Text(), MessageIcon::None);
}

void TfrmJsonEditor::DropNode(JsonTreeNode* target, bool move)
{
    JsonTreeNode* dragged = SelectedNode();
    if (!dragged || !target)
        return;
    if (commands_->Drop(dragged, target, move)) {
        treeModified_ = true;
        SelectNode(dragged->IsSelfOrAncestorOf(target) ? target : (move ? dragged : target));
        // A moved node may have been renamed by its new array while it stayed selected.
        pnlNode->Fill(SelectedNode());
    }
}

// ---- the context menus

void TfrmJsonEditor::UpdateTreeMenu()
{
    menus_->UpdateTreeMenu(SelectedNode() != nullptr, ClipboardHasText());
}

void TfrmJsonEditor::UpdateTextMenu()
{
    menus_->UpdateTextMenu(*TextView(), ClipboardHasText());
}

void TfrmJsonEditor::tvJsonContextPopup(const QPoint& pos)
{
    const QModelIndex index = tvJson->indexAt(pos);
    if (index.isValid())
        tvJson->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    UpdateTreeMenu();
    menus_->pmTree->popup(tvJson->viewport()->mapToGlobal(pos));
}

void TfrmJsonEditor::redJsonContextPopup(const QPoint& pos)
{
    UpdateTextMenu();
    menus_->pmText->popup(redJson->viewport()->mapToGlobal(pos));
}

// ---- text commands and search

void TfrmJsonEditor::miParseTestClick()
{
    Json::Value value;
    std::string errors;
    if (JsonTree::ParseJson(TextViewContent(), value, errors) != JsonTree::ParseResult::Parsed)
        ShowParseError(errors);
    else
        messages_->ShowMessage(kCaption, "Parsing successfull", MessageIcon::Information);
}

void TfrmJsonEditor::miUpdateTreeClick()
{
    ParseText(TextViewContent());
}

void TfrmJsonEditor::ActionFindExecute()
{
    searchDialog_->Execute(!TextTabVisible());
}

void TfrmJsonEditor::ActionFindNextExecute()
{
    if (search_.GetParams().text.isEmpty())
        return;
    if (TextTabVisible())
        FindNextInText();
    else
        FindNextInTree();
}

void TfrmJsonEditor::FindNextInText()
{
    JsonTextView* view = TextView();
    const std::optional<qsizetype> at =
        search_.FindInText(view->ShownText(), view->SelectionStart(), view->SelectionEnd());
    if (at)
        view->Select(*at, *at + search_.GetParams().text.size());
}

void TfrmJsonEditor::FindNextInTree()
{
    if (JsonTreeNode* found = search_.FindNext(tree_, SelectedNode()))
        SelectNode(found);
}
