#pragma once

#include <string>

// What an operation writes back into a selected device once its job has ended.
struct DeviceOutcome
{
    int result = 0;
    std::string status;
};

// Rule for pages that answer a JSON object with "status" (configuration update, gong delete, power
// off, password change): transfer failure, empty reply, not JSON, "status" other than 0 (a missing
// member counts as -999; a member that is not an integer, or a reply that is not an object, counts
// as an error status), else "OK". Failures are logged; failureFormat takes the address and port.
DeviceOutcome EvaluateJsonReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* failureFormat);

// Rule for uploads whose reply text is shown as the status (gong, firmware).
DeviceOutcome EvaluateTextReply(int jobResult, const std::string& reply, const std::string& ip,
                                const std::string& port, const char* failureFormat);
