#include "CliCommands.h"

#include "CliCancel.h"
#include "CliFiles.h"
#include "CliMessageSink.h"
#include "CliOptions.h"
#include "CliPrepare.h"
#include "CliProgress.h"

#include "common/AtomicFile.h"
#include "common/TextEncoding.h"
#include "devices/ResultsExport.h"
#include "devices/SelectedDevs.h"
#include "discovery/DevInfoFields.h"
#include "discovery/DiscoveryClient.h"
#include "discovery/LocalInterfaces.h"
#include "jsondoc/JsonStyledWriter.h"
#include "log/CLog.h"
#include "operations/ConfigOperations.h"
#include "operations/LogCollection.h"
#include "operations/LogFetch.h"
#include "operations/MaintenanceOperations.h"
#include "operations/ReplyEvaluation.h"
#include "paths/Paths.h"
#include "transfer/Device.h"
#include "transfer/JobQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The transfers read and write their files in the temporary directory, whose numbered names would
// meet those of another copy of this program running at the same time: each run gets its own.
class PrivateTempDir
{
public:
    explicit PrivateTempDir(std::ostream& err)
    {
        if (CreatePrivateTempDirectory("cli-") != kTempDirReady)
            err << kProgram << ": warning: the temporary directory " << GetTempDir()
                << " cannot be made; transfers will fail" << std::endl;
        LOG("%s", DescribeFileLocations(kLineTransferFiles).c_str());
    }
    ~PrivateTempDir() { RemovePrivateTempDirectory(); }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
};

// Fills the list from the target options; returns kExitOk or kExitUsage after its message.
int LoadTarget(const CliOptions& options, const CliEnvironment& env, SelectedDevs& devs, std::ostream& err)
{
    if (!options.devicesFile.empty()) {
        std::string text;
        if (const ReadFileResult read = ReadWholeFile(options.devicesFile, text); read != ReadFileResult::Ok)
            return FileRefused(err, read, "device list file", options.devicesFile);
        if (devs.LoadFromText(text) != SelectedDevs::kListLoaded)
            return Usage(err, "cannot load device list file " + options.devicesFile +
                                  " (missing, not JSON, or not a device list)");
        return kExitOk;
    }

    std::string password;
    if (!options.passwordFile.empty()) {
        std::string text;
        if (const ReadFileResult read = ReadWholeFile(options.passwordFile, text); read != ReadFileResult::Ok)
            return FileRefused(err, read, "password file", options.passwordFile);
        password = text.substr(0, text.find('\n'));
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    } else if (env.password) {
        password = *env.password;
    } else {
        return Usage(err, "no password for --device targets: set LANSCOUT_PASSWORD or give --password-file");
    }
    for (const CliDevice& d : options.devices) {
        SelectedDev dev;
        dev.devInfo.ip = d.address;
        dev.devInfo.httpPort = d.port;
        dev.user = options.user;
        dev.password = password;
        devs.Add(dev); // a duplicate is left out, with the list's own message
    }
    return kExitOk;
}

void WarnWithoutCurl(std::ostream& err)
{
    if (!FileExists(GetCurlPath()))
        err << kProgram << ": warning: " << GetCurlName()
            << " not found beside the program or on PATH; transfers will fail" << std::endl;
}

int RunDiscover(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.listInterfaces) {
        for (const LocalInterfaceAddress& entry : ListLocalInterfaceAddresses())
            out << Printable(InterfaceAddressText(entry)) << '\n';
        return kExitOk;
    }
    if (QHostAddress(QString::fromStdString(options.group)).isNull())
        return Usage(err, "bad group address '" + options.group + "'");
    CliMessageSink status(err);
    DiscoveryClient client(&status);
    const DiscoveryClient::RunResult result = client.Run(options.bindAddress, options.group, options.port);
    if (result == DiscoveryClient::kBindFailed)
        return kExitUsage; // the client has said which address failed
    if (result != DiscoveryClient::kSearchDone) {
        err << kProgram << ": the discovery search failed" << std::endl;
        return kExitFailed;
    }

    if (options.json) {
        Json::Value list(Json::arrayValue);
        for (const DevInfo& info : client.devices) {
            Json::Value object(Json::objectValue);
            for (const DevInfoField& f : kDevInfoFields)
                object[f.name] = Utf8Text(info.*f.member);
            list.append(object);
        }
        out << StyledJsonText(list);
        return kExitOk;
    }

    // The columns of the desktop tool's found-devices list.
    std::vector<std::vector<std::string>> rows;
    rows.emplace_back();
    for (const FoundDeviceColumn& column : kFoundDeviceColumns)
        rows.back().push_back(column.caption);
    for (const DevInfo& info : client.devices) {
        rows.emplace_back();
        for (const FoundDeviceColumn& column : kFoundDeviceColumns)
            rows.back().push_back(Printable(info.*column.member));
    }
    std::vector<size_t> widths(std::size(kFoundDeviceColumns), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size())
                line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
    return kExitOk;
}

// "ADDR:PORT" of a device, for a terminal.
std::string DeviceText(const SelectedDev& dev)
{
    return Printable(dev.devInfo.ip) + ":" + Printable(dev.devInfo.httpPort);
}

int RunConfigFetch(const CliOptions& options, const CliEnvironment& env, SelectedDevs& devs,
                   std::ostream& out, std::ostream& err)
{
    // An earlier file is replaced only when the fetch succeeds with a JSON text.
    if (!options.outFile.empty()) {
        RemoveStaleAtomicFiles(options.outFile);
        if (!AtomicFile::CanWrite(options.outFile))
            return Usage(err, "cannot write " + options.outFile);
    }

    std::optional<int> result;
    std::string reply;
    {
        PrivateTempDir tmp(err);
        WarnWithoutCurl(err);
        JobQueue queue;
        CliProgress progress(queue, err, 1, env.progress);
        CliCancel cancel(queue, err);
        result = FetchConfig(devs, queue, reply);
    }
    if (!result)
        return kExitUsage; // the list has said why
    if (*result != kTransferOk) {
        err << kFetchConfigFailedText << ": " << DeviceText(devs.At(0)) << ": "
            << DescribeTransferResult(*result) << std::endl;
        return kExitFailed;
    }

    // The transfer gives CR LF line ends; this is a tool for LF systems.
    std::string text;
    text.reserve(reply.size());
    for (size_t i = 0; i < reply.size(); ++i)
        if (!(reply[i] == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n'))
            text += reply[i];
    // A login page or an error page of the device's web server is no configuration: it would pass
    // the transfer and replace a good file with something no device takes.
    if (!IsJsonText(text)) {
        err << kProgram << ": the reply of config.php is not a JSON text"
            << (options.outFile.empty() ? std::string() : "; " + options.outFile + " left as it was")
            << std::endl;
        return kExitFailed;
    }
    if (options.outFile.empty()) {
        // The configuration stays exact in a file or a pipe; a terminal gets no control sequences.
        out << (env.terminalOut ? Printable(text, true) : text) << std::flush;
        return kExitOk;
    }
    if (!WriteFileAtomically(options.outFile, text)) {
        err << kProgram << ": cannot write " << options.outFile << std::endl;
        return kExitFailed;
    }
    return kExitOk;
}

// The status of a result line: one line, so the reply text of an upload ("OK" and CR LF) loses its
// final line break and any other control character shows as '?'.
std::string StatusLine(std::string status)
{
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.pop_back();
    return Printable(status);
}

// What a result line cannot say of a failed device, for standard error: why a log fetch failed
// (its status is only "ERROR"), and that an empty reply is what a device that refuses the password
// gives. Empty for every other device.
std::string FailureDetail(const CliOptions& options, const SelectedDev& dev)
{
    if (dev.result == SelectedDev::kResultOk)
        return std::string();
    if (options.command == CliCommand::LogFetch && dev.status == "ERROR")
        return std::string(kFetchLogFailedText) + ": " + DeviceText(dev) + ": " +
               DescribeTransferResult(dev.result);
    const bool siteFetch = options.command == CliCommand::ConfigDiff ||
                           options.command == CliCommand::ConfigBackup ||
                           options.command == CliCommand::ConfigPatch ||
                           (options.command == CliCommand::ConfigRestore && options.dryRun);
    if (siteFetch && dev.status == "ERROR")
        return std::string(kFetchConfigFailedText) + ": " + DeviceText(dev) + ": " +
               DescribeTransferResult(dev.result);
    if (dev.status == kEmptyReplyStatus)
        return DeviceText(dev) + ": " + DescribeTransferResult(kTransferEmptyReply);
    return std::string();
}

// One operation on every target device (the loaded list), then one result per device in list order:
// lines "ADDR:PORT<TAB>result<TAB>status", the JSON array, or the CSV. What run does is an operation
// of the core, which returns false when it did not start (having said why).
int RunOnDevices(const CliOptions& options, const CliEnvironment& env, SelectedDevs& devs,
                 const CliPreparedRun& prepared, std::ostream& out, std::ostream& err)
{
    const CliOperation& run = prepared.operation;
    bool ran = false;
    {
        PrivateTempDir tmp(err);
        WarnWithoutCurl(err);
        JobQueue queue;
        CliProgress progress(queue, err, devs.Size(), env.progress);
        CliCancel cancel(queue, err);
        ran = run(devs, queue);
    }
    if (!ran)
        return kExitUsage; // the list (or the operation) has said why

    bool allOk = true;
    Json::Value list(Json::arrayValue);
    for (const SelectedDev& dev : devs.Entries()) {
        allOk = allOk && dev.result == SelectedDev::kResultOk;
        if (const std::string detail = FailureDetail(options, dev); !detail.empty())
            err << detail << '\n';
        if (options.csv || prepared.report)
            continue;
        if (options.json) {
            Json::Value object(Json::objectValue);
            object["ip"] = Utf8Text(dev.devInfo.ip);
            object["httpPort"] = Utf8Text(dev.devInfo.httpPort);
            object["result"] = dev.result;
            object["status"] = Utf8Text(dev.status);
            list.append(object);
        } else {
            out << Printable(dev.devInfo.ip) << ':' << Printable(dev.devInfo.httpPort) << '\t' << dev.result
                << '\t' << StatusLine(dev.status) << '\n';
        }
    }
    err << std::flush;
    if (prepared.report)
        prepared.report(out);
    else if (options.json)
        out << StyledJsonText(list);
    else if (options.csv)
        out << FormatResults(devs, ResultsFormat::Csv);
    out << std::flush;
    return allOk ? kExitOk : kExitFailed;
}

} // namespace

CliPreparedRun PrepareConfigUpdate(const CliOptions& options, const CliEnvironment&, MessageSink&,
                                   std::ostream& err)
{
    const std::string& configFile = options.positional[0];
    std::string config;
    if (const ReadFileResult read = ReadWholeFile(configFile, config); read != ReadFileResult::Ok)
        return {FileRefused(err, read, "configuration file", configFile), {}};
    // A zero byte is never JSON (a string holds it only escaped), though the reader lets it pass.
    if (!options.force && (config.find('\0') != std::string::npos || !IsJsonText(config)))
        return {Usage(err, configFile + " is not a JSON text (--force posts it anyway)"), {}};
    // The devices get exactly the bytes that were checked (with --force: the file as it is).
    return {kExitOk, [config = std::move(config)](SelectedDevs& devs, JobQueue& queue) {
                return UpdateConfig(
                    devs, queue, [&config]() -> std::optional<std::string> { return config; },
                    PostBody::Bytes);
            }};
}

// gong-upload, upgrade: curl reads the file itself, so a file that is not there would fail on every
// device; it is a usage error before anything is sent instead.
CliPreparedRun PrepareUpload(const CliOptions& options, const CliEnvironment&, MessageSink&,
                             std::ostream& err)
{
    const std::string file = options.positional[0];
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile() || !info.isReadable())
        return {Usage(err, "cannot read " + file + (info.exists() ? "" : " (no such file)")), {}};
    const bool gong = options.command == CliCommand::GongUpload;
    return {kExitOk, [file, gong](SelectedDevs& devs, JobQueue& queue) {
                return gong ? UploadGong(devs, queue, file) : UpgradeFirmware(devs, queue, file);
            }};
}

CliPreparedRun PrepareGongDelete(const CliOptions& options, const CliEnvironment&, MessageSink&,
                                 std::ostream&)
{
    const std::string gongPath = options.positional.empty() ? std::string() : options.positional[0];
    return {kExitOk,
            [gongPath](SelectedDevs& devs, JobQueue& queue) { return DeleteGong(devs, queue, gongPath); }};
}

// The current and the new web password: the first two lines of --web-password-file, or else the
// environment. The new one is taken as typed twice: there is nobody to mistype it.
static int ReadWebPasswords(const CliOptions& options, const CliEnvironment& env, WebPasswordChange& change,
                            std::ostream& err)
{
    if (!options.webPasswordFile.empty()) {
        std::string text;
        if (const ReadFileResult read = ReadWholeFile(options.webPasswordFile, text);
            read != ReadFileResult::Ok)
            return FileRefused(err, read, "web password file", options.webPasswordFile);
        std::vector<std::string> lines;
        size_t start = 0;
        while (lines.size() < 2 && start < text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        if (lines.size() < 2)
            return Usage(err, "web password file " + options.webPasswordFile +
                                  " needs two lines: the current password, then the new one");
        change.current = lines[0];
        change.next = lines[1];
    } else if (env.webPassword && env.newWebPassword) {
        change.current = *env.webPassword;
        change.next = *env.newWebPassword;
    } else {
        return Usage(err, "no web passwords: give --web-password-file or set LANSCOUT_WEB_PASSWORD and "
                          "LANSCOUT_NEW_WEB_PASSWORD");
    }
    change.nextAgain = change.next;
    return kExitOk;
}

CliPreparedRun PrepareWebPassword(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                                  std::ostream& err)
{
    WebPasswordChange change;
    change.user = options.webUser;
    change.realm = options.realm;
    if (const int code = ReadWebPasswords(options, env, change, err); code != kExitOk)
        return {code, {}};
    return {kExitOk, [change, &messages](SelectedDevs& devs, JobQueue& queue) {
                return UpdateWebPassword(devs, queue, change, messages);
            }};
}

CliPreparedRun PrepareLogFetch(const CliOptions& options, const CliEnvironment&, MessageSink&,
                               std::ostream& err)
{
    // A directory that is not there yet is made, as mkdir -p would (new ones owner only).
    const std::string dir = options.outDir;
    if (!MakeDirectories(dir) || !DirectoryExists(dir) || !AtomicFile::CanWrite(dir + "/.lanscout-probe"))
        return {Usage(err, "cannot write to directory " + dir), {}};
    // What a run that was killed while writing left behind.
    RemoveStaleAtomicFilesIn(dir, ".log");
    return {kExitOk, [dir](SelectedDevs& devs, JobQueue& queue) { return CollectLogs(devs, queue, dir); }};
}

namespace {

// Every command with targets: the list first, then the command's own checks, then the transfers.
int RunTargetCommand(const CliOptions& options, const CliEnvironment& env, std::ostream& out,
                     std::ostream& err)
{
    CliMessageSink messages(err);
    SelectedDevs devs(&messages);
    if (const int code = LoadTarget(options, env, devs, err); code != kExitOk)
        return code;
    if (options.command == CliCommand::ConfigFetch)
        return RunConfigFetch(options, env, devs, out, err);
    const CliPrepare prepare = PrepareOf(options.command);
    if (!prepare)
        return Usage(err, "no command given");
    const CliPreparedRun run = prepare(options, env, messages, err);
    if (run.code != kExitOk)
        return run.code;
    return RunOnDevices(options, env, devs, run, out, err);
}

} // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env, std::ostream& out,
           std::ostream& err)
{
    CliOptions options;
    std::string error;
    if (!ParseCliOptions(args, options, error)) {
        err << kProgram << ": " << error << "\n"
            << "Run '" << kProgram << " --help' for the commands, '" << kProgram
            << " COMMAND --help' for their options." << std::endl;
        return kExitUsage;
    }
    if (options.help) {
        out << CliHelpText(options.command) << std::flush;
        return kExitOk;
    }

    // Nothing is logged anywhere unless a log file was asked for.
    CLog* log = CLog::Instance();
    log->SetCallback(nullptr, nullptr);
    if (const CLog::SetLogFileResult opened = log->SetLogFile(options.logFile); opened != CLog::kLogFileOk) {
        log->SetLogFile(std::string());
        return Usage(err,
                     "cannot open log file " + options.logFile +
                         (opened == CLog::kLogFileNotRegular
                              ? ": it is a link or not a regular file (a log is never written through one)"
                              : ""));
    }

    if (options.command == CliCommand::Discover)
        return RunDiscover(options, out, err);
    return RunTargetCommand(options, env, out, err);
}
