// Transfers through the job queue against xargs -P16 curl over the same requests, and the cost of
// starting curl from a large process. Run inside scripts/netns.sh (simulated devices on loopback).
#include "DevSim.h"
#include "paths/Paths.h"
#include "transfer/Device.h"
#include "transfer/Job.h"
#include "transfer/JobQueue.h"
#include "transfer/JobWaiter.h"
#include "transfer/RunProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDevices = 256;
const std::string kPassword = "bench-pw";
const std::string kBody = "{\"audio\":{\"volume\":50}}";

std::string g_appDir;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int PostConfig(Device& device, const std::string& input, std::string& output)
{
    return device.Post("config_update.php", input, output);
}

// The 256 devices; delayMs is the wait before each answer (curl's --anyauth makes two per transfer).
std::unique_ptr<DevSim> StartDevices(int delayMs)
{
    auto sim = std::make_unique<DevSim>();
    sim->SetDiscoveryEnabled(false);
    for (int i = 0; i < kDevices; ++i) {
        SimDeviceConfig c;
        c.password = kPassword;
        if (delayMs > 0) {
            c.httpFault = SimHttpFault::Slow;
            c.delayMs = delayMs;
        }
        sim->AddDevice(c);
    }
    return sim->Start() ? std::move(sim) : nullptr;
}

bool PostThroughQueue(JobQueue& queue, const DevSim& sim)
{
    std::vector<Device> devices(kDevices);
    std::vector<std::string> replies(kDevices);
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<Job*> pointers;
    for (int i = 0; i < kDevices; ++i) {
        devices[i].address = sim.Ip(i);
        devices[i].port = sim.HttpPort(i);
        devices[i].user = "admin";
        devices[i].password = kPassword;
        jobs.push_back(std::make_unique<Job>(&PostConfig, &devices[i], &replies[i]));
        jobs.back()->input = &kBody;
        pointers.push_back(jobs.back().get());
        queue.Add(jobs.back().get());
    }
    WaitForJobs(pointers, queue);
    for (const auto& job : jobs)
        if (job->result != 0)
            return false;
    return true;
}

// The same requests, as the reference tool runs them: xargs starting 16 curls at a time, each with
// the options the tool passes (credentials from a config file, as the tool keeps them off the
// command line). RunProcess starts xargs at the same lowered priority as the tool's own curls.
bool PostThroughXargs(const DevSim& sim)
{
    const std::string dir = g_appDir + "xargs/";
    const std::string body = dir + "body";
    const std::string config = dir + "config";
    std::ofstream(body, std::ios::binary) << kBody << "\r\n";
    std::ofstream(config) << "user = \"admin:" << kPassword << "\"\n";
    std::string lines;
    for (int i = 0; i < kDevices; ++i) {
        lines += "-q -s -g --proto =http --connect-timeout 10 --speed-limit 1 --speed-time 120 -X POST "
                 "--data-binary @" +
                 body + " -k http://" + sim.Ip(i) + ":" + std::to_string(sim.HttpPort(i)) +
                 "/config_update.php -o " + dir + "reply" + std::to_string(i) + " --anyauth -K " + config +
                 "\n";
    }
    return RunProcess({"/usr/bin/xargs", "-P16", "-L1", GetCurlPath()}, lines) == 0;
}

void PostToDevices(benchmark::State& state)
{
    const int delayMs = static_cast<int>(state.range(0));
    auto sim = StartDevices(delayMs);
    if (!sim) {
        state.SkipWithError("the simulated devices did not start");
        return;
    }
    QDir().mkpath(QString::fromStdString(g_appDir + "xargs"));
    JobQueue queue;
    double queueSeconds = 0;
    double xargsSeconds = 0;
    for (auto _ : state) {
        // Alternate the two in every round, so that load from elsewhere hits both alike.
        auto start = std::chrono::steady_clock::now();
        if (!PostThroughQueue(queue, *sim)) {
            state.SkipWithError("a transfer through the queue failed");
            return;
        }
        const double q = Seconds(start);
        start = std::chrono::steady_clock::now();
        if (!PostThroughXargs(*sim)) {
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
}
// Argument: each answer's delay in ms; 50 makes a transfer (two answers) take 100 ms at the device.
BENCHMARK(PostToDevices)->Arg(0)->Arg(50)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Starting one curl: RunProcess from this process holding 1 GiB against holding nothing; a
// fork-based start for comparison.
int ForkExec(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

void StartCurl(benchmark::State& state)
{
    const bool withFork = state.range(0) != 0;
    const std::vector<std::string> args = {GetCurlPath(), "-q", "--version"};
    constexpr size_t kBallast = size_t(1) << 30;
    constexpr int kStartsPerRound = 10;
    double emptySeconds = 0;
    double fullSeconds = 0;
    int starts = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kStartsPerRound; ++i)
            withFork ? ForkExec(args) : RunProcess(args);
        emptySeconds += Seconds(start);

        void* ballast = mmap(nullptr, kBallast, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (ballast == MAP_FAILED) {
            state.SkipWithError("cannot map 1 GiB");
            return;
        }
        memset(ballast, 1, kBallast);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kStartsPerRound; ++i)
            withFork ? ForkExec(args) : RunProcess(args);
        const double full = Seconds(start);
        fullSeconds += full;
        munmap(ballast, kBallast);
        starts += kStartsPerRound;
        state.SetIterationTime(full / kStartsPerRound);
    }
    state.counters["empty_ms"] = emptySeconds * 1000 / starts;
    state.counters["1GiB_ms"] = fullSeconds * 1000 / starts;
    state.counters["1GiB/empty"] = fullSeconds / emptySeconds;
}
// Argument: 0 RunProcess, 1 fork and exec.
BENCHMARK(StartCurl)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // WaitForJobs waits in the event loop, as on the GUI thread
    QTemporaryDir dir;
    g_appDir = dir.path().toStdString() + "/";
    InitPaths(g_appDir + "lanscout");
    if (CreateTempDirectory() != kTempDirReady)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
