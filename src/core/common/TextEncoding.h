#pragma once

#include <QString>

#include <string>
#include <string_view>

// Texts from devices are bytes: mostly UTF-8, but a device may hold single-byte (Latin-1) text. A
// view shows them decoded and must give back exactly the bytes it was given, so the encoding is
// chosen once per text: UTF-8 when every byte sequence is valid UTF-8, else Latin-1 (every byte
// one character).
enum class TextEncoding
{
    Utf8,
    Latin1,
};

// Decodes `bytes` and tells which encoding it chose.
QString DecodeText(std::string_view bytes, TextEncoding& encoding);
// A character that Latin-1 cannot hold becomes '?'.
std::string EncodeText(const QString& text, TextEncoding encoding);
