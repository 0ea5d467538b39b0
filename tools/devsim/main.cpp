// lanscout-devsim: serves simulated devices on loopback addresses until Ctrl+C.

#include "DevSim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

void Usage(FILE* out)
{
    fprintf(out,
            "Usage: lanscout-devsim [options]\n"
            "Serves simulated audio devices on loopback addresses (127.0.0.2, 127.0.0.3, ...) until\n"
            "interrupted (Ctrl+C).\n"
            "\n"
            "  --devices N          number of devices (default 1)\n"
            "  --base-ip A.B.C.D    address of the first device (default 127.0.0.2; must be 127.x)\n"
            "  --http-port P        HTTP port of every device (default 0: a free port per device)\n"
            "  --discovery-port P   discovery port (default 5123; 0: a free port)\n"
            "  --no-discovery       no discovery responder\n"
            "  --user NAME          user name of the web interface (default admin)\n"
            "  --password TEXT      password of the web interface (default sesam)\n"
            "  --realm TEXT         authentication realm (default \"Zovuzodez Erudu\")\n"
            "  --auth digest|basic|mixed\n"
            "                       authentication scheme (default digest; mixed: digest and basic\n"
            "                       in turn, starting with digest)\n"
            "  --delay-ms MS        answer every request this much later (with --fault slow-answer: the\n"
            "                       wait of that fault instead; a device has one fault at a time)\n"
            "  --config FILE        what config.php answers (default: a small configuration)\n"
            "  --upload-reply TEXT  what upgrade_gong.php and upgrade.php answer (default \"OK\" and CR LF)\n"
            "  --reply [N:]PAGE=TEXT\n"
            "                       PAGE answers TEXT with status 200 instead of its own answer, for\n"
            "                       example 'auth_update.php={\"status\":1,\"msg\":\"x\"}' (repeatable)\n"
            "  --fault [N:]NAME[@PAGE]\n"
            "                       misbehave on PAGE (default: every page); NAME is one of\n"
            "                       refuse-credentials (every request), not-found (404),\n"
            "                       server-error (500), close (no answer, as a device that powers off),\n"
            "                       cut (reply cut short), never-answer, endless, slow-answer (the\n"
            "                       page's answer --delay-ms after the request, an upload's whole file,\n"
            "                       arrived), drip (2 bytes of reply every half second)\n"
            "  --log-lines N        log_raw.php answers a generated log of N entries (a third of them\n"
            "                       with continuation lines)\n"
            "  --log-file FILE      log_raw.php answers the bytes of FILE\n"
            "  --log-lf             LF line ends in the log (default CR LF as the devices send)\n"
            "  --help               this text\n"
            "\n"
            "N: the option applies to device N only (1, 2, ...; default every device).\n");
}

bool ParseNumber(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ReadFile(const char* path, std::string& data)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n;
    data.clear();
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.append(buffer, n);
    const bool ok = !ferror(file);
    fclose(file);
    return ok;
}

// A raw device log of count entries in the devices' format; every third entry carries two
// continuation lines.
std::string GeneratedLog(long count, const char* lineEnd)
{
    std::string log;
    char line[160];
    for (long i = 0; i < count; ++i) {
        const long ms = i * 125;
        snprintf(line, sizeof(line),
                 "%ld %02ld %02ld:%02ld:%02ld.%03ld   Event %ld of the simulated device%s", i % 6, i % 7 + 1,
                 (8 + ms / 3600000) % 24, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, i, lineEnd);
        log += line;
        if (i % 3 == 2) {
            snprintf(line, sizeof(line), "   Detail %ld%s   Call-ID: %08lx%s", i, lineEnd,
                     i * 2654435761 % 4294967296, lineEnd);
            log += line;
        }
    }
    return log;
}

std::string WithLfLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

struct FaultName
{
    const char* name;
    SimHttpFault fault;
};

constexpr FaultName kFaultNames[] = {
    {"refuse-credentials", SimHttpFault::RefuseCredentials},
    {"not-found", SimHttpFault::NotFound404},
    {"server-error", SimHttpFault::ServerError500},
    {"close", SimHttpFault::CloseWithoutReply},
    {"cut", SimHttpFault::CutShort},
    {"never-answer", SimHttpFault::NeverAnswer},
    {"endless", SimHttpFault::Endless},
    {"drip", SimHttpFault::Drip},
    {"slow-answer", SimHttpFault::SlowAnswer},
};

// Splits "N:REST" into the device number (0: every device) and the rest; a value without a number
// before its first colon is the rest as a whole.
bool SplitDevice(const std::string& value, long& device, std::string& rest)
{
    const size_t colon = value.find(':');
    device = 0;
    rest = value;
    if (colon == std::string::npos || colon == 0 || value.find_first_not_of("0123456789") != colon)
        return true;
    if (!ParseNumber(value.substr(0, colon).c_str(), 1, 100000, device))
        return false;
    rest = value.substr(colon + 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long devices = 1;
    long httpPort = 0;
    long discoveryPort = 5123;
    long delayMs = 0;
    bool discovery = true;
    std::string baseIp = "127.0.0.2";
    SimDeviceConfig base;
    bool mixed = false;
    long logLines = -1;
    bool logLf = false;
    // Changes of single devices (number from 1) or every device (0), in command-line order.
    std::vector<std::pair<long, std::function<void(SimDeviceConfig&)>>> changes;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() {
            if (!value) {
                fprintf(stderr, "lanscout-devsim: %s needs a value\n", arg.c_str());
                exit(2);
            }
            ++i;
            return value;
        };
        auto number = [&](long min, long max) {
            long out = 0;
            const char* text = needValue();
            if (!ParseNumber(text, min, max, out)) {
                fprintf(stderr, "lanscout-devsim: %s: invalid value %s\n", arg.c_str(), text);
                exit(2);
            }
            return out;
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--devices") {
            devices = number(1, 100000);
        } else if (arg == "--base-ip") {
            baseIp = needValue();
        } else if (arg == "--http-port") {
            httpPort = number(0, 65535);
        } else if (arg == "--discovery-port") {
            discoveryPort = number(0, 65535);
        } else if (arg == "--no-discovery") {
            discovery = false;
        } else if (arg == "--user") {
            base.user = needValue();
        } else if (arg == "--password") {
            base.password = needValue();
        } else if (arg == "--realm") {
            base.realm = needValue();
        } else if (arg == "--auth") {
            const std::string scheme = needValue();
            if (scheme == "digest") {
                base.auth = SimAuth::Digest;
            } else if (scheme == "basic") {
                base.auth = SimAuth::Basic;
            } else if (scheme == "mixed") {
                mixed = true;
            } else {
                fprintf(stderr, "lanscout-devsim: --auth takes digest, basic or mixed\n");
                return 2;
            }
        } else if (arg == "--delay-ms") {
            delayMs = number(0, 3600000);
        } else if (arg == "--config" || arg == "--log-file") {
            const char* path = needValue();
            std::string data;
            if (!ReadFile(path, data)) {
                fprintf(stderr, "lanscout-devsim: cannot read %s\n", path);
                return 2;
            }
            (arg == "--config" ? base.configJson : base.rawLog) = data;
        } else if (arg == "--upload-reply") {
            base.uploadReply = needValue();
        } else if (arg == "--log-lines") {
            logLines = number(0, 100000000);
        } else if (arg == "--log-lf") {
            logLf = true;
        } else if (arg == "--reply" || arg == "--fault") {
            long device = 0;
            std::string rest;
            const std::string value = needValue();
            if (!SplitDevice(value, device, rest)) {
                fprintf(stderr, "lanscout-devsim: %s: bad device number in %s\n", arg.c_str(), value.c_str());
                return 2;
            }
            if (arg == "--reply") {
                const size_t eq = rest.find('=');
                if (eq == std::string::npos || eq == 0) {
                    fprintf(stderr, "lanscout-devsim: --reply takes [N:]PAGE=TEXT\n");
                    return 2;
                }
                changes.emplace_back(device, [page = rest.substr(0, eq), text = rest.substr(eq + 1)](
                                                 SimDeviceConfig& cfg) { cfg.pageReplies[page] = text; });
                continue;
            }
            const size_t at = rest.find('@');
            const std::string name = rest.substr(0, at);
            const std::string page = at == std::string::npos ? std::string() : rest.substr(at + 1);
            const FaultName* found = nullptr;
            for (const FaultName& f : kFaultNames)
                if (name == f.name)
                    found = &f;
            if (!found) {
                fprintf(stderr, "lanscout-devsim: unknown fault '%s' (see --help)\n", name.c_str());
                return 2;
            }
            changes.emplace_back(device, [fault = found->fault, page](SimDeviceConfig& cfg) {
                cfg.httpFault = fault;
                cfg.faultPage = page;
            });
        } else {
            fprintf(stderr, "lanscout-devsim: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (baseIp.rfind("127.", 0) != 0) {
        fprintf(stderr, "lanscout-devsim: --base-ip must be a loopback address (127.x.x.x)\n");
        return 2;
    }

    // Every device needs a listening socket; many devices need more than the usual soft limit.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // The signals are taken by sigwait below; the simulator's threads inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DevSim sim;
    sim.SetBaseIp(baseIp);
    sim.SetDiscoveryPort(static_cast<uint16_t>(discoveryPort));
    sim.SetDiscoveryEnabled(discovery);
    base.httpPort = static_cast<uint16_t>(httpPort);
    if (delayMs > 0) {
        base.httpFault = SimHttpFault::Slow;
        base.delayMs = static_cast<int>(delayMs);
    }
    if (logLines >= 0)
        base.rawLog = GeneratedLog(logLines, "\r\n");
    if (logLf)
        base.rawLog = WithLfLineEnds(base.rawLog);
    for (const auto& [device, change] : changes)
        if (device > devices) {
            fprintf(stderr, "lanscout-devsim: there is no device %ld (--devices %ld)\n", device, devices);
            return 2;
        }
    for (long i = 0; i < devices; ++i) {
        SimDeviceConfig cfg = base;
        if (mixed)
            cfg.auth = i % 2 == 0 ? SimAuth::Digest : SimAuth::Basic;
        for (const auto& [device, change] : changes)
            if (device == 0 || device == i + 1)
                change(cfg);
        sim.AddDevice(cfg);
    }
    if (!sim.Start()) {
        fprintf(stderr, "lanscout-devsim: %s\n", sim.LastError().c_str());
        return 1;
    }

    if (discovery)
        printf("discovery: 225.0.0.125:%u on loopback\n", sim.DiscoveryPort());
    for (size_t i = 0; i < sim.DeviceCount(); ++i)
        printf("device %zu: %s http port %u, %s, user %s, password ****\n", i + 1, sim.Ip(i).c_str(),
               sim.HttpPort(i), sim.Config(i).auth == SimAuth::Digest ? "digest" : "basic",
               base.user.c_str());
    printf("serving %zu device(s); Ctrl+C stops\n", sim.DeviceCount());
    fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    printf("stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    sim.Stop();
    return 0;
}
