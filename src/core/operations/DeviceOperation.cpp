#include "operations/DeviceOperation.h"

#include "devices/ParseDecimalInt.h"

void PrepareDevice(const SelectedDev& dev, Device& device)
{
    device.address = dev.devInfo.ip;
    device.port = static_cast<uint16_t>(ParseDecimalInt(dev.devInfo.httpPort).value_or(0));
    device.user = dev.user;
    device.password = dev.password;
}

std::optional<int> FetchFromFirstDevice(SelectedDevs& devs, JobQueue& queue, const std::string& operation,
                                        JobFunction fetch, std::string& reply)
{
    ScopedBool operating(devs.operating);
    if (devs.Validate() != SelectedDevs::kListUsable)
        return std::nullopt;

    devs.devs.front().status.clear();
    ++devs.changeCounter;

    Device device;
    PrepareDevice(devs.devs.front(), device);
    Job job(fetch, &device, &reply);
    queue.Add(&job);
    WaitForJobs({&job}, queue, operation);

    // The operating flag kept the list as it was: the first entry is still the one fetched from.
    if (!devs.devs.empty()) {
        devs.devs.front().result = job.result;
        devs.devs.front().status = job.WasCancelled()          ? kCancelledStatus
                                   : job.result == kTransferOk ? "OK"
                                                               : "ERROR";
    }
    ++devs.changeCounter;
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
