#pragma once

#include <string>

// The status of a device that answered nothing: its transfer ended well, but the reply was empty.
// A device that refuses the credentials answers so too.
inline constexpr const char* kEmptyReplyStatus = "ERROR - empty/no response";

// What an operation writes back into a selected device once its job has ended.
struct DeviceOutcome
{
    int result = 0;
    std::string status;
};

// How a page's JSON rule differs from the configuration update's.
struct JsonRuleOptions
{
    // The failure line ends in the transfer's result code: "..., curl status = <code>".
    bool failureLineHasCode = false;
    // An error status is followed by the reply's "msg" member as text, or "[]" when it has none:
    // "ERROR - error status in JSON, <msg>".
    bool statusWithMessage = false;
};

// Rule for pages that answer a JSON object with "status" (configuration update, gong delete, power
// off, password change): transfer failure, empty reply, not JSON, "status" other than 0 (a missing
// member counts as -999; a member that is not an integer, or a reply that is not an object, counts
// as an error status), else "OK". Failures are logged; a failed transfer as
// "Failed to POST <posted> to <ip>:<port>".
DeviceOutcome EvaluateJsonReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* posted, JsonRuleOptions options = {});

// Rule for "poweroff.php": a reply cut off by the device going down (kTransferNoReply,
// kTransferCutShort) counts as "OK" (logged as ignored); any other failure is logged with curl's code; a
// complete reply is judged like any JSON reply.
DeviceOutcome EvaluatePoweroffReply(int jobResult, const std::string& reply, const std::string& ip,
                                    const std::string& port);

// Rule for uploads whose reply text is shown as the status (gong, firmware). An error page (the
// transfer gave kTransferHttpError) is shown too, with that code as the result: the device failed.
// Failed transfers are logged as EvaluateJsonReply logs them.
DeviceOutcome EvaluateTextReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* posted);
