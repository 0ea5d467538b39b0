#include "log/TfrmLog.h"

#include "common/NamedControl.h"
#include "common/TextEncoding.h"
#include "log/CLog.h"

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
      btnClear(new QPushButton(QStringLiteral("Clear"), this)),
      chbAutoScroll(new QCheckBox(QStringLiteral("Auto Scroll"), this)), tmrUpdate(new QTimer(this)),
      popupMain(new QMenu(this)), miCopy(popupMain->addAction(QStringLiteral("&Copy"))),
      queue_(kInitialMaxLines)
{
    setWindowTitle(QStringLiteral("Log"));
    setObjectName(QStringLiteral("frmLog"));
    // An open log window does not keep the tool running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    redMain->setObjectName(QStringLiteral("redMain"));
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

    btnClear->setObjectName(QStringLiteral("btnClear"));
    chbAutoScroll->setObjectName(QStringLiteral("chbAutoScroll"));
    Named(tmrUpdate, "tmrUpdate");
    Named(popupMain, "popupMain");
    Named(miCopy, "miCopy");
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

TfrmLog::~TfrmLog()
{
    // A logger may be inside Entry right now: the window goes once it has left.
    CLog::Instance()->RemoveCallback(this);
}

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
    ShowWaitingLines();
}

void TfrmLog::ShowWaitingLines()
{
    // While hidden the lines wait in the queue, which keeps only the newest of them.
    if (!isVisible()) {
        queue_.Collect();
        return;
    }
    queue_.TakeAll(batch_);
    if (!batch_.empty())
        AppendEntries(batch_);
}

void TfrmLog::AppendEntries(const LogLineQueue::Batch& entries)
{
    QScrollBar* vbar = redMain->verticalScrollBar();
    const QTextCursor before = redMain->textCursor();
    const int selectionStart = before.selectionStart();
    const int selectionLength = before.selectionEnd() - selectionStart;
    const int firstVisibleLine = vbar->value();
    redMain->setUpdatesEnabled(false);

    // Lines that would be dropped at once are never inserted, and the lines that make room for the
    // new ones go first, which ends with the same text as inserting and then dropping, at a
    // fraction of the work.
    const size_t maxLines = queue_.MaxLines();
    const size_t skipped = entries.size() > maxLines ? entries.size() - maxLines : 0;
    DropOldestLines(entries.size() - skipped);
    InsertEntries(entries, skipped);

    if (chbAutoScroll->isChecked()) {
        // The newest line comes into view; a selection is given up.
        redMain->moveCursor(QTextCursor::End);
        vbar->setValue(vbar->maximum());
        redMain->ensureCursorVisible();
    } else {
        // The selection keeps its character positions and the view its first visible line, counted
        // from the top of the text, even where lines at the top were dropped.
        QTextDocument* doc = redMain->document();
        const int last = doc->characterCount() - 1;
        QTextCursor restored(doc);
        restored.setPosition(std::min(selectionStart, last));
        restored.setPosition(std::min(selectionStart + selectionLength, last), QTextCursor::KeepAnchor);
        redMain->setTextCursor(restored);
        vbar->setValue(firstVisibleLine);
    }
    redMain->setUpdatesEnabled(true);
}

void TfrmLog::DropOldestLines(size_t added)
{
    // Each log line is one block of the document; no empty block follows the last line.
    QTextDocument* doc = redMain->document();
    const size_t maxLines = queue_.MaxLines();
    const size_t held = doc->isEmpty() ? 0 : static_cast<size_t>(doc->blockCount());
    if (held + added <= maxLines)
        return;
    const size_t dropped = held + added - maxLines;
    if (dropped >= held) {
        doc->clear();
        return;
    }
    // Selecting by position, not by moving block by block, keeps this from laying out every line it
    // passes.
    QTextCursor top(doc);
    top.setPosition(doc->findBlockByNumber(static_cast<int>(dropped)).position(), QTextCursor::KeepAnchor);
    top.removeSelectedText();
}

void TfrmLog::InsertEntries(const LogLineQueue::Batch& entries, size_t first)
{
    QTextDocument* doc = redMain->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // Consecutive lines of one colour go in as one text.
    bool atStart = doc->isEmpty();
    QString run;
    size_t bytes = 0;
    for (size_t i = first; i < entries.size(); ++i)
        bytes += entries[i].text.size();
    run.reserve(static_cast<qsizetype>(bytes) + 1);
    uint32_t runColour = LogLineQueue::kWindowTextColour;
    QTextCharFormat format;
    const auto insertRun = [&] {
        if (run.isEmpty())
            return;
        format.setForeground(EntryColour(runColour, redMain));
        cursor.insertText(run, format);
        run.clear();
    };
    for (size_t i = first; i < entries.size(); ++i) {
        const AppLogLine& entry = entries[i];
        if (entry.colour != runColour) {
            insertRun();
            runColour = entry.colour;
        }
        if (!atStart)
            run += QLatin1Char('\n');
        atStart = false;
        run += DisplayText(entry.text);
        if (!entry.text.empty() && entry.text.back() == '\n')
            run.chop(1);
    }
    insertRun();
    cursor.endEditBlock();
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
