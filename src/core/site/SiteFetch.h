#pragma once

#include <string>
#include <vector>

class JobQueue;
class SelectedDevs;

// One device's configuration from a site fetch.
struct SiteConfig
{
    std::string address; // the device it came from, as the list had it then
    std::string port;
    bool fetched = false;  // the device answered with a JSON text
    std::string text;      // that text, the bytes as the device sent them
    std::string fetchedAt; // when the fetch ended, UTC in ISO 8601 ("2026-12-13T19:58:00Z")
};

// Why what was fetched no longer fits the list (a change on all, a backup refuse to go on).
inline constexpr const char* kSiteListChangedText =
    "The device list changed since the configurations were fetched: fetch them again.";

// What a device whose reply is no JSON text (a login or error page) is told.
inline constexpr const char* kSiteReplyNotJsonStatus = "ERROR - the reply of config.php is not a JSON text";

// Fetches "config.php" from every selected device through the queue, as an operation (the lease,
// 16 transfers at a time, Cancel). Each device gets the configuration fetch's result: the
// transfer's code with "OK" or "ERROR" (an empty reply, as with refused credentials, is
// kTransferEmptyReply), and -1 with kSiteReplyNotJsonStatus for a reply that is no JSON text. A
// device that failed keeps that status and has no configuration in configs (position i: device i).
// Returns false when the operation did not start.
bool FetchSiteConfigs(SelectedDevs& devs, JobQueue& queue, std::vector<SiteConfig>& configs);
