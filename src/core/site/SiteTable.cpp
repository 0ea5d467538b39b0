#include "site/SiteTable.h"

#include "common/TextEncoding.h"
#include "jsondoc/JsonStyledWriter.h"

#include <json/value.h>

namespace {

std::string CsvTable(const SiteComparison& comparison, const std::vector<std::string>& labels, bool all)
{
    std::string out = "path";
    for (const std::string& label : labels) {
        out += ',';
        AppendCsvText(out, label);
    }
    out += "\r\n";
    for (const SiteComparison::Row* row : comparison.Shown(all)) {
        AppendCsvText(out, row->path);
        for (const SiteComparison::Cell& cell : row->cells) {
            out += ',';
            if (cell.present)
                AppendCsvText(out, cell.value);
        }
        out += "\r\n";
    }
    return out;
}

std::string JsonTable(const SiteComparison& comparison, const std::vector<std::string>& labels, bool all)
{
    Json::Value devices(Json::arrayValue);
    for (const std::string& label : labels)
        devices.append(Utf8Text(label));
    Json::Value rows(Json::arrayValue);
    for (const SiteComparison::Row* row : comparison.Shown(all)) {
        Json::Value cells(Json::arrayValue);
        for (const SiteComparison::Cell& cell : row->cells) {
            Json::Value c(Json::objectValue);
            c["value"] = cell.present ? Json::Value(Utf8Text(cell.value)) : Json::Value();
            c["uncommon"] = cell.uncommon;
            cells.append(c);
        }
        Json::Value r(Json::objectValue);
        r["path"] = Utf8Text(row->path);
        r["cells"] = cells;
        rows.append(r);
    }
    Json::Value root(Json::objectValue);
    root["devices"] = devices;
    root["rows"] = rows;
    return StyledJsonText(root);
}

} // namespace

std::string FormatSiteTable(const SiteComparison& comparison, const std::vector<std::string>& labels,
                            bool all, ResultsFormat format)
{
    return format == ResultsFormat::Json ? JsonTable(comparison, labels, all)
                                         : CsvTable(comparison, labels, all);
}
