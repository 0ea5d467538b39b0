#include "CliOptions.h"

#include "CliPrepare.h"
#include "common/HelpText.h"
#include "devices/ParseDecimalInt.h"
#include "operations/MaintenanceOperations.h"

#include <set>
#include <span>

namespace {

bool ValidPort(const std::string& text)
{
    const int port = ParseDecimalInt(text).value_or(0);
    return port >= 1 && port <= 65535;
}

template <std::string CliOptions::*Field> bool SetText(CliOptions& o, const std::string& value, std::string&)
{
    o.*Field = value;
    return true;
}

template <bool CliOptions::*Field> bool SetFlag(CliOptions& o, const std::string&, std::string&)
{
    return o.*Field = true;
}

// One option: its name, the name of its value in the help (none: a flag), whether it may be
// repeated, whether it must be given, its help text (wrapped when printed) and what it sets. The help is made
// from these entries, so it always lists exactly what the parser takes.
struct OptionSpec
{
    const char* name;
    const char* value;
    bool repeatable;
    bool required;
    std::string help;
    bool (*apply)(CliOptions& o, const std::string& value, std::string& error);
};

const OptionSpec kDiscoverOptions[] = {
    {"--bind", "ADDR", false, false, "local address to send from (default: the system's choice)",
     &SetText<&CliOptions::bindAddress>},
    {"--group", "ADDR", false, false, std::string("multicast group to ask (default ") + kDiscoveryGroup + ")",
     &SetText<&CliOptions::group>},
    {"--port", "N", false, false, "discovery port (default " + std::to_string(kDiscoveryPort) + ")",
     [](CliOptions& o, const std::string& v, std::string& error) {
         if (!ValidPort(v)) {
             error = "bad port '" + v + "' (1 to 65535)";
             return false;
         }
         o.port = static_cast<uint16_t>(*ParseDecimalInt(v));
         return true;
     }},
    {"--json", nullptr, false, false,
     "print a JSON array of objects with the keys ip, devName, serialNumber, appVersion, buildTimestamp, "
     "buildType, description, httpPort, cpuSerial and MAC (default: a table)",
     &SetFlag<&CliOptions::json>},
    {"--list-interfaces", nullptr, false, false,
     "only list this machine's IPv4 addresses with their interfaces, one a line (\"ADDR (NAME)\"): "
     "the addresses --bind takes; nothing is sent",
     &SetFlag<&CliOptions::listInterfaces>},
};

const OptionSpec kOutOption[] = {
    {"--out", "FILE", false, false,
     "write the configuration to FILE instead (owner-only); FILE is replaced as a whole, and only when "
     "the fetch succeeds",
     &SetText<&CliOptions::outFile>},
};

// --json and --csv of the commands that print one result per device (at most one of the two).
const OptionSpec kResultOutputOptions[] = {
    {"--json", nullptr, false, false,
     "print a JSON array of objects with the keys ip, httpPort, result and status instead",
     &SetFlag<&CliOptions::json>},
    {"--csv", nullptr, false, false,
     "print CSV instead (RFC 4180, UTF-8): a header row ip,httpPort,serialNumber,devName,result,status, "
     "then one row per device, CR LF line ends",
     &SetFlag<&CliOptions::csv>},
};

const OptionSpec kConfigUpdateOptions[] = {
    kResultOutputOptions[0],
    kResultOutputOptions[1],
    {"--force", nullptr, false, false, "post FILE also when it is not a JSON text (refused otherwise)",
     &SetFlag<&CliOptions::force>},
};

const OptionSpec kPasswordOptions[] = {
    kResultOutputOptions[0],
    kResultOutputOptions[1],
    {"--web-user", "NAME", false, false,
     std::string("user name of the web interface (default ") + kDefaultWebUser + ")",
     &SetText<&CliOptions::webUser>},
    {"--realm", "TEXT", false, false,
     std::string("authentication realm of the devices (default \"") + kDefaultRealm + "\")",
     &SetText<&CliOptions::realm>},
    {"--web-password-file", "FILE", false, false,
     "the current web password on the first line of FILE, the new one on the second",
     &SetText<&CliOptions::webPasswordFile>},
};

const OptionSpec kLogFetchOptions[] = {
    {"--out-dir", "DIR", false, true, "the directory the logs are written to", &SetText<&CliOptions::outDir>},
    kResultOutputOptions[0],
    kResultOutputOptions[1],
};

const OptionSpec kConfigDiffOptions[] = {
    {"--all", nullptr, false, false, "every path, also where all devices agree", &SetFlag<&CliOptions::all>},
    {"--json", nullptr, false, false,
     "print the table as JSON instead: {\"devices\": [ADDR:PORT, ...], \"rows\": [{\"path\", \"cells\": "
     "[{\"value\", \"uncommon\"}, ...]}, ...]}, a missing value as null",
     &SetFlag<&CliOptions::json>},
    {"--csv", nullptr, false, false,
     "print the table as CSV instead (RFC 4180, UTF-8, CR LF line ends), a missing value as an empty field",
     &SetFlag<&CliOptions::csv>},
};

const OptionSpec kConfigBackupOptions[] = {
    {"--out-dir", "DIR", false, false,
     "the backup's folder, which must not exist yet (default: site-YYYYMMDD-HHMMSS in the current directory)",
     &SetText<&CliOptions::outDir>},
    kResultOutputOptions[0],
    kResultOutputOptions[1],
};

const OptionSpec kDryRunOption = {"--dry-run",
                                  nullptr,
                                  false,
                                  false,
                                  "fetch every configuration and tell what would change; post nothing",
                                  &SetFlag<&CliOptions::dryRun>};

const OptionSpec kConfigRestoreOptions[] = {
    {"--from", "DIR", false, true, "the backup folder (as config-backup or the desktop tool writes it)",
     &SetText<&CliOptions::fromDir>},
    kDryRunOption,
    kResultOutputOptions[0],
    kResultOutputOptions[1],
};

const OptionSpec kConfigPatchOptions[] = {
    kDryRunOption,
    kResultOutputOptions[0],
    kResultOutputOptions[1],
};

const OptionSpec kTargetOptions[] = {
    {"--devices", "LIST.json", false, false,
     "a device list file as the desktop tool saves it, with the address, port, user and password of "
     "each device",
     &SetText<&CliOptions::devicesFile>},
    {"--device", "ADDR:PORT", true, false, "one device; repeat the option for more",
     [](CliOptions& o, const std::string& v, std::string& error) {
         const size_t colon = v.rfind(':');
         if (colon == std::string::npos || colon == 0) {
             error = "bad device '" + v + "' (ADDR:PORT expected)";
             return false;
         }
         const CliDevice dev{v.substr(0, colon), v.substr(colon + 1)};
         if (!ValidPort(dev.port)) {
             error = "bad port in device '" + v + "' (1 to 65535)";
             return false;
         }
         o.devices.push_back(dev);
         return true;
     }},
    {"--user", "NAME", false, false,
     std::string("user name for --device targets (default ") + kDefaultWebUser + ")",
     [](CliOptions& o, const std::string& v, std::string&) {
         o.user = v;
         o.userGiven = true;
         return true;
     }},
    {"--password-file", "FILE", false, false, "password for --device targets: the first line of FILE",
     &SetText<&CliOptions::passwordFile>},
};

const OptionSpec kCommonOptions[] = {
    {"--log", "FILE", false, false, "append the application log to FILE (default: no log)",
     &SetText<&CliOptions::logFile>},
    {"--help", nullptr, false, false, "show this text", &SetFlag<&CliOptions::help>},
};

const char* kTargetsNote =
    "The password of --device targets comes from the environment variable LANSCOUT_PASSWORD\n"
    "or from --password-file (which wins when both are set). There is no --password option:\n"
    "a password on the command line can be read by every user of the machine.\n";

// One command: its options besides the common ones, its arguments and the texts of its help.
struct CommandSpec
{
    const char* name;
    CliCommand command;
    CliPrepare prepare;     // commands on every target device: their checks and operation
    const char* summary;    // one line in the overview
    const char* arguments;  // after the command name in the usage line ("TARGET FILE")
    size_t positionalMin;   // how many arguments besides the options it needs
    size_t positionalMax;   // and takes
    const char* missingArg; // the reason given when one is missing
    bool targets;           // takes the target options
    std::span<const OptionSpec> options;
    const char* description;
    // Commands on every target device print the shared result lines, then this text about them;
    // nullptr for the others, which give their own exit codes.
    const char* results;
    const char* exitCodes;
};

const char* kResultLinesHelp = "Prints one line per device in list order (or --json, --csv):\n"
                               "  ADDR:PORT<TAB>result<TAB>status\n";
const char* kResultExitCodes =
    "A device that answered nothing (a device that refuses the password does so) and a\n"
    "log that could not be fetched are told on standard error too, with the reason.\n"
    "While transfers run, a progress line goes to standard error when it is a terminal.\n"
    "Ctrl+C starts no further device (those not started get -1 and ERROR - cancelled;\n"
    "transfers already running end on their own); a second Ctrl+C ends at once.\n"
    "Exit codes: 0 every device succeeded, 1 any device failed, 2 usage error (also a\n"
    "device list that is empty or holds a bad port).\n";

const CommandSpec kCommands[] = {
    {"discover", CliCommand::Discover, nullptr, "search once and list the devices that answer", "", 0, 0, "",
     false, kDiscoverOptions,
     "Sends one discovery request and lists the devices that answer, sorted by address.\n", nullptr,
     "Exit codes: 0 the search ran (also when no device answered), 1 the search failed,\n"
     "2 usage error or a bind address that cannot be used.\n"},
    {"config-fetch", CliCommand::ConfigFetch, nullptr, "print the configuration of the first target device",
     "TARGET", 0, 0, "", true, kOutOption,
     "Fetches the configuration (config.php) of the first target device and prints it,\n"
     "with LF line ends. A reply that is not a JSON text (a login or error page of the\n"
     "device's web server) fails the fetch: nothing is printed or written. A failed fetch\n"
     "is told on standard error with the device and the reason.\n",
     nullptr,
     "Exit codes: 0 fetched, 1 the fetch failed, 2 usage error (also a device list that\n"
     "is empty or holds a bad port).\n"},
    {"config-update", CliCommand::ConfigUpdate, &PrepareConfigUpdate,
     "post a configuration file to every target device", "TARGET FILE", 1, 1,
     "missing FILE: the configuration to post", true, kConfigUpdateOptions,
     "Posts the configuration in FILE to every target device (config_update.php), 16 at\n"
     "a time, byte for byte as the file holds it. A file that is not a JSON text (one with a\n"
     "zero byte included) is refused unless --force is given.\n",
     "with result 0 and status OK for a device that took it, and the statuses of the\n"
     "desktop tool otherwise.\n",
     kResultExitCodes},
    {"gong-upload", CliCommand::GongUpload, &PrepareUpload,
     "upload a user gong (WAVE file) to every target device", "TARGET FILE", 1, 1,
     "missing FILE: the gong file to upload", true, kResultOutputOptions,
     "Uploads the gong FILE to every target device (upgrade_gong.php), 16 at a time.\n",
     "with result 0 and the device's reply as status (its final line break left out) for a\n"
     "device that answered, result 22 and the device's page as status for a device that\n"
     "answered with an HTTP error (401, 404, 500, ...), and the statuses of the desktop\n"
     "tool otherwise.\n",
     kResultExitCodes},
    {"gong-delete", CliCommand::GongDelete, &PrepareGongDelete,
     "delete the current user gong of every target device", "TARGET [GONG_PATH]", 0, 1, "", true,
     kResultOutputOptions,
     "Tells every target device to delete its current user gong (delete_gong.php), posting\n"
     "GONG_PATH as the desktop tool posts its gong file setting (an empty body without it).\n",
     "with result 0 and status OK for a device that did it, and the statuses of the desktop\n"
     "tool otherwise.\n",
     kResultExitCodes},
    {"upgrade", CliCommand::Upgrade, &PrepareUpload, "upload a firmware archive (7z) to every target device",
     "TARGET FILE", 1, 1, "missing FILE: the firmware archive to upload", true, kResultOutputOptions,
     "Uploads the firmware archive FILE to every target device (upgrade.php), 16 at a time,\n"
     "at once and without a question; the devices install it on their own.\n",
     "with result 0 and the device's reply as status (its final line break left out) for a\n"
     "device that answered (a device reports a refused archive there), result 22 and the\n"
     "device's page as status for a device that answered with an HTTP error (401, 404,\n"
     "500, ...), and the statuses of the desktop tool otherwise.\n",
     kResultExitCodes},
    {"poweroff", CliCommand::Poweroff, &PrepareOperation<&Poweroff>, "switch every target device off",
     "TARGET", 0, 0, "", true, kResultOutputOptions,
     "Switches every target device off (poweroff.php), at once and without a question.\n",
     "with result 0 and status OK for a device that took the command, also when it went\n"
     "down before its answer was complete, and the statuses of the desktop tool otherwise.\n",
     kResultExitCodes},
    {"password", CliCommand::Password, &PrepareWebPassword, "change the web password of every target device",
     "TARGET", 0, 0, "", true, kPasswordOptions,
     "Changes the password of the web interface of every target device (auth_update.php).\n"
     "The devices get the digests of user, realm and password, never a password itself.\n"
     "The current and the new password come from --web-password-file or from the\n"
     "environment variables LANSCOUT_WEB_PASSWORD and LANSCOUT_NEW_WEB_PASSWORD, never from\n"
     "the command line. The transfers log in with each target's own password, which is not\n"
     "changed: set the new one in the device list before the next command.\n",
     "with result 0 and status OK for a device that took it, and the statuses of the desktop\n"
     "tool otherwise (an error status followed by the device's message).\n",
     kResultExitCodes},
    {"log-fetch", CliCommand::LogFetch, &PrepareLogFetch, "collect the raw log of every target device",
     "TARGET", 0, 0, "", true, kLogFetchOptions,
     "Fetches the raw log (log_raw.php) of every target device, 16 at a time, and writes\n"
     "each one to DIR/ADDR_PORT.log as the log viewer loads it (CR LF line ends), readable\n"
     "by the owner only; an earlier file of that name is replaced.\n",
     "with result 0 and status OK for a device whose log was written, the transfer's code\n"
     "and status ERROR for one that failed (its earlier file is left as it was), and -1\n"
     "with the reason for a log that could not be written.\n",
     kResultExitCodes},
    {"config-diff", CliCommand::ConfigDiff, &PrepareConfigDiff,
     "show where the configurations of the target devices differ", "TARGET", 0, 0, "", true,
     kConfigDiffOptions,
     "Fetches the configuration of every target device, 16 at a time, and prints a table:\n"
     "a header line (path, then ADDR:PORT of each device), the firmware versions (FW), then\n"
     "one line per value path (audio.zones[2].volume) where the devices differ (all paths\n"
     "with --all), tab-separated, each value as compact JSON (\"60\" and 60 differ), - where a\n"
     "device lacks the path, {...} or [...] where it has an object or array there, and a\n"
     "* after a value that differs from the most common one (none where no value is more\n"
     "common than every other). A device whose fetch failed has an empty column and is\n"
     "told on standard error.\n",
     nullptr,
     "Exit codes: 0 every device was fetched, 1 any fetch failed, 2 usage error (also a\n"
     "device list that is empty or holds a bad port).\n"},
    {"config-backup", CliCommand::ConfigBackup, &PrepareConfigBackup,
     "save the configuration of every target device in a new folder", "TARGET", 0, 0, "", true,
     kConfigBackupOptions,
     "Fetches the configuration of every target device, 16 at a time, and writes each one,\n"
     "exactly as received, to the new folder DIR (owner-only), named after the device's\n"
     "serial number (SERIAL.json; ADDR_PORT.json when the serial is unknown), and site.json,\n"
     "which lists each device: serialNumber, address, port, name, firmware, file,\n"
     "fetchedAt (UTC) and result. An existing folder is never written to.\n",
     "with result 0 and status OK for a device whose configuration was saved, and the\n"
     "fetch's result and status otherwise.\n",
     kResultExitCodes},
    {"config-restore", CliCommand::ConfigRestore, &PrepareConfigRestore,
     "post each target device its own configuration from a backup", "TARGET", 0, 0, "", true,
     kConfigRestoreOptions,
     "Posts each target device the configuration that the backup in DIR holds for it, byte\n"
     "for byte: the file of its serial number, or, for a device the backup has no serial\n"
     "number for, the one of its address and port (its status then says so). A device the\n"
     "backup has nothing for gets -1 and ERROR - no configuration in the backup, and\n"
     "nothing is posted to it. With --dry-run, prints per device how many value paths the\n"
     "restore would change and posts nothing.\n",
     "with result 0 and status OK for a device that took its configuration, and the\n"
     "statuses of the desktop tool otherwise.\n",
     kResultExitCodes},
    {"config-patch", CliCommand::ConfigPatch, &PrepareConfigPatch,
     "change settings on every target device with a JSON merge patch", "TARGET PATCH.json", 1, 1,
     "missing PATCH.json: the merge patch to apply", true, kConfigPatchOptions,
     "Fetches the configuration of every target device, applies the JSON merge patch in\n"
     "PATCH.json to each one (RFC 7396: a member replaces, null removes, objects merge,\n"
     "arrays are replaced whole; members keep their order, new ones go last) and posts each\n"
     "device its own merged configuration. A device the patch leaves as it is is not posted\n"
     "to (status OK - unchanged). With --dry-run, prints per device the paths that would\n"
     "change with their values before and after, and posts nothing.\n",
     "with result 0 and status OK for a device that took its configuration, OK - unchanged\n"
     "for one the patch leaves as it is, and the fetch's or the desktop tool's statuses\n"
     "otherwise.\n",
     kResultExitCodes},
};

const CommandSpec* FindCommand(CliCommand command)
{
    for (const CommandSpec& c : kCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

} // namespace

CliPrepare PrepareOf(CliCommand command)
{
    const CommandSpec* entry = FindCommand(command);
    return entry ? entry->prepare : nullptr;
}

namespace {

// Every option the command takes, in the order of its help.
std::vector<const OptionSpec*> OptionsOf(const CommandSpec& command)
{
    std::vector<const OptionSpec*> list;
    for (const OptionSpec& o : command.options)
        list.push_back(&o);
    if (command.targets)
        for (const OptionSpec& o : kTargetOptions)
            list.push_back(&o);
    for (const OptionSpec& o : kCommonOptions)
        list.push_back(&o);
    return list;
}

// What is left to check once every argument was taken.
bool CheckComplete(const CommandSpec& command, const CliOptions& o, std::string& error)
{
    if (o.json && o.csv) {
        error = "give either --json or --csv, not both";
        return false;
    }
    if (!command.targets)
        return true;
    const bool list = !o.devicesFile.empty();
    const bool single = !o.devices.empty();
    if (list && single) {
        error = "give either --devices or --device, not both";
        return false;
    }
    if (!list && !single) {
        error = "no target: give --devices LIST.json or --device ADDR:PORT";
        return false;
    }
    if (list && (o.userGiven || !o.passwordFile.empty())) {
        error = "--user and --password-file apply to --device targets only";
        return false;
    }
    if (o.positional.size() < command.positionalMin) {
        error = command.missingArg;
        return false;
    }
    return true;
}

// "  --name VALUE           text", the text wrapped at word boundaries into the text column.
std::string OptionLines(const OptionSpec& o)
{
    return HelpOptionLines(std::string(o.name) + (o.value ? std::string(" ") + o.value : std::string()),
                           o.help);
}

// "Usage: lanscout-cli NAME ARGS [--option VALUE] ...", wrapped below the arguments where long.
std::string UsageLine(const CommandSpec& command)
{
    std::string line = std::string("Usage: lanscout-cli ") + command.name + " ";
    const std::string indent(line.size(), ' ');
    std::vector<std::string> words;
    if (*command.arguments)
        words.emplace_back(command.arguments);
    for (const OptionSpec* o : OptionsOf(command)) {
        const bool target = o >= std::begin(kTargetOptions) && o < std::end(kTargetOptions);
        if (!target && std::string(o->name) != "--help")
            words.push_back(std::string(o->required ? "" : "[") + o->name +
                            (o->value ? std::string(" ") + o->value : "") + (o->required ? "" : "]"));
    }
    return HelpWrapped(line, words, indent);
}

std::string CommandHelp(const CommandSpec& command)
{
    std::string help = UsageLine(command) + "\n" + command.description;
    if (command.results)
        help += std::string(kResultLinesHelp) + command.results;
    help += "\n";
    for (const OptionSpec& o : command.options)
        help += OptionLines(o);
    for (const OptionSpec& o : kCommonOptions)
        help += OptionLines(o);
    if (command.targets) {
        help += "\nTargets (exactly one of the two forms):\n";
        for (const OptionSpec& o : kTargetOptions)
            help += OptionLines(o);
        help += std::string("\n") + kTargetsNote;
    }
    return help + "\n" + command.exitCodes;
}

std::string OverviewHelp()
{
    std::string help =
        "Usage: lanscout-cli COMMAND [options]\n"
        "\n"
        "Finds the audio devices on the network and maintains them from the command line, with\n"
        "the same transfers, results and statuses as the desktop tool.\n"
        "\n"
        "Commands:\n";
    size_t width = 0;
    for (const CommandSpec& c : kCommands)
        width = std::max(width, std::string(c.name).size());
    for (const CommandSpec& c : kCommands)
        help += "  " + std::string(c.name) + std::string(width + 3 - std::string(c.name).size(), ' ') +
                c.summary + "\n";
    return help + "\n"
                  "Run 'lanscout-cli COMMAND --help' for the options of a command.\n"
                  "Exit codes: 0 success, 1 a device or the search failed, 2 usage error.\n";
}

const CommandSpec* CommandNamed(const std::string& name)
{
    for (const CommandSpec& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Why an option is not one of the command's, with a hint where a user may look for a password option.
std::string UnknownOptionError(CliCommand command, const std::string& name)
{
    std::string error = "unknown option " + name;
    if (name == "--password")
        error += " (passwords are never taken from the command line: use LANSCOUT_PASSWORD or "
                 "--password-file)";
    else if (command == CliCommand::Password &&
             (name == "--web-password" || name == "--new-web-password" || name == "--new-password"))
        error += " (passwords are never taken from the command line: use --web-password-file or "
                 "LANSCOUT_WEB_PASSWORD and LANSCOUT_NEW_WEB_PASSWORD)";
    return error;
}

// Takes the option at args[i] ("--name value" or "--name=value"), moving i past its value. Only the
// name is ever repeated in a message.
bool TakeOption(const std::vector<const OptionSpec*>& table, const std::vector<std::string>& args, size_t& i,
                std::set<std::string>& seen, CliOptions& options, std::string& error)
{
    const std::string& arg = args[i];
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionSpec* rule = nullptr;
    for (const OptionSpec* o : table)
        if (name == o->name)
            rule = o;
    if (!rule) {
        error = UnknownOptionError(options.command, name);
        return false;
    }
    if (!rule->repeatable && !seen.insert(name).second) {
        error = "option " + name + " given twice";
        return false;
    }
    std::string value;
    if (rule->value) {
        if (eq != std::string::npos)
            value = arg.substr(eq + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        if (value.empty()) {
            error = "option " + name + " needs a value";
            return false;
        }
    } else if (eq != std::string::npos) {
        error = "option " + name + " takes no value";
        return false;
    }
    return rule->apply(options, value, error);
}

// Takes every argument after the command: options, "-h", and the arguments that are not options.
bool TakeArguments(const std::vector<const OptionSpec*>& table, const std::vector<std::string>& args,
                   std::set<std::string>& seen, CliOptions& options, std::string& error)
{
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            options.help = true;
        } else if (arg == "--") {
            options.positional.insert(options.positional.end(), args.begin() + static_cast<long>(i) + 1,
                                      args.end());
            break;
        } else if (!arg.starts_with("-") || arg == "-") {
            options.positional.push_back(arg);
        } else if (!TakeOption(table, args, i, seen, options, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error)
{
    options = CliOptions();
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        options.help = true;
        return true;
    }
    const CommandSpec* command = CommandNamed(args[0]);
    if (!command) {
        error = args[0].starts_with("-")
                    ? "unknown option " + args[0].substr(0, args[0].find('=')) + " (the command comes first)"
                    : "unknown command '" + args[0] + "'";
        return false;
    }
    options.command = command->command;

    const std::vector<const OptionSpec*> table = OptionsOf(*command);
    std::set<std::string> seen;
    if (!TakeArguments(table, args, seen, options, error))
        return false;
    if (options.help)
        return true;

    if (options.positional.size() > command->positionalMax) {
        error = "unexpected argument '" + options.positional[command->positionalMax] + "'";
        return false;
    }
    if (!CheckComplete(*command, options, error))
        return false;
    for (const OptionSpec* o : table)
        if (o->required && !seen.contains(o->name)) {
            error = std::string("missing ") + o->name + " " + o->value + ": " + o->help;
            return false;
        }
    return true;
}

std::string CliHelpText(CliCommand command)
{
    const CommandSpec* entry = FindCommand(command);
    return entry ? CommandHelp(*entry) : OverviewHelp();
}
