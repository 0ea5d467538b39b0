#include "devices/ResultsExport.h"

#include "common/TextEncoding.h"
#include "devices/SelectedDevs.h"
#include "jsondoc/JsonStyledWriter.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// The fields of one device, in the order of the CSV columns, as the bytes the device list holds.
struct ResultField
{
    const char* name;
    std::string (*text)(const SelectedDev& dev);
};

std::string StatusText(const SelectedDev& dev)
{
    std::string_view status = dev.status;
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.remove_suffix(1);
    return std::string(status);
}

const ResultField kResultFields[] = {
    {"ip", [](const SelectedDev& dev) { return dev.devInfo.ip; }},
    {"httpPort", [](const SelectedDev& dev) { return dev.devInfo.httpPort; }},
    {"serialNumber", [](const SelectedDev& dev) { return dev.devInfo.serialNumber; }},
    {"devName", [](const SelectedDev& dev) { return dev.devInfo.devName; }},
    {"result", nullptr},
    {"status", &StatusText},
};
constexpr size_t kResultField = 4; // the only number among them

// RFC 4180: a field with a comma or a quote is quoted, its quotes doubled. The texts come from
// devices and list files, and a spreadsheet is a reader that obeys them: control characters show
// as "\xNN" (so every device stays one line, and no escape sequence reaches a terminal), and a text
// that a spreadsheet would take for a formula (first character '=', '+', '-' or '@') is kept a text
// by a leading single quote.
} // namespace

void AppendCsvText(std::string& out, std::string_view bytes)
{
    std::string field = Printable(bytes);
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@'))
        field.insert(field.begin(), '\'');
    if (field.find_first_of(",\"") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

namespace {

std::string CsvText(const SelectedDevs& devs)
{
    std::string out;
    for (size_t i = 0; i < std::size(kResultFields); ++i)
        out += std::string(i > 0 ? "," : "") + kResultFields[i].name;
    out += "\r\n";
    for (const SelectedDev& dev : devs.Entries()) {
        for (size_t i = 0; i < std::size(kResultFields); ++i) {
            if (i > 0)
                out += ',';
            if (i == kResultField)
                out += std::to_string(dev.result); // a number, never taken for a formula
            else
                AppendCsvText(out, kResultFields[i].text(dev));
        }
        out += "\r\n";
    }
    return out;
}

std::string JsonText(const SelectedDevs& devs)
{
    Json::Value list(Json::arrayValue);
    for (const SelectedDev& dev : devs.Entries()) {
        Json::Value object(Json::objectValue);
        for (size_t i = 0; i < std::size(kResultFields); ++i) {
            if (i == kResultField)
                object[kResultFields[i].name] = dev.result;
            else
                object[kResultFields[i].name] = Utf8Text(kResultFields[i].text(dev));
        }
        list.append(object);
    }
    return StyledJsonText(list);
}

} // namespace

ResultsFormat ResultsFormatForPath(const std::string& path)
{
    static constexpr std::string_view kJson = ".json";
    if (path.size() < kJson.size())
        return ResultsFormat::Csv;
    const std::string_view end = std::string_view(path).substr(path.size() - kJson.size());
    const bool json = std::equal(end.begin(), end.end(), kJson.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    return json ? ResultsFormat::Json : ResultsFormat::Csv;
}

std::string FormatResults(const SelectedDevs& devs, ResultsFormat format)
{
    return format == ResultsFormat::Json ? JsonText(devs) : CsvText(devs);
}
