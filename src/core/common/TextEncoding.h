#pragma once

#include <QString>

#include <string>
#include <string_view>

// Texts from devices are bytes: mostly UTF-8, but a device may hold a stray single-byte (Latin-1)
// character among them. A view shows every well-formed UTF-8 sequence as its character and each
// byte that is not part of one as a character of its own from a private range, so that the text goes
// back out as exactly the bytes it came from while what the user types is stored as UTF-8.
constexpr char16_t kStrayByteBase = 0xF700; // stray byte b (0x80..0xFF) shows as U+F700 + b

// The character that stands for a stray byte, or 0 when `c` is an ordinary character.
inline unsigned char StrayByteOf(QChar c)
{
    const char16_t u = c.unicode();
    return u >= kStrayByteBase + 0x80 && u <= kStrayByteBase + 0xFF
               ? static_cast<unsigned char>(u - kStrayByteBase)
               : 0;
}

QString DecodeText(std::string_view bytes);
// For views that only show a text: the same, but a stray byte shows as its Latin-1 character.
QString DisplayText(std::string_view bytes);
// A decoded text as a view shows it: each stray byte's character becomes its Latin-1 character.
QString ShowStrayBytes(QString text);

enum class LineBreaks
{
    AsTheyAre,
    // A text view's paragraph and line separators become '\n'...
    FromTextView,
    // ... or "\r\n", for a text whose every line ended so.
    FromTextViewCrLf,
};

// Stray-byte characters become their bytes again, everything else UTF-8 (a lone surrogate '?').
std::string EncodeText(QStringView text, LineBreaks lineBreaks = LineBreaks::AsTheyAre);

// UTF-8 of bytes as a view shows them (DisplayText): for outputs that must be valid UTF-8 (JSON).
std::string Utf8Text(std::string_view bytes);

// The same for a reader that would obey control characters (a terminal, a spreadsheet): each one
// (C0, DEL and C1) shows as "\xNN" instead, so a text from a device or a list file can neither move
// the cursor, retitle the window nor hide what follows it. keepLineBreaks keeps line feeds and tabs
// (messages of several lines, a configuration shown on a terminal).
std::string Printable(std::string_view bytes, bool keepLineBreaks = false);
