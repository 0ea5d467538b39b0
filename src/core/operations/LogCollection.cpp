#include "operations/LogCollection.h"

#include "operations/DeviceOperation.h"

namespace {

using LogJobDesc = BoundJobDesc<&FetchLogJob>;

} // namespace

bool CollectLogs(SelectedDevs& devs, JobQueue& queue, const LogStore& store)
{
    static const std::string kNoInput;
    return RunOnSelectedDevices<LogJobDesc>(
        devs, queue, "Log collection", []() -> std::optional<std::string> { return kNoInput; },
        [&store](int jobResult, const std::string& reply, const SelectedDev& dev) -> DeviceOutcome {
            if (jobResult != kTransferOk)
                return {jobResult, "ERROR"};
            const std::string refused = store(dev, reply);
            if (!refused.empty())
                return {SelectedDev::kResultFailed, "ERROR - " + refused};
            return {SelectedDev::kResultOk, "OK"};
        });
}
