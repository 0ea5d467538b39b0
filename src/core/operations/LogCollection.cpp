#include "operations/LogCollection.h"

#include "operations/DeviceOperation.h"

namespace {

using LogJobDesc = BoundJobDesc<&FetchLogJob>;

} // namespace

bool CollectLogs(SelectedDevs& devs, JobQueue& queue, const LogStore& store)
{
    static const std::string kNoInput;
    return RunOnSelectedDevices<LogJobDesc>(
        devs, queue, []() -> std::optional<std::string> { return kNoInput; },
        [&store](int jobResult, const std::string& reply, const SelectedDev& dev) -> DeviceOutcome {
            if (jobResult != 0)
                return {jobResult, "ERROR"};
            const std::string refused = store(dev, reply);
            if (!refused.empty())
                return {-1, "ERROR - " + refused};
            return {0, "OK"};
        });
}
