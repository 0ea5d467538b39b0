// The device log viewer on a busy device's log: 1.5 million entries (about 100 MB, CR LF line ends,
// a third with continuation lines, levels 0 to 5), generated in a temporary directory. Each figure
// is measured beside a reference program run as a process over the same bytes in the same
// iteration, and reported as a ratio (counter "x_ref"; goal in the benchmark's name):
//   LoadLog                    against wc -l over the log                       goal <= 2
//   Filter rare / frequent     against grep -c -F of the same text              goal <= 1.2 / 1.5
//   Filter level change only   against wc -l                                    goal <= 0.5
//   FindRetransmissions        against md5sum over the bytes the finder digests goal <= 1
// LoadedMemory reports the peak resident memory of loading (text, entries and visible list) over
// the size of the raw text (goal <= 1.5). The GUI figures (one scroll step, one selection change
// with its text view) are milliseconds with the whole log loaded (goal < 16 ms each).
#include "ChildPeak.h"
#include "OffscreenWindows.h"
#include "devicelog/DeviceLog.h"
#include "devicelog/LogFilter.h"
#include "devicelog/RetransmissionFinder.h"
#include "devices/SelectedDevs.h"
#include "logviewer/LogEntriesModel.h"
#include "logviewer/TfrmLogViewer.h"
#include "transfer/JobQueue.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kEntries = 1500000;
const char* const kRareText = "Call-ID: 7f3e";
const char* const kFrequentText = "Link";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A device log: status lines, SIP traffic with header lines, hex dumps, and level-0 packet dumps of
// which some repeat (retransmissions).
std::string GenerateLog()
{
    static const char* const kMessages[] = {
        "Link up",
        "Link down on port 2, renegotiating",
        "SIP registration sent to registrar",
        "SIP registration failed: 401 Unauthorized",
        "Audio stream started, codec G.722",
        "RTP packet loss 0.4% over the last 10 s",
        "Jitter buffer grown to 60 ms",
        "Volume changed to 47",
        "Config saved",
        "DHCP lease renewed",
        "Multicast group joined 239.1.2.3:5004",
        "Watchdog fed",
    };
    std::mt19937 rng(14);
    std::string text;
    text.reserve(size_t{104} << 20);
    char line[160];
    std::vector<std::string> packets;
    for (int i = 0; i < 64; ++i) {
        std::snprintf(line, sizeof line, "   %02X %02X %02X %02X %02X %02X %02X %02X  seq %d\r\n", i,
                      i * 7 & 255, i * 13 & 255, 0x45, 0x00, i * 3 & 255, 0x1c, i & 15, i);
        packets.emplace_back(line);
    }
    int ms = 0;
    for (int n = 0; n < kEntries; ++n) {
        ms += static_cast<int>(rng() % 40);
        const int level = static_cast<int>(rng() % 6);
        const int l = std::snprintf(line, sizeof line, "%d %02d %02d:%02d:%02d.%03d   %s\r\n", level,
                                    static_cast<int>(rng() % 100), ms / 3600000 % 24, ms / 60000 % 60,
                                    ms / 1000 % 60, ms % 1000, kMessages[rng() % 12]);
        text.append(line, size_t(l));
        if (n % 3 != 0)
            continue;
        if (level == 0 && rng() % 4 == 0) {
            text += packets[rng() % packets.size()]; // a packet seen before
        } else if (rng() % 2 == 0) {
            const int c =
                std::snprintf(line, sizeof line, "   Call-ID: %06x@10.0.%u.%u\r\n   CSeq: %u REGISTER\r\n",
                              unsigned(rng() & 0xffffff), unsigned(rng() % 256), unsigned(rng() % 256),
                              unsigned(rng() % 100));
            text.append(line, size_t(c));
        } else {
            const uint32_t a = rng(), b = rng();
            const int c = std::snprintf(line, sizeof line, "0A %02X %02X %02X %02X %02X %02X %02X %02X\r\n",
                                        a & 255, a >> 8 & 255, a >> 16 & 255, a >> 24, b & 255, b >> 8 & 255,
                                        b >> 16 & 255, b >> 24);
            text.append(line, size_t(c));
        }
    }
    return text;
}

struct Fixture
{
    QTemporaryDir dir;
    std::string text;
    std::string logPath;
    std::string digestedPath; // the bytes the retransmission finder digests, one after the other
    DeviceLog log;
    size_t digestedBytes = 0;
};

Fixture& Data()
{
    static Fixture* f = [] {
        auto* fx = new Fixture;
        fx->text = GenerateLog();
        fx->logPath = fx->dir.path().toStdString() + "/device.log";
        std::ofstream(fx->logPath, std::ios::binary).write(fx->text.data(), std::streamsize(fx->text.size()));
        fx->log.Load(fx->text);
        std::string digested;
        for (size_t i = 0; i < fx->log.Size(); ++i) {
            const std::string_view full = fx->log.FullText(i);
            const size_t lf = full.find('\n');
            if (fx->log.KnownLevel(i) == 0 && lf != std::string_view::npos)
                digested.append(full.substr(lf));
        }
        fx->digestedBytes = digested.size();
        fx->digestedPath = fx->dir.path().toStdString() + "/digested.bin";
        std::ofstream(fx->digestedPath, std::ios::binary)
            .write(digested.data(), std::streamsize(digested.size()));
        return fx;
    }();
    return *f;
}

// Wall and processor time of one run, in seconds.
struct Times
{
    double wall = 0;
    double cpu = 0;
};

// Processor time of the whole process: loading and the finder use a second thread on large logs.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall time of f and the processor time the process spent in it.
template <class F> Times Measure(F&& f)
{
    const Clock::time_point start = Clock::now();
    const double cpu = ProcessCpuSeconds();
    f();
    return {Seconds(start), ProcessCpuSeconds() - cpu};
}

// Runs a program with its output into a scratch file; its wall and processor time (user and system),
// or a negative wall time when it failed. Not /dev/null: GNU grep stops at the first match when its
// output goes there, which would time a fraction of the search.
Times RunProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = Data().dir.path().toStdString() + "/reference.out";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {-1, 0};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = Seconds(start);
    const auto tv = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // grep -c ends with 1 when nothing matched; that is still a complete run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return {-1, 0};
    return {seconds, tv(usage.ru_utime) + tv(usage.ru_stime)};
}

// Times the subject and the reference in turns; reports the subject's wall time and the ratios of
// wall time (x_ref) and of processor time (x_ref_cpu, which a busy machine disturbs less).
template <class F>
void AgainstReference(benchmark::State& state, const std::vector<std::string>& reference, F&& subject)
{
    Times subjectTotal, referenceTotal;
    for (auto _ : state) {
        const Times r = RunProcess(reference);
        if (r.wall < 0) {
            state.SkipWithError((reference[0] + " failed").c_str());
            return;
        }
        referenceTotal.wall += r.wall;
        referenceTotal.cpu += r.cpu;
        const Times t = subject();
        subjectTotal.wall += t.wall;
        subjectTotal.cpu += t.cpu;
        state.SetIterationTime(t.wall);
    }
    state.counters["ref_ms"] = 1000 * referenceTotal.wall / double(state.iterations());
    state.counters["cpu_ms"] = 1000 * subjectTotal.cpu / double(state.iterations());
    state.counters["ref_cpu_ms"] = 1000 * referenceTotal.cpu / double(state.iterations());
    state.counters["x_ref"] = subjectTotal.wall / referenceTotal.wall;
    state.counters["x_ref_cpu"] = subjectTotal.cpu / referenceTotal.cpu;
    state.counters["MB"] = double(Data().text.size()) / 1e6;
}

void LoadLog_goal2xWcL(benchmark::State& state)
{
    Fixture& f = Data();
    AgainstReference(state, {"wc", "-l", f.logPath}, [&] {
        std::string copy = f.text; // as the fetch hands over its reply
        DeviceLog log;
        const Times t = Measure([&] { log.Load(std::move(copy)); });
        benchmark::DoNotOptimize(log.Size());
        return t;
    });
    state.counters["entries"] = double(f.log.Size());
}

void Filter(benchmark::State& state, const LogFilter& filter, const std::vector<std::string>& reference)
{
    Fixture& f = Data();
    size_t visible = 0;
    AgainstReference(state, reference, [&] {
        std::vector<uint32_t> rows;
        const Times t = Measure([&] { rows = ApplyLogFilter(f.log, filter); });
        visible = rows.size();
        return t;
    });
    state.counters["visible"] = double(visible);
}

void FilterRareText_goal1_2xGrep(benchmark::State& state)
{
    LogFilter filter;
    filter.search = kRareText;
    Filter(state, filter, {"grep", "-c", "-F", kRareText, Data().logPath});
}

void FilterFrequentText_goal1_5xGrep(benchmark::State& state)
{
    LogFilter filter;
    filter.search = kFrequentText;
    Filter(state, filter, {"grep", "-c", "-F", kFrequentText, Data().logPath});
}

void FilterLevelOnly_goal0_5xWcL(benchmark::State& state)
{
    LogFilter filter;
    filter.levelOn[3] = false;
    Filter(state, filter, {"wc", "-l", Data().logPath});
}

void FindRetransmissions_goal1xMd5sum(benchmark::State& state)
{
    Fixture& f = Data();
    size_t bookmarked = 0;
    AgainstReference(state, {"md5sum", f.digestedPath}, [&] {
        for (size_t i = 0; i < f.log.Size(); ++i)
            f.log.SetBookmarked(i, false);
        const Times t = Measure([&] { FindRetransmissions(f.log); });
        bookmarked = 0;
        for (size_t i = 0; i < f.log.Size(); ++i)
            bookmarked += f.log.Bookmarked(i);
        return t;
    });
    state.counters["digested_MB"] = double(f.digestedBytes) / 1e6;
    state.counters["bookmarked"] = double(bookmarked);
}

// In a child process: the text read from the file, loaded and filtered; the peak resident memory
// that this added, over the size of the text.
void LoadedMemory_goal1_5xText(benchmark::State& state)
{
    Fixture& f = Data();
    double ratio = 0;
    for (auto _ : state) {
        ratio = PeakGrowthInChild(state, FreedMemory::Kept,
                                  [&f] {
                                      std::string text(f.text.size(), '\0');
                                      std::ifstream(f.logPath, std::ios::binary)
                                          .read(text.data(), std::streamsize(text.size()));
                                      DeviceLog log;
                                      log.Load(std::move(text));
                                      return !ApplyLogFilter(log, LogFilter()).empty();
                                  }) /
                double(f.text.size());
    }
    state.counters["x_text"] = ratio;
}

// The screen with the whole log, drawn offscreen at a common window size.
TfrmLogViewer& Screen()
{
    static TfrmLogViewer* screen = [] {
        static SelectedDevs devs;
        static JobQueue queue;
        auto* s = new TfrmLogViewer(devs, queue);
        s->resize(1000, 700);
        s->show();
        QApplication::processEvents();
        s->LoadLog(Data().text, true);
        QApplication::processEvents();
        return s;
    }();
    return *screen;
}

QTableView* EntryList(const TfrmLogViewer& screen)
{
    return screen.findChild<QTableView*>(QStringLiteral("lvEntries"));
}

void GuiLoadLog(benchmark::State& state)
{
    TfrmLogViewer& screen = Screen();
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = Data().text;
        state.ResumeTiming();
        screen.LoadLog(std::move(copy), true);
        EntryList(screen)->viewport()->repaint();
    }
}

void GuiScrollStep_goal16ms(benchmark::State& state)
{
    QTableView* list = EntryList(Screen());
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    list->viewport()->repaint();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        list->viewport()->repaint();
    }
}

void GuiSelectionChange_goal16ms(benchmark::State& state)
{
    TfrmLogViewer& screen = Screen();
    QTableView* list = EntryList(screen);
    auto* memo = screen.findChild<QPlainTextEdit*>(QStringLiteral("memo"));
    QItemSelectionModel* selection = list->selectionModel();
    int row = list->rowAt(0);
    for (auto _ : state) {
        const QModelIndex index = screen.Model()->index(row++ % 20 + list->rowAt(0), 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->viewport()->repaint();
        screen.UpdateTextView(); // the text view, which follows 50 ms later
        memo->viewport()->repaint();
    }
}

} // namespace

BENCHMARK(LoadLog_goal2xWcL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FilterRareText_goal1_2xGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FilterFrequentText_goal1_5xGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FilterLevelOnly_goal0_5xWcL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FindRetransmissions_goal1xMd5sum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(LoadedMemory_goal1_5xText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GuiLoadLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GuiScrollStep_goal16ms)->Unit(benchmark::kMillisecond);
BENCHMARK(GuiSelectionChange_goal16ms)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    UseOffscreenWindows();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
