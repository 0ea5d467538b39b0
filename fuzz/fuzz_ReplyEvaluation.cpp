// A device's reply of any content is judged OK, or an error with a status text; never a crash.
#include "operations/ReplyEvaluation.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const DeviceOutcome json = EvaluateJsonReply(0, reply, "127.0.0.2", "80", "config");
    if ((json.result == 0) != (json.status == "OK"))
        std::abort();
    const DeviceOutcome text = EvaluateTextReply(0, reply, "127.0.0.2", "80", "config");
    (void)text;
    return 0;
}
