#include "devices/ResultsExport.h"

#include "common/TextEncoding.h"
#include "devices/SelectedDevs.h"
#include "jsondoc/JsonStyledWriter.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// The fields of one device, in the order of the CSV columns.
struct ResultField
{
    const char* name;
    std::string (*text)(const SelectedDev& dev);
};

std::string Utf8(std::string_view bytes)
{
    return DisplayText(bytes).toStdString();
}

std::string StatusText(const SelectedDev& dev)
{
    std::string_view status = dev.status;
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.remove_suffix(1);
    return Utf8(status);
}

const ResultField kResultFields[] = {
    {"ip", [](const SelectedDev& dev) { return Utf8(dev.devInfo.ip); }},
    {"httpPort", [](const SelectedDev& dev) { return Utf8(dev.devInfo.httpPort); }},
    {"serialNumber", [](const SelectedDev& dev) { return Utf8(dev.devInfo.serialNumber); }},
    {"devName", [](const SelectedDev& dev) { return Utf8(dev.devInfo.devName); }},
    {"result", [](const SelectedDev& dev) { return std::to_string(dev.result); }},
    {"status", &StatusText},
};
constexpr size_t kResultField = 4; // the only number among them

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
void AppendCsvField(std::string& out, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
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

std::string CsvText(const SelectedDevs& devs)
{
    std::string out;
    const auto row = [&out](auto&& field) {
        for (size_t i = 0; i < std::size(kResultFields); ++i) {
            if (i > 0)
                out += ',';
            AppendCsvField(out, field(kResultFields[i]));
        }
        out += "\r\n";
    };
    row([](const ResultField& f) { return std::string(f.name); });
    for (const SelectedDev& dev : devs.devs)
        row([&dev](const ResultField& f) { return f.text(dev); });
    return out;
}

std::string JsonText(const SelectedDevs& devs)
{
    Json::Value list(Json::arrayValue);
    for (const SelectedDev& dev : devs.devs) {
        Json::Value object(Json::objectValue);
        for (size_t i = 0; i < std::size(kResultFields); ++i) {
            if (i == kResultField)
                object[kResultFields[i].name] = dev.result;
            else
                object[kResultFields[i].name] = kResultFields[i].text(dev);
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
