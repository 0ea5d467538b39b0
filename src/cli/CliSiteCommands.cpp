// The site commands of lanscout-cli: every target device's configuration fetched, compared, saved,
// restored or patched.
#include "CliFiles.h"
#include "CliOptions.h"
#include "CliPrepare.h"

#include "common/TextEncoding.h"
#include "devices/SelectedDevs.h"
#include "operations/DeviceOperation.h"
#include "site/SiteBackup.h"
#include "site/SiteComparison.h"
#include "site/SiteFetch.h"
#include "site/SitePatch.h"
#include "site/SiteTable.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// What a site command's operation leaves for its report.
struct SiteRun
{
    std::vector<SiteConfig> configs;
    std::vector<std::string> labels; // ADDR:PORT of each device
    std::vector<std::string> firmware;
    std::vector<SitePatchPreview> patch;
    std::vector<SiteRestoreItem> restore;
};

bool Fetch(SiteRun& run, SelectedDevs& devs, JobQueue& queue)
{
    if (!FetchSiteConfigs(devs, queue, run.configs))
        return false;
    for (const SelectedDev& dev : devs.Entries()) {
        run.labels.push_back(dev.devInfo.ip + ":" + dev.devInfo.httpPort);
        run.firmware.push_back(dev.devInfo.appVersion);
    }
    return true;
}

SiteComparison Compare(const SiteRun& run)
{
    std::vector<SiteComparison::DeviceConfig> devices;
    for (size_t i = 0; i < run.configs.size(); ++i)
        devices.push_back({run.firmware[i], run.configs[i].fetched, run.configs[i].text});
    return SiteComparison(devices);
}

// The table as tab-separated lines for a reader (terminal or script).
void PrintTable(const SiteRun& run, bool all, std::ostream& out)
{
    const SiteComparison comparison = Compare(run);
    out << "path";
    for (const std::string& label : run.labels)
        out << '\t' << Printable(label);
    out << '\n';
    for (const SiteComparison::Row* row : comparison.Shown(all)) {
        out << Printable(row->path);
        for (size_t d = 0; d < row->cells.size(); ++d) {
            const SiteComparison::Cell& cell = row->cells[d];
            out << '\t';
            if (cell.present)
                out << Printable(cell.value) << (cell.uncommon ? "*" : "");
            else if (run.configs[d].fetched)
                out << '-' << (cell.uncommon ? "*" : "");
        }
        out << '\n';
    }
}

// Ctrl+C during a fetch that a post would follow starts no further device: when any device's
// fetch was cancelled, nothing is posted and every device is told so.
bool CancelledDuringFetch(SelectedDevs& devs)
{
    const auto& entries = devs.Entries();
    if (std::none_of(entries.begin(), entries.end(),
                     [](const SelectedDev& dev) { return dev.status == kCancelledStatus; }))
        return false;
    SelectedDevs::OperationLease lease(devs);
    for (size_t i = 0; i < devs.Size(); ++i)
        if (devs.At(i).result == SelectedDev::kResultOk)
            lease.SetOutcome(i, Job::kCancelled, kCancelledStatus);
    return true;
}

int RefuseDryRunFormats(const CliOptions& options, std::ostream& err)
{
    if (options.dryRun && (options.json || options.csv))
        return Usage(err, "--dry-run prints its own lines: give it without --json or --csv");
    return kExitOk;
}

} // namespace

CliPreparedRun PrepareConfigDiff(const CliOptions& options, const CliEnvironment&, MessageSink&,
                                 std::ostream&)
{
    auto run = std::make_shared<SiteRun>();
    CliPreparedRun prepared;
    prepared.operation = [run](SelectedDevs& devs, JobQueue& queue) { return Fetch(*run, devs, queue); };
    prepared.report = [run, json = options.json, csv = options.csv, all = options.all](std::ostream& out) {
        if (json || csv)
            out << FormatSiteTable(Compare(*run), run->labels, all,
                                   json ? ResultsFormat::Json : ResultsFormat::Csv);
        else
            PrintTable(*run, all, out);
    };
    return prepared;
}

CliPreparedRun PrepareConfigBackup(const CliOptions& options, const CliEnvironment&, MessageSink&,
                                   std::ostream& err)
{
    const std::string dir = options.outDir.empty() ? DefaultSiteBackupName() : options.outDir;
    struct stat st
    {
    };
    if (lstat(dir.c_str(), &st) == 0)
        return {Usage(err, dir + " exists already: a backup goes into a new folder"), {}};
    auto run = std::make_shared<SiteRun>();
    return {kExitOk, [run, dir, &err](SelectedDevs& devs, JobQueue& queue) {
                if (!Fetch(*run, devs, queue))
                    return false;
                if (const std::string error = SaveSiteBackup(dir, devs, run->configs); !error.empty()) {
                    err << kProgram << ": " << error << std::endl;
                    return false;
                }
                err << kProgram << ": backup written to " << dir << std::endl;
                return true;
            }};
}

CliPreparedRun PrepareConfigRestore(const CliOptions& options, const CliEnvironment&, MessageSink&,
                                    std::ostream& err)
{
    if (const int code = RefuseDryRunFormats(options, err); code != kExitOk)
        return {code, {}};
    std::vector<SiteBackupEntry> entries;
    if (const std::string error = ReadSiteBackup(options.fromDir, entries); !error.empty())
        return {Usage(err, error), {}};
    auto run = std::make_shared<SiteRun>();
    CliPreparedRun prepared;
    prepared.operation = [run, dir = options.fromDir, dryRun = options.dryRun, &err](SelectedDevs& devs,
                                                                                     JobQueue& queue) {
        std::string error = PlanSiteRestore(dir, devs, run->restore);
        if (error.empty() && dryRun) {
            if (!Fetch(*run, devs, queue))
                return false;
            PreviewSiteRestore(run->configs, run->restore);
            return true;
        }
        if (error.empty() && RestoreSite(devs, queue, run->restore, error))
            return true;
        err << kProgram << ": " << error << std::endl;
        return false;
    };
    if (options.dryRun)
        prepared.report = [run](std::ostream& out) {
            for (size_t i = 0; i < run->restore.size(); ++i) {
                const SiteRestoreItem& item = run->restore[i];
                out << Printable(run->labels[i]) << '\t';
                if (!item.found)
                    out << kSiteNoBackupStatus << '\n';
                else if (!item.compared)
                    out << Printable(item.file) << ", its configuration now not fetched\n";
                else
                    out << Printable(item.file) << ", " << item.changedPaths << " path(s) would change"
                        << (item.byAddress ? kSiteMatchedByAddressNote : "") << '\n';
            }
        };
    return prepared;
}

CliPreparedRun PrepareConfigPatch(const CliOptions& options, const CliEnvironment&, MessageSink&,
                                  std::ostream& err)
{
    if (const int code = RefuseDryRunFormats(options, err); code != kExitOk)
        return {code, {}};
    const std::string& file = options.positional.front();
    std::string patch;
    if (const ReadFileResult read = ReadWholeFile(file, patch); read != ReadFileResult::Ok)
        return {FileRefused(err, read, "patch file", file), {}};
    if (!IsJsonText(patch))
        return {Usage(err, file + " is not a JSON text"), {}};
    auto run = std::make_shared<SiteRun>();
    CliPreparedRun prepared;
    prepared.operation = [run, patch, dryRun = options.dryRun, &err](SelectedDevs& devs, JobQueue& queue) {
        if (!Fetch(*run, devs, queue))
            return false;
        PreviewSitePatch(run->configs, patch, run->patch);
        if (!dryRun && CancelledDuringFetch(devs))
            return true;
        std::string error;
        if (dryRun || ApplySitePatch(devs, queue, run->patch, error))
            return true;
        err << kProgram << ": " << error << std::endl;
        return false;
    };
    if (options.dryRun)
        prepared.report = [run](std::ostream& out) {
            for (size_t i = 0; i < run->patch.size(); ++i) {
                const SitePatchPreview& p = run->patch[i];
                out << Printable(run->labels[i]) << '\t';
                if (!p.merged)
                    out << "not fetched\n";
                else if (p.changes.empty())
                    out << "unchanged\n";
                else
                    out << p.changes.size() << " path(s) would change\n";
                for (const SitePatchPreview::Change& c : p.changes)
                    out << "  " << Printable(c.path) << ": " << (c.before.empty() ? "-" : Printable(c.before))
                        << " -> " << (c.after.empty() ? "-" : Printable(c.after)) << '\n';
            }
        };
    return prepared;
}
