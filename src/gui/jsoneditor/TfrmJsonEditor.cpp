#include "jsoneditor/TfrmJsonEditor.h"

#include "common/AppTexts.h"
#include "common/NamedControl.h"
#include "common/QtMessageSink.h"
#include "jsoneditor/CaptionDelegate.h"
#include "jsoneditor/JsonEditorMenus.h"
#include "jsoneditor/JsonNodePanel.h"
#include "jsoneditor/JsonTextFiller.h"
#include "jsoneditor/JsonTextView.h"
#include "jsoneditor/JsonTreeModel.h"
#include "jsoneditor/JsonTreeView.h"
#include "jsoneditor/TfrmJsonEditorChangeParentDialog.h"
#include "jsoneditor/TfrmJsonEditorTreeSearchDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmJsonEditor::TfrmJsonEditor(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<JsonTreeModel>(tree_)),
      messageBoxes_(std::make_unique<QtMessageSink>(this)), messages_(messageBoxes_.get()), chooser_(nullptr)
{
    commands_ =
        std::make_unique<JsonTreeCommands>(tree_, *messages_, static_cast<ContainerTypeChooser&>(*this));
    JsonTreeView::LoadCursors();
    setWindowTitle(QString::fromLatin1(kCaption));

    pcMain = Named(new QTabWidget(this), "pcMain");
    pcMain->setTabPosition(QTabWidget::West);
    pcMain->setDocumentMode(true);
    BuildTextTab();
    BuildTreeTab();
    pcMain->addTab(tsText, QStringLiteral("Text"));
    pcMain->addTab(tsTree, QStringLiteral("Tree"));
    pcMain->setCurrentWidget(tsTree);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);

    searchDialog_ = new TfrmJsonEditorTreeSearchDialog(
        search_, [this] { ActionFindNextExecute(); }, this);
    menus_ = std::make_unique<JsonEditorMenus>(this);
    ConnectTreeActions();
    ConnectNodeActions();
    ConnectTextActions();
    ConnectViews();
    UpdateTreeMenu();
}

TfrmJsonEditor::~TfrmJsonEditor()
{
    tvJson->setModel(nullptr);
}

void TfrmJsonEditor::BuildTextTab()
{
    tsText = new QWidget;
    redJson = Named(new JsonTextView(tsText), "redJson");
    redJson->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    redJson->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redJson->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays as visible as with focus (a search result, for instance).
    QPalette palette = redJson->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    redJson->setPalette(palette);
    filler_ = new JsonTextFiller(redJson);
    auto* textLayout = new QVBoxLayout(tsText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(redJson);
}

void TfrmJsonEditor::BuildTreeTab()
{
    tsTree = new QWidget;
    splitter = new QSplitter(Qt::Horizontal, tsTree);
    tvJson = Named(new JsonTreeView(splitter), "tvJson");
    tvJson->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    tvJson->setHeaderHidden(true);
    tvJson->setUniformRowHeights(true);
    tvJson->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvJson->setSelectionMode(QAbstractItemView::SingleSelection);
    tvJson->setContextMenuPolicy(Qt::CustomContextMenu);
    tvJson->setModel(model_.get());
    tvJson->setItemDelegate(new CaptionDelegate(tvJson));
    pnlNode = Named(new JsonNodePanel(
                        [this](const NodePanelValues& values, NodePanelSource source) {
                            Changed(commands_->ApplyPanel(SelectedNode(), values, source));
                        },
                        splitter),
                    "pnlNode");
    splitter->addWidget(tvJson);
    splitter->addWidget(pnlNode);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(1, false);
    auto* treeLayout = new QHBoxLayout(tsTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(splitter);
}

void TfrmJsonEditor::ConnectViews()
{
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmJsonEditor::pcMainChange);
    connect(redJson, &JsonTextView::textChanged, this, &TfrmJsonEditor::redJsonChange);
    connect(tvJson->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                pnlNode->Fill(model_->NodeFromIndex(current));
                // The Delete key goes through the menu's action: its state follows the selection.
                UpdateTreeMenu();
            });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmJsonEditor::UpdateTreeMenu);
    connect(tvJson, &QWidget::customContextMenuRequested, this, &TfrmJsonEditor::tvJsonContextPopup);
    connect(redJson, &QWidget::customContextMenuRequested, this, &TfrmJsonEditor::redJsonContextPopup);
    connect(tvJson, &JsonTreeView::nodeDropped, this,
            [this](const QModelIndex& target, bool move) { DropNode(model_->NodeFromIndex(target), move); });
    // The Delete key deletes the node only in the tree (in the text view it deletes text).
    connect(tvJson, &JsonTreeView::deletePressed, menus_->actDeleteNode, &QAction::trigger);
    connect(searchDialog_, &QDialog::finished, this,
            [this] { menus_->actFindNext->setEnabled(!search_.GetParams().text.isEmpty()); });
}

void TfrmJsonEditor::ConnectTreeActions()
{
    const JsonEditorMenus& m = *menus_;
    connect(m.actAddSibling, &QAction::triggered, this,
            [this] { Done(commands_->AddSibling(SelectedNode())); });
    connect(m.actAddChild, &QAction::triggered, this, [this] { Done(commands_->AddChild(SelectedNode())); });
    connect(m.actCopyNode, &QAction::triggered, this, &TfrmJsonEditor::actCopyNodeExecute);
    connect(m.actPasteAsRoot, &QAction::triggered, this, &TfrmJsonEditor::actPasteAsRootExecute);
    connect(m.actPasteAsSibling, &QAction::triggered, this, [this] {
        if (JsonTreeNode* node = SelectedNode())
            Done(commands_->PasteAsSibling(node, ClipboardText()));
    });
    connect(m.actPasteAsChild, &QAction::triggered, this, [this] {
        if (JsonTreeNode* node = SelectedNode())
            Done(commands_->PasteAsChild(node, ClipboardText()));
    });
    connect(m.actCloneNode, &QAction::triggered, this, &TfrmJsonEditor::actCloneNodeExecute);
    connect(m.actFind, &QAction::triggered, this, &TfrmJsonEditor::ActionFindExecute);
    connect(m.actFindNext, &QAction::triggered, this, &TfrmJsonEditor::ActionFindNextExecute);
}

void TfrmJsonEditor::ConnectNodeActions()
{
    const JsonEditorMenus& m = *menus_;
    connect(m.actExpandAll, &QAction::triggered, this, [this] { ExpandAll(SelectedNode()); });
    connect(m.actCollapseAll, &QAction::triggered, this, [this] { CollapseAll(SelectedNode()); });
    connect(m.actNodeStatistics, &QAction::triggered, this, &TfrmJsonEditor::actNodeStatisticsExecute);
    connect(m.actDeleteNode, &QAction::triggered, this,
            [this] { Changed(commands_->DeleteNode(SelectedNode())); });
    connect(m.actDeleteSiblingsAfter, &QAction::triggered, this,
            [this] { Changed(commands_->DeleteSiblingsAfter(SelectedNode())); });
}

void TfrmJsonEditor::ConnectTextActions()
{
    const JsonEditorMenus& m = *menus_;
    connect(m.actUndoJson, &QAction::triggered, this, [this] { TextView()->Undo(); });
    connect(m.actCutJson, &QAction::triggered, this, [this] { TextView()->Cut(); });
    connect(m.actCopyJson, &QAction::triggered, this, [this] { TextView()->Copy(); });
    connect(m.actPasteJson, &QAction::triggered, this, [this] { TextView()->Paste(); });
    connect(m.actDeleteJson, &QAction::triggered, this, [this] { TextView()->DeleteSelection(); });
    connect(m.actSelectAllJson, &QAction::triggered, this, [this] { TextView()->SelectAll(); });
    connect(m.miParseTest, &QAction::triggered, this, &TfrmJsonEditor::miParseTestClick);
    connect(m.miUpdateTree, &QAction::triggered, this, &TfrmJsonEditor::miUpdateTreeClick);
}

void TfrmJsonEditor::SetMessageSink(MessageSink* sink)
{
    messages_ = sink ? sink : messageBoxes_.get();
    commands_ =
        std::make_unique<JsonTreeCommands>(tree_, *messages_, static_cast<ContainerTypeChooser&>(*this));
}

void TfrmJsonEditor::SetContainerTypeChooser(ContainerTypeChooser* chooser)
{
    chooser_ = chooser;
}

bool TfrmJsonEditor::ChooseContainerType(JsonNodeType& type)
{
    return (chooser_ ? *chooser_ : TfrmJsonEditorChangeParentDialog::Instance()).ChooseContainerType(type);
}

// ---- the document and the text/tree synchronisation

bool TfrmJsonEditor::SetJson(const std::string& text)
{
    SetTextViewContent(text);
    const bool parsed = ParseText(text);
    if (parsed)
        ExpandRootOneLevel();
    return parsed;
}

std::optional<std::string> TfrmJsonEditor::GetJson()
{
    if (treeModified_) {
        RegenerateText();
        return TextViewContent(); // the writer's own text
    }
    std::string text = TextViewContent();
    Json::Value value;
    std::string errors;
    if (JsonTree::ParseJson(text, value, errors) == JsonTree::ParseResult::TrailingText) {
        ShowParseError(errors);
        return std::nullopt;
    }
    return text;
}

bool TfrmJsonEditor::ParseText(const std::string& text)
{
    std::string errors;
    if (tree_.ParseText(text, errors) != JsonTree::ParseResult::Parsed) {
        ShowParseError(errors);
        return false;
    }
    // The payload of the selected node may have changed under the panel.
    pnlNode->Fill(SelectedNode());
    return true;
}

void TfrmJsonEditor::ShowParseError(const std::string& errors)
{
    messages_->ShowMessage(kCaption, "Failed to parse configuration.\n" + errors, MessageIcon::Warning);
}

void TfrmJsonEditor::RegenerateText()
{
    treeModified_ = false;
    SetTextViewContent(tree_.StyledText());
    textModified_ = false;
}

std::string TfrmJsonEditor::TextViewContent() const
{
    return filler_->Content();
}

void TfrmJsonEditor::SetTextViewContent(const std::string& text)
{
    filler_->SetText(text);
    if (TextTabVisible()) {
        filler_->Fill();
        // Written while the Text tab is shown: a change of the text view like typing.
        textModified_ = true;
    }
}

JsonTextView* TfrmJsonEditor::TextView()
{
    filler_->Fill();
    filler_->Finish();
    return redJson;
}

bool TfrmJsonEditor::TextTabVisible() const
{
    return pcMain->currentWidget() == tsText;
}

void TfrmJsonEditor::pcMainChange(int)
{
    if (TextTabVisible()) {
        if (treeModified_)
            RegenerateText();
        filler_->Fill();
        return;
    }
    if (textModified_) {
        // textModified stays set: until the text is rewritten from the tree, every return to the
        // tree parses it again.
        ParseText(TextViewContent());
        ExpandRootOneLevel();
    }
}

void TfrmJsonEditor::redJsonChange()
{
    if (TextTabVisible() && !filler_->Filling())
        textModified_ = true;
}
