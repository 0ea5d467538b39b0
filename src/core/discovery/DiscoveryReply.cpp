#include "discovery/DiscoveryReply.h"

#include <json/reader.h>

#include <cstring>
#include <exception>

namespace {

const Json::Value* Member(const Json::Value& root, const char* key)
{
    return root.find(key, key + strlen(key));
}

// A member as text; arrays and objects have no text and give an empty one.
std::string MemberText(const Json::Value& root, const char* key)
{
    const Json::Value* v = Member(root, key);
    if (!v || v->isNull() || v->isArray() || v->isObject())
        return {};
    return v->asString();
}

std::string PortText(const Json::Value& root)
{
    const Json::Value* v = Member(root, "httpPort");
    if (!v)
        return {};
    constexpr double kMax = 4294967295.0;
    switch (v->type()) {
    case Json::intValue:
        return v->asInt64() >= 0 && v->asInt64() <= static_cast<Json::Int64>(kMax)
                   ? std::to_string(v->asInt64())
                   : std::string();
    case Json::uintValue:
        return v->asUInt64() <= static_cast<Json::UInt64>(kMax) ? std::to_string(v->asUInt64())
                                                                : std::string();
    case Json::realValue: {
        const double d = v->asDouble();
        // The comparisons are false for NaN.
        return d >= 0.0 && d <= kMax ? std::to_string(static_cast<uint32_t>(d)) : std::string();
    }
    case Json::booleanValue:
        return v->asBool() ? "1" : "0";
    default:
        return {};
    }
}

} // namespace

bool ParseDiscoveryReply(const std::string& datagram, const std::string& sourceIp, DevInfo& out)
{
    if (datagram.size() < 4 || memcmp(datagram.data(), kDiscoveryReplyMarker, 4) != 0)
        return false;
    out = DevInfo();
    out.ip = sourceIp;

    // Parsed from a string of its own: the reader may look one byte past the end of its input.
    const std::string text = datagram.substr(4);
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(text, root, true))
            return true;
    } catch (const std::exception&) {
        return true; // nesting beyond the reader's limit
    }
    if (!root.isObject())
        return true;

    out.devName = MemberText(root, "devName");
    out.serialNumber = MemberText(root, "sn");
    out.appVersion = MemberText(root, "appVersion");
    out.buildTimestamp = MemberText(root, "buildTimestamp");
    out.buildType = MemberText(root, "buildType");
    out.description = MemberText(root, "description");
    out.httpPort = PortText(root);
    out.cpuSerial = MemberText(root, "cpuSerial");
    out.MAC = MemberText(root, "MAC");
    return true;
}
