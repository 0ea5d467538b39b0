#include "CliOptions.h"

#include "devices/ParseDecimalInt.h"

#include <functional>
#include <set>

namespace {

struct CommandName
{
    const char* name;
    CliCommand command;
};
constexpr CommandName kCommands[] = {
    {"discover", CliCommand::Discover},
    {"config-fetch", CliCommand::ConfigFetch},
    {"config-update", CliCommand::ConfigUpdate},
};

bool ValidPort(const std::string& text)
{
    const int port = ParseDecimalInt(text).value_or(0);
    return port >= 1 && port <= 65535;
}

// One option of a command: whether it takes a value, whether it may be repeated, and what it sets.
struct OptionRule
{
    bool takesValue;
    bool repeatable;
    std::function<bool(const std::string& value, std::string& error)> apply;
};

using OptionTable = std::vector<std::pair<std::string, OptionRule>>;

OptionTable OptionsOf(CliOptions& o)
{
    OptionTable table;
    const auto flag = [](bool& target) {
        return OptionRule{false, false,
                          [&target](const std::string&, std::string&) { return target = true; }};
    };
    const auto text = [](std::string& target) {
        return OptionRule{true, false, [&target](const std::string& v, std::string&) {
                              target = v;
                              return true;
                          }};
    };
    table.push_back({"--help", flag(o.help)});
    table.push_back({"--log", text(o.logFile)});

    const OptionRule devices = text(o.devicesFile);
    const OptionRule device{true, true, [&o](const std::string& v, std::string& error) {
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
                            }};
    const OptionRule user{true, false, [&o](const std::string& v, std::string&) {
                              o.user = v;
                              o.userGiven = true;
                              return true;
                          }};

    switch (o.command) {
    case CliCommand::Discover:
        table.push_back({"--json", flag(o.json)});
        table.push_back({"--bind", text(o.bindAddress)});
        table.push_back({"--group", text(o.group)});
        table.push_back({"--port", OptionRule{true, false, [&o](const std::string& v, std::string& error) {
                                                  if (!ValidPort(v)) {
                                                      error = "bad port '" + v + "' (1 to 65535)";
                                                      return false;
                                                  }
                                                  o.port = static_cast<uint16_t>(*ParseDecimalInt(v));
                                                  return true;
                                              }}});
        break;
    case CliCommand::ConfigFetch:
    case CliCommand::ConfigUpdate:
        table.push_back({"--devices", devices});
        table.push_back({"--device", device});
        table.push_back({"--user", user});
        table.push_back({"--password-file", text(o.passwordFile)});
        if (o.command == CliCommand::ConfigFetch)
            table.push_back({"--out", text(o.outFile)});
        else
            table.push_back({"--json", flag(o.json)});
        break;
    case CliCommand::None:
        break;
    }
    return table;
}

// What is left to check once every argument was taken.
bool CheckComplete(const CliOptions& o, std::string& error)
{
    if (o.command == CliCommand::Discover)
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
    if (o.command == CliCommand::ConfigUpdate && o.configFile.empty()) {
        error = "missing FILE: the configuration to post";
        return false;
    }
    return true;
}

const char* kTargetsHelp =
    "Targets (exactly one of the two forms):\n"
    "  --devices LIST.json    a device list file as the desktop tool saves it, with the\n"
    "                         address, port, user and password of each device\n"
    "  --device ADDR:PORT     one device; repeat the option for more\n"
    "  --user NAME            user name for --device targets (default admin)\n"
    "  --password-file FILE   password for --device targets: the first line of FILE\n"
    "\n"
    "The password of --device targets comes from the environment variable LANSCOUT_PASSWORD\n"
    "or from --password-file (which wins when both are set). There is no --password option:\n"
    "a password on the command line can be read by every user of the machine.\n";

const char* kCommonHelp = "  --log FILE             append the application log to FILE (default: no log)\n"
                          "  --help                 show this text\n";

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
    for (const CommandName& c : kCommands)
        if (args[0] == c.name)
            options.command = c.command;
    if (options.command == CliCommand::None) {
        error = args[0].starts_with("-")
                    ? "unknown option " + args[0].substr(0, args[0].find('=')) + " (the command comes first)"
                    : "unknown command '" + args[0] + "'";
        return false;
    }

    const OptionTable table = OptionsOf(options);
    std::set<std::string> seen;
    std::vector<std::string> positional;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (!arg.starts_with("-") || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        // "--name value" or "--name=value"; only the name is ever repeated in a message.
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const OptionRule* rule = nullptr;
        for (const auto& [optionName, optionRule] : table)
            if (optionName == name)
                rule = &optionRule;
        if (!rule) {
            error = "unknown option " + name;
            if (name == "--password")
                error += " (passwords are never taken from the command line: use LANSCOUT_PASSWORD or "
                         "--password-file)";
            return false;
        }
        if (!rule->repeatable && !seen.insert(name).second) {
            error = "option " + name + " given twice";
            return false;
        }
        std::string value;
        if (rule->takesValue) {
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
        if (!rule->apply(value, error))
            return false;
    }
    if (options.help)
        return true;

    const size_t allowed = options.command == CliCommand::ConfigUpdate ? 1 : 0;
    if (positional.size() > allowed) {
        error = "unexpected argument '" + positional[allowed] + "'";
        return false;
    }
    if (!positional.empty())
        options.configFile = positional[0];
    return CheckComplete(options, error);
}

std::string CliHelpText(CliCommand command)
{
    switch (command) {
    case CliCommand::Discover:
        return std::string(
                   "Usage: lanscout-cli discover [--bind ADDR] [--group ADDR] [--port N] [--json] [--log "
                   "FILE]\n"
                   "\n"
                   "Sends one discovery request and lists the devices that answer, sorted by address.\n"
                   "\n"
                   "  --bind ADDR            local address to send from (default: the system's choice)\n"
                   "  --group ADDR           multicast group to ask (default 225.0.0.125)\n"
                   "  --port N               discovery port (default 5123)\n"
                   "  --json                 print a JSON array of objects with the keys ip, devName,\n"
                   "                         serialNumber, appVersion, buildTimestamp, buildType,\n"
                   "                         description, httpPort, cpuSerial and MAC (default: a table)\n") +
               kCommonHelp +
               "\n"
               "Exit codes: 0 the search ran (also when no device answered), 1 the search failed,\n"
               "2 usage error or a bind address that cannot be used.\n";
    case CliCommand::ConfigFetch:
        return std::string(
                   "Usage: lanscout-cli config-fetch TARGET [--out FILE] [--log FILE]\n"
                   "\n"
                   "Fetches the configuration (config.php) of the first target device and prints it,\n"
                   "with LF line ends.\n"
                   "\n"
                   "  --out FILE             write the configuration to FILE instead; FILE is replaced\n"
                   "                         only when the fetch succeeds\n") +
               kCommonHelp + "\n" + kTargetsHelp +
               "\n"
               "Exit codes: 0 fetched, 1 the transfer failed, 2 usage error (also a device list that\n"
               "is empty or holds a bad port).\n";
    case CliCommand::ConfigUpdate:
        return std::string(
                   "Usage: lanscout-cli config-update TARGET FILE [--json] [--log FILE]\n"
                   "\n"
                   "Posts the configuration in FILE to every target device (config_update.php), 16 at\n"
                   "a time, and prints one line per device in list order:\n"
                   "  ADDR:PORT<TAB>result<TAB>status\n"
                   "with result 0 and status OK for a device that took it, and the statuses of the\n"
                   "desktop tool otherwise.\n"
                   "\n"
                   "  --json                 print a JSON array of objects with the keys ip, httpPort,\n"
                   "                         result and status instead\n") +
               kCommonHelp + "\n" + kTargetsHelp +
               "\n"
               "While transfers run, a progress line goes to standard error when it is a terminal.\n"
               "Exit codes: 0 every device succeeded, 1 any device failed, 2 usage error (also a\n"
               "device list that is empty or holds a bad port).\n";
    case CliCommand::None:
        break;
    }
    return "Usage: lanscout-cli COMMAND [options]\n"
           "\n"
           "Finds the audio devices on the network and maintains them from the command line, with\n"
           "the same transfers, results and statuses as the desktop tool.\n"
           "\n"
           "Commands:\n"
           "  discover        search once and list the devices that answer\n"
           "  config-fetch    print the configuration of the first target device\n"
           "  config-update   post a configuration file to every target device\n"
           "\n"
           "Run 'lanscout-cli COMMAND --help' for the options of a command.\n"
           "Exit codes: 0 success, 1 a device or the search failed, 2 usage error.\n";
}
