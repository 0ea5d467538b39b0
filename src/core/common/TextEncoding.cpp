#include "common/TextEncoding.h"

#include <QStringDecoder>

QString DecodeText(std::string_view bytes, TextEncoding& encoding)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A leading byte-order mark stays a character, so that it goes back out too.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        encoding = TextEncoding::Utf8;
        return text;
    }
    encoding = TextEncoding::Latin1;
    return QString::fromLatin1(view);
}

std::string EncodeText(const QString& text, TextEncoding encoding)
{
    const QByteArray bytes = encoding == TextEncoding::Utf8 ? text.toUtf8() : text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
