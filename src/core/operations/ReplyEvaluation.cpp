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

void LogPostFailed(int jobResult, const std::string& ip, const std::string& port, const char* posted,
                   bool withCode)
{
    if (withCode)
        LOG("Failed to POST %s to %s:%s, curl status = %d", posted, ip.c_str(), port.c_str(), jobResult);
    else
        LOG("Failed to POST %s to %s:%s", posted, ip.c_str(), port.c_str());
}

// The checks both rules start with: the transfer failed, or the device answered nothing.
std::optional<DeviceOutcome> TransferFailure(int jobResult, const std::string& reply, const std::string& ip,
                                             const std::string& port, const char* posted,
                                             bool failureLineHasCode = false)
{
    if (jobResult != kTransferOk) {
        LogPostFailed(jobResult, ip, port, posted, failureLineHasCode);
        return Failed("ERROR - failed to POST");
    }
    if (reply.empty()) {
        LOG("Empty/no response from %s:%s", ip.c_str(), port.c_str());
        return Failed(kEmptyReplyStatus);
    }
    return std::nullopt;
}

// The "msg" member of an error reply as the user reads it: a text as it is, any other value as
// compact JSON, "[]" when there is none.
std::string ReplyMessage(const Json::Value& root)
{
    static constexpr char kMsg[] = "msg";
    const Json::Value* msg = root.isObject() ? root.find(kMsg, kMsg + sizeof(kMsg) - 1) : nullptr;
    if (!msg || msg->isNull())
        return "[]";
    if (msg->isString())
        return msg->asString();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, *msg);
}

} // namespace

DeviceOutcome EvaluateJsonReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* posted, JsonRuleOptions options)
{
    if (auto failure = TransferFailure(jobResult, reply, ip, port, posted, options.failureLineHasCode))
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
        if (options.statusWithMessage)
            return {SelectedDev::kResultFailed, "ERROR - error status in JSON, " + ReplyMessage(root)};
        return Failed("ERROR - error status in JSON");
    }
    return {SelectedDev::kResultOk, "OK"};
}

DeviceOutcome EvaluatePoweroffReply(int jobResult, const std::string& reply, const std::string& ip,
                                    const std::string& port)
{
    if (jobResult == kTransferNoReply || jobResult == kTransferCutShort) {
        LOG("Ignoring POST poweroff to %s:%s status = %d", ip.c_str(), port.c_str(), jobResult);
        return {SelectedDev::kResultOk, "OK"};
    }
    JsonRuleOptions options;
    options.failureLineHasCode = true;
    return EvaluateJsonReply(jobResult, reply, ip, port, "poweroff", options);
}

DeviceOutcome EvaluateTextReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* posted)
{
    // The device refused the upload with an error page (a login page, "not found", a server
    // error): a failure, and the page says why.
    if (jobResult == kTransferHttpError && !reply.empty()) {
        LogPostFailed(jobResult, ip, port, posted, false);
        return {kTransferHttpError, reply};
    }
    if (auto failure = TransferFailure(jobResult, reply, ip, port, posted))
        return *failure;
    return {SelectedDev::kResultOk, reply};
}
