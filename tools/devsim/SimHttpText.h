#pragma once

#include <map>
#include <string>

// Text helpers of the simulated web server: header values, credentials, form and multipart bodies.
namespace simhttp {

std::string Lower(std::string text);
std::string Trim(const std::string& text);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

std::string Md5Hex(const std::string& text);
// Decodes standard base64; false when the text is not base64.
bool Base64Decode(const std::string& text, std::string& out);

// Parameters of an Authorization or Content-Type value: name=value or name="quoted \"value\"",
// separated by commas or semicolons. Names are lower-cased.
std::map<std::string, std::string> ParseParams(const std::string& text);

// application/x-www-form-urlencoded: name=value pairs separated by '&', '+' as blank, %XX decoded.
std::map<std::string, std::string> ParseForm(const std::string& body);

// Finds the part called fieldName in a multipart/form-data body. False when the content type has no
// boundary or no such part exists.
bool FindMultipartFile(const std::string& contentType, const std::string& body, const std::string& fieldName,
                       std::string& fileName, std::string& data);

// Random lower-case hex text of 2 * bytes digits.
std::string RandomHex(size_t bytes);

} // namespace simhttp
