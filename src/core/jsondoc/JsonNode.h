#pragma once

#include <cstdint>
#include <string>

// Value types of a node, numbered as jsoncpp numbers Json::ValueType.
enum JsonNodeType : uint8_t
{
    JsonNull = 0,
    JsonInt = 1,
    JsonUInt = 2,
    JsonReal = 3,
    JsonString = 4,
    JsonBool = 5,
    JsonArray = 6,
    JsonObject = 7,
};

// The payload of one node of the JSON document tree. Only the value field of the current type is
// meaningful; the others keep whatever they last held (a type change never clears them).
struct JsonNode
{
    uint8_t type = JsonNull;
    bool boolValue = false;
    int64_t intValue = 0; // signed for JsonInt, the same 64 bits read as unsigned for JsonUInt
    double realValue = 0.0;
    std::string stringValue;
    std::string name;
    bool stale = false; // set on every node before a re-parse; what is still stale afterwards goes

    bool HasValue() const { return type >= JsonInt && type <= JsonBool; }
    bool IsContainer() const { return type == JsonArray || type == JsonObject; }
};

// Text of a tree node: the name, and for scalars ": " and the value (integers "%lli" / "%llu", reals
// "%.15g" with the decimal separator of the current C locale, strings as they are, booleans
// "true"/"false").
std::string NodeCaption(const JsonNode& node);

// Appends the value part of a caption (empty for null, array and object).
void AppendNodeValueText(const JsonNode& node, std::string& out);
