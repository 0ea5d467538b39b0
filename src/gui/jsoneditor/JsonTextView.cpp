#include "jsoneditor/JsonTextView.h"

#include "common/TextEncoding.h"
#include "jsoneditor/JsonTextViewAccessible.h"
#include "jsoneditor/StrayByteMarks.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Copied text as its bytes, so that a paste into the view keeps stray bytes.
const QString kBytesMimeType = QStringLiteral("application/x-lanscout-text-bytes");
constexpr int kTabColumns = 8; // a tab reaches the next multiple of 8 columns
// Laid-out lines kept beyond a screenful before the cache starts over.
constexpr size_t kKeptLayouts = 400;

} // namespace

bool JsonTextView::CanInsert(const QMimeData* mime)
{
    return mime->hasText() || mime->hasFormat(kBytesMimeType);
}

JsonTextView::JsonTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    static const bool accessible = (QAccessible::installFactory(&JsonTextViewAccessible::Factory), true);
    Q_UNUSED(accessible);
    FontChanged();
}

JsonTextView::~JsonTextView() = default;

// ---- Content ------------------------------------------------------------------------------------

void JsonTextView::SetDecodedText(const QString& text)
{
    buffer_.SetText(text);
    layouts_.clear();
    widest_ = 0;
    cursor_ = anchor_ = {};
    wantedX_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    emit textChanged();
}

void JsonTextView::AppendDecodedSlices(const std::function<QString()>& nextSlice)
{
    const int lastLine = LineCount() - 1;
    const bool endShown = lastLine < verticalScrollBar()->value() + VisibleLines() + 1;
    for (QString slice = nextSlice(); !slice.isEmpty(); slice = nextSlice())
        buffer_.Append(slice);
    layouts_.erase(lastLine);
    if (endShown)
        viewport()->update();
    emit textChanged();
}

void JsonTextView::UpdateScrollBars()
{
    const int shown = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, LineCount() - shown));
    vertical->setPageStep(shown);
    vertical->setSingleStep(1);
    const QFontMetricsF metrics(font());
    const int estimate =
        static_cast<int>(std::ceil(buffer_.LongestLine() * metrics.horizontalAdvance(QLatin1Char('0'))));
    const int width = std::max(estimate, widest_) + 2 * kMargin + 2;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(static_cast<int>(metrics.horizontalAdvance(QLatin1Char('0'))) * 2);
}

QString JsonTextView::DecodedText() const
{
    return buffer_.Text(QChar::ParagraphSeparator);
}

QString JsonTextView::ShownText() const
{
    return ShowStrayBytes(DecodedText());
}

QString JsonTextView::PlainText() const
{
    return buffer_.Text(QLatin1Char('\n'));
}

unsigned char JsonTextView::StrayByteAt(qsizetype position) const
{
    const TextPos pos = buffer_.PosAt(position);
    const QString& line = buffer_.Line(pos.line);
    return pos.column < line.size() ? StrayByteOf(line[pos.column]) : 0;
}

int JsonTextView::LineAt(QPoint point) const
{
    return PosAtPoint(point).line;
}

qsizetype JsonTextView::CursorPosition() const
{
    return buffer_.Offset(cursor_);
}

qsizetype JsonTextView::SelectionStart() const
{
    return buffer_.Offset(std::min(anchor_, cursor_));
}

qsizetype JsonTextView::SelectionEnd() const
{
    return buffer_.Offset(std::max(anchor_, cursor_));
}

QString JsonTextView::SelectedText() const
{
    return buffer_.TextBetween(anchor_, cursor_, QChar::ParagraphSeparator);
}

void JsonTextView::Select(qsizetype anchor, qsizetype position)
{
    anchor_ = buffer_.PosAt(anchor);
    MoveCaret(buffer_.PosAt(position), true);
}

QString JsonTextView::ShownBetween(qsizetype from, qsizetype to) const
{
    return ShowStrayBytes(buffer_.TextBetween(buffer_.PosAt(from), buffer_.PosAt(to), QLatin1Char('\n')));
}

qsizetype JsonTextView::Length() const
{
    return buffer_.Offset(buffer_.End());
}

QRect JsonTextView::CharacterRect(qsizetype position) const
{
    const TextPos pos = buffer_.PosAt(position);
    const QPoint topLeft = PointOf(pos);
    // A line's end (its line break) is as wide as a space.
    const int right = pos.column < buffer_.Line(pos.line).size()
                          ? PointOf({pos.line, pos.column + 1}).x()
                          : topLeft.x() + QFontMetrics(font()).horizontalAdvance(QLatin1Char(' '));
    return {topLeft, QSize(std::max(1, right - topLeft.x()), LineHeight())};
}

qsizetype JsonTextView::PositionAt(QPoint point) const
{
    return buffer_.Offset(PosAtPoint(point));
}

void JsonTextView::ReplaceRange(qsizetype from, qsizetype to, const QString& text)
{
    anchor_ = buffer_.PosAt(from);
    cursor_ = buffer_.PosAt(to);
    ReplaceSelection(text, TextBuffer::EditKind::Other);
}

void JsonTextView::CenterCursor()
{
    verticalScrollBar()->setValue(cursor_.line - VisibleLines() / 2);
}

// ---- Edits --------------------------------------------------------------------------------------

void JsonTextView::TextEdited(TextPos from, TextPos to, int linesBefore)
{
    wantedX_ = -1;
    // Only the lines of the edit need laying out again, unless lines came or went.
    if (LineCount() == linesBefore) {
        for (int line = from.line; line <= to.line; ++line)
            layouts_.erase(line);
    } else {
        layouts_.clear();
    }
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    updateMicroFocus();
    emit textChanged();
}

void JsonTextView::ReplaceSelection(QStringView text, TextBuffer::EditKind kind)
{
    const int lines = LineCount();
    const TextPos from = std::min(anchor_, cursor_);
    const TextPos to = std::max(anchor_, cursor_);
    if (from == to && text.isEmpty())
        return;
    // A screen reader, when one is connected, hears what went and what came.
    const bool tell = QAccessible::isActive();
    const QString removed =
        tell ? ShowStrayBytes(buffer_.TextBetween(from, to, QLatin1Char('\n'))) : QString();
    cursor_ = anchor_ = buffer_.Replace(from, to, text, kind);
    TextEdited(from, std::max(to, cursor_), lines);
    if (tell)
        TellTextChange(from, removed);
}

void JsonTextView::TellTextChange(TextPos at, const QString& removed)
{
    const int offset = static_cast<int>(buffer_.Offset(at));
    const QString inserted = ShowStrayBytes(buffer_.TextBetween(at, cursor_, QLatin1Char('\n')));
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, offset, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, offset, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, offset, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void JsonTextView::DeleteAround(bool forward, bool word)
{
    using Kind = TextBuffer::EditKind;
    if (HasSelection()) {
        ReplaceSelection(QStringView(), Kind::Other);
        return;
    }
    const Move move = forward ? (word ? Move::WordRight : Move::Right) : (word ? Move::WordLeft : Move::Left);
    anchor_ = Moved(cursor_, move);
    ReplaceSelection(QStringView(), word ? Kind::Other : (forward ? Kind::Deleting : Kind::Backspace));
}

void JsonTextView::Undo()
{
    if (buffer_.CanUndo())
        StepHistory(&TextBuffer::Undo);
}

void JsonTextView::Redo()
{
    if (buffer_.CanRedo())
        StepHistory(&TextBuffer::Redo);
}

void JsonTextView::StepHistory(TextPos (TextBuffer::*step)())
{
    const int lines = LineCount();
    cursor_ = anchor_ = (buffer_.*step)();
    layouts_.clear();
    TextEdited(cursor_, cursor_, lines);
}

void JsonTextView::Copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setMimeData(SelectionMimeData());
}

void JsonTextView::Cut()
{
    Copy();
    DeleteSelection();
}

void JsonTextView::Paste()
{
    InsertMime(QGuiApplication::clipboard()->mimeData());
}

void JsonTextView::InsertMime(const QMimeData* mime)
{
    if (!mime)
        return;
    if (mime->hasFormat(kBytesMimeType))
        ReplaceSelection(DecodeText(BytesOf(mime)), TextBuffer::EditKind::Other);
    else if (mime->hasText())
        ReplaceSelection(mime->text(), TextBuffer::EditKind::Other);
}

void JsonTextView::DeleteSelection()
{
    ReplaceSelection(QStringView(), TextBuffer::EditKind::Other);
}

void JsonTextView::SelectAll()
{
    anchor_ = {};
    MoveCaret(buffer_.End(), true);
}

QMimeData* JsonTextView::SelectionMimeData() const
{
    return MimeDataOf(EncodeText(SelectedText(), LineBreaks::FromTextView));
}

QMimeData* JsonTextView::MimeDataOf(const std::string& bytes)
{
    auto* mime = new QMimeData;
    mime->setText(DisplayText(bytes));
    mime->setData(kBytesMimeType, QByteArray::fromStdString(bytes));
    return mime;
}

std::string JsonTextView::BytesOf(const QMimeData* mime)
{
    if (!mime)
        return {};
    if (mime->hasFormat(kBytesMimeType))
        return mime->data(kBytesMimeType).toStdString();
    return EncodeText(mime->text());
}

// ---- Caret and selection ------------------------------------------------------------------------

TextPos JsonTextView::Moved(TextPos from, Move move)
{
    const QString& line = buffer_.Line(from.line);
    switch (move) {
    case Move::Left:
        if (from.column > 0)
            return {from.line, LayoutOf(from.line).previousCursorPosition(from.column)};
        return from.line > 0 ? TextPos{from.line - 1, static_cast<int>(buffer_.Line(from.line - 1).size())}
                             : from;
    case Move::Right:
        if (from.column < line.size())
            return {from.line, LayoutOf(from.line).nextCursorPosition(from.column)};
        return from.line + 1 < LineCount() ? TextPos{from.line + 1, 0} : from;
    case Move::WordLeft:
        if (from.column > 0)
            return {from.line,
                    LayoutOf(from.line).previousCursorPosition(from.column, QTextLayout::SkipWords)};
        return Moved(from, Move::Left);
    case Move::WordRight:
        if (from.column < line.size())
            return {from.line, LayoutOf(from.line).nextCursorPosition(from.column, QTextLayout::SkipWords)};
        return Moved(from, Move::Right);
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const int lines = move == Move::Up || move == Move::Down ? 1 : std::max(1, VisibleLines() - 1);
        const int to = move == Move::Up || move == Move::PageUp ? from.line - lines : from.line + lines;
        if (to < 0)
            return {};
        if (to >= LineCount())
            return buffer_.End();
        const qreal x = wantedX_ >= 0 ? wantedX_ : TextX(from);
        const QTextLayout& layout = LayoutOf(to);
        return {to, layout.lineCount() ? layout.lineAt(0).xToCursor(x) : 0};
    }
    case Move::LineStart:
        return {from.line, 0};
    case Move::LineEnd:
        return {from.line, static_cast<int>(line.size())};
    case Move::Start:
        return {};
    case Move::End:
        return buffer_.End();
    }
    return from;
}

void JsonTextView::MoveCaret(TextPos to, bool select, bool keepColumn)
{
    const bool had = HasSelection();
    if (keepColumn && wantedX_ < 0)
        wantedX_ = TextX(cursor_);
    if (!keepColumn)
        wantedX_ = -1;
    cursor_ = buffer_.Clamp(to);
    if (!select)
        anchor_ = cursor_;
    buffer_.CloseUndoStep();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    updateMicroFocus();
    // A mouse drag offers its selection once, when the button goes up.
    if ((had || HasSelection()) && !selecting_)
        SelectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(CursorPosition()));
        QAccessible::updateAccessibility(&event);
    }
}

void JsonTextView::SelectionChanged()
{
    // X11 and Wayland: the selection is what a middle click pastes elsewhere.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(SelectionMimeData(), QClipboard::Selection);
}

void JsonTextView::EnsureCaretVisible()
{
    const int shown = std::max(1, VisibleLines());
    QScrollBar* vertical = verticalScrollBar();
    if (cursor_.line < vertical->value())
        vertical->setValue(cursor_.line);
    else if (cursor_.line >= vertical->value() + shown)
        vertical->setValue(cursor_.line - shown + 1);
    const int x = static_cast<int>(TextX(cursor_)) + kMargin;
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    if (x - kMargin < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 3));
    else if (x + kMargin > horizontal->value() + width) {
        if (horizontal->maximum() < x + kMargin - width)
            horizontal->setMaximum(x + kMargin - width + width / 3);
        horizontal->setValue(x + kMargin - width + width / 3);
    }
}

void JsonTextView::RestartBlink()
{
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

TextPos JsonTextView::PosAtPoint(QPoint point) const
{
    const int line =
        std::clamp(verticalScrollBar()->value() + (point.y() - kMargin) / LineHeight(), 0, LineCount() - 1);
    const QTextLayout& layout = LayoutOf(line);
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return {line, layout.lineCount() ? layout.lineAt(0).xToCursor(x) : 0};
}

QPoint JsonTextView::PointOf(TextPos pos) const
{
    return {static_cast<int>(TextX(pos)) + kMargin - horizontalScrollBar()->value(),
            (pos.line - verticalScrollBar()->value()) * LineHeight() + kMargin};
}

qreal JsonTextView::TextX(TextPos pos) const
{
    const QTextLayout& layout = LayoutOf(pos.line);
    return layout.lineCount() ? layout.lineAt(0).cursorToX(pos.column) : 0;
}

// ---- Layout and painting ------------------------------------------------------------------------

const QTextLayout& JsonTextView::LayoutOf(int line) const
{
    auto found = layouts_.find(line);
    if (found != layouts_.end())
        return *found->second;
    if (layouts_.size() > kKeptLayouts)
        layouts_.clear();
    auto layout = MakeLayout(line, QString());
    auto* self = const_cast<JsonTextView*>(this);
    const int width = static_cast<int>(std::ceil(layout->maximumWidth()));
    if (width > self->widest_) {
        self->widest_ = width;
        QMetaObject::invokeMethod(self, &JsonTextView::UpdateScrollBars, Qt::QueuedConnection);
    }
    return *layouts_.emplace(line, std::move(layout)).first->second;
}

std::unique_ptr<QTextLayout> JsonTextView::MakeLayout(int line, const QString& preedit) const
{
    // What an input method composes shows at the caret, underlined, before it is typed.
    const int preeditAt = preedit.isEmpty() ? -1 : cursor_.column;
    QString decoded = buffer_.Line(line);
    if (preeditAt >= 0)
        decoded.insert(preeditAt, preedit);
    auto layout = std::make_unique<QTextLayout>(ShowStrayBytes(decoded), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats = StrayByteMarks(decoded, palette().brush(QPalette::Link));
    if (preeditAt >= 0) {
        QTextLayout::FormatRange range;
        range.start = preeditAt;
        range.length = static_cast<int>(preedit.size());
        range.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        formats.append(range);
    }
    layout->setFormats(formats);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    if (textLine.isValid())
        textLine.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

int JsonTextView::LineHeight() const
{
    // At least a laid-out line's height (ascent and descent, which may be fractional), or the
    // selection of one line would reach into the next.
    return std::max(
        {1, QFontMetrics(font()).lineSpacing(), static_cast<int>(std::ceil(QFontMetricsF(font()).height()))});
}

int JsonTextView::VisibleLines() const
{
    return std::max(1, (viewport()->height() - kMargin) / LineHeight());
}

void JsonTextView::FontChanged()
{
    layouts_.clear();
    widest_ = 0;
    UpdateScrollBars();
    viewport()->update();
}

void JsonTextView::PaintLine(QPainter& painter, int line, QPointF at, TextPos selFrom, TextPos selTo) const
{
    std::unique_ptr<QTextLayout> composing;
    if (line == cursor_.line && !preedit_.isEmpty())
        composing = MakeLayout(line, preedit_);
    const QTextLayout& layout = composing ? *composing : LayoutOf(line);
    QList<QTextLayout::FormatRange> selection;
    if (selFrom != selTo && selFrom.line <= line && line <= selTo.line) {
        const int start = line == selFrom.line ? selFrom.column : 0;
        const int end = line == selTo.line ? selTo.column : static_cast<int>(buffer_.Line(line).size());
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection.append(range);
        if (line < selTo.line) {
            // The selected line break: a space's width after the line.
            const qreal x = at.x() + (layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0);
            painter.fillRect(
                QRectF(x, at.y(), QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')), LineHeight()),
                palette().brush(QPalette::Highlight));
        }
    }
    layout.draw(&painter, at, selection);
    if (line == cursor_.line && caretShown_ && hasFocus())
        layout.drawCursor(&painter, at, cursor_.column + (composing ? preeditCursor_ : 0), 1);
    if (dropAt_ && dropAt_->line == line)
        layout.drawCursor(&painter, at, dropAt_->column, 2);
}

void JsonTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int first = verticalScrollBar()->value();
    const int height = LineHeight();
    const int top = std::max(0, (event->rect().top() - kMargin) / height);
    const int bottom = (event->rect().bottom() - kMargin) / height;
    const TextPos selFrom = std::min(anchor_, cursor_);
    const TextPos selTo = std::max(anchor_, cursor_);
    const qreal x = kMargin - horizontalScrollBar()->value();
    for (int row = top; row <= bottom && first + row < LineCount(); ++row)
        PaintLine(painter, first + row, QPointF(x, kMargin + row * height), selFrom, selTo);
}

void JsonTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void JsonTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        FontChanged();
}

void JsonTextView::scrollContentsBy(int, int)
{
    viewport()->update();
    updateMicroFocus();
}

// ---- Encoding of edited one-line fields ---------------------------------------------------------

std::string EncodeEditedText(std::string_view original, QStringView edited)
{
    const QString decoded = DecodeText(original);
    const QString shown = DisplayText(original); // the same length, a character for a character
    const qsizetype most = std::min(shown.size(), edited.size());
    qsizetype head = 0;
    while (head < most && shown[head] == edited[head])
        ++head;
    qsizetype tail = 0;
    while (tail < most - head && shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    return EncodeText(QStringView(decoded).left(head)) +
           EncodeText(edited.mid(head, edited.size() - head - tail)) +
           EncodeText(QStringView(decoded).right(tail));
}
