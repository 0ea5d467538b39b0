#pragma once

#include "site/JsonMergePatch.h"
#include "site/SiteFetch.h"

#include <string>
#include <vector>

class JobQueue;
class SelectedDevs;

// One device's part of a change on all.
struct SitePatchPreview
{
    std::string address; // the device, as the fetch had it
    std::string port;
    bool merged = false; // its configuration was fetched and the patch applied to it
    std::string text;    // what it gets: its own configuration merged with the patch
    struct Change
    {
        std::string path;
        std::string before; // the value as compact JSON; empty: the path was not there
        std::string after;  // empty: the path is gone
    };
    std::vector<Change> changes; // none: the patch leaves the device as it is
};

// The status of a device that a change on all leaves as it is; it is not posted to.
inline constexpr const char* kSiteUnchangedStatus = "OK - unchanged";

// Applies a JSON merge patch to each fetched configuration (position i: device i) and lists what
// changes where. PatchNotJson when the patch is not JSON (previews are then left alone).
MergePatchResult PreviewSitePatch(const std::vector<SiteConfig>& configs, const std::string& patch,
                                  std::vector<SitePatchPreview>& previews);

// Posts each device its own merged configuration to "config_update.php" with the configuration
// update's rules. A device the patch leaves as it is gets 0 and kSiteUnchangedStatus without a
// post; a device that was not fetched keeps its result and status. The previews must be of the
// list as it is now (the same devices in the same places), else nothing starts and false comes back
// with the reason in error.
bool ApplySitePatch(SelectedDevs& devs, JobQueue& queue, const std::vector<SitePatchPreview>& previews,
                    std::string& error);
