#include "CliCommands.h"

#include "CliMessageSink.h"
#include "CliOptions.h"
#include "CliProgress.h"
#include "Printable.h"

#include "devices/SelectedDevs.h"
#include "discovery/DevInfoFields.h"
#include "discovery/DiscoveryClient.h"
#include "jsondoc/JsonStyledWriter.h"
#include "log/CLog.h"
#include "operations/ConfigOperations.h"
#include "paths/Paths.h"
#include "transfer/Device.h"
#include "transfer/JobQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace {

const char* kProgram = "lanscout-cli";

int Usage(std::ostream& err, const std::string& message)
{
    err << kProgram << ": " << message << std::endl;
    return kExitUsage;
}

// A whole file, or nothing when it cannot be read, is a directory or holds more than a device
// would take. Pipes count as files: "--password-file <(pass show site-a)" keeps the secret off disk.
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof(buffer));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > Device::kMaxReplyBytes)
            return std::nullopt;
    }
    return data;
}

// The transfers read and write their files in the temporary directory, whose numbered names would
// meet those of another copy of this program running at the same time: each run gets its own.
class PrivateTempDir
{
public:
    explicit PrivateTempDir(std::ostream& err)
    {
        if (CreatePrivateTempDirectory("cli-") != 1)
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
        const int loaded = devs.LoadFromFile(options.devicesFile);
        if (loaded == 1)
            return Usage(err, "cannot read device list file " + options.devicesFile);
        if (loaded != 0)
            return Usage(err, "cannot load device list file " + options.devicesFile +
                                  " (missing, not JSON, or not a device list)");
        return kExitOk;
    }

    std::string password;
    if (!options.passwordFile.empty()) {
        const std::optional<std::string> text = ReadWholeFile(options.passwordFile);
        if (!text)
            return Usage(err, "cannot read password file " + options.passwordFile);
        password = text->substr(0, text->find('\n'));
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
    if (QHostAddress(QString::fromStdString(options.group)).isNull())
        return Usage(err, "bad group address '" + options.group + "'");
    CliMessageSink status(err);
    DiscoveryClient client(&status);
    const int result = client.Run(options.bindAddress, options.group, options.port);
    if (result == -1)
        return kExitUsage; // the client has said which address failed
    if (result != 0) {
        err << kProgram << ": the discovery search failed" << std::endl;
        return kExitFailed;
    }

    if (options.json) {
        Json::Value list(Json::arrayValue);
        for (const DevInfo& info : client.devices) {
            Json::Value object(Json::objectValue);
            for (const DevInfoField& f : kDevInfoFields)
                object[f.name] = info.*f.member;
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

int RunConfigFetch(const CliOptions& options, const CliEnvironment& env, std::ostream& out, std::ostream& err)
{
    CliMessageSink messages(err);
    SelectedDevs devs(&messages);
    if (const int code = LoadTarget(options, env, devs, err); code != kExitOk)
        return code;
    // Opened first so that an unusable path stops the run before any transfer; an earlier file is
    // replaced only when the fetch succeeds.
    std::unique_ptr<QSaveFile> outFile;
    if (!options.outFile.empty()) {
        outFile = std::make_unique<QSaveFile>(QString::fromStdString(options.outFile));
        if (!outFile->open(QIODevice::WriteOnly))
            return Usage(err, "cannot write " + options.outFile);
    }

    std::optional<int> result;
    std::string reply;
    {
        PrivateTempDir tmp(err);
        WarnWithoutCurl(err);
        JobQueue queue;
        CliProgress progress(queue, err, 1, env.progress);
        result = FetchConfig(devs, queue, reply);
    }
    if (!result)
        return kExitUsage; // the list has said why
    if (*result != 0) {
        err << kFetchConfigFailedText << std::endl;
        return kExitFailed;
    }

    // The transfer gives CR LF line ends; this is a tool for LF systems.
    std::string text;
    text.reserve(reply.size());
    for (size_t i = 0; i < reply.size(); ++i)
        if (!(reply[i] == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n'))
            text += reply[i];
    if (!outFile) {
        out << text << std::flush;
        return kExitOk;
    }
    if (outFile->write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !outFile->commit()) {
        err << kProgram << ": cannot write " << options.outFile << std::endl;
        return kExitFailed;
    }
    return kExitOk;
}

int RunConfigUpdate(const CliOptions& options, const CliEnvironment& env, std::ostream& out,
                    std::ostream& err)
{
    CliMessageSink messages(err);
    SelectedDevs devs(&messages);
    if (const int code = LoadTarget(options, env, devs, err); code != kExitOk)
        return code;
    const std::optional<std::string> config = ReadWholeFile(options.configFile);
    if (!config)
        return Usage(err, "cannot read " + options.configFile);

    bool ran = false;
    {
        PrivateTempDir tmp(err);
        WarnWithoutCurl(err);
        JobQueue queue;
        CliProgress progress(queue, err, devs.devs.size(), env.progress);
        ran = UpdateConfig(devs, queue, [&config]() -> std::optional<std::string> { return *config; });
    }
    if (!ran)
        return kExitUsage; // the list has said why

    bool allOk = true;
    Json::Value list(Json::arrayValue);
    for (const SelectedDev& dev : devs.devs) {
        allOk = allOk && dev.result == 0;
        if (options.json) {
            Json::Value object(Json::objectValue);
            object["ip"] = dev.devInfo.ip;
            object["httpPort"] = dev.devInfo.httpPort;
            object["result"] = dev.result;
            object["status"] = dev.status;
            list.append(object);
        } else {
            out << Printable(dev.devInfo.ip) << ':' << Printable(dev.devInfo.httpPort) << '\t' << dev.result
                << '\t' << Printable(dev.status) << '\n';
        }
    }
    if (options.json)
        out << StyledJsonText(list);
    out << std::flush;
    return allOk ? kExitOk : kExitFailed;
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
    if (log->SetLogFile(options.logFile) != 0) {
        log->SetLogFile(std::string());
        return Usage(err, "cannot open log file " + options.logFile);
    }

    switch (options.command) {
    case CliCommand::Discover:
        return RunDiscover(options, out, err);
    case CliCommand::ConfigFetch:
        return RunConfigFetch(options, env, out, err);
    case CliCommand::ConfigUpdate:
        return RunConfigUpdate(options, env, out, err);
    case CliCommand::None:
        break;
    }
    return Usage(err, "no command given");
}
