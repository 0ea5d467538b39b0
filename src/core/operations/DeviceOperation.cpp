#include "operations/DeviceOperation.h"

#include "devices/ParseDecimalInt.h"

void PrepareDevice(const SelectedDev& dev, Device& device)
{
    device.address = dev.devInfo.ip;
    device.port = static_cast<uint16_t>(ParseDecimalInt(dev.devInfo.httpPort).value_or(0));
    device.user = dev.user;
    device.password = dev.password;
}

void operation_run::ClearRunStatuses(SelectedDevs::OperationLease& lease, const Inputs& run)
{
    const size_t count = run.inputs.size();
    const auto runs = [&](size_t i) { return run.inputs[i] != nullptr || run.skipped[i].has_value(); };
    for (size_t first = 0; first < count;) {
        if (!runs(first)) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < count && runs(last + 1))
            ++last;
        lease.ClearStatuses(first, last);
        first = last + 1;
    }
}

std::optional<int> FetchFromFirstDevice(SelectedDevs& devs, JobQueue& queue, const std::string& operation,
                                        JobFunction fetch, std::string& reply)
{
    SelectedDevs::OperationLease lease(devs);
    if (devs.Validate() != SelectedDevs::kListUsable)
        return std::nullopt;

    lease.ClearStatuses(0, 0);
    Device device;
    PrepareDevice(devs.At(0), device);
    Job job(fetch, &device, &reply);
    queue.Add(&job);
    WaitForJobs({&job}, queue, operation);

    // The lease kept the list as it was: the first entry is still the one fetched from.
    lease.SetOutcome(0, job.result,
                     job.WasCancelled()          ? kCancelledStatus
                     : job.result == kTransferOk ? "OK"
                                                 : "ERROR");
    return job.result;
}

ReplyEvaluator JsonReplyRule(const char* posted, JsonRuleOptions options)
{
    return [posted, options](int jobResult, const std::string& reply, const SelectedDev& dev) {
        return EvaluateJsonReply(jobResult, reply, dev.devInfo.ip, dev.devInfo.httpPort, posted, options);
    };
}

ReplyEvaluator PoweroffReplyRule()
{
    return [](int jobResult, const std::string& reply, const SelectedDev& dev) {
        return EvaluatePoweroffReply(jobResult, reply, dev.devInfo.ip, dev.devInfo.httpPort);
    };
}

ReplyEvaluator TextReplyRule(const char* posted)
{
    return [posted](int jobResult, const std::string& reply, const SelectedDev& dev) {
        return EvaluateTextReply(jobResult, reply, dev.devInfo.ip, dev.devInfo.httpPort, posted);
    };
}
