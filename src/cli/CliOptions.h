#pragma once

#include "discovery/DiscoveryReply.h"
#include "operations/AuthUpdateBody.h"
#include "transfer/DeviceDefaults.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum class CliCommand
{
    None,
    Discover,
    ConfigFetch,
    ConfigUpdate,
    GongUpload,
    GongDelete,
    Upgrade,
    Poweroff,
    Password,
    LogFetch,
    ConfigDiff,
    ConfigBackup,
    ConfigRestore,
    ConfigPatch,
};

// Exit codes of lanscout-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // a device (or the search) failed
inline constexpr int kExitUsage = 2;  // the command line, or a file it names, cannot be used

// One device given on the command line as ADDR:PORT (the port text as typed, checked to be 1..65535).
struct CliDevice
{
    std::string address;
    std::string port;
};

// The parsed command line. Nothing here has been read from files or the environment yet.
struct CliOptions
{
    CliCommand command = CliCommand::None;
    bool help = false;
    bool json = false;
    bool csv = false;    // commands on every target device: the results as CSV
    std::string logFile; // empty: no log at all

    // discover
    std::string bindAddress; // empty: the system's choice
    std::string group = kDiscoveryGroup;
    uint16_t port = kDiscoveryPort;
    bool listInterfaces = false; // only list the addresses --bind takes

    // device targets: a device list file, or devices with one user and password
    std::string devicesFile;
    std::vector<CliDevice> devices;
    std::string user = kDefaultWebUser;
    bool userGiven = false;
    std::string passwordFile;

    bool force = false;  // config-update: post FILE also when it is not JSON
    std::string outFile; // config-fetch: write the configuration here instead of standard output

    // password: the web interface's user name and realm, whose digests go to the devices
    std::string webUser = kDefaultWebUser;
    std::string realm = kDefaultRealm;
    std::string webPasswordFile; // the current and the new web password, one a line

    std::string outDir; // log-fetch: where the logs go; config-backup: the backup's new folder

    bool all = false;    // config-diff: every path, not only where the devices differ
    std::string fromDir; // config-restore: the backup folder
    bool dryRun = false; // config-restore, config-patch: tell what would change, post nothing

    // The arguments that are not options, in order (config-update: the configuration file).
    std::vector<std::string> positional;
};

// Parses the arguments that follow the program name. Returns false with a one-line reason in error
// for anything that is not a valid command line of one command (the reason names the culprit).
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

struct CliPreparedRun;
struct CliEnvironment;
class MessageSink;
// A command's checks and operation from the command table; nullptr for the commands that do not run
// on every target device (discover, config-fetch).
using CliPrepare = CliPreparedRun (*)(const CliOptions& options, const CliEnvironment& env,
                                      MessageSink& messages, std::ostream& err);
CliPrepare PrepareOf(CliCommand command);

// The --help text of a command; for CliCommand::None the overview that lists the commands.
std::string CliHelpText(CliCommand command);
