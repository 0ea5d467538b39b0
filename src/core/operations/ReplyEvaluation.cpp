#include "operations/ReplyEvaluation.h"

#include "devices/SelectedDev.h"
#include "log/CLog.h"
#include "transfer/Device.h"

#include <json/json.h>

#include <exception>
#include <optional>

namespace {

DeviceOutcome Failed(const char* status)
{
    return {SelectedDev::kResultFailed, status};
}

// The checks both rules start with: the transfer failed, or the device answered nothing.
std::optional<DeviceOutcome> TransferFailure(int jobResult, const std::string& reply, const std::string& ip,
                                             const std::string& port, const char* failureFormat)
{
    if (jobResult != kTransferOk) {
        CLog::Instance()->Log(failureFormat, ip.c_str(), port.c_str());
        return Failed("ERROR - failed to POST");
    }
    if (reply.empty()) {
        LOG("Empty/no response from %s:%s", ip.c_str(), port.c_str());
        return Failed("ERROR - empty/no response");
    }
    return std::nullopt;
}

} // namespace

DeviceOutcome EvaluateJsonReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* failureFormat)
{
    if (auto failure = TransferFailure(jobResult, reply, ip, port, failureFormat))
        return *failure;
    Json::Value root;
    bool parsed = false;
    try {
        parsed = Json::Reader().parse(reply, root, true);
    } catch (const std::exception&) {
        // The reader throws instead of reporting when a reply nests too deep.
    }
    if (!parsed) {
        LOG("Failed to parse response (JSON) from %s:%s", ip.c_str(), port.c_str());
        return Failed("ERROR - could not parse JSON");
    }
    int status = -999;
    bool readable = root.isObject();
    if (readable && root.isMember("status")) {
        const Json::Value& member = root["status"];
        readable = member.isInt();
        if (readable)
            status = member.asInt();
    }
    if (!readable || status != 0) {
        LOG("JSON status in response from %s:%s = %d", ip.c_str(), port.c_str(), readable ? status : -999);
        return Failed("ERROR - error status in JSON");
    }
    return {SelectedDev::kResultOk, "OK"};
}

DeviceOutcome EvaluateTextReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* failureFormat)
{
    if (auto failure = TransferFailure(jobResult, reply, ip, port, failureFormat))
        return *failure;
    return {SelectedDev::kResultOk, reply};
}
