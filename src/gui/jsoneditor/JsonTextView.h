#pragma once

#include "jsondoc/TextBuffer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class QMimeData;
class QTextLayout;

// The editor's text view. It keeps the text as its lines (TextBuffer) and lays out only the lines
// it shows, so that a configuration of megabytes is in the view as soon as it is decoded.
// A byte of the document that is not part of a UTF-8 sequence (a stray byte, see TextEncoding.h)
// is held as its private-use character, shows as the byte's Latin-1 character, marked, and goes
// back out as the same byte; what the user types is ordinary text and goes out as UTF-8. Cut,
// copy and paste inside the view keep stray bytes as they are; other programs get their Latin-1
// characters. Positions are offsets into the text with one character per line break.
class JsonTextView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit JsonTextView(QWidget* parent = nullptr);
    ~JsonTextView() override;

    // Replaces the content with a decoded text (stray bytes as their private-use characters, as
    // DecodeText gives them) and clears the undo history.
    void SetDecodedText(const QString& text);
    // Appends decoded slices as `nextSlice` gives them, until it gives an empty one. The view
    // redraws only if it shows the end, and leaves its scroll bars to UpdateScrollBars.
    void AppendDecodedSlices(const std::function<QString()>& nextSlice);
    // Brings the scroll bars up to the text appended so far.
    void UpdateScrollBars();
    // The content as DecodeText would give it for the bytes it stands for, lines ending in U+2029.
    QString DecodedText() const;
    // The content as shown: stray bytes as their Latin-1 characters.
    QString ShownText() const;
    // The content with '\n' between lines (stray bytes as their private-use characters).
    QString PlainText() const;
    // The stray byte that the character at `position` stands for; 0 for an ordinary character.
    unsigned char StrayByteAt(qsizetype position) const;
    int LineCount() const { return buffer_.LineCount(); }
    // The line shown at a point of the viewport.
    int LineAt(QPoint point) const;

    qsizetype CursorPosition() const;
    qsizetype SelectionStart() const;
    qsizetype SelectionEnd() const;
    bool HasSelection() const { return anchor_ != cursor_; }
    // The selection as DecodedText has it.
    QString SelectedText() const;
    // Selects from `anchor` to `position` (the caret) and scrolls the caret into view.
    void Select(qsizetype anchor, qsizetype position);
    void SetCursorPosition(qsizetype position) { Select(position, position); }
    // Scrolls the caret's line to the middle of the view.
    void CenterCursor();

    // For assistive technology (JsonTextViewAccessible): the text as shown between two positions
    // with '\n' between lines, its length, a character's box in the viewport, the position at a
    // point of the viewport, and an edit that can be undone.
    QString ShownBetween(qsizetype from, qsizetype to) const;
    qsizetype Length() const;
    QRect CharacterRect(qsizetype position) const;
    qsizetype PositionAt(QPoint point) const;
    void ReplaceRange(qsizetype from, qsizetype to, const QString& text);

    bool CanUndo() const { return buffer_.CanUndo(); }
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void SelectAll();

    // Clipboard data for a text of bytes: its characters as shown for other programs, and the
    // bytes themselves for this program.
    static QMimeData* MimeDataOf(const std::string& bytes);
    // The bytes of clipboard data: as put there by MimeDataOf, else its text as UTF-8.
    static std::string BytesOf(const QMimeData* mime);

signals:
    void textChanged();

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    enum class Move
    {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        LineStart,
        LineEnd,
        PageUp,
        PageDown,
        Start,
        End,
    };

    static constexpr int kMargin = 4; // around the text, as a text document has
    // Clipboard or drag data that the view can put in.
    static bool CanInsert(const QMimeData* mime);

    // Edits
    void ReplaceSelection(QStringView text, TextBuffer::EditKind kind);
    void DeleteAround(bool forward, bool word);
    void TellTextChange(TextPos at, const QString& removed);
    void TextEdited(TextPos from, TextPos to, int linesBefore);
    void InsertMime(const QMimeData* mime);
    QMimeData* SelectionMimeData() const;
    void StepHistory(TextPos (TextBuffer::*step)());
    // Caret
    TextPos Moved(TextPos from, Move move);
    void MoveCaret(TextPos to, bool select, bool keepColumn = false);
    void SelectionChanged();
    void EnsureCaretVisible();
    void RestartBlink();
    TextPos PosAtPoint(QPoint point) const;
    bool InSelection(TextPos pos) const;
    void StartDrag();
    // Moves the selection to `at` within the view, as one drag does.
    void MoveSelectionTo(TextPos at);
    bool HandleKey(QKeyEvent* event, bool run);
    void MoveByKey(Move move, bool select);
    // Layout of the shown lines
    const QTextLayout& LayoutOf(int line) const;
    // A line laid out, with `preedit` at the caret if it is not empty.
    std::unique_ptr<QTextLayout> MakeLayout(int line, const QString& preedit) const;
    int LineHeight() const;
    int VisibleLines() const;
    // Where a place is across its line, from the line's start (the margin left out).
    qreal TextX(TextPos pos) const;
    // The top left corner of a place in the viewport.
    QPoint PointOf(TextPos pos) const;
    void FontChanged();
    void PaintLine(QPainter& painter, int line, QPointF at, TextPos selFrom, TextPos selTo) const;

    TextBuffer buffer_;
    TextPos cursor_;
    TextPos anchor_;
    qreal wantedX_ = -1; // where Up and Down aim, as the caret moves between lines
    bool caretShown_ = true;
    bool selecting_ = false;   // a mouse drag selects
    bool dragPending_ = false; // a press in the selection: a drag of it may follow
    bool movedWithin_ = false; // the last drag of the selection was dropped into the view
    QPoint pressAt_;
    QElapsedTimer tripleClick_; // since a double click, which a third click makes a line selection
    QPoint tripleClickAt_;
    std::optional<TextPos> dropAt_; // where a drag over the view would drop
    QString preedit_;               // what an input method is composing at the caret
    int preeditCursor_ = 0;
    QPoint lastMouse_;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;
    int widest_ = 0; // widest line laid out so far
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> layouts_;
};

// The bytes of a one-line field that showed `original` (stray bytes as their Latin-1 characters)
// and now holds `edited`: the characters before and after the part the user changed keep their
// bytes, what the user typed goes out as UTF-8.
std::string EncodeEditedText(std::string_view original, QStringView edited);
