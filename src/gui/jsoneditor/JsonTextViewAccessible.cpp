#include "jsoneditor/JsonTextViewAccessible.h"

#include "jsoneditor/JsonTextView.h"

#include <QScrollBar>

#include <algorithm>

JsonTextViewAccessible::JsonTextViewAccessible(JsonTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

QAccessibleInterface* JsonTextViewAccessible::Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("JsonTextView") && object && object->isWidgetType())
        return new JsonTextViewAccessible(static_cast<JsonTextView*>(object));
    return nullptr;
}

JsonTextView* JsonTextViewAccessible::View() const
{
    return static_cast<JsonTextView*>(widget());
}

void* JsonTextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State JsonTextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString JsonTextViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return View()->ShownBetween(0, characterCount());
    return QAccessibleWidget::text(type);
}

void JsonTextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && View()->HasSelection()) {
        *startOffset = static_cast<int>(View()->SelectionStart());
        *endOffset = static_cast<int>(View()->SelectionEnd());
    }
}

int JsonTextViewAccessible::selectionCount() const
{
    return View()->HasSelection() ? 1 : 0;
}

void JsonTextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset); // one selection at most
}

void JsonTextViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        View()->SetCursorPosition(View()->CursorPosition());
}

void JsonTextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        View()->Select(startOffset, endOffset);
}

int JsonTextViewAccessible::cursorPosition() const
{
    return static_cast<int>(View()->CursorPosition());
}

void JsonTextViewAccessible::setCursorPosition(int position)
{
    View()->SetCursorPosition(position);
}

QString JsonTextViewAccessible::text(int startOffset, int endOffset) const
{
    return View()->ShownBetween(startOffset, endOffset);
}

int JsonTextViewAccessible::characterCount() const
{
    return static_cast<int>(View()->Length());
}

QRect JsonTextViewAccessible::characterRect(int offset) const
{
    const QRect inViewport = View()->CharacterRect(offset);
    return QRect(View()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int JsonTextViewAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint inViewport = View()->viewport()->mapFromGlobal(point);
    if (!View()->viewport()->rect().contains(inViewport))
        return -1;
    return static_cast<int>(View()->PositionAt(inViewport));
}

void JsonTextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    View()->Select(startIndex, endIndex);
}

QString JsonTextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and colour for the whole text.
    *startOffset = 0;
    *endOffset = std::max(characterCount(), offset);
    return {};
}

void JsonTextViewAccessible::deleteText(int startOffset, int endOffset)
{
    View()->ReplaceRange(startOffset, endOffset, QString());
}

void JsonTextViewAccessible::insertText(int offset, const QString& text)
{
    View()->ReplaceRange(offset, offset, text);
}

void JsonTextViewAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    View()->ReplaceRange(startOffset, endOffset, text);
}
