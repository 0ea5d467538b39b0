#include "jsoneditor/JsonTextView.h"

#include "common/TextEncoding.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Copied text as its bytes, so that a paste into the view keeps stray bytes.
const QString kBytesMimeType = QStringLiteral("application/x-lanscout-text-bytes");
constexpr int kMargin = 4;        // around the text, as a text document has
constexpr int kTabColumns = 8;    // a tab reaches the next multiple of 8 columns
constexpr int kScrollStepMs = 50; // a drag beyond the view's edge scrolls it this often
// Laid-out lines kept beyond a screenful before the cache starts over.
constexpr size_t kKeptLayouts = 400;

QString AsShown(const QString& line)
{
    QString shown = line;
    for (QChar& c : shown)
        if (const unsigned char byte = StrayByteOf(c))
            c = QChar(static_cast<char16_t>(byte));
    return shown;
}

bool AcceptableInput(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Ctrl alone makes a command; Ctrl with Alt is AltGr on some keyboards.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != QLatin1Char('\t');
    });
}

struct KeyMove
{
    QKeySequence::StandardKey key;
    int move;
    bool select;
};

} // namespace

JsonTextView::JsonTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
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
    return AsShown(DecodedText());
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
    cursor_ = anchor_ = buffer_.Replace(from, to, text, kind);
    wantedX_ = -1;
    TextEdited(from, std::max(to, cursor_), lines);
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
    if (!buffer_.CanUndo())
        return;
    const int lines = LineCount();
    cursor_ = anchor_ = buffer_.Undo();
    layouts_.clear();
    TextEdited(cursor_, cursor_, lines);
}

void JsonTextView::Redo()
{
    if (!buffer_.CanRedo())
        return;
    const int lines = LineCount();
    cursor_ = anchor_ = buffer_.Redo();
    layouts_.clear();
    TextEdited(cursor_, cursor_, lines);
}

void JsonTextView::Copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setMimeData(
            MimeDataOf(EncodeText(SelectedText(), LineBreaks::FromTextView)));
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
}

void JsonTextView::SelectionChanged()
{
    // X11 and Wayland: the selection is what a middle click pastes elsewhere.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(MimeDataOf(EncodeText(SelectedText(), LineBreaks::FromTextView)),
                               QClipboard::Selection);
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

qreal JsonTextView::TextX(TextPos pos) const
{
    const QTextLayout& layout = LayoutOf(pos.line);
    return layout.lineCount() ? layout.lineAt(0).cursorToX(pos.column) : 0;
}

// ---- Keys, mouse, input method ------------------------------------------------------------------

void JsonTextView::MoveByKey(Move move, bool select)
{
    const bool vertical =
        move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    TextPos to = Moved(cursor_, move);
    // An arrow without Shift leaves a selection at the side it points to.
    if (!select && HasSelection() && move == Move::Left)
        to = std::min(anchor_, cursor_);
    else if (!select && HasSelection() && move == Move::Right)
        to = std::max(anchor_, cursor_);
    // A page key scrolls the view by as many lines as it moves the caret.
    if (move == Move::PageDown || move == Move::PageUp)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (to.line - cursor_.line));
    MoveCaret(to, select, vertical);
}

// Handles the key if it is one of the view's (and does it if `run`); a shortcut of the window
// must not take a key that the view would type or use.
bool JsonTextView::HandleKey(QKeyEvent* event, bool run)
{
    static const KeyMove kMoves[] = {
        {QKeySequence::MoveToNextChar, int(Move::Right), false},
        {QKeySequence::SelectNextChar, int(Move::Right), true},
        {QKeySequence::MoveToPreviousChar, int(Move::Left), false},
        {QKeySequence::SelectPreviousChar, int(Move::Left), true},
        {QKeySequence::MoveToNextWord, int(Move::WordRight), false},
        {QKeySequence::SelectNextWord, int(Move::WordRight), true},
        {QKeySequence::MoveToPreviousWord, int(Move::WordLeft), false},
        {QKeySequence::SelectPreviousWord, int(Move::WordLeft), true},
        {QKeySequence::MoveToNextLine, int(Move::Down), false},
        {QKeySequence::SelectNextLine, int(Move::Down), true},
        {QKeySequence::MoveToPreviousLine, int(Move::Up), false},
        {QKeySequence::SelectPreviousLine, int(Move::Up), true},
        {QKeySequence::MoveToNextPage, int(Move::PageDown), false},
        {QKeySequence::SelectNextPage, int(Move::PageDown), true},
        {QKeySequence::MoveToPreviousPage, int(Move::PageUp), false},
        {QKeySequence::SelectPreviousPage, int(Move::PageUp), true},
        {QKeySequence::MoveToStartOfLine, int(Move::LineStart), false},
        {QKeySequence::SelectStartOfLine, int(Move::LineStart), true},
        {QKeySequence::MoveToEndOfLine, int(Move::LineEnd), false},
        {QKeySequence::SelectEndOfLine, int(Move::LineEnd), true},
        {QKeySequence::MoveToStartOfDocument, int(Move::Start), false},
        {QKeySequence::SelectStartOfDocument, int(Move::Start), true},
        {QKeySequence::MoveToEndOfDocument, int(Move::End), false},
        {QKeySequence::SelectEndOfDocument, int(Move::End), true},
    };
    for (const KeyMove& m : kMoves) {
        if (!event->matches(m.key))
            continue;
        if (run)
            MoveByKey(static_cast<Move>(m.move), m.select);
        return true;
    }
    using Action = void (JsonTextView::*)();
    static const std::pair<QKeySequence::StandardKey, Action> kCommands[] = {
        {QKeySequence::Undo, &JsonTextView::Undo},   {QKeySequence::Redo, &JsonTextView::Redo},
        {QKeySequence::Cut, &JsonTextView::Cut},     {QKeySequence::Copy, &JsonTextView::Copy},
        {QKeySequence::Paste, &JsonTextView::Paste}, {QKeySequence::SelectAll, &JsonTextView::SelectAll},
    };
    for (const auto& [key, action] : kCommands) {
        if (event->matches(key)) {
            if (run)
                (this->*action)();
            return true;
        }
    }
    const bool word =
        event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord);
    const bool forward =
        event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord);
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (word || forward || backspace) {
        if (run)
            DeleteAround(forward, word);
        return true;
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        if (run)
            ReplaceSelection(u"\n", TextBuffer::EditKind::Other);
        return true;
    }
    // A key with Alt or Meta goes to the window's shortcuts first (menu mnemonics); unless one
    // takes it, it types like the others.
    const bool plain =
        !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier));
    if (AcceptableInput(event) && (run || plain)) {
        if (run)
            ReplaceSelection(event->text(), TextBuffer::EditKind::Typing);
        return true;
    }
    return false;
}

bool JsonTextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && HandleKey(static_cast<QKeyEvent*>(event), false)) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool JsonTextView::focusNextPrevChild(bool)
{
    // Tab types a tab, as in any text editor.
    return false;
}

void JsonTextView::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event, true))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void JsonTextView::mousePressEvent(QMouseEvent* event)
{
    const TextPos at = PosAtPoint(event->position().toPoint());
    // A click ends what an input method is composing, where it is.
    if (!preedit_.isEmpty())
        QGuiApplication::inputMethod()->commit();
    if (event->button() == Qt::LeftButton && tripleClick_.isValid() &&
        !tripleClick_.hasExpired(QApplication::doubleClickInterval()) &&
        (event->position().toPoint() - tripleClickAt_).manhattanLength() <
            QApplication::startDragDistance()) {
        tripleClick_.invalidate();
        anchor_ = {at.line, 0};
        MoveCaret(at.line + 1 < LineCount() ? TextPos{at.line + 1, 0} : Moved(at, Move::LineEnd), true);
        return;
    }
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && InSelection(at)) {
        dragPending_ = true;
        pressAt_ = event->position().toPoint();
    } else if (event->button() == Qt::LeftButton) {
        selecting_ = true;
        lastMouse_ = event->position().toPoint();
        MoveCaret(at, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        MoveCaret(at, false);
        InsertMime(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
    } else if (event->button() == Qt::RightButton && !HasSelection()) {
        MoveCaret(at, false);
    }
}

void JsonTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragPending_ && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance())
            StartDrag();
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    lastMouse_ = event->position().toPoint();
    if (viewport()->rect().contains(lastMouse_))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(kScrollStepMs, this);
    MoveCaret(PosAtPoint(lastMouse_), true);
}

void JsonTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (dragPending_) // a click in the selection, not a drag: the caret goes there
        MoveCaret(PosAtPoint(event->position().toPoint()), false);
    dragPending_ = false;
    autoScroll_.stop();
    if (std::exchange(selecting_, false))
        SelectionChanged();
}

bool JsonTextView::InSelection(TextPos pos) const
{
    return HasSelection() && std::min(anchor_, cursor_) <= pos && pos < std::max(anchor_, cursor_);
}

void JsonTextView::StartDrag()
{
    dragPending_ = false;
    movedWithin_ = false;
    const TextPos from = std::min(anchor_, cursor_);
    const TextPos to = std::max(anchor_, cursor_);
    auto* drag = new QDrag(this);
    drag->setMimeData(MimeDataOf(EncodeText(SelectedText(), LineBreaks::FromTextView)));
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved to another program or widget: the text leaves the view.
    if (action == Qt::MoveAction && !movedWithin_) {
        anchor_ = from;
        cursor_ = to;
        DeleteSelection();
    }
}

void JsonTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText() || event->mimeData()->hasFormat(kBytesMimeType))
        event->acceptProposedAction();
}

void JsonTextView::dragMoveEvent(QDragMoveEvent* event)
{
    dropAt_ = PosAtPoint(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void JsonTextView::dragLeaveEvent(QDragLeaveEvent*)
{
    dropAt_.reset();
    viewport()->update();
}

void JsonTextView::dropEvent(QDropEvent* event)
{
    dropAt_.reset();
    const TextPos at = PosAtPoint(event->position().toPoint());
    if (event->source() == this && HasSelection() && event->dropAction() == Qt::MoveAction) {
        MoveSelectionTo(at);
        movedWithin_ = true;
        event->acceptProposedAction();
        return;
    }
    cursor_ = anchor_ = at;
    InsertMime(event->mimeData());
    anchor_ = at; // the dropped text stays selected
    viewport()->update();
    event->acceptProposedAction();
}

void JsonTextView::MoveSelectionTo(TextPos at)
{
    const TextPos from = std::min(anchor_, cursor_);
    const TextPos to = std::max(anchor_, cursor_);
    if (from <= at && at <= to) // dropped onto itself
        return;
    // One edit over the selection and the text between it and the drop, so that one undo puts it
    // back; the moved text stays selected.
    const QString moved = buffer_.TextBetween(from, to, QLatin1Char('\n'));
    if (at > to) {
        anchor_ = from;
        cursor_ = at;
        ReplaceSelection(buffer_.TextBetween(to, at, QLatin1Char('\n')) + moved, TextBuffer::EditKind::Other);
        anchor_ = buffer_.PosAt(buffer_.Offset(cursor_) - moved.size());
    } else {
        const qsizetype start = buffer_.Offset(at);
        anchor_ = at;
        cursor_ = to;
        ReplaceSelection(moved + buffer_.TextBetween(at, from, QLatin1Char('\n')),
                         TextBuffer::EditKind::Other);
        anchor_ = at;
        cursor_ = buffer_.PosAt(start + moved.size());
    }
    viewport()->update();
}

void JsonTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer (or the one character there that is no word's); a drag from
    // here extends it, and a third click selects the line.
    const TextPos at = PosAtPoint(event->position().toPoint());
    const QString& line = buffer_.Line(at.line);
    // Marks and both halves of a surrogate pair belong to the word they stand in.
    const auto inWord = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark() || c.isSurrogate();
    };
    int start = at.column;
    int end = at.column;
    while (start > 0 && inWord(line[start - 1]))
        --start;
    while (end < line.size() && inWord(line[end]))
        ++end;
    if (start == end && end < line.size())
        end = LayoutOf(at.line).nextCursorPosition(start);
    anchor_ = {at.line, start};
    MoveCaret({at.line, end}, true);
    selecting_ = true;
    lastMouse_ = event->position().toPoint();
    tripleClickAt_ = lastMouse_;
    tripleClick_.start();
}

void JsonTextView::inputMethodEvent(QInputMethodEvent* event)
{
    const QString& commit = event->commitString();
    const bool replaces = event->replacementLength() > 0 || event->replacementStart() != 0;
    if (replaces) {
        // The input method takes back characters around the caret (the parts of a composed one).
        const int size = static_cast<int>(buffer_.Line(cursor_.line).size());
        const int start = std::clamp(cursor_.column + event->replacementStart(), 0, size);
        anchor_ = {cursor_.line, start};
        cursor_ = {cursor_.line, std::clamp(start + event->replacementLength(), start, size)};
    }
    // Input begins: it takes the place of a selection.
    const bool input = !commit.isEmpty() || replaces || event->preeditString() != preedit_;
    if (input && (!commit.isEmpty() || HasSelection()))
        ReplaceSelection(commit, TextBuffer::EditKind::Typing);
    preedit_ = event->preeditString();
    updateMicroFocus();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
    viewport()->update();
    event->accept();
}

QVariant JsonTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        // In the view's coordinates: the viewport sits inside its frame.
        const int y = (cursor_.line - verticalScrollBar()->value()) * LineHeight() + kMargin;
        const int x = static_cast<int>(TextX(cursor_)) + kMargin - horizontalScrollBar()->value();
        return QRect(viewport()->geometry().topLeft() + QPoint(x, y), QSize(1, LineHeight()));
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return cursor_.column;
    case Qt::ImAnchorPosition:
        return anchor_.line == cursor_.line ? anchor_.column : cursor_.column;
    case Qt::ImSurroundingText:
        return AsShown(buffer_.Line(cursor_.line));
    case Qt::ImCurrentSelection:
        return AsShown(SelectedText());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void JsonTextView::focusInEvent(QFocusEvent* event)
{
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void JsonTextView::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void JsonTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update();
    } else if (event->timerId() == autoScroll_.timerId()) {
        // The drag went past an edge: the view follows it a line (or a step) at a time.
        const QRect area = viewport()->rect();
        QScrollBar* vertical = verticalScrollBar();
        QScrollBar* horizontal = horizontalScrollBar();
        if (lastMouse_.y() < area.top())
            vertical->setValue(vertical->value() - 1);
        else if (lastMouse_.y() > area.bottom())
            vertical->setValue(vertical->value() + 1);
        if (lastMouse_.x() < area.left())
            horizontal->setValue(horizontal->value() - horizontal->singleStep());
        else if (lastMouse_.x() > area.right())
            horizontal->setValue(horizontal->value() + horizontal->singleStep());
        MoveCaret(PosAtPoint(lastMouse_), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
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
    const QString& text = buffer_.Line(line);
    // What an input method composes shows at the caret, underlined, before it is typed.
    const int preeditAt = preedit.isEmpty() ? -1 : cursor_.column;
    const auto shownAt = [&](int i) {
        return preeditAt >= 0 && i >= preeditAt ? i + int(preedit.size()) : i;
    };
    QString shown = AsShown(text);
    if (preeditAt >= 0)
        shown.insert(preeditAt, preedit);
    auto layout = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
    layout->setTextOption(option);
    // Stray bytes are marked so that they are told apart from typed characters: the link colour,
    // dotted underline.
    QList<QTextLayout::FormatRange> formats;
    for (int i = 0; i < text.size(); ++i) {
        if (!StrayByteOf(text[i]))
            continue;
        if (!formats.isEmpty() && formats.back().start + formats.back().length == shownAt(i)) {
            ++formats.back().length;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = shownAt(i);
        range.length = 1;
        range.format.setForeground(palette().color(QPalette::Link));
        range.format.setUnderlineStyle(QTextCharFormat::DotLine);
        range.format.setUnderlineColor(palette().color(QPalette::Link));
        formats.append(range);
    }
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
