#include "jsondoc/JsonNode.h"

#include <cinttypes>
#include <cstdio>

void AppendNodeValueText(const JsonNode& node, std::string& out)
{
    char buf[64];
    int len = 0;
    switch (node.type) {
    case JsonInt:
        len = std::snprintf(buf, sizeof(buf), "%lli", static_cast<long long>(node.intValue));
        break;
    case JsonUInt:
        len = std::snprintf(buf, sizeof(buf), "%llu", static_cast<unsigned long long>(node.intValue));
        break;
    case JsonReal:
        len = std::snprintf(buf, sizeof(buf), "%.15g", node.realValue);
        break;
    case JsonString:
        out += node.stringValue;
        return;
    case JsonBool:
        out += node.boolValue ? "true" : "false";
        return;
    default:
        return;
    }
    if (len > 0)
        out.append(buf, static_cast<size_t>(len));
}

std::string NodeCaption(const JsonNode& node)
{
    std::string caption = node.name;
    if (node.HasValue()) {
        caption += ": ";
        AppendNodeValueText(node, caption);
    }
    return caption;
}
