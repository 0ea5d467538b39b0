#include "jsondoc/TextBuffer.h"

#include <algorithm>
#include <utility>

namespace {

bool IsBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Calls `part` with each line of `text` in turn; "\r\n" is one break.
template <class Part> void ForEachLine(QStringView text, Part part)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsBreak(p[i]))
            continue;
        part(text.mid(start, i - start));
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    part(text.mid(start));
}

QString WithPlainBreaks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool first = true;
    ForEachLine(text, [&](QStringView line) {
        if (!std::exchange(first, false))
            out += QLatin1Char('\n');
        out += line;
    });
    return out;
}

} // namespace

TextBuffer::TextBuffer() : lines_(1) {}

void TextBuffer::SetText(QStringView text)
{
    lines_.assign(1, QString());
    longest_ = 0;
    edits_.clear();
    done_ = 0;
    joinable_ = false;
    Append(text);
}

void TextBuffer::Append(QStringView text)
{
    const TextPos end = End();
    Put(end, end, text);
}

TextPos TextBuffer::End() const
{
    return {LineCount() - 1, static_cast<int>(lines_.back().size())};
}

TextPos TextBuffer::Clamp(TextPos pos) const
{
    if (pos.line < 0)
        return {};
    if (pos.line >= LineCount())
        return End();
    return {pos.line, std::clamp(pos.column, 0, static_cast<int>(Line(pos.line).size()))};
}

qsizetype TextBuffer::Offset(TextPos pos) const
{
    pos = Clamp(pos);
    qsizetype offset = pos.column;
    for (int i = 0; i < pos.line; ++i)
        offset += Line(i).size() + 1;
    return offset;
}

TextPos TextBuffer::PosAt(qsizetype offset) const
{
    for (int i = 0; i < LineCount(); ++i) {
        if (offset <= Line(i).size())
            return {i, static_cast<int>(std::max<qsizetype>(offset, 0))};
        offset -= Line(i).size() + 1;
    }
    return End();
}

QString TextBuffer::Text(QChar lineBreak) const
{
    return TextBetween({}, End(), lineBreak);
}

QString TextBuffer::TextBetween(TextPos from, TextPos to, QChar lineBreak) const
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return Line(from.line).mid(from.column, to.column - from.column);
    qsizetype size = 0;
    for (int i = from.line; i <= to.line; ++i)
        size += Line(i).size() + 1;
    QString text;
    text.reserve(size);
    text += QStringView(Line(from.line)).mid(from.column);
    for (int i = from.line + 1; i < to.line; ++i) {
        text += lineBreak;
        text += Line(i);
    }
    text += lineBreak;
    text += QStringView(Line(to.line)).left(to.column);
    return text;
}

TextPos TextBuffer::EndOf(TextPos from, QStringView text)
{
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0)
        return {from.line, from.column + static_cast<int>(text.size())};
    return {from.line + static_cast<int>(text.count(QLatin1Char('\n'))),
            static_cast<int>(text.size() - lastBreak - 1)};
}

TextPos TextBuffer::Put(TextPos from, TextPos to, QStringView text)
{
    std::vector<QStringView> parts;
    ForEachLine(text, [&](QStringView line) { parts.push_back(line); });
    QString& first = lines_[static_cast<size_t>(from.line)];
    if (parts.size() == 1 && from.line == to.line) {
        // Typing: the line changes in place.
        first.replace(from.column, to.column - from.column, parts[0].data(), parts[0].size());
        longest_ = std::max(longest_, static_cast<int>(first.size()));
        return {from.line, from.column + static_cast<int>(parts[0].size())};
    }
    QString tail = Line(to.line).mid(to.column);
    first.truncate(from.column);
    first += parts[0];
    std::vector<QString> added;
    added.reserve(parts.size() - 1);
    for (size_t i = 1; i < parts.size(); ++i)
        added.emplace_back(parts[i].toString());
    TextPos end{from.line, static_cast<int>(first.size())};
    if (added.empty()) {
        first += tail;
    } else {
        end = {from.line + static_cast<int>(added.size()), static_cast<int>(added.back().size())};
        added.back() += tail;
    }
    longest_ = std::max(longest_, static_cast<int>(first.size()));
    for (const QString& line : added)
        longest_ = std::max(longest_, static_cast<int>(line.size()));
    // The lines after `from` up to `to` give way to the added ones.
    const auto at = lines_.begin() + from.line + 1;
    const auto gone = static_cast<size_t>(to.line - from.line);
    const size_t reused = std::min(gone, added.size());
    std::move(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(reused), at);
    if (gone > reused)
        lines_.erase(at + static_cast<std::ptrdiff_t>(reused), at + static_cast<std::ptrdiff_t>(gone));
    else
        lines_.insert(at + static_cast<std::ptrdiff_t>(reused),
                      std::make_move_iterator(added.begin() + static_cast<std::ptrdiff_t>(reused)),
                      std::make_move_iterator(added.end()));
    return end;
}

bool TextBuffer::JoinsLast(const Edit& edit) const
{
    if (!joinable_ || done_ == 0 || done_ != edits_.size() || edit.kind == EditKind::Other)
        return false;
    const Edit& last = edits_.back();
    if (last.kind != edit.kind)
        return false;
    switch (edit.kind) {
    case EditKind::Typing:
        // Typing over a selection removes it with the first character; the rest joins that step.
        return edit.removed.isEmpty() && edit.from == EndOf(last.from, last.inserted);
    case EditKind::Deleting:
        return edit.inserted.isEmpty() && edit.from == last.from;
    case EditKind::Backspace:
        return edit.inserted.isEmpty() && EndOf(edit.from, edit.removed) == last.from;
    case EditKind::Other:
        break;
    }
    return false;
}

TextPos TextBuffer::Replace(TextPos from, TextPos to, QStringView text, EditKind kind)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    Edit edit{from, TextBetween(from, to, QLatin1Char('\n')), WithPlainBreaks(text), kind};
    if (edit.removed.isEmpty() && edit.inserted.isEmpty())
        return from;
    const TextPos end = Put(from, to, edit.inserted);
    const bool join = JoinsLast(edit);
    edits_.resize(done_);
    if (join) {
        Edit& last = edits_.back();
        if (kind == EditKind::Typing) {
            last.inserted += edit.inserted;
        } else if (kind == EditKind::Deleting) {
            last.removed += edit.removed;
        } else {
            last.removed.prepend(edit.removed);
            last.from = edit.from;
        }
    } else {
        edits_.push_back(std::move(edit));
    }
    done_ = edits_.size();
    joinable_ = true;
    return end;
}

TextPos TextBuffer::Undo()
{
    if (!CanUndo())
        return {};
    const Edit& edit = edits_[--done_];
    Put(edit.from, EndOf(edit.from, edit.inserted), edit.removed);
    joinable_ = false;
    return EndOf(edit.from, edit.removed);
}

TextPos TextBuffer::Redo()
{
    if (!CanRedo())
        return {};
    const Edit& edit = edits_[done_++];
    Put(edit.from, EndOf(edit.from, edit.removed), edit.inserted);
    joinable_ = false;
    return EndOf(edit.from, edit.inserted);
}
