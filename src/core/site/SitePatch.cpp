#include "site/SitePatch.h"

#include "operations/DeviceOperation.h"
#include "site/ConfigLeaves.h"

MergePatchResult PreviewSitePatch(const std::vector<SiteConfig>& configs, const std::string& patch,
                                  std::vector<SitePatchPreview>& previews)
{
    std::string probe;
    if (ApplyMergePatch("{}", patch, probe) == MergePatchResult::PatchNotJson)
        return MergePatchResult::PatchNotJson;
    std::vector<SitePatchPreview> made(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        SitePatchPreview& preview = made[i];
        preview.address = configs[i].address;
        preview.port = configs[i].port;
        if (!configs[i].fetched ||
            ApplyMergePatch(configs[i].text, patch, preview.text) != MergePatchResult::Merged)
            continue;
        preview.merged = true;
        if (preview.text == configs[i].text)
            continue;
        ConfigLeaves before, after;
        ReadConfigLeaves(configs[i].text, before);
        ReadConfigLeaves(preview.text, after);
        for (const PathChange& change : ChangedPaths(before, after))
            preview.changes.push_back({change.path, change.before ? *change.before : std::string(),
                                       change.after ? *change.after : std::string()});
    }
    previews = std::move(made);
    return MergePatchResult::Merged;
}

bool ApplySitePatch(SelectedDevs& devs, JobQueue& queue, const std::vector<SitePatchPreview>& previews,
                    std::string& error)
{
    const auto prepare = [&]() -> std::optional<std::vector<OwnInput>> {
        if (previews.size() != devs.Size()) {
            error = kSiteListChangedText;
            return std::nullopt;
        }
        std::vector<OwnInput> inputs(previews.size());
        for (size_t i = 0; i < previews.size(); ++i) {
            const SelectedDev& dev = devs.At(i);
            if (dev.devInfo.ip != previews[i].address || dev.devInfo.httpPort != previews[i].port) {
                error = kSiteListChangedText;
                return std::nullopt;
            }
            if (!previews[i].merged)
                continue; // not fetched: keeps its status
            if (previews[i].changes.empty())
                inputs[i].skipped = DeviceOutcome{0, kSiteUnchangedStatus};
            else
                inputs[i].input = previews[i].text;
        }
        return inputs;
    };
    // The merged text goes as the preview showed it, byte for byte.
    return RunWithOwnInputs<ConfigPostBytesJobDesc>(devs, queue, "Change on all", prepare,
                                                    JsonReplyRule("config"));
}
