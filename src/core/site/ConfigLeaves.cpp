#include "site/ConfigLeaves.h"

#include "jsondoc/JsonPath.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>

namespace {

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

void Flatten(const Json::Value& value, const std::string& path, ConfigLeaves& out)
{
    const bool container = value.isObject() || value.isArray();
    if (!container || value.empty()) {
        out.cells.emplace(path, Compact(value));
        out.leafOrder.push_back(path);
        return;
    }
    out.cells.emplace(path, value.isObject() ? "{...}" : "[...]");
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            Flatten(value[i], JsonPathElement(path, i), out);
        return;
    }
    for (auto it = value.begin(); it != value.end(); ++it)
        Flatten(*it, JsonPathMember(path, it.name()), out);
}

bool IsFilledContainer(const std::string& cell)
{
    return cell == "{...}" || cell == "[...]";
}

} // namespace

bool ReadConfigLeaves(const std::string& text, ConfigLeaves& leaves)
{
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return false;
    leaves = ConfigLeaves();
    Flatten(value, std::string(), leaves);
    return true;
}

std::vector<PathChange> ChangedPaths(const ConfigLeaves& before, const ConfigLeaves& after)
{
    std::vector<PathChange> changes;
    for (const std::string& path : after.leafOrder) {
        const std::string* was = before.Find(path);
        const std::string* is = after.Find(path);
        if (!was || *was != *is)
            changes.push_back({path, was, is});
    }
    for (const std::string& path : before.leafOrder) {
        const std::string* is = after.Find(path);
        if (!is || IsFilledContainer(*is)) // not a leaf of after
            changes.push_back({path, before.Find(path), is});
    }
    return changes;
}
