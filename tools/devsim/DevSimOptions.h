#pragma once

#include "DevSim.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The command line of lanscout-devsim. Files it names (--config, --log-file) are read while it is
// parsed, so that a missing one is a usage error; so are the paths and values of --config-set.
struct DevSimOptions
{
    bool help = false;
    long devices = 1;
    std::string baseIp = DevSim::kDefaultBaseIp;
    long httpPort = 0; // 0: a free port per device
    long discoveryPort = kDiscoveryPort;
    bool discovery = true;
    long delayMs = 0;       // every answer this much later (with slow-answer: that fault's wait)
    bool mixedAuth = false; // digest and basic in turn, starting with digest
    long logLines = -1;     // >= 0: log_raw.php answers a generated log of that many entries
    bool logLf = false;
    // What every device starts from: credentials, scheme, config.php, upload reply, log file.
    SimDeviceConfig base;
    // Changes of single devices (number from 1) or every device (0), in command-line order; each
    // is called with the device's configuration and its number.
    using Change = std::function<void(SimDeviceConfig& cfg, long device)>;
    std::vector<std::pair<long, Change>> changes;
};

enum class DevSimArgs
{
    Ok,
    Invalid,       // error tells why
    UnknownOption, // error tells which; the help follows it
};

// Parses the arguments after the program name. On anything but Ok, error holds a one-line reason.
DevSimArgs ParseDevSimOptions(const std::vector<std::string>& args, DevSimOptions& options,
                              std::string& error);

// The --help text, made from the same table as the parser.
std::string DevSimHelpText();
