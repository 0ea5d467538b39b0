// The log window under a burst: 16 worker threads each log 10,000 lines as fast as they can while
// the window is visible with 5000 as its maximum. Reports the longest tick on the GUI thread, the
// memory the process holds after each round, and the loggers' time against the same burst logged
// with no window installed (measured in the same rounds, alternating).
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
        window_.tmrUpdate->stop();
        timer_.setInterval(window_.tmrUpdate->interval());
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    void Tick()
    {
        const auto start = Clock::now();
        window_.tmrUpdateTimer();
        longestMs = std::max(longestMs, Ms(Clock::now() - start));
        ++ticks;
    }
    double longestMs = 0;
    int ticks = 0;

private:
    TfrmLog& window_;
    QTimer timer_;
};

// One burst; the GUI thread stays in its event loop meanwhile, as in the tool. Returns the time
// from the start of the loggers until the last of them has finished.
double Burst(TfrmLog* window)
{
    CLog::Instance()->SetCallback(window ? &TfrmLog::Entry : nullptr, window);
    QEventLoop loop;
    std::atomic<int> running{kThreads};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &running, &go, &loop] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kLinesPerThread; ++i)
                LOG("ThreadWorker %d: job line %d, a line of the length the transfers log (%s:%u)", t, i,
                    "127.0.0.2", 80u);
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    const auto start = Clock::now();
    go = true;
    loop.exec();
    for (auto& thread : threads)
        thread.join();
    const double ms = Ms(Clock::now() - start);
    CLog::Instance()->SetCallback(nullptr, nullptr);
    return ms;
}

void LogBurst(benchmark::State& state)
{
    TfrmLog window;
    window.SetMaxLines(kMaxLines);
    window.show();
    QApplication::processEvents();
    TickClock clock(window);
    double withoutMs = 0;
    double withMs = 0;
    double firstRoundMiB = 0;
    double lastRoundMiB = 0;
    int rounds = 0;
    for (auto _ : state) {
        withoutMs += Burst(nullptr);
        const double ms = Burst(&window);
        withMs += ms;
        clock.Tick(); // what is left in the queue, into a full view: the heaviest tick
        state.SetIterationTime(ms / 1000.0);
        lastRoundMiB = ResidentMiB();
        if (rounds++ == 0)
            firstRoundMiB = lastRoundMiB;
    }
    state.counters["no_window_ms"] = withoutMs / rounds;
    state.counters["window_ms"] = withMs / rounds;
    state.counters["window/no_window"] = withMs / withoutMs;
    state.counters["longest_tick_ms"] = clock.longestMs;
    state.counters["ticks"] = clock.ticks;
    state.counters["view_lines"] = window.redMain->document()->blockCount();
    state.counters["rss_round1_MiB"] = firstRoundMiB;
    state.counters["rss_last_MiB"] = lastRoundMiB;
}
BENCHMARK(LogBurst)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The heaviest tick on its own: 5000 queued lines into a view that already holds 5000.
void FullTick(benchmark::State& state)
{
    TfrmLog window;
    window.tmrUpdate->stop();
    window.SetMaxLines(kMaxLines);
    window.chbAutoScroll->setChecked(state.range(0) != 0);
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
    window.tmrUpdateTimer();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const auto start = Clock::now();
        window.tmrUpdateTimer();
        const double ms = Ms(Clock::now() - start);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_ms"] = longest;
    state.counters["view_lines"] = window.redMain->document()->blockCount();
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
