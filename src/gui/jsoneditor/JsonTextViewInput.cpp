#include "jsoneditor/JsonTextView.h"

#include "common/TextEncoding.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <utility>

// How the view answers keys, the mouse, drag and drop and input methods.

namespace {

constexpr int kScrollStepMs = 50; // a drag beyond the view's edge scrolls it this often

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
    drag->setMimeData(SelectionMimeData());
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
    if (CanInsert(event->mimeData()))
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
        return QRect(viewport()->geometry().topLeft() + PointOf(cursor_), QSize(1, LineHeight()));
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return cursor_.column;
    case Qt::ImAnchorPosition:
        return anchor_.line == cursor_.line ? anchor_.column : cursor_.column;
    case Qt::ImSurroundingText:
        return ShowStrayBytes(buffer_.Line(cursor_.line));
    case Qt::ImCurrentSelection:
        return ShowStrayBytes(SelectedText());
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
