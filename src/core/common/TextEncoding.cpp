#include "common/TextEncoding.h"

#include <QStringDecoder>

namespace {

// Length of the well-formed UTF-8 sequence of two to four bytes at s[i] (shortest form, no
// surrogate, at most U+10FFFF, not a line or paragraph separator); 0 when the bytes there are not one.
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
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0; // overlong, surrogate or beyond U+10FFFF
    // A text view takes U+2028 and U+2029 for line ends of its own; as stray bytes they stay text.
    if (lead == 0xE2 && second == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
        return 0;
    return length;
}

} // namespace

QString DecodeText(std::string_view bytes)
{
    // A leading byte-order mark stays a character, so that it goes back out too.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const auto whole = [&] {
        return utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    };
    size_t firstStray = 0;
    while (firstStray < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[firstStray]);
        if (byte < 0x80)
            ++firstStray;
        else if (const size_t length = Utf8SequenceLength(bytes, firstStray))
            firstStray += length;
        else
            break;
    }
    if (firstStray == bytes.size())
        return whole(); // all UTF-8, the usual case: one pass of the decoder
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    size_t runStart = 0;
    const auto flush = [&](size_t end) {
        if (end > runStart)
            out +=
                utf8.decode(QByteArrayView(bytes.data() + runStart, static_cast<qsizetype>(end - runStart)));
    };
    for (size_t i = firstStray; i < bytes.size();) {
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

std::string EncodeText(QStringView text, LineBreaks lineBreaks)
{
    // One pass straight into the bytes: this runs over whole documents.
    const bool breaks = lineBreaks != LineBreaks::AsTheyAre;
    const bool crlf = lineBreaks == LineBreaks::FromTextViewCrLf;
    std::string out(static_cast<size_t>(text.size()) * 3, '\0');
    char* o = out.data();
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (breaks && (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)) {
            if (crlf)
                *o++ = '\r';
            *o++ = '\n';
        } else if (const unsigned char stray = StrayByteOf(QChar(c))) {
            *o++ = static_cast<char>(stray);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
            *o++ = static_cast<char>(0xF0 | (u >> 18));
            *o++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *o++ = '?';
        } else {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

QString DisplayText(std::string_view bytes)
{
    return ShowStrayBytes(DecodeText(bytes));
}

QString ShowStrayBytes(QString text)
{
    for (QChar& c : text) {
        if (const unsigned char byte = StrayByteOf(c))
            c = QChar(static_cast<char16_t>(byte));
    }
    return text;
}

std::string Utf8Text(std::string_view bytes)
{
    return DisplayText(bytes).toStdString();
}

std::string Printable(std::string_view bytes, bool keepLineBreaks)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QString text = DisplayText(bytes);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        if (!control || (keepLineBreaks && (u == '\n' || u == '\t'))) {
            out += c;
            continue;
        }
        out += QLatin1String("\\x");
        out += QLatin1Char(kHex[u >> 4]);
        out += QLatin1Char(kHex[u & 0xf]);
    }
    return out.toStdString();
}
