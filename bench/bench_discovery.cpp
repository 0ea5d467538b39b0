// Discovery against 1, 100 and 1000 simulated devices answering in one burst, each reply about
// 1000 bytes. Run inside scripts/netns.sh.
//
// Per search it reports the devices found, the datagrams the kernel dropped for a full receive
// buffer (Udp RcvbufErrors of the namespace), and the time from the last reply to the end of the
// search against the floor: a search that gets no reply at all, measured in the same run (80 empty
// polls of 10 ms plus event processing). Goals: every device found, no drops, tail/floor <= 1.05.
#include "DevSim.h"
#include "discovery/DiscoveryClient.h"
#include "discovery/DiscoveryReply.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Udp RcvbufErrors of /proc/net/snmp (per network namespace).
long ReceiveBufferErrors()
{
    std::ifstream in("/proc/net/snmp");
    std::string header;
    std::string values;
    while (std::getline(in, header) && std::getline(in, values)) {
        if (header.rfind("Udp:", 0) != 0)
            continue;
        std::istringstream names(header);
        std::istringstream numbers(values);
        std::string name;
        std::string number;
        while (names >> name && numbers >> number)
            if (name == "RcvbufErrors")
                return std::stol(number);
    }
    return -1;
}

double ThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void BM_DiscoveryBurst(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DevSim silent; // a responder with no devices: the floor search
    silent.SetDiscoveryPort(0);
    DevSim sim;
    sim.SetDiscoveryPort(0);
    for (int i = 0; i < count; ++i) {
        SimDeviceConfig cfg;
        sim.AddDevice(cfg);
    }
    for (int i = 0; i < count; ++i) // pad every reply to about 1000 bytes
        sim.Modify(static_cast<size_t>(i), [](SimDeviceConfig& c) {
            c.discoveryInfo["description"] =
                c.discoveryInfo["description"].asString() + std::string(770, '.');
        });
    if (!silent.Start() || !sim.Start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    DiscoveryClient client;
    double found = 0, drops = 0, tail = 0, floor = 0, cpu = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        client.Run("", kDiscoveryGroup, silent.DiscoveryPort());
        const double floorMs = Ms(Clock::now() - t0);

        const long errorsBefore = ReceiveBufferErrors();
        const double cpuBefore = ThreadCpuMs();
        t0 = Clock::now();
        client.Run("", kDiscoveryGroup, sim.DiscoveryPort());
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - t0).count());

        found += static_cast<double>(client.devices.size());
        drops += static_cast<double>(ReceiveBufferErrors() - errorsBefore);
        tail += Ms(end - sim.LastDiscoveryReplyTime());
        floor += floorMs;
        cpu += ThreadCpuMs() - cpuBefore;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["devices"] = count;
    state.counters["found"] = found / n;
    state.counters["rcvbuf_drops"] = drops / n;
    state.counters["tail_ms"] = tail / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["tail_vs_floor"] = tail / floor;
    state.counters["search_cpu_ms"] = cpu / n;
    state.counters["rcvbuf_granted"] = client.ReceiveBufferSize();
}

} // namespace

BENCHMARK(BM_DiscoveryBurst)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A thousand devices need a thousand listening sockets.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
