#include "operations/AuthUpdateBody.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace {

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Text(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

std::string Md5Hex(const std::string& text)
{
    return Text(QCryptographicHash::hash(Bytes(text), QCryptographicHash::Md5).toHex());
}

std::string FormEncode(const std::string& text)
{
    // Qt leaves "-._~" alone; the devices expect "~" encoded as well.
    return Text(Bytes(text).toPercentEncoding(QByteArray(), QByteArrayLiteral("~")));
}

std::string BuildAuthUpdateBody(const std::string& user, const std::string& realm, const std::string& current,
                                const std::string& next)
{
    const std::string prefix = user + ":" + realm + ":";
    const std::string nextDigest = FormEncode(Md5Hex(prefix + next));
    return "passwordPrevious=" + FormEncode(Md5Hex(prefix + current)) + "&passwordNew=" + nextDigest +
           "&passwordNewAgain=" + nextDigest + "&";
}
