#include "jsoneditor/JsonTextView.h"

#include "common/TextEncoding.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {

constexpr int kStrayByteObject = QTextFormat::UserObject + 1;
constexpr int kStrayByteProperty = QTextFormat::UserProperty + 1;
// Copied text as its bytes, so that a paste into the view keeps stray bytes.
const QString kBytesMimeType = QStringLiteral("application/x-lanscout-text-bytes");

QTextCharFormat StrayByteFormat(unsigned char byte)
{
    QTextCharFormat format;
    format.setObjectType(kStrayByteObject);
    format.setProperty(kStrayByteProperty, int(byte));
    return format;
}

unsigned char StrayByteOfFormat(const QTextFormat& format)
{
    return format.objectType() == kStrayByteObject
               ? static_cast<unsigned char>(format.intProperty(kStrayByteProperty))
               : 0;
}

bool HasStrayBytes(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return StrayByteOf(c) != 0; });
}

} // namespace

JsonTextView::JsonTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    document()->documentLayout()->registerHandler(kStrayByteObject, this);
}

void JsonTextView::InsertDecoded(QTextCursor& cursor, QStringView text)
{
    const QTextCharFormat plain;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const unsigned char byte = StrayByteOf(text[i]);
        if (!byte)
            continue;
        if (i > run)
            cursor.insertText(text.mid(run, i - run).toString(), plain);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), StrayByteFormat(byte));
        run = i + 1;
    }
    if (run < text.size())
        cursor.insertText(text.mid(run).toString(), plain);
}

void JsonTextView::SetDecodedText(const QString& text)
{
    if (!HasStrayBytes(text)) {
        setPlainText(text);
        return;
    }
    setPlainText(QString());
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    InsertDecoded(cursor, text);
    document()->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
}

void JsonTextView::AppendDecodedSlices(const std::function<QString()>& nextSlice)
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const bool endShown = EndShown();
    {
        // Each append would make the view lay out the last screenful of lines for its scroll bars
        // and redraw itself whole, though the lines shown stay as they are.
        const QSignalBlocker quiet(layout);
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        for (QString slice = nextSlice(); !slice.isEmpty(); slice = nextSlice()) {
            if (HasStrayBytes(slice))
                InsertDecoded(cursor, slice);
            else
                cursor.insertText(slice);
        }
    }
    if (endShown)
        viewport()->update();
}

void JsonTextView::UpdateScrollBars()
{
    // The layout's own signal, which it held back while text was appended: the view adjusts its
    // scroll bars to it.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

bool JsonTextView::EndShown() const
{
    const QRectF last = blockBoundingGeometry(document()->lastBlock()).translated(contentOffset());
    return last.top() <= viewport()->height();
}

template <class StrayChar> QString JsonTextView::ContentWith(StrayChar strayChar) const
{
    QString text = document()->toRawText();
    if (!text.contains(QChar::ObjectReplacementCharacter))
        return text;
    // Document positions are positions in the raw text.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const unsigned char byte = StrayByteOfFormat(fragment.charFormat());
            if (!byte)
                continue;
            for (int i = fragment.position(); i < fragment.position() + fragment.length(); ++i)
                if (text[i] == QChar::ObjectReplacementCharacter)
                    text[i] = strayChar(byte);
        }
    }
    return text;
}

QString JsonTextView::DecodedText() const
{
    return ContentWith(
        [](unsigned char byte) { return QChar(static_cast<char16_t>(kStrayByteBase + byte)); });
}

QString JsonTextView::ShownText() const
{
    return ContentWith([](unsigned char byte) { return QChar(static_cast<char16_t>(byte)); });
}

unsigned char JsonTextView::StrayByteAt(int position) const
{
    if (document()->characterAt(position) != QChar::ObjectReplacementCharacter)
        return 0;
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return StrayByteOfFormat(fragment.charFormat());
    }
    return 0;
}

QSizeF JsonTextView::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QFontMetricsF metrics(doc->defaultFont());
    const QChar shown(static_cast<char16_t>(StrayByteOfFormat(format)));
    // As high as the font's ascent: the character stands on the base line like the text around it.
    return {metrics.horizontalAdvance(shown), metrics.ascent()};
}

void JsonTextView::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                              const QTextFormat& format)
{
    // Marked so that it is told apart from a typed character: the link colour, dotted underline.
    const QColor colour = palette().color(QPalette::Link);
    painter->save();
    painter->setFont(doc->defaultFont());
    painter->setPen(colour);
    const QChar shown(static_cast<char16_t>(StrayByteOfFormat(format)));
    painter->drawText(QPointF(rect.left(), rect.bottom()), QString(shown));
    QPen underline(colour, 1, Qt::DotLine);
    painter->setPen(underline);
    const qreal y = rect.bottom() + 1.5;
    painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    painter->restore();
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

QMimeData* JsonTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    return MimeDataOf(
        EncodeText(DecodedText().mid(start, cursor.selectionEnd() - start), LineBreaks::FromTextView));
}

void JsonTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasFormat(kBytesMimeType)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertDecoded(cursor, DecodeText(BytesOf(source)));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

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
