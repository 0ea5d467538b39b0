// Firmware upgrade of 16 simulated devices with a 200 MB archive: the upgrade operation through the
// job queue against xargs -P16 curl --form over the same uploads, and the tool's peak memory while
// its uploads run. The devices run in a child process of their own, so that what they receive does
// not count as the tool's memory. Run inside scripts/netns.sh (loopback only).
#include "DeviceProcess.h"
#include "devices/SelectedDevs.h"
#include "operations/MaintenanceOperations.h"
#include "paths/Paths.h"
#include "transfer/JobQueue.h"
#include "transfer/RunProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDevices = 16;
constexpr size_t kArchiveBytes = size_t{200} << 20;
const std::string kPassword = "bench-pw";

std::vector<Endpoint> g_devices;
std::string g_appDir;
std::string g_archive;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A "Vm..." line of /proc/self/status, in bytes.
size_t ProcStatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoull(line.substr(prefix.size())) * 1024; // "   1234 kB"
    return 0;
}

// Starts the peak (VmHWM) again from the current size.
bool ResetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

bool UpgradeThroughQueue(JobQueue& queue)
{
    SelectedDevs devs;
    for (const Endpoint& e : g_devices) {
        SelectedDev dev;
        dev.devInfo.ip = e.ip;
        dev.devInfo.httpPort = std::to_string(e.port);
        dev.password = kPassword;
        devs.Add(dev);
    }
    if (!UpgradeFirmware(devs, queue, g_archive))
        return false;
    return std::all_of(devs.Entries().begin(), devs.Entries().end(),
                       [](const SelectedDev& d) { return d.result == 0 && d.status == "OK\r\n"; });
}

// The same uploads as the reference tool runs them: xargs starting 16 curls at once with the options
// the tool passes (credentials from a config file, as the tool keeps them off the command line).
bool UpgradeThroughXargs()
{
    const std::string dir = g_appDir + "xargs/";
    const std::string config = dir + "config";
    std::ofstream(config) << "user = \"admin:" << kPassword << "\"\n";
    std::string lines;
    for (size_t i = 0; i < g_devices.size(); ++i)
        lines += "-q -s -g --proto =http --connect-timeout 10 --speed-limit 1 --speed-time 600 --noproxy * "
                 "--form upgrade=@" +
                 g_archive + " -k http://" + g_devices[i].ip + ":" + std::to_string(g_devices[i].port) +
                 "/upgrade.php -o " + dir + "reply" + std::to_string(i) + " --anyauth -K " + config + "\n";
    return RunProcess({"/usr/bin/xargs", "-P16", "-L1", GetCurlPath()}, lines) == 0;
}

void UpgradeSixteen(benchmark::State& state)
{
    QDir().mkpath(QString::fromStdString(g_appDir + "xargs"));
    JobQueue queue;
    double queueSeconds = 0;
    double xargsSeconds = 0;
    size_t peakOverIdle = 0;
    for (auto _ : state) {
        // Alternate the two in every round, so that load from elsewhere hits both alike.
        const size_t idle = ProcStatusBytes("VmRSS");
        if (!ResetPeakRss()) {
            state.SkipWithError("cannot reset the peak RSS");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        if (!UpgradeThroughQueue(queue)) {
            state.SkipWithError("an upload through the queue failed");
            return;
        }
        const double q = Seconds(start);
        const size_t peak = ProcStatusBytes("VmHWM");
        peakOverIdle = std::max(peakOverIdle, peak > idle ? peak - idle : 0);
        start = std::chrono::steady_clock::now();
        if (!UpgradeThroughXargs()) {
            state.SkipWithError("xargs curl failed");
            return;
        }
        const double x = Seconds(start);
        queueSeconds += q;
        xargsSeconds += x;
        state.SetIterationTime(q);
    }
    state.counters["queue_s"] = queueSeconds / state.iterations();
    state.counters["xargs_s"] = xargsSeconds / state.iterations();
    state.counters["queue/xargs"] = queueSeconds / xargsSeconds;
    state.counters["peak_rss_over_idle_MB"] = static_cast<double>(peakOverIdle) / (1 << 20);
}
BENCHMARK(UpgradeSixteen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The archive: 200 MB of varied bytes (not a sparse file, so that reading it costs what a real one does).
bool WriteArchive(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    uint32_t x = 2463534242u;
    for (size_t written = 0; written < kArchiveBytes && out; written += block.size()) {
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    // The device process is forked first, before this process has threads.
    DeviceProcess devices;
    const bool started = devices.Start(kDevices, [](size_t) {
        SimDeviceConfig cfg;
        cfg.password = kPassword;
        cfg.keepUploads = false;
        return cfg;
    });
    g_devices = devices.Devices();

    int rc = 1;
    if (started) {
        QCoreApplication app(argc, argv); // the operation waits in the event loop, as on the GUI thread
        QTemporaryDir dir;                // removed with the archive at the end
        g_appDir = dir.path().toStdString() + "/";
        g_archive = g_appDir + "firmware.7z";
        InitPaths(g_appDir + "lanscout");
        if (CreateTempDirectory() == kTempDirReady && WriteArchive(g_archive)) {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            rc = 0;
        } else {
            std::fprintf(stderr, "cannot prepare the archive or the temporary directory\n");
        }
    } else {
        std::fprintf(stderr, "the simulated devices did not start\n");
    }
    return rc;
}
