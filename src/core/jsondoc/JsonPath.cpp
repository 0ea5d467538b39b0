#include "jsondoc/JsonPath.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

bool PlainName(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (c == '.' || c == '[' || c == ']' || c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// One step of a path: a member name or an element index.
struct Step
{
    std::string name;
    std::optional<size_t> index;
};

// Reads a JSON string that begins at path[pos] (a quote); pos ends after its closing quote.
std::optional<std::string> ReadQuoted(std::string_view path, size_t& pos)
{
    size_t end = pos + 1;
    while (end < path.size() && path[end] != '"')
        end += path[end] == '\\' ? 2 : 1;
    if (end >= path.size())
        return std::nullopt;
    const std::string token(path.substr(pos, end + 1 - pos));
    Json::Value text;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(token.data(), token.data() + token.size(), &text, &errors) || !text.isString())
        return std::nullopt;
    pos = end + 1;
    return text.asString();
}

// The step in brackets at path[pos] ("[2]" or "[\"name\"]"); pos ends after the bracket.
std::optional<Step> ReadBracket(std::string_view path, size_t& pos)
{
    ++pos;
    Step step;
    if (pos < path.size() && path[pos] == '"') {
        std::optional<std::string> name = ReadQuoted(path, pos);
        if (!name)
            return std::nullopt;
        step.name = std::move(*name);
    } else {
        size_t index = 0;
        const size_t digits = pos;
        for (; pos < path.size() && path[pos] >= '0' && path[pos] <= '9'; ++pos) {
            if (index > (SIZE_MAX - 9) / 10)
                return std::nullopt;
            index = index * 10 + static_cast<size_t>(path[pos] - '0');
        }
        if (pos == digits)
            return std::nullopt;
        step.index = index;
    }
    if (pos >= path.size() || path[pos] != ']')
        return std::nullopt;
    ++pos;
    return step;
}

std::optional<std::vector<Step>> ReadSteps(std::string_view path)
{
    std::vector<Step> steps;
    size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == '[') {
            std::optional<Step> step = ReadBracket(path, pos);
            if (!step)
                return std::nullopt;
            steps.push_back(std::move(*step));
            continue;
        }
        if (!steps.empty() && path[pos++] != '.')
            return std::nullopt;
        const size_t end = std::min(path.find_first_of(".[", pos), path.size());
        std::string name(path.substr(pos, end - pos));
        if (!PlainName(name))
            return std::nullopt; // written in brackets
        steps.push_back({std::move(name), std::nullopt});
        pos = end;
    }
    if (steps.empty())
        return std::nullopt;
    return steps;
}

} // namespace

std::string JsonPathMember(const std::string& parentPath, const std::string& name)
{
    std::string path = parentPath;
    AppendJsonPathMember(path, name);
    return path;
}

std::string JsonPathElement(const std::string& parentPath, size_t index)
{
    std::string path = parentPath;
    AppendJsonPathElement(path, index);
    return path;
}

void AppendJsonPathMember(std::string& path, std::string_view name)
{
    if (PlainName(name)) {
        if (!path.empty())
            path += '.';
        path += name;
        return;
    }
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    path += '[';
    path += Json::writeString(builder, Json::Value(name.data(), name.data() + name.size()));
    path += ']';
}

void AppendJsonPathElement(std::string& path, size_t index)
{
    char digits[24];
    char* end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    path += '[';
    path.append(digits, end);
    path += ']';
}

JsonPathSet SetJsonPath(Json::Value& root, std::string_view path, const Json::Value& value)
{
    const std::optional<std::vector<Step>> steps = ReadSteps(path);
    if (!steps)
        return JsonPathSet::BadPath;
    Json::Value* at = &root;
    for (const Step& step : *steps) {
        if (step.index) {
            if (!at->isArray())
                return JsonPathSet::NotContainer;
            if (*step.index > at->size())
                return JsonPathSet::IndexOutOfRange;
            at = &(*at)[static_cast<Json::ArrayIndex>(*step.index)];
        } else {
            if (!at->isObject() && !at->isNull())
                return JsonPathSet::NotContainer;
            at = &(*at)[step.name];
        }
    }
    *at = value;
    return JsonPathSet::Set;
}
