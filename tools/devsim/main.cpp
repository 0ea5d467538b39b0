// lanscout-devsim: serves simulated devices on loopback addresses until Ctrl+C.

#include "DevSim.h"
#include "DevSimOptions.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // the devices cannot be served (a socket cannot be set up)
constexpr int kExitUsage = 2;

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

// Every device needs a listening socket; many devices need more than the usual soft limit.
void RaiseOpenFileLimit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// SIGINT and SIGTERM, blocked before the simulator starts its threads (which inherit the mask), so
// that only WaitForStopSignal takes them.
sigset_t BlockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// The settings every device starts from, before the changes of single devices.
SimDeviceConfig BaseConfig(const DevSimOptions& options)
{
    SimDeviceConfig base = options.base;
    base.httpPort = static_cast<uint16_t>(options.httpPort);
    if (options.delayMs > 0) {
        base.httpFault = SimHttpFault::Slow;
        base.delayMs = static_cast<int>(options.delayMs);
    }
    if (options.logLines >= 0)
        base.rawLog = GeneratedLog(options.logLines, "\r\n");
    if (options.logLf)
        base.rawLog = WithLfLineEnds(base.rawLog);
    return base;
}

void AddDevices(DevSim& sim, const DevSimOptions& options)
{
    sim.SetBaseIp(options.baseIp);
    sim.SetDiscoveryPort(static_cast<uint16_t>(options.discoveryPort));
    sim.SetDiscoveryEnabled(options.discovery);
    const SimDeviceConfig base = BaseConfig(options);
    for (long i = 0; i < options.devices; ++i) {
        SimDeviceConfig cfg = base;
        if (options.mixedAuth)
            cfg.auth = i % 2 == 0 ? SimAuth::Digest : SimAuth::Basic;
        for (const auto& [device, change] : options.changes)
            if (device == 0 || device == i + 1)
                change(cfg, i + 1);
        sim.AddDevice(cfg);
    }
}

// Where the devices are, for the user and for scripts that read the lines.
void PrintDevices(const DevSim& sim, const DevSimOptions& options)
{
    if (options.discovery)
        printf("discovery: %s:%u on loopback\n", kDiscoveryGroup, sim.DiscoveryPort());
    for (size_t i = 0; i < sim.DeviceCount(); ++i)
        printf("device %zu: %s http port %u, %s, user %s, password ****\n", i + 1, sim.Ip(i).c_str(),
               sim.HttpPort(i), sim.Config(i).auth == SimAuth::Digest ? "digest" : "basic",
               options.base.user.c_str());
    printf("serving %zu device(s); Ctrl+C stops\n", sim.DeviceCount());
    fflush(stdout);
}

void WaitForStopSignal(const sigset_t& signals)
{
    int received = 0;
    sigwait(&signals, &received);
    printf("stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
}

} // namespace

int main(int argc, char** argv)
{
    DevSimOptions options;
    std::string error;
    const DevSimArgs parsed =
        ParseDevSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error);
    if (parsed != DevSimArgs::Ok) {
        fprintf(stderr, "lanscout-devsim: %s\n", error.c_str());
        if (parsed == DevSimArgs::UnknownOption)
            fputs(DevSimHelpText().c_str(), stderr);
        return kExitUsage;
    }
    if (options.help) {
        fputs(DevSimHelpText().c_str(), stdout);
        return kExitOk;
    }

    RaiseOpenFileLimit();
    const sigset_t signals = BlockStopSignals();
    DevSim sim;
    AddDevices(sim, options);
    if (!sim.Start()) {
        fprintf(stderr, "lanscout-devsim: %s\n", sim.LastError().c_str());
        return kExitFailed;
    }
    PrintDevices(sim, options);
    WaitForStopSignal(signals);
    sim.Stop();
    return kExitOk;
}
