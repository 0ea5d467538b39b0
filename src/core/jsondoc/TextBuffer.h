#pragma once

#include <QString>

#include <compare>
#include <vector>

// A place in a TextBuffer: a line and a character (UTF-16 unit) in it.
struct TextPos
{
    int line = 0;
    int column = 0;
    auto operator<=>(const TextPos&) const = default;
};

// The text of an editor as its lines, with the edits that can be undone. A whole configuration goes
// in at memory speed: each line is one string, so a text of 200,000 lines is 200,000 copies and no
// layout; a view lays out only the lines it shows. A line break in text given to it is "\r\n", '\n',
// '\r' or a Unicode line or paragraph separator; the lines themselves hold none of them.
// Offsets count one character per line break, as positions in a text document do.
class TextBuffer
{
public:
    // What an edit was, for joining edits into one undo step.
    enum class EditKind
    {
        Other,     // its own step: a paste, a cut, a line break
        Typing,    // a typed character joins the typing just before it
        Deleting,  // Delete joins the deleting just before it
        Backspace, // and Backspace the one before it
    };

    TextBuffer();

    // The text replaced, without undo history.
    void SetText(QStringView text);
    // Text added at the end, not to be undone (a text that arrives in parts).
    void Append(QStringView text);

    int LineCount() const { return static_cast<int>(lines_.size()); }
    const QString& Line(int line) const { return lines_[static_cast<size_t>(line)]; }
    // The longest line's length seen so far (it does not shrink as lines get shorter).
    int LongestLine() const { return longest_; }
    TextPos End() const;
    // A place moved into the text.
    TextPos Clamp(TextPos pos) const;
    qsizetype Offset(TextPos pos) const;
    TextPos PosAt(qsizetype offset) const;
    // The whole text, or a part of it, with `lineBreak` between lines.
    QString Text(QChar lineBreak) const;
    QString TextBetween(TextPos from, TextPos to, QChar lineBreak) const;

    // Replaces the text between two places (in either order) and returns where the new text ends.
    TextPos Replace(TextPos from, TextPos to, QStringView text, EditKind kind = EditKind::Other);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < edits_.size(); }
    // Undo and redo return the place after the text they put back (the caret's new place).
    TextPos Undo();
    TextPos Redo();
    // Ends the current undo step: the next typed character starts a new one.
    void CloseUndoStep() { joinable_ = false; }

private:
    struct Edit
    {
        TextPos from;
        QString removed;  // line breaks as '\n'
        QString inserted; // line breaks as '\n'
        EditKind kind;
    };
    // The edit itself, without history.
    TextPos Put(TextPos from, TextPos to, QStringView text);
    static TextPos EndOf(TextPos from, QStringView text);
    bool JoinsLast(const Edit& edit) const;

    std::vector<QString> lines_;
    int longest_ = 0;
    std::vector<Edit> edits_;
    size_t done_ = 0; // edits_ before this are done, the rest undone (for redo)
    bool joinable_ = false;
};
