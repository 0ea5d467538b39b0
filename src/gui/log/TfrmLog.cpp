#include "log/TfrmLog.h"

#include "common/TextEncoding.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kInitialMaxLines = 1000;

QColor EntryColour(uint32_t colour, const QWidget* view)
{
    if (colour == LogLineQueue::kWindowTextColour)
        return view->palette().color(QPalette::Text);
    return QColor::fromRgb(colour);
}

} // namespace

TfrmLog::TfrmLog(QWidget* parent)
    : QWidget(parent, Qt::Window), redMain(new QPlainTextEdit(this)),
      btnClear(new QPushButton(u"Clear"_s, this)), chbAutoScroll(new QCheckBox(u"Auto Scroll"_s, this)),
      tmrUpdate(new QTimer(this)), popupMain(new QMenu(this)), miCopy(popupMain->addAction(u"&Copy"_s)),
      queue_(kInitialMaxLines)
{
    setWindowTitle(u"Log"_s);
    setObjectName(u"frmLog"_s);
    // An open log window does not keep the tool running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    redMain->setObjectName(u"redMain"_s);
    redMain->setReadOnly(true);
    redMain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The view is bounded to the maximum lines; an undo history of the insertions would not be.
    redMain->setUndoRedoEnabled(false);
    redMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    redMain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(redMain->font().pointSizeF());
    redMain->setFont(fixed);
    redMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(redMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMain->popup(redMain->viewport()->mapToGlobal(pos)); });
    connect(miCopy, &QAction::triggered, this, &TfrmLog::miCopyClick);

    btnClear->setObjectName(u"btnClear"_s);
    chbAutoScroll->setObjectName(u"chbAutoScroll"_s);
    chbAutoScroll->setChecked(true);
    connect(btnClear, &QPushButton::clicked, this, &TfrmLog::btnClearClick);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnClear);
    bottom->addWidget(chbAutoScroll);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(redMain, 1);
    layout->addLayout(bottom);

    tmrUpdate->setInterval(500);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmLog::tmrUpdateTimer);
    tmrUpdate->start();

    setMinimumSize(200, 80);
    resize(863, 490);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmLog::~TfrmLog() = default;

void TfrmLog::Entry(void* context, const char* line)
{
    static_cast<TfrmLog*>(context)->queue_.Push(line);
}

void TfrmLog::SetMaxLines(unsigned maxLines)
{
    queue_.SetMaxLines(maxLines);
}

unsigned TfrmLog::MaxLines() const
{
    return queue_.MaxLines();
}

void TfrmLog::ShowAndRaise()
{
    if (isHidden())
        show();
    raise();
    activateWindow();
}

void TfrmLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What arrived while the window was hidden shows at once, not half a second later.
    QTimer::singleShot(0, this, &TfrmLog::tmrUpdateTimer);
}

void TfrmLog::tmrUpdateTimer()
{
    // While hidden the lines wait in the queue, which keeps only the newest of them.
    if (!isVisible())
        return;
    const std::deque<LogEntry> entries = queue_.TakeAll();
    if (!entries.empty())
        AppendEntries(entries);
}

void TfrmLog::AppendEntries(const std::deque<LogEntry>& entries)
{
    QScrollBar* vbar = redMain->verticalScrollBar();
    const QTextCursor before = redMain->textCursor();
    const int selectionStart = before.selectionStart();
    const int selectionLength = before.selectionEnd() - selectionStart;
    const int firstVisibleLine = vbar->value();
    redMain->setUpdatesEnabled(false);

    // Each log line is one block of the document; no empty block follows the last line.
    QTextDocument* doc = redMain->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    bool empty = doc->isEmpty();
    QTextCharFormat format;
    for (const LogEntry& entry : entries) {
        std::string_view bytes = entry.text;
        if (!bytes.empty() && bytes.back() == '\n')
            bytes.remove_suffix(1);
        TextEncoding encoding;
        const QString text = DecodeText(std::string(bytes), encoding);
        format.setForeground(EntryColour(entry.colour, redMain));
        if (!empty)
            cursor.insertBlock();
        cursor.insertText(text, format);
        empty = false;
    }

    const int maxLines = static_cast<int>(std::min<unsigned>(queue_.MaxLines(), INT_MAX));
    const int excess = doc->blockCount() - maxLines;
    if (excess > 0) {
        cursor.movePosition(QTextCursor::Start);
        if (excess >= doc->blockCount())
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();

    if (chbAutoScroll->isChecked()) {
        // The newest line comes into view; a selection is given up.
        redMain->moveCursor(QTextCursor::End);
        vbar->setValue(vbar->maximum());
        redMain->ensureCursorVisible();
    } else {
        // The selection keeps its character positions and the view its first visible line, counted
        // from the top of the text, even where lines at the top were dropped.
        const int last = doc->characterCount() - 1;
        QTextCursor restored(doc);
        restored.setPosition(std::min(selectionStart, last));
        restored.setPosition(std::min(selectionStart + selectionLength, last), QTextCursor::KeepAnchor);
        redMain->setTextCursor(restored);
        vbar->setValue(firstVisibleLine);
    }
    redMain->setUpdatesEnabled(true);
}

void TfrmLog::btnClearClick()
{
    redMain->clear();
}

void TfrmLog::miCopyClick()
{
    QString text = redMain->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(text);
}
