#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>

// Paths of values inside a JSON document: object members by name, joined with ".", and array
// elements as "[i]", as in "audio.zones[2].volume". A member whose name is empty or holds ".", "[",
// "]", '"' or a control character is written as ["name"], the name a JSON string.
std::string JsonPathMember(const std::string& parentPath, const std::string& name);
std::string JsonPathElement(const std::string& parentPath, size_t index);
// The same steps appended to a path in place: walks over large documents build each path in one
// buffer instead of a new string per value.
void AppendJsonPathMember(std::string& path, std::string_view name);
void AppendJsonPathElement(std::string& path, size_t index);

enum class JsonPathSet
{
    Set = 0,
    BadPath,         // not a path as JsonPathMember and JsonPathElement write them
    NotContainer,    // a step names a member of something that is not an object, or an element of a non-array
    IndexOutOfRange, // an element after the one past the last
};

// Sets the value at path in root. Missing members on the way become objects (null values too), and
// an element index may name an existing element or the one past the last.
JsonPathSet SetJsonPath(Json::Value& root, std::string_view path, const Json::Value& value);
