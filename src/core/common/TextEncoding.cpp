#include "common/TextEncoding.h"

#include <QStringDecoder>

namespace {

// Length of the well-formed UTF-8 sequence of two to four bytes at s[i] (shortest form, no
// surrogate, at most U+10FFFF); 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (s.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    const unsigned second = byte(i + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0; // overlong, surrogate or beyond U+10FFFF
    return length;
}

} // namespace

QString DecodeText(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    // A leading byte-order mark stays a character, so that it goes back out too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    size_t runStart = 0;
    const auto flush = [&](size_t end) {
        if (end > runStart)
            out += utf8.decode(QByteArrayView(bytes.data() + runStart, static_cast<qsizetype>(end - runStart)));
    };
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (const size_t length = Utf8SequenceLength(bytes, i)) {
            i += length;
            continue;
        }
        flush(i);
        out += QChar(static_cast<char16_t>(kStrayByteBase + byte));
        runStart = ++i;
    }
    flush(bytes.size());
    return out;
}

std::string EncodeText(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart) {
            const QByteArray utf8 = text.mid(runStart, end - runStart).toUtf8();
            out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const unsigned char stray = StrayByteOf(text[i])) {
            flush(i);
            out += static_cast<char>(stray);
            runStart = i + 1;
        }
    }
    flush(text.size());
    return out;
}
