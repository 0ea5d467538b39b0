#include "site/SiteBackup.h"

#include "common/AtomicFile.h"
#include "devices/SelectedDevs.h"
#include "operations/DeviceOperation.h"
#include "paths/Paths.h"
#include "site/ConfigLeaves.h"
#include "transfer/TextFile.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Backup files hold configurations, listings and the like: no more than a device may send.
constexpr size_t kMaxFileBytes = Device::kMaxReplyBytes;

// A file name made of a device's own text (which the device chose): letters, digits, '.', '-'
// and '_' only, never hidden, and unique in the backup.
std::string FileNameFor(const std::string& base, std::set<std::string>& taken)
{
    std::string name;
    for (const char c : base)
        name +=
            (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_') ? c : '_';
    if (name.empty() || name.front() == '.')
        name = "device-" + name;
    std::string file = name + ".json";
    for (int n = 2; !taken.insert(file).second; ++n)
        file = name + "-" + std::to_string(n) + ".json";
    return file;
}

// A name that the listing gives for a file in the folder: a plain name, nothing outside.
bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool ReadFileIn(const std::string& dir, const std::string& name, std::string& bytes)
{
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadBytesFd(fd, bytes, kMaxFileBytes);
    close(fd);
    return ok;
}

Json::Value Listing(const SelectedDevs& devs, const std::vector<SiteConfig>& configs,
                    const std::vector<std::string>& files)
{
    Json::Value devices(Json::arrayValue);
    for (size_t i = 0; i < configs.size(); ++i) {
        const SelectedDev& dev = devs.At(i);
        Json::Value d(Json::objectValue);
        d["serialNumber"] = dev.devInfo.serialNumber;
        d["address"] = configs[i].address;
        d["port"] = configs[i].port;
        d["name"] = dev.devInfo.devName;
        d["firmware"] = dev.devInfo.appVersion;
        d["file"] = files[i];
        d["fetchedAt"] = configs[i].fetchedAt;
        d["result"] = dev.result;
        d["status"] = dev.status;
        devices.append(d);
    }
    Json::Value root(Json::objectValue);
    root["devices"] = devices;
    return root;
}

} // namespace

std::string DefaultSiteBackupName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "site-%Y%m%d-%H%M%S", &local);
    return name;
}

std::string SaveSiteBackup(const std::string& dir, const SelectedDevs& devs,
                           const std::vector<SiteConfig>& configs)
{
    if (configs.size() != devs.Size())
        return kSiteListChangedText;
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash)))
        return "Cannot make the folder " + dir.substr(0, slash) + ": " + std::strerror(errno);
    if (mkdir(dir.c_str(), 0700) != 0)
        return errno == EEXIST ? dir + " exists already: a backup goes into a new folder."
                               : "Cannot make the folder " + dir + ": " + std::strerror(errno);
    std::set<std::string> taken{kSiteListingName};
    std::vector<std::string> files(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        if (!configs[i].fetched)
            continue;
        const std::string& serial = devs.At(i).devInfo.serialNumber;
        files[i] = FileNameFor(serial.empty() ? configs[i].address + "_" + configs[i].port : serial, taken);
        if (!WriteFileAtomically(dir + "/" + files[i], configs[i].text))
            return "Cannot write " + dir + "/" + files[i] + ".";
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    const std::string listing = Json::writeString(builder, Listing(devs, configs, files)) + "\n";
    if (!WriteFileAtomically(dir + "/" + kSiteListingName, listing))
        return "Cannot write " + dir + "/" + kSiteListingName + ".";
    return {};
}

std::string ReadSiteBackup(const std::string& dir, std::vector<SiteBackupEntry>& entries)
{
    std::string text;
    if (!ReadFileIn(dir, kSiteListingName, text))
        return "Cannot read " + dir + "/" + kSiteListingName + ": is it a backup folder?";
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject() ||
        !root["devices"].isArray())
        return dir + "/" + kSiteListingName + " is not a backup listing.";
    std::vector<SiteBackupEntry> read;
    for (const Json::Value& d : root["devices"]) {
        if (!d.isObject())
            return dir + "/" + kSiteListingName + " is not a backup listing.";
        const auto text = [&](const char* key) {
            return d[key].isString() ? d[key].asString() : std::string();
        };
        SiteBackupEntry e{text("serialNumber"), text("address"),
                          text("port"),         text("name"),
                          text("firmware"),     text("file"),
                          text("fetchedAt"),    d["result"].isInt() ? d["result"].asInt() : -1,
                          text("status")};
        if (!e.file.empty() && !PlainFileName(e.file))
            return dir + "/" + kSiteListingName + " names a file outside the folder: " + e.file;
        read.push_back(std::move(e));
    }
    entries = std::move(read);
    return {};
}

std::string PlanSiteRestore(const std::string& dir, const SelectedDevs& devs,
                            std::vector<SiteRestoreItem>& plan)
{
    std::vector<SiteBackupEntry> entries;
    if (std::string error = ReadSiteBackup(dir, entries); !error.empty())
        return error;
    std::map<std::string, const SiteBackupEntry*> bySerial, byAddress;
    for (const SiteBackupEntry& e : entries) {
        if (e.file.empty())
            continue;
        if (!e.serialNumber.empty())
            bySerial.emplace(e.serialNumber, &e);
        else
            byAddress.emplace(e.address + ":" + e.port, &e);
    }
    std::vector<SiteRestoreItem> made(devs.Size());
    for (size_t i = 0; i < devs.Size(); ++i) {
        const DevInfo& info = devs.At(i).devInfo;
        SiteRestoreItem& item = made[i];
        item.address = info.ip;
        item.port = info.httpPort;
        const SiteBackupEntry* e = nullptr;
        if (const auto it = bySerial.find(info.serialNumber);
            !info.serialNumber.empty() && it != bySerial.end())
            e = it->second;
        else if (const auto at = byAddress.find(info.ip + ":" + info.httpPort); at != byAddress.end()) {
            e = at->second;
            item.byAddress = true;
        }
        if (!e)
            continue;
        item.found = true;
        item.file = e->file;
        if (!ReadFileIn(dir, e->file, item.text))
            return "Cannot read " + dir + "/" + e->file + ".";
    }
    plan = std::move(made);
    return {};
}

void PreviewSiteRestore(const std::vector<SiteConfig>& configs, std::vector<SiteRestoreItem>& plan)
{
    for (size_t i = 0; i < plan.size() && i < configs.size(); ++i) {
        SiteRestoreItem& item = plan[i];
        ConfigLeaves now, restored;
        item.compared = item.found && configs[i].fetched && ReadConfigLeaves(configs[i].text, now) &&
                        ReadConfigLeaves(item.text, restored);
        item.changedPaths = item.compared ? ChangedPaths(now, restored).size() : 0;
    }
}

bool RestoreSite(SelectedDevs& devs, JobQueue& queue, const std::vector<SiteRestoreItem>& plan,
                 std::string& error)
{
    const auto prepare = [&]() -> std::optional<std::vector<OwnInput>> {
        bool same = plan.size() == devs.Size();
        for (size_t i = 0; same && i < plan.size(); ++i)
            same = devs.At(i).devInfo.ip == plan[i].address && devs.At(i).devInfo.httpPort == plan[i].port;
        if (!same) {
            error = "The device list changed since the backup was read: read it again.";
            return std::nullopt;
        }
        std::vector<OwnInput> inputs(plan.size());
        for (size_t i = 0; i < plan.size(); ++i) {
            if (plan[i].found)
                inputs[i].input = plan[i].text;
            else
                inputs[i].skipped = DeviceOutcome{-1, kSiteNoBackupStatus};
        }
        return inputs;
    };
    std::set<std::string> byAddress;
    for (const SiteRestoreItem& item : plan)
        if (item.byAddress)
            byAddress.insert(item.address + ":" + item.port);
    const ReplyEvaluator rule = JsonReplyRule("config");
    const auto evaluate = [&](int jobResult, const std::string& reply, const SelectedDev& dev) {
        DeviceOutcome outcome = rule(jobResult, reply, dev);
        if (byAddress.count(dev.devInfo.ip + ":" + dev.devInfo.httpPort) != 0)
            outcome.status += kSiteMatchedByAddressNote;
        return outcome;
    };
    return RunWithOwnInputs<ConfigPostBytesJobDesc>(devs, queue, "Configuration restore", prepare, evaluate);
}
