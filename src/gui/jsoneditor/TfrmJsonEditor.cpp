#include "jsoneditor/TfrmJsonEditor.h"

#include "common/AppTexts.h"
#include "common/QtMessageSink.h"
#include "common/ScopedBool.h"
#include "common/TextEncoding.h"
#include "jsoneditor/CaptionDelegate.h"
#include "jsoneditor/JsonTextView.h"
#include "jsoneditor/JsonTreeModel.h"
#include "jsoneditor/JsonTreeView.h"
#include "jsoneditor/TfrmJsonEditorChangeParentDialog.h"
#include "jsoneditor/TfrmJsonEditorTreeSearchDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kCaption = "JSON Editor";
// Text view filling: the first slice covers more than a screen, later ones go in while the event
// loop is idle, a few at a time for at most a frame's time.
constexpr qsizetype kFirstSlice = 64 * 1024;
constexpr qsizetype kSliceChars = 32 * 1024;
constexpr qint64 kSliceMs = 12;

const char* const kTypeTexts[] = {"null",   "integer", "unsigned int", "float point",
                                  "string", "boolean", "array",        "object"};

// Marks the stray bytes of a field's text as the views mark them. A line edit takes character
// formats only as an input method's, relative to the cursor; they go with the next such event.
void MarkStrayBytes(QLineEdit* field, const std::string& bytes)
{
    const QString decoded = DecodeText(bytes);
    QList<QInputMethodEvent::Attribute> marks;
    QTextCharFormat mark;
    mark.setForeground(field->palette().brush(QPalette::Link));
    mark.setUnderlineStyle(QTextCharFormat::DotLine);
    for (qsizetype i = 0; i < decoded.size(); ++i)
        if (StrayByteOf(decoded[i]))
            marks << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                  static_cast<int>(i) - field->cursorPosition(), 1, mark);
    if (marks.isEmpty() && !field->property("strayMarks").toBool())
        return;
    field->setProperty("strayMarks", !marks.isEmpty());
    QInputMethodEvent event(QString(), marks);
    QCoreApplication::sendEvent(field, &event);
}

QAction* NewAction(QWidget* owner, const char* text)
{
    return new QAction(QString::fromLatin1(text), owner);
}

} // namespace

TfrmJsonEditor::TfrmJsonEditor(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<JsonTreeModel>(tree_)),
      messageBoxes_(std::make_unique<QtMessageSink>(this)), messages_(messageBoxes_.get()), chooser_(nullptr)
{
    commands_ =
        std::make_unique<JsonTreeCommands>(tree_, *messages_, static_cast<ContainerTypeChooser&>(*this));
    JsonTreeView::LoadCursors();
    setWindowTitle(QString::fromLatin1(kCaption));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    pcMain = new QTabWidget(this);
    pcMain->setTabPosition(QTabWidget::West);
    pcMain->setDocumentMode(true);

    tsText = new QWidget;
    redJson = new JsonTextView(tsText);
    redJson->setFont(mono);
    // Lines are not wrapped: a wrapped view lays out every line of a long document to know its height.
    redJson->setLineWrapMode(QPlainTextEdit::NoWrap);
    redJson->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redJson->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays as visible as with focus (a search result, for instance).
    QPalette palette = redJson->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    redJson->setPalette(palette);
    auto* textLayout = new QVBoxLayout(tsText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(redJson);

    tsTree = new QWidget;
    splitter = new QSplitter(Qt::Horizontal, tsTree);
    tvJson = new JsonTreeView(splitter);
    tvJson->setFont(mono);
    tvJson->setHeaderHidden(true);
    tvJson->setUniformRowHeights(true);
    tvJson->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvJson->setSelectionMode(QAbstractItemView::SingleSelection);
    tvJson->setContextMenuPolicy(Qt::CustomContextMenu);
    tvJson->setModel(model_.get());
    tvJson->setItemDelegate(new CaptionDelegate(tvJson));
    pnlNode = new QWidget(splitter);
    CreateNodePanel();
    splitter->addWidget(tvJson);
    splitter->addWidget(pnlNode);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(1, false);
    auto* treeLayout = new QHBoxLayout(tsTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(splitter);

    pcMain->addTab(tsText, QStringLiteral("Text"));
    pcMain->addTab(tsTree, QStringLiteral("Tree"));
    pcMain->setCurrentWidget(tsTree);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);

    searchDialog_ = new TfrmJsonEditorTreeSearchDialog(
        search_, [this] { ActionFindNextExecute(); }, this);
    CreateActions();

    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmJsonEditor::pcMainChange);
    connect(redJson, &QPlainTextEdit::textChanged, this, &TfrmJsonEditor::redJsonChange);
    redJson->installEventFilter(this);
    redJson->viewport()->installEventFilter(this);
    tmrFill.setInterval(0);
    connect(&tmrFill, &QTimer::timeout, this, &TfrmJsonEditor::tmrFillTimer);
    connect(tvJson->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                FillPanel(model_->NodeFromIndex(current));
                // The Delete key goes through the menu's action: its state follows the selection.
                UpdateTreeMenu();
            });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmJsonEditor::UpdateTreeMenu);
    connect(tvJson, &QWidget::customContextMenuRequested, this, &TfrmJsonEditor::tvJsonContextPopup);
    connect(redJson, &QWidget::customContextMenuRequested, this, &TfrmJsonEditor::redJsonContextPopup);
    connect(tvJson, &JsonTreeView::nodeDropped, this,
            [this](const QModelIndex& target, bool move) { DropNode(model_->NodeFromIndex(target), move); });
    UpdateTreeMenu();
}

TfrmJsonEditor::~TfrmJsonEditor()
{
    tvJson->setModel(nullptr);
}

void TfrmJsonEditor::CreateNodePanel()
{
    lblType = new QLabel(QStringLiteral("Node type"), pnlNode);
    cmbType = new QComboBox(pnlNode);
    for (const char* text : kTypeTexts)
        cmbType->addItem(QString::fromLatin1(text));
    cmbType->setCurrentIndex(-1);
    lblName = new QLabel(QStringLiteral("Node name"), pnlNode);
    edName = new QLineEdit(pnlNode);
    lblValue = new QLabel(QStringLiteral("Node value"), pnlNode);
    edValue = new QLineEdit(pnlNode);
    cmbBool = new QComboBox(pnlNode);
    cmbBool->addItems({QStringLiteral("false"), QStringLiteral("true")});
    lblType->setBuddy(cmbType);
    lblName->setBuddy(edName);
    auto* layout = new QVBoxLayout(pnlNode);
    layout->addWidget(lblType);
    layout->addWidget(cmbType);
    layout->addWidget(lblName);
    layout->addWidget(edName);
    layout->addWidget(lblValue);
    layout->addWidget(edValue); // the value field and the boolean selector share this place
    layout->addWidget(cmbBool);
    layout->addStretch(1);
    pnlNode->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    LayoutPanel(-1);
    edName->setEnabled(false);
    cmbType->setEnabled(false);

    connect(cmbType, &QComboBox::currentIndexChanged, this, &TfrmJsonEditor::cmbTypeChange);
    connect(edName, &QLineEdit::textChanged, this, [this] { ApplyPanel(NodePanelSource::Name); });
    connect(edValue, &QLineEdit::textChanged, this, [this] { ApplyPanel(NodePanelSource::Value); });
    connect(cmbBool, &QComboBox::currentIndexChanged, this, [this] { ApplyPanel(NodePanelSource::Bool); });
}

void TfrmJsonEditor::CreateActions()
{
    actAddSibling = NewAction(this, "Add sibling");
    actAddChild = NewAction(this, "Add child");
    actCopyNode = NewAction(this, "Copy node");
    actPasteAsRoot = NewAction(this, "Paste as root from clipboard");
    actPasteAsSibling = NewAction(this, "Paste as sibling from clipboard");
    actPasteAsChild = NewAction(this, "Paste as child from clipboard");
    actCloneNode = NewAction(this, "Clone N times");
    actFind = NewAction(this, "Find...");
    actFindNext = NewAction(this, "Find Next");
    actExpandAll = NewAction(this, "Expand all");
    actCollapseAll = NewAction(this, "Collapse all");
    actNodeStatistics = NewAction(this, "Node statistics");
    actDeleteNode = NewAction(this, "Delete selected node");
    actDeleteSiblingsAfter = NewAction(this, "Delete all siblings after node");
    actUndoJson = NewAction(this, "Undo");
    actCutJson = NewAction(this, "Cut");
    actCopyJson = NewAction(this, "Copy");
    actPasteJson = NewAction(this, "Paste");
    actDeleteJson = NewAction(this, "Delete");
    actSelectAllJson = NewAction(this, "Select All");
    miParseTest = NewAction(this, "Validate (only) text");
    miUpdateTree = NewAction(this, "Parse and update");

    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    actFindNext->setEnabled(false);
    for (QAction* action : {actFind, actFindNext}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // The Delete key deletes the node only in the tree (in the text view it deletes text).
    connect(tvJson, &JsonTreeView::deletePressed, actDeleteNode, &QAction::trigger);

    pmTree = new QMenu(this);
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

    pmText = new QMenu(this);
    pmText->addAction(actUndoJson);
    pmText->addSeparator();
    pmText->addActions({actCutJson, actCopyJson, actPasteJson, actDeleteJson});
    pmText->addSeparator();
    pmText->addAction(actSelectAllJson);
    pmText->addSeparator();
    pmText->addActions({actFind, actFindNext});
    pmText->addSeparator();
    pmText->addActions({miParseTest, miUpdateTree});

    connect(actAddSibling, &QAction::triggered, this,
            [this] { Done(commands_->AddSibling(SelectedNode())); });
    connect(actAddChild, &QAction::triggered, this, [this] { Done(commands_->AddChild(SelectedNode())); });
    connect(actCopyNode, &QAction::triggered, this, [this] {
        if (const JsonTreeNode* node = SelectedNode())
            QGuiApplication::clipboard()->setMimeData(JsonTextView::MimeDataOf(commands_->CopyText(node)));
    });
    connect(actPasteAsRoot, &QAction::triggered, this, &TfrmJsonEditor::actPasteAsRootExecute);
    connect(actPasteAsSibling, &QAction::triggered, this, [this] {
        if (JsonTreeNode* node = SelectedNode())
            Done(commands_->PasteAsSibling(node, ClipboardText()));
    });
    connect(actPasteAsChild, &QAction::triggered, this, [this] {
        if (JsonTreeNode* node = SelectedNode())
            Done(commands_->PasteAsChild(node, ClipboardText()));
    });
    connect(actCloneNode, &QAction::triggered, this, &TfrmJsonEditor::actCloneNodeExecute);
    connect(actFind, &QAction::triggered, this, &TfrmJsonEditor::ActionFindExecute);
    connect(actFindNext, &QAction::triggered, this, &TfrmJsonEditor::ActionFindNextExecute);
    connect(actExpandAll, &QAction::triggered, this, [this] { ExpandAll(SelectedNode()); });
    connect(actCollapseAll, &QAction::triggered, this, [this] { CollapseAll(SelectedNode()); });
    connect(actNodeStatistics, &QAction::triggered, this, [this] {
        if (const JsonTreeNode* node = SelectedNode())
            messages_->ShowMessage(kAppCaption, NodeStatistics::Of(*node).Text(), MessageIcon::None);
    });
    connect(actDeleteNode, &QAction::triggered, this,
            [this] { Changed(commands_->DeleteNode(SelectedNode())); });
    connect(actDeleteSiblingsAfter, &QAction::triggered, this,
            [this] { Changed(commands_->DeleteSiblingsAfter(SelectedNode())); });

    connect(actUndoJson, &QAction::triggered, this, [this] { TextView()->undo(); });
    connect(actCutJson, &QAction::triggered, this, [this] { TextView()->cut(); });
    connect(actCopyJson, &QAction::triggered, this, [this] { TextView()->copy(); });
    connect(actPasteJson, &QAction::triggered, this, [this] { TextView()->paste(); });
    connect(actDeleteJson, &QAction::triggered, this,
            [this] { TextView()->textCursor().removeSelectedText(); });
    connect(actSelectAllJson, &QAction::triggered, this, [this] { TextView()->selectAll(); });
    connect(miParseTest, &QAction::triggered, this, &TfrmJsonEditor::miParseTestClick);
    connect(miUpdateTree, &QAction::triggered, this, &TfrmJsonEditor::miUpdateTreeClick);
    connect(searchDialog_, &QDialog::finished, this,
            [this] { actFindNext->setEnabled(!search_.GetParams().text.isEmpty()); });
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
    FillPanel(SelectedNode());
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
    if (textPending_)
        return pendingText_;
    // toPlainText() would also turn no-break spaces into plain spaces; only the block separators
    // and the line separator that Shift+Enter types are the view's own.
    QString text = redJson->DecodedText();
    if (fillPos_ < fillRest_.size())
        text += QStringView(fillRest_).mid(fillPos_);
    return EncodeText(text, crlf_ ? LineBreaks::FromTextViewCrLf : LineBreaks::FromTextView);
}

void TfrmJsonEditor::SetTextViewContent(const std::string& text)
{
    pendingText_ = text;
    textPending_ = true;
    if (TextTabVisible()) {
        FillTextView();
        // Written while the Text tab is shown: a change of the text view like typing.
        textModified_ = true;
    }
}

void TfrmJsonEditor::FillTextView()
{
    if (!textPending_)
        return;
    StopFilling();
    // The widget keeps no carriage returns: a text whose lines all end in CR LF gets them back.
    const size_t lineFeeds = static_cast<size_t>(std::count(pendingText_.begin(), pendingText_.end(), '\n'));
    size_t crlfs = 0;
    for (size_t at = pendingText_.find("\r\n"); at != std::string::npos;
         at = pendingText_.find("\r\n", at + 2))
        ++crlfs;
    crlf_ = lineFeeds > 0 && crlfs == lineFeeds;
    fillRest_ = DecodeText(pendingText_);
    textPending_ = false;
    pendingText_ = std::string();
    // A text widget takes about a microsecond per line to take text in: a large document goes in
    // a slice at a time from the event loop, beginning with the part that is shown.
    fillPos_ = NextSliceEnd(0, kFirstSlice);
    ScopedBool filling(fillingTextView_);
    redJson->SetDecodedText(fillRest_.left(fillPos_));
    if (fillPos_ < fillRest_.size()) {
        redJson->document()->setUndoRedoEnabled(false);
        tmrFill.start();
    } else {
        fillRest_.clear();
        fillPos_ = 0;
    }
}

qsizetype TfrmJsonEditor::NextSliceEnd(qsizetype from, qsizetype size) const
{
    if (fillRest_.size() - from <= size)
        return fillRest_.size();
    // End before a line break (and before the CR of a CR LF, which the widget takes as one break),
    // so that every slice begins a new line.
    qsizetype end = fillRest_.indexOf(QLatin1Char('\n'), from + size);
    if (end < 0)
        return fillRest_.size();
    if (fillRest_[end - 1] == QLatin1Char('\r'))
        --end;
    return end;
}

void TfrmJsonEditor::AppendSlice(qsizetype end)
{
    ScopedBool filling(fillingTextView_);
    redJson->AppendDecodedText(QStringView(fillRest_).mid(fillPos_, end - fillPos_));
    fillPos_ = end;
    if (fillPos_ >= fillRest_.size())
        StopFilling();
}

void TfrmJsonEditor::tmrFillTimer()
{
    QElapsedTimer slice;
    slice.start();
    while (fillPos_ < fillRest_.size() && slice.elapsed() < kSliceMs)
        AppendSlice(NextSliceEnd(fillPos_, kSliceChars));
}

void TfrmJsonEditor::FinishFilling()
{
    if (fillPos_ < fillRest_.size())
        AppendSlice(fillRest_.size());
}

void TfrmJsonEditor::StopFilling()
{
    if (!tmrFill.isActive() && fillRest_.isEmpty())
        return;
    tmrFill.stop();
    fillRest_.clear();
    fillPos_ = 0;
    redJson->document()->setUndoRedoEnabled(true);
}

bool TfrmJsonEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever would change the text waits until all of it is in the widget.
    if ((watched == redJson || watched == redJson->viewport()) && fillPos_ < fillRest_.size()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::ShortcutOverride:
        case QEvent::DragEnter:
            FinishFilling();
            break;
        case QEvent::MouseButtonPress: // a middle click pastes
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
                FinishFilling();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

JsonTextView* TfrmJsonEditor::TextView()
{
    FillTextView();
    FinishFilling();
    return redJson;
}

QTreeView* TfrmJsonEditor::TreeView() const
{
    return tvJson;
}

void TfrmJsonEditor::ExpandRootOneLevel()
{
    if (JsonTreeNode* root = tree_.Root())
        tvJson->expand(model_->IndexFromNode(root));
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
        FillTextView();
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
    if (TextTabVisible() && !fillingTextView_)
        textModified_ = true;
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

// ---- node panel

void TfrmJsonEditor::LayoutPanel(int type)
{
    const bool value = type >= JsonInt && type <= JsonString;
    lblValue->setVisible(value || type == JsonBool);
    edValue->setVisible(value);
    cmbBool->setVisible(type == JsonBool);
    lblName->setVisible(true);
    edName->setVisible(true);
}

void TfrmJsonEditor::FillPanel(const JsonTreeNode* node)
{
    suppressPanelUpdate_ = true;
    cmbType->setCurrentIndex(-1);
    cmbBool->setCurrentIndex(0);
    edValue->clear();
    edName->clear();
    panelName_.clear();
    panelValue_.clear();
    LayoutPanel(-1);
    if (node) {
        const JsonNode& p = node->Payload();
        cmbType->setCurrentIndex(p.type);
        LayoutPanel(p.type);
        panelName_ = p.name;
        edName->setText(DisplayText(p.name));
        if (p.type == JsonBool) {
            cmbBool->setCurrentIndex(p.boolValue ? 1 : 0);
        } else {
            std::string value;
            AppendNodeValueText(p, value);
            edValue->setText(DisplayText(value));
            panelValue_ = value;
        }
    }
    const JsonTreeNode* parent = node ? node->Parent() : nullptr;
    edName->setEnabled(node && parent && parent->Payload().type != JsonArray);
    cmbType->setEnabled(node && parent);
    MarkStrayBytes(edName, panelName_);
    MarkStrayBytes(edValue, panelValue_);
    suppressPanelUpdate_ = false;
}

void TfrmJsonEditor::cmbTypeChange(int index)
{
    if (suppressPanelUpdate_)
        return;
    LayoutPanel(index);
    ApplyPanel(NodePanelSource::Type);
}

void TfrmJsonEditor::ApplyPanel(NodePanelSource source)
{
    if (suppressPanelUpdate_)
        return;
    NodePanelValues values;
    values.type = cmbType->currentIndex();
    // What the user did not touch keeps its bytes.
    values.name = panelName_ = EncodeEditedText(panelName_, edName->text());
    values.value = panelValue_ = EncodeEditedText(panelValue_, edValue->text());
    values.boolValue = cmbBool->currentIndex() == 1;
    MarkStrayBytes(source == NodePanelSource::Name ? edName : edValue,
                   source == NodePanelSource::Name ? panelName_ : panelValue_);
    Changed(commands_->ApplyPanel(SelectedNode(), values, source));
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

void TfrmJsonEditor::actPasteAsRootExecute()
{
    // The clipboard's document replaces the text (undoable as the view's own Paste), then goes
    // into the tree.
    TextView()->selectAll();
    TextView()->paste();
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

void TfrmJsonEditor::DropNode(JsonTreeNode* target, bool move)
{
    JsonTreeNode* dragged = SelectedNode();
    if (!dragged || !target)
        return;
    if (commands_->Drop(dragged, target, move)) {
        treeModified_ = true;
        SelectNode(dragged->IsSelfOrAncestorOf(target) ? target : (move ? dragged : target));
        // A moved node may have been renamed by its new array while it stayed selected.
        FillPanel(SelectedNode());
    }
}

QMenu* TfrmJsonEditor::TreeMenu()
{
    UpdateTreeMenu();
    return pmTree;
}

QMenu* TfrmJsonEditor::TextMenu()
{
    UpdateTextMenu();
    return pmText;
}

void TfrmJsonEditor::UpdateTreeMenu()
{
    const bool selected = SelectedNode() != nullptr;
    const bool clipboard = ClipboardHasText();
    for (QAction* action : {actAddSibling, actAddChild, actCopyNode, actExpandAll, actCollapseAll,
                            actDeleteNode, actDeleteSiblingsAfter})
        action->setEnabled(selected);
    actPasteAsRoot->setEnabled(clipboard);
    actPasteAsSibling->setEnabled(selected && clipboard);
    actPasteAsChild->setEnabled(selected && clipboard);
}

void TfrmJsonEditor::UpdateTextMenu()
{
    QPlainTextEdit* view = TextView();
    const bool selection = view->textCursor().hasSelection();
    actUndoJson->setEnabled(view->document()->isUndoAvailable());
    actCutJson->setEnabled(selection);
    actCopyJson->setEnabled(selection);
    actDeleteJson->setEnabled(selection);
    actPasteJson->setEnabled(ClipboardHasText());
}

void TfrmJsonEditor::tvJsonContextPopup(const QPoint& pos)
{
    const QModelIndex index = tvJson->indexAt(pos);
    if (index.isValid())
        tvJson->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    TreeMenu()->popup(tvJson->viewport()->mapToGlobal(pos));
}

void TfrmJsonEditor::redJsonContextPopup(const QPoint& pos)
{
    TextMenu()->popup(redJson->viewport()->mapToGlobal(pos));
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
    QPlainTextEdit* view = TextView();
    const QTextCursor cursor = view->textCursor();
    const QString text = redJson->ShownText();
    const std::optional<qsizetype> at =
        search_.FindInText(text, cursor.selectionStart(), cursor.selectionEnd());
    if (!at)
        return;
    QTextCursor found(view->document());
    found.setPosition(static_cast<int>(*at));
    found.setPosition(static_cast<int>(*at + search_.GetParams().text.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(found);
    view->ensureCursorVisible();
}

void TfrmJsonEditor::FindNextInTree()
{
    if (JsonTreeNode* found = search_.FindNext(tree_, SelectedNode()))
        SelectNode(found);
}
