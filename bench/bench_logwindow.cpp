// The log window under a burst: 16 worker threads each log 10,000 lines as fast as they can while
// the window is visible with 5000 as its maximum. Reports the longest tick on the GUI thread, the
// memory the process holds after each round, and the loggers' time against the same burst logged
// with no window installed (measured in the same rounds, alternating).
//
// Goal: the window costs its loggers next to nothing: window/no_window at most 1.2 (it was 2.7
// while lines went into the window under the log's own lock), with the longest tick kept, rss not
// growing after round 2, and the view holding the newest 5000 lines. On a machine with few cores
// the GUI thread's ticks share the cores with the loggers, so logger_cpu_ratio (the loggers' own CPU
// time) is the figure to read beside the wall-time ratio there.
#include "log/CLog.h"
#include "log/TfrmLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThreads = 16;
constexpr int kLinesPerThread = 10000;
constexpr unsigned kMaxLines = 5000;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the calling thread: on a loaded machine a tick's wall time also counts the time the
// GUI thread waited for a core.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Times each tick of the window; the window's own timer is stopped and this one, with the same
// 500 ms interval, runs the same tick in its place.
class TickClock
{
public:
    explicit TickClock(TfrmLog& window) : window_(window)
    {
        window_.findChild<QTimer*>(QStringLiteral("tmrUpdate"))->stop();
        timer_.setInterval(window_.findChild<QTimer*>(QStringLiteral("tmrUpdate"))->interval());
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    void Tick()
    {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        window_.ShowWaitingLines();
        longestCpuMs = std::max(longestCpuMs, ThreadCpuMs() - cpuStart);
        longestMs = std::max(longestMs, Ms(Clock::now() - start));
        ++ticks;
    }
    double longestMs = 0;
    double longestCpuMs = 0;
    int ticks = 0;

private:
    TfrmLog& window_;
    QTimer timer_;
};

struct BurstTimes
{
    double wallMs = 0;      // from the start of the loggers until the last of them has finished
    double loggerCpuMs = 0; // CPU time of the logging threads together
};

// One burst; the GUI thread stays in its event loop meanwhile, as in the tool.
BurstTimes Burst(TfrmLog* window)
{
    CLog::Instance()->SetCallback(window ? &TfrmLog::Entry : nullptr, window);
    QEventLoop loop;
    std::atomic<int> running{kThreads};
    std::atomic<bool> go{false};
    std::vector<double> cpuMs(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &running, &go, &loop, &cpuMs] {
            while (!go)
                std::this_thread::yield();
            const double cpuStart = ThreadCpuMs();
            for (int i = 0; i < kLinesPerThread; ++i)
                LOG("ThreadWorker %d: job line %d, a line of the length the transfers log (%s:%u)", t, i,
                    "127.0.0.2", 80u);
            cpuMs[t] = ThreadCpuMs() - cpuStart;
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    const auto start = Clock::now();
    go = true;
    loop.exec();
    for (auto& thread : threads)
        thread.join();
    BurstTimes times;
    times.wallMs = Ms(Clock::now() - start);
    for (double ms : cpuMs)
        times.loggerCpuMs += ms;
    CLog::Instance()->SetCallback(nullptr, nullptr);
    return times;
}

void LogBurst(benchmark::State& state)
{
    TfrmLog window;
    window.SetMaxLines(kMaxLines);
    window.show();
    QApplication::processEvents();
    TickClock clock(window);
    BurstTimes without;
    BurstTimes with;
    // After the second round the queue's ring and the window's batch have reached their size;
    // later rounds must not hold more.
    double warmMiB = 0;
    double lastRoundMiB = 0;
    int rounds = 0;
    for (auto _ : state) {
        const BurstTimes plain = Burst(nullptr);
        const BurstTimes shown = Burst(&window);
        clock.Tick(); // what is left in the queue, into a full view: the heaviest tick
        without.wallMs += plain.wallMs;
        without.loggerCpuMs += plain.loggerCpuMs;
        with.wallMs += shown.wallMs;
        with.loggerCpuMs += shown.loggerCpuMs;
        state.SetIterationTime(shown.wallMs / 1000.0);
        lastRoundMiB = ResidentMiB();
        if (++rounds == 2)
            warmMiB = lastRoundMiB;
    }
    state.counters["no_window_ms"] = without.wallMs / rounds;
    state.counters["window_ms"] = with.wallMs / rounds;
    state.counters["window/no_window"] = with.wallMs / without.wallMs;
    state.counters["logger_cpu_ratio"] = with.loggerCpuMs / without.loggerCpuMs;
    state.counters["longest_tick_ms"] = clock.longestMs;
    state.counters["longest_tick_cpu_ms"] = clock.longestCpuMs;
    state.counters["ticks"] = clock.ticks;
    state.counters["view_lines"] =
        window.findChild<QPlainTextEdit*>(QStringLiteral("redMain"))->document()->blockCount();
    state.counters["rss_round2_MiB"] = warmMiB;
    state.counters["rss_last_MiB"] = lastRoundMiB;
}
BENCHMARK(LogBurst)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The heaviest tick on its own: 5000 queued lines into a view that already holds 5000.
void FullTick(benchmark::State& state)
{
    TfrmLog window;
    window.findChild<QTimer*>(QStringLiteral("tmrUpdate"))->stop();
    window.SetMaxLines(kMaxLines);
    window.findChild<QCheckBox*>(QStringLiteral("chbAutoScroll"))->setChecked(state.range(0) != 0);
    window.show();
    QApplication::processEvents();
    char line[CLog::kLineBufferSize];
    const auto fill = [&] {
        for (unsigned i = 0; i < kMaxLines; ++i) {
            snprintf(line, sizeof line,
                     "2026-12-13 04:00:00.000  ThreadWorker %u: job line %u, a line of the length the "
                     "transfers log (127.0.0.2:80)\n",
                     i % kThreads, i);
            TfrmLog::Entry(&window, line);
        }
    };
    fill();
    window.ShowWaitingLines();
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        window.ShowWaitingLines();
        longestCpu = std::max(longestCpu, ThreadCpuMs() - cpuStart);
        const double ms = Ms(Clock::now() - start);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_ms"] = longest;
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["view_lines"] =
        window.findChild<QPlainTextEdit*>(QStringLiteral("redMain"))->document()->blockCount();
}
// Argument: auto scroll (1 on, 0 off).
BENCHMARK(FullTick)->Arg(1)->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CLog::DestroyInstance();
    return 0;
}
