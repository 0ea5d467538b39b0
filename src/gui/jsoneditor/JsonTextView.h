#pragma once

#include <QPlainTextEdit>
#include <QTextObjectInterface>

#include <functional>
#include <string>
#include <string_view>

// The editor's text view. A byte of the document that is not part of a UTF-8 sequence (a stray
// byte, see TextEncoding.h) is held as one object character that shows the byte's Latin-1
// character, marked, and goes back out as the same byte; what the user types is ordinary text and
// goes out as UTF-8. Cut, copy and paste inside the view keep stray bytes as they are; other
// programs get their Latin-1 characters.
class JsonTextView final : public QPlainTextEdit, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit JsonTextView(QWidget* parent = nullptr);

    // Replaces the content with a decoded text (stray bytes as their private-use characters, as
    // DecodeText gives them) and clears the undo history.
    void SetDecodedText(const QString& text);
    // Appends decoded slices as `nextSlice` gives them, until it gives an empty one. The view
    // redraws only if it shows the end, and leaves its scroll bars to UpdateScrollBars.
    void AppendDecodedSlices(const std::function<QString()>& nextSlice);
    // Brings the scroll bars up to the text appended so far.
    void UpdateScrollBars();
    // The content as DecodeText would give it for the bytes it stands for.
    QString DecodedText() const;
    // The content as shown: stray bytes as their Latin-1 characters.
    QString ShownText() const;
    // The stray byte that the character at `position` stands for; 0 for an ordinary character.
    unsigned char StrayByteAt(int position) const;

    // Clipboard data for a text of bytes: its characters as shown for other programs, and the
    // bytes themselves for this program.
    static QMimeData* MimeDataOf(const std::string& bytes);
    // The bytes of clipboard data: as put there by MimeDataOf, else its text as UTF-8.
    static std::string BytesOf(const QMimeData* mime);

    // The drawing of a stray byte.
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void InsertDecoded(QTextCursor& cursor, QStringView text);
    // True when the last line of the content is within the viewport.
    bool EndShown() const;
    // The content with each stray byte as `strayChar(byte)`.
    template <class StrayChar> QString ContentWith(StrayChar strayChar) const;
};

// The bytes of a one-line field that showed `original` (stray bytes as their Latin-1 characters)
// and now holds `edited`: the characters before and after the part the user changed keep their
// bytes, what the user typed goes out as UTF-8.
std::string EncodeEditedText(std::string_view original, QStringView edited);
