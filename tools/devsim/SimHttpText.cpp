#include "SimHttpText.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cctype>
#include <random>

namespace simhttp {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

std::string Md5Hex(const std::string& text)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

bool Base64Decode(const std::string& text, std::string& out)
{
    const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = result.decoded.toStdString();
    return true;
}

std::map<std::string, std::string> ParseParams(const std::string& text)
{
    std::map<std::string, std::string> params;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == ',' || text[i] == ';'))
            ++i;
        const size_t nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ',' && text[i] != ';')
            ++i;
        const std::string name = Lower(Trim(text.substr(nameStart, i - nameStart)));
        std::string value;
        if (i < n && text[i] == '=') {
            ++i;
            while (i < n && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"') {
                    if (text[i] == '\\' && i + 1 < n)
                        ++i;
                    value += text[i++];
                }
                if (i < n)
                    ++i; // closing quote
            } else {
                const size_t valueStart = i;
                while (i < n && text[i] != ',' && text[i] != ';')
                    ++i;
                value = Trim(text.substr(valueStart, i - valueStart));
            }
        }
        if (!name.empty())
            params[name] = value;
    }
    return params;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string FormDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::map<std::string, std::string> ParseForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            if (eq == std::string::npos)
                fields[FormDecode(pair)] = std::string();
            else
                fields[FormDecode(pair.substr(0, eq))] = FormDecode(pair.substr(eq + 1));
        }
        start = end + 1;
    }
    return fields;
}

bool FindMultipartFile(const std::string& contentType, const std::string& body, const std::string& fieldName,
                       std::string& fileName, std::string& data)
{
    if (!StartsWithNoCase(contentType, "multipart/form-data"))
        return false;
    const auto params = ParseParams(contentType.substr(
        contentType.find(';') == std::string::npos ? contentType.size() : contentType.find(';')));
    const auto boundaryIt = params.find("boundary");
    if (boundaryIt == params.end() || boundaryIt->second.empty())
        return false;
    const std::string delimiter = "--" + boundaryIt->second;
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        size_t partStart = pos + delimiter.size();
        if (body.compare(partStart, 2, "--") == 0)
            return false; // closing delimiter
        if (body.compare(partStart, 2, "\r\n") == 0)
            partStart += 2;
        const size_t headersEnd = body.find("\r\n\r\n", partStart);
        if (headersEnd == std::string::npos)
            return false;
        const size_t contentStart = headersEnd + 4;
        const size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string::npos)
            return false;
        const std::string headers = body.substr(partStart, headersEnd - partStart);
        size_t lineStart = 0;
        while (lineStart < headers.size()) {
            size_t lineEnd = headers.find("\r\n", lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = headers.size();
            const std::string line = headers.substr(lineStart, lineEnd - lineStart);
            if (StartsWithNoCase(line, "content-disposition:")) {
                const auto disposition = ParseParams(line.substr(line.find(':') + 1));
                const auto name = disposition.find("name");
                if (name != disposition.end() && name->second == fieldName) {
                    const auto file = disposition.find("filename");
                    fileName = file == disposition.end() ? std::string() : file->second;
                    data = body.substr(contentStart, next - contentStart);
                    return true;
                }
            }
            lineStart = lineEnd + 2;
        }
        pos = next + 2;
    }
    return false;
}

std::string RandomHex(size_t bytes)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned value = static_cast<unsigned>(generator() & 0xFF);
        out += digits[value >> 4];
        out += digits[value & 0xF];
    }
    return out;
}

} // namespace simhttp
