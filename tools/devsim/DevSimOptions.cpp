#include "DevSimOptions.h"

#include "common/HelpText.h"
#include "jsondoc/JsonPath.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool ParseNumber(const std::string& text, long min, long max, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ReadFile(const std::string& path, std::string& data)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n = 0;
    data.clear();
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.append(buffer, n);
    const bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// Splits "N:REST" into the device number (0: every device) and the rest; a value without a number
// before its first colon is the rest as a whole.
bool SplitDevice(const std::string& value, long& device, std::string& rest)
{
    const size_t colon = value.find(':');
    device = 0;
    rest = value;
    if (colon == std::string::npos || colon == 0 || value.find_first_not_of("0123456789") != colon)
        return true;
    if (!ParseNumber(value.substr(0, colon), 1, 100000, device))
        return false;
    rest = value.substr(colon + 1);
    return true;
}

struct FaultName
{
    const char* name;
    SimHttpFault fault;
    const char* note; // in the help after the name; nullptr: none
};

constexpr FaultName kFaultNames[] = {
    {"refuse-credentials", SimHttpFault::RefuseCredentials, "every request"},
    {"not-found", SimHttpFault::NotFound404, "404"},
    {"server-error", SimHttpFault::ServerError500, "500"},
    {"close", SimHttpFault::CloseWithoutReply, "no answer, as a device that powers off"},
    {"cut", SimHttpFault::CutShort, "reply cut short"},
    {"never-answer", SimHttpFault::NeverAnswer, nullptr},
    {"endless", SimHttpFault::Endless, nullptr},
    {"slow-answer", SimHttpFault::SlowAnswer,
     "the page's answer --delay-ms after the request, an upload's whole file, arrived"},
    {"drip", SimHttpFault::Drip, "2 bytes of reply every half second"},
};

std::string FaultList()
{
    std::string list;
    for (const FaultName& f : kFaultNames) {
        if (!list.empty())
            list += ", ";
        list += f.name;
        if (f.note)
            list += std::string(" (") + f.note + ")";
    }
    return list;
}

using Apply = bool (*)(DevSimOptions& o, const std::string& name, const std::string& value,
                       std::string& error);

template <long DevSimOptions::*Field, long Min, long Max>
bool SetNumber(DevSimOptions& o, const std::string& name, const std::string& value, std::string& error)
{
    if (ParseNumber(value, Min, Max, o.*Field))
        return true;
    error = name + ": invalid value " + value;
    return false;
}

template <bool DevSimOptions::*Field, bool Value>
bool SetFlag(DevSimOptions& o, const std::string&, const std::string&, std::string&)
{
    o.*Field = Value;
    return true;
}

template <std::string SimDeviceConfig::*Field>
bool SetText(DevSimOptions& o, const std::string&, const std::string& value, std::string&)
{
    o.base.*Field = value;
    return true;
}

template <std::string SimDeviceConfig::*Field>
bool SetFromFile(DevSimOptions& o, const std::string&, const std::string& path, std::string& error)
{
    if (ReadFile(path, o.base.*Field))
        return true;
    error = "cannot read " + path;
    return false;
}

bool SetBaseIp(DevSimOptions& o, const std::string&, const std::string& value, std::string&)
{
    o.baseIp = value;
    return true;
}

bool SetAuth(DevSimOptions& o, const std::string&, const std::string& value, std::string& error)
{
    if (value == "digest") {
        o.base.auth = SimAuth::Digest;
    } else if (value == "basic") {
        o.base.auth = SimAuth::Basic;
    } else if (value == "mixed") {
        o.mixedAuth = true;
    } else {
        error = "--auth takes digest, basic or mixed";
        return false;
    }
    return true;
}

// An option's "[N:]KEY=VALUE": the device number (0: every device), the key and the value; false
// with error set when it is not of that form (form: what the option takes, for the message).
bool SplitAssignment(const std::string& name, const std::string& value, const char* form, long& device,
                     std::string& key, std::string& text, std::string& error)
{
    std::string rest;
    if (!SplitDevice(value, device, rest)) {
        error = name + ": bad device number in " + value;
        return false;
    }
    const size_t eq = rest.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = name + " takes " + form;
        return false;
    }
    key = rest.substr(0, eq);
    text = rest.substr(eq + 1);
    return true;
}

bool AddReply(DevSimOptions& o, const std::string& name, const std::string& value, std::string& error)
{
    long device = 0;
    std::string page, text;
    if (!SplitAssignment(name, value, "[N:]PAGE=TEXT", device, page, text, error))
        return false;
    o.changes.emplace_back(device,
                           [page, text](SimDeviceConfig& cfg, long) { cfg.pageReplies[page] = text; });
    return true;
}

bool SetConfig(DevSimOptions& o, const std::string& name, const std::string& value, std::string& error)
{
    long device = 0;
    std::string path;
    if (!SplitDevice(value, device, path)) {
        error = name + ": bad device number in " + value;
        return false;
    }
    std::string text;
    if (!ReadFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    o.changes.emplace_back(device, [text](SimDeviceConfig& cfg, long) { cfg.configJson = text; });
    return true;
}

// A change that sets path in the device's configuration to what value makes of the device's
// number. A configuration that is no JSON object, or has no room for path, stays as it is, said on
// standard error.
DevSimOptions::Change ConfigSetter(const std::string& path, const std::function<Json::Value(long)>& value)
{
    return [path, value](SimDeviceConfig& cfg, long device) {
        Json::Value root;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        const std::string& text = cfg.configJson;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
            SetJsonPath(root, path, value(device)) != JsonPathSet::Set) {
            std::fprintf(stderr, "lanscout-devsim: device %ld: cannot set %s in its configuration\n", device,
                         path.c_str());
            return;
        }
        cfg.configJson = Json::StyledWriter().write(root); // as the devices write it
    };
}

bool CheckPath(const std::string& path, std::string& error)
{
    Json::Value probe;
    if (SetJsonPath(probe, path, Json::Value()) == JsonPathSet::BadPath) {
        error = "not a path: " + path + " (members by name joined with '.', elements as [i])";
        return false;
    }
    return true;
}

bool AddConfigSet(DevSimOptions& o, const std::string& name, const std::string& value, std::string& error)
{
    long device = 0;
    std::string path, json;
    if (!SplitAssignment(name, value, "[N:]PATH=JSON", device, path, json, error))
        return false;
    Json::Value parsed;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(json.data(), json.data() + json.size(), &parsed, &errors)) {
        error = name + ": not a JSON value: " + json + " (a text needs its quotes)";
        return false;
    }
    if (!CheckPath(path, error))
        return false;
    o.changes.emplace_back(device, ConfigSetter(path, [parsed](long) { return parsed; }));
    return true;
}

bool AddConfigVary(DevSimOptions& o, const std::string&, const std::string& path, std::string& error)
{
    if (!CheckPath(path, error))
        return false;
    o.changes.emplace_back(0,
                           ConfigSetter(path, [](long device) { return Json::Value(Json::Int64(device)); }));
    return true;
}

bool AddFault(DevSimOptions& o, const std::string& name, const std::string& value, std::string& error)
{
    long device = 0;
    std::string rest;
    if (!SplitDevice(value, device, rest)) {
        error = name + ": bad device number in " + value;
        return false;
    }
    const size_t at = rest.find('@');
    const std::string fault = rest.substr(0, at);
    const std::string page = at == std::string::npos ? std::string() : rest.substr(at + 1);
    for (const FaultName& f : kFaultNames)
        if (fault == f.name) {
            o.changes.emplace_back(device, [fault = f.fault, page](SimDeviceConfig& cfg, long) {
                cfg.httpFault = fault;
                cfg.faultPage = page;
            });
            return true;
        }
    error = "unknown fault '" + fault + "' (see --help)";
    return false;
}

// One option: its name, the name of its value in the help (nullptr: a flag), its help text
// (wrapped when printed) and what it sets. The help is made from these entries, so it lists exactly
// what the parser takes.
struct SimOption
{
    const char* name;
    const char* value;
    std::string help;
    Apply apply;
};

const SimOption kOptions[] = {
    {"--devices", "N", "number of devices (default 1)", &SetNumber<&DevSimOptions::devices, 1, 100000>},
    {"--base-ip", "A.B.C.D",
     std::string("address of the first device (default ") + DevSim::kDefaultBaseIp + "; must be 127.x)",
     &SetBaseIp},
    {"--http-port", "P", "HTTP port of every device (default 0: a free port per device)",
     &SetNumber<&DevSimOptions::httpPort, 0, 65535>},
    {"--discovery-port", "P",
     "discovery port (default " + std::to_string(kDiscoveryPort) + "; 0: a free port)",
     &SetNumber<&DevSimOptions::discoveryPort, 0, 65535>},
    {"--no-discovery", nullptr, "no discovery responder", &SetFlag<&DevSimOptions::discovery, false>},
    {"--user", "NAME", std::string("user name of the web interface (default ") + kDefaultWebUser + ")",
     &SetText<&SimDeviceConfig::user>},
    {"--password", "TEXT", std::string("password of the web interface (default ") + kDefaultWebPassword + ")",
     &SetText<&SimDeviceConfig::password>},
    {"--realm", "TEXT", std::string("authentication realm (default \"") + kDefaultRealm + "\")",
     &SetText<&SimDeviceConfig::realm>},
    {"--auth", "digest|basic|mixed",
     "authentication scheme (default digest; mixed: digest and basic in turn, starting with digest)",
     &SetAuth},
    {"--delay-ms", "MS",
     "answer every request this much later (with --fault slow-answer: the wait of that fault instead; a "
     "device has one fault at a time)",
     &SetNumber<&DevSimOptions::delayMs, 0, 3600000>},
    {"--config", "[N:]FILE",
     "what config.php answers (default: a small configuration); with N, on device N only (repeatable)",
     &SetConfig},
    {"--config-set", "[N:]PATH=JSON",
     "sets PATH of the configuration (such as audio.zones[2].volume) to the JSON value, on every device "
     "or on device N (repeatable; --config, --config-set and --config-vary apply in their order)",
     &AddConfigSet},
    {"--config-vary", "PATH", "sets PATH of each device's configuration to the device's number (1 to N)",
     &AddConfigVary},
    {"--upload-reply", "TEXT", "what upgrade_gong.php and upgrade.php answer (default \"OK\" and CR LF)",
     &SetText<&SimDeviceConfig::uploadReply>},
    {"--reply", "[N:]PAGE=TEXT",
     "PAGE answers TEXT with status 200 instead of its own answer, for example "
     "'auth_update.php={\"status\":1,\"msg\":\"x\"}' (repeatable)",
     &AddReply},
    {"--fault", "[N:]NAME[@PAGE]", "misbehave on PAGE (default: every page); NAME is one of " + FaultList(),
     &AddFault},
    {"--log-lines", "N",
     "log_raw.php answers a generated log of N entries (a third of them with continuation lines)",
     &SetNumber<&DevSimOptions::logLines, 0, 100000000>},
    {"--log-file", "FILE", "log_raw.php answers the bytes of FILE", &SetFromFile<&SimDeviceConfig::rawLog>},
    {"--log-lf", nullptr, "LF line ends in the log (default CR LF as the devices send)",
     &SetFlag<&DevSimOptions::logLf, true>},
    {"--help", nullptr, "this text", &SetFlag<&DevSimOptions::help, true>},
};

const SimOption* FindOption(const std::string& name)
{
    for (const SimOption& o : kOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// What is left to check once every argument was taken.
bool CheckComplete(const DevSimOptions& o, std::string& error)
{
    if (o.baseIp.rfind("127.", 0) != 0) {
        error = "--base-ip must be a loopback address (127.x.x.x)";
        return false;
    }
    for (const auto& change : o.changes)
        if (change.first > o.devices) {
            error = "there is no device " + std::to_string(change.first) + " (--devices " +
                    std::to_string(o.devices) + ")";
            return false;
        }
    return true;
}

} // namespace

DevSimArgs ParseDevSimOptions(const std::vector<std::string>& args, DevSimOptions& options,
                              std::string& error)
{
    options = DevSimOptions();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const SimOption* rule = FindOption(arg == "-h" ? "--help" : arg);
        if (!rule) {
            error = "unknown option " + arg;
            return DevSimArgs::UnknownOption;
        }
        // A value is the next argument as it is, also when it starts with a dash.
        std::string value;
        if (rule->value) {
            if (i + 1 == args.size()) {
                error = arg + " needs a value";
                return DevSimArgs::Invalid;
            }
            value = args[++i];
        }
        if (!rule->apply(options, arg, value, error))
            return DevSimArgs::Invalid;
        // Whatever follows --help is neither read nor checked.
        if (options.help)
            return DevSimArgs::Ok;
    }
    return CheckComplete(options, error) ? DevSimArgs::Ok : DevSimArgs::Invalid;
}

std::string DevSimHelpText()
{
    std::string help =
        "Usage: lanscout-devsim [options]\n" +
        HelpWrapped("",
                    HelpWords(std::string("Serves simulated audio devices on loopback addresses (") +
                              DevSim::kDefaultBaseIp +
                              " and the following ones) until interrupted (Ctrl+C)."),
                    "") +
        "\n";
    for (const SimOption& o : kOptions)
        help += HelpOptionLines(std::string(o.name) + (o.value ? std::string(" ") + o.value : std::string()),
                                o.help);
    return help + "\nN: the option applies to device N only (1, 2, ...; default every device).\n";
}
