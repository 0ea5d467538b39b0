#include "operations/ConfigOperations.h"

#include "operations/DeviceOperation.h"

std::optional<int> FetchConfig(SelectedDevs& devs, JobQueue& queue, std::string& reply)
{
    return FetchFromFirstDevice(devs, queue, "Configuration fetch", &FetchConfigJob, reply);
}

bool UpdateConfig(SelectedDevs& devs, JobQueue& queue,
                  const std::function<std::optional<std::string>()>& prepareInput, PostBody body)
{
    const ReplyEvaluator rule = JsonReplyRule("config");
    if (body == PostBody::Bytes)
        return RunOnSelectedDevices<ConfigPostBytesJobDesc>(devs, queue, "Configuration update", prepareInput,
                                                            rule);
    return RunOnSelectedDevices<ConfigPostJobDesc>(devs, queue, "Configuration update", prepareInput, rule);
}
