#include "site/SiteFetch.h"

#include "jsondoc/JsonTree.h"
#include "jsondoc/PlainJsonReader.h"
#include "operations/DeviceOperation.h"

#include <ctime>

namespace {

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

DeviceOutcome EvaluateSiteReply(int jobResult, const std::string& reply)
{
    if (jobResult != kTransferOk)
        return {jobResult, "ERROR"};
    // Devices write plain JSON, which the quick reader takes alone; anything else the full reader
    // judges (a fetch of a whole site would spend most of its time there).
    if (PlainJsonReader().Check(reply))
        return {0, "OK"};
    Json::Value value;
    std::string errors;
    if (JsonTree::ParseJson(reply, value, errors) != JsonTree::ParseResult::Parsed)
        return {-1, kSiteReplyNotJsonStatus};
    return {0, "OK"};
}

} // namespace

bool FetchSiteConfigs(SelectedDevs& devs, JobQueue& queue, std::vector<SiteConfig>& configs)
{
    std::vector<std::string> replies;
    const auto evaluate = [](int jobResult, const std::string& reply, const SelectedDev&) {
        return EvaluateSiteReply(jobResult, reply);
    };
    if (!RunOnSelectedDevices<ConfigFetchBytesJobDesc>(
            devs, queue, "Site configuration fetch", [] { return std::optional<std::string>(std::string()); },
            evaluate, &replies))
        return false;
    const std::string at = UtcNow();
    configs.assign(devs.Size(), SiteConfig());
    for (size_t i = 0; i < configs.size(); ++i) {
        configs[i].address = devs.At(i).devInfo.ip;
        configs[i].port = devs.At(i).devInfo.httpPort;
        if (devs.At(i).status != kCancelledStatus)
            configs[i].fetchedAt = at;
        if (devs.At(i).result == 0) {
            configs[i].fetched = true;
            configs[i].text = std::move(replies[i]);
        }
    }
    return true;
}
