#include "site/ConfigLeaves.h"

#include "jsondoc/JsonPath.h"
#include "jsondoc/PlainJsonReader.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <charconv>
#include <iterator>
#include <memory>

namespace {

const std::string kFilledObject = "{...}";
const std::string kFilledArray = "[...]";

// The writer a leaf that carries comments goes through: it writes them beside the value.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool HasComment(const Json::Value& value)
{
    return value.hasComment(Json::commentBefore) || value.hasComment(Json::commentAfterOnSameLine) ||
           value.hasComment(Json::commentAfter);
}

// A string as Compact writes it with emitUTF8: quotes, backslashes and control characters escaped,
// every other byte as it is.
void AppendQuoted(std::string& out, const char* begin, const char* end)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char* c = begin; c != end; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        switch (*c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += *c;
            }
        }
    }
    out += '"';
}

template <class Number> void AppendNumber(std::string& out, Number n)
{
    char digits[24];
    out.append(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr);
}

// A leaf as Compact writes it, without building a writer for each: a large configuration has
// tens of thousands of leaves.
void WriteLeaf(const Json::Value& value, std::string& cell)
{
    cell.clear();
    if (HasComment(value)) {
        cell = Compact(value);
        return;
    }
    switch (value.type()) {
    case Json::nullValue:
        cell = "null";
        break;
    case Json::intValue:
        AppendNumber(cell, value.asLargestInt());
        break;
    case Json::uintValue:
        AppendNumber(cell, value.asLargestUInt());
        break;
    case Json::realValue:
        cell = Json::valueToString(value.asDouble(), 17, Json::PrecisionType::significantDigits);
        break;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (value.getString(&begin, &end))
            AppendQuoted(cell, begin, end);
        break;
    }
    case Json::booleanValue:
        cell = value.asBool() ? "true" : "false";
        break;
    case Json::arrayValue:
        cell = "[]";
        break;
    case Json::objectValue:
        cell = "{}";
        break;
    }
}

void Walk(const Json::Value& value, std::string& path, std::string& cell, const ConfigCellVisitor& visit)
{
    const bool container = value.isObject() || value.isArray();
    if (!container || value.empty()) {
        WriteLeaf(value, cell);
        visit(path, cell, true);
        return;
    }
    const size_t length = path.size();
    if (value.isArray()) {
        visit(path, kFilledArray, false);
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            AppendJsonPathElement(path, i);
            Walk(value[i], path, cell, visit);
            path.resize(length);
        }
        return;
    }
    visit(path, kFilledObject, false);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const char* end = nullptr;
        const char* name = it.memberName(&end);
        AppendJsonPathMember(path, std::string_view(name, static_cast<size_t>(end - name)));
        Walk(*it, path, cell, visit);
        path.resize(length);
    }
}

// A leaf as Compact writes what jsoncpp reads from the same text.
void WritePlainLeaf(const PlainJsonReader::Node& node, std::string& cell)
{
    switch (node.kind) {
    case PlainJsonReader::Kind::Integer:
        cell.assign(node.text == "-0" ? std::string_view("0") : node.text);
        break;
    case PlainJsonReader::Kind::Real: {
        double value = 0;
        std::from_chars(node.text.data(), node.text.data() + node.text.size(), value);
        cell = Json::valueToString(value, 17, Json::PrecisionType::significantDigits);
        break;
    }
    case PlainJsonReader::Kind::String:
        if (node.escaped) {
            const std::string value = PlainJsonReader::Unescaped(node.text);
            cell.clear();
            AppendQuoted(cell, value.data(), value.data() + value.size());
        } else {
            cell.assign(node.text); // nothing in it that the writer escapes
        }
        break;
    case PlainJsonReader::Kind::Object:
        cell = "{}";
        break;
    case PlainJsonReader::Kind::Array:
        cell = "[]";
        break;
    default: // null, true, false
        cell.assign(node.text);
    }
}

void WalkPlain(const PlainJsonReader& json, const PlainJsonReader::Node& node, std::string& path,
               std::string& cell, const ConfigCellVisitor& visit)
{
    const bool array = node.kind == PlainJsonReader::Kind::Array;
    if ((!array && node.kind != PlainJsonReader::Kind::Object) || node.first == node.last) {
        WritePlainLeaf(node, cell);
        visit(path, cell, true);
        return;
    }
    visit(path, array ? kFilledArray : kFilledObject, false);
    const size_t length = path.size();
    for (uint32_t i = node.first; i < node.last; ++i) {
        const PlainJsonReader::Node& child = json.At(json.Children()[i]);
        if (array)
            AppendJsonPathElement(path, i - node.first);
        else
            AppendJsonPathMember(path, child.name);
        WalkPlain(json, child, path, cell, visit);
        path.resize(length);
    }
}

bool IsFilledContainer(const std::string& cell)
{
    return cell == kFilledObject || cell == kFilledArray;
}

} // namespace

bool WalkConfigCells(std::string_view text, const ConfigCellVisitor& visit)
{
    std::string path;
    std::string cell;
    // Devices write plain JSON: the quick reader takes it, jsoncpp reads everything else.
    PlainJsonReader plain;
    if (plain.Read(text)) {
        WalkPlain(plain, plain.Root(), path, cell, visit);
        return true;
    }
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return false;
    Walk(value, path, cell, visit);
    return true;
}

bool ReadConfigLeaves(const std::string& text, ConfigLeaves& leaves)
{
    ConfigLeaves read;
    const bool json =
        WalkConfigCells(text, [&read](const std::string& path, const std::string& cell, bool leaf) {
            read.cells.emplace(path, cell);
            if (leaf)
                read.leafOrder.push_back(path);
        });
    if (json)
        leaves = std::move(read);
    return json;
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
