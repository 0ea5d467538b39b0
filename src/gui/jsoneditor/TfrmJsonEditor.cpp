#include "jsoneditor/TfrmJsonEditor.h"

#include "common/ScopedBool.h"
#include "common/TextEncoding.h"
#include "jsoneditor/JsonEditorMessageSink.h"
#include "jsoneditor/JsonTreeModel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const char* const kCaption = "JSON Editor";
}

TfrmJsonEditor::TfrmJsonEditor(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<JsonTreeModel>(tree_)),
      messageBoxes_(std::make_unique<JsonEditorMessageSink>(this)), messages_(messageBoxes_.get())
{
    setWindowTitle(QString::fromLatin1(kCaption));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    pcMain = new QTabWidget(this);
    pcMain->setTabPosition(QTabWidget::West);
    pcMain->setDocumentMode(true);

    tsText = new QWidget;
    redJson = new QPlainTextEdit(tsText);
    redJson->setFont(mono);
    redJson->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    redJson->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    redJson->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    tvJson = new QTreeView(splitter);
    tvJson->setFont(mono);
    tvJson->setHeaderHidden(true);
    tvJson->setUniformRowHeights(true);
    tvJson->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvJson->setSelectionMode(QAbstractItemView::SingleSelection);
    tvJson->setModel(model_.get());
    pnlNode = new QWidget(splitter);
    splitter->addWidget(tvJson);
    splitter->addWidget(pnlNode);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    auto* treeLayout = new QHBoxLayout(tsTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(splitter);

    pcMain->addTab(tsText, QStringLiteral("Text"));
    pcMain->addTab(tsTree, QStringLiteral("Tree"));
    pcMain->setCurrentWidget(tsTree);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);

    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmJsonEditor::pcMainChange);
    connect(redJson, &QPlainTextEdit::textChanged, this, &TfrmJsonEditor::redJsonChange);
}

TfrmJsonEditor::~TfrmJsonEditor()
{
    tvJson->setModel(nullptr);
}

void TfrmJsonEditor::SetMessageSink(MessageSink* sink)
{
    messages_ = sink ? sink : messageBoxes_.get();
}

int TfrmJsonEditor::SetJson(const std::string& text)
{
    SetTextViewContent(text);
    const int result = ParseText(text);
    if (result == 0)
        ExpandRootOneLevel();
    return result;
}

std::string TfrmJsonEditor::GetJson()
{
    if (treeModified_)
        RegenerateText();
    return TextViewContent();
}

int TfrmJsonEditor::ParseText(const std::string& text)
{
    std::string errors;
    if (tree_.ParseText(text, errors) != 0) {
        ShowParseError(errors);
        return -1;
    }
    return 0;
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
    QString text = redJson->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return EncodeText(text, textEncoding_);
}

void TfrmJsonEditor::SetTextViewContent(const std::string& text)
{
    if (TextTabVisible()) {
        textPending_ = false;
        pendingText_.clear();
        redJson->setPlainText(DecodeText(text, textEncoding_));
        return;
    }
    pendingText_ = text;
    textPending_ = true;
}

void TfrmJsonEditor::FillTextView()
{
    if (!textPending_)
        return;
    const QString text = DecodeText(pendingText_, textEncoding_);
    textPending_ = false;
    pendingText_ = std::string();
    ScopedBool filling(fillingTextView_);
    redJson->setPlainText(text);
}

QPlainTextEdit* TfrmJsonEditor::TextView()
{
    FillTextView();
    return redJson;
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
