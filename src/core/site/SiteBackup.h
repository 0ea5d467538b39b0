#pragma once

#include "site/SiteFetch.h"

#include <optional>
#include <string>
#include <vector>

class JobQueue;
class SelectedDevs;

// A backup of a site: a folder of its own holding each fetched configuration exactly as the device
// sent it, in a file named after the device's serial number (its address and port when the serial
// is unknown), and "site.json", which lists every device of the fetch.
struct SiteBackupEntry
{
    std::string serialNumber;
    std::string address;
    std::string port;
    std::string name;
    std::string firmware;
    std::string file; // the configuration's file in the folder; empty: the fetch failed
    std::string fetchedAt;
    int result = 0;
    std::string status;
};

inline constexpr const char* kSiteListingName = "site.json";

// The name of a backup folder made now: "site-YYYYMMDD-HHMMSS" (local time).
std::string DefaultSiteBackupName();

// Makes the folder dir (owner only; its parents as needed, never an existing folder) and writes the
// backup of the fetch into it, each file owner only and written whole or not at all. Returns an
// empty text, or why the backup was not made.
std::string SaveSiteBackup(const std::string& dir, const SelectedDevs& devs,
                           const std::vector<SiteConfig>& configs);

// Reads a backup's listing; an empty text, or why it cannot be read.
std::string ReadSiteBackup(const std::string& dir, std::vector<SiteBackupEntry>& entries);

// What a restore gives one device of the list.
struct SiteRestoreItem
{
    std::string address; // the device, as the list had it when the plan was made
    std::string port;
    bool found = false;     // the backup has a configuration for it
    bool byAddress = false; // matched by address and port: the backup has no serial number for it
    std::string file;
    std::string text;        // the configuration's bytes
    size_t changedPaths = 0; // against the device's configuration now (PreviewSiteRestore)
    bool compared = false;   // changedPaths was counted
};

// The status of a device that the backup has nothing for; it is not posted to (result -1).
inline constexpr const char* kSiteNoBackupStatus = "ERROR - no configuration in the backup";
// What the status of a device matched by address and port says after its own.
inline constexpr const char* kSiteMatchedByAddressNote = " (matched by address and port)";

// Finds each selected device's configuration in the backup: by serial number, or by address and
// port where the backup has no serial number for that address. Returns an empty text, or why the
// backup cannot be used (the listing, or a file it names, cannot be read).
std::string PlanSiteRestore(const std::string& dir, const SelectedDevs& devs,
                            std::vector<SiteRestoreItem>& plan);

// Counts for each device how many paths the restore would change, against its fetched
// configuration (position i: device i).
void PreviewSiteRestore(const std::vector<SiteConfig>& configs, std::vector<SiteRestoreItem>& plan);

// Posts each device its configuration from the backup with the configuration update's rules, the
// bytes as they are. A device without one gets -1 and kSiteNoBackupStatus and is not contacted; one
// matched by address has kSiteMatchedByAddressNote after its status. The plan must be of the list
// as it is now, else nothing starts and false comes back with the reason in error.
bool RestoreSite(SelectedDevs& devs, JobQueue& queue, const std::vector<SiteRestoreItem>& plan,
                 std::string& error);
