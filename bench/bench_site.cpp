// The Site tab's work on a site of 200 simulated devices, each serving its own configuration of
// about 200 KB in which about 5 % of the leaves differ between devices (most of those take one of
// three values, one in ten is each device's own). Each figure is measured beside a reference run in
// the same iteration and reported as a ratio (counter "x_ref"; goal in the benchmark's name):
//   FetchAll        FetchSiteConfigs through the job queue   against xargs -P16 curl fetching
//                   (replies judged as JSON)                 the same config.php pages    goal <= 1.1
//   Compare         the SiteComparison of the 200 texts      against jsoncpp parsing them goal <= 2
// ComparisonMemory reports the peak resident memory of holding the 200 texts and their comparison
// over the texts' size (counter "x_text", goal <= 3). The GUI figures are milliseconds on the Site
// tab showing all of 20,000 paths x 200 devices (fetched from 200 more devices): one scroll step,
// one sort by a device's header and one by the corner's path sort (goal < 16 ms each).
// The devices run in a child process of their own, so that what they serve does not count as the
// tool's memory. Run inside scripts/netns.sh (loopback only).
#include "ChildPeak.h"
#include "DeviceProcess.h"
#include "OffscreenWindows.h"
#include "devices/SelectedDevs.h"
#include "paths/Paths.h"
#include "site/SiteComparison.h"
#include "site/SiteFetch.h"
#include "site/TfrmSite.h"
#include "transfer/DeviceDefaults.h"
#include "transfer/JobQueue.h"
#include "transfer/RunProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <json/reader.h>
#include <json/value.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kDevices = 200;
constexpr size_t kFetchedZones = 560; // about 200 KB of indented text, 7,848 leaves
constexpr size_t kTableZones = 1428;  // with the 8 leaves of "device": 20,000 paths
const std::string kPassword = "bench-pw";

std::vector<Endpoint> g_fetched;  // devices 0..199: the 200 KB configurations
std::vector<Endpoint> g_table;    // devices 200..399: the 20,000-path configurations
std::vector<std::string> g_texts; // what the first 200 serve
std::string g_appDir;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// How a leaf (numbered through the configuration) differs on a device: 0 on 95 % of the leaves;
// on the others one of three values, or on one in ten of them the device's own.
size_t Variant(size_t leaf, size_t device)
{
    const uint32_t h = static_cast<uint32_t>(leaf) * 2654435761U;
    if (h % 20 != 0)
        return 0;
    return (h / 20) % 10 == 0 ? device + 1 : device % 3;
}

// A device's configuration: a few device settings and zones of 14 leaves (numbers, texts, a flag,
// a real, an object and an array), indented as the devices write it or compact.
std::string ConfigText(size_t device, size_t zones, bool indented)
{
    const std::string nl = indented ? "\n" : "";
    const auto pad = [indented](int depth) {
        return indented ? std::string(size_t(depth) * 3, ' ') : std::string();
    };
    const std::string colon = indented ? " : " : ":";
    std::string out =
        "{" + nl + pad(1) + "\"audio\"" + colon + "{" + nl + pad(2) + "\"zones\"" + colon + "[" + nl;
    size_t leaf = 0;
    const auto field = [&](int depth, const char* key, const std::string& value, bool last) {
        out += pad(depth) + "\"" + key + "\"" + colon + value + (last ? "" : ",") + nl;
    };
    const auto v = [&] { return Variant(leaf++, device); };
    for (size_t z = 0; z < zones; ++z) {
        const std::string n = std::to_string(z);
        out += pad(3) + "{" + nl;
        field(4, "delay_ms", std::to_string(z % 7 * 10 + v()), false);
        out += pad(4) + "\"eq\"" + colon + "{" + nl;
        field(5, "bass", std::to_string(int(z % 5) - 2 + int(v())), false);
        field(5, "mid", std::to_string(int(z % 3) - 1 + int(v())), false);
        field(5, "treble", std::to_string(int(z % 4) + int(v())), true);
        out += pad(4) + "}," + nl;
        field(4, "gain", std::to_string(-3.5 + 0.5 * double(v())).substr(0, 5), false);
        const size_t label = v();
        field(4, "label", label == 0 ? "\"\"" : "\"label " + std::to_string(label) + "\"", false);
        field(4, "mute", (z + v()) % 2 == 1 ? "true" : "false", false);
        const size_t name = v();
        field(4, "name", "\"Zone " + n + (name == 0 ? "" : " v" + std::to_string(name)) + "\"", false);
        field(4, "priority", std::to_string(z % 9 + v()), false);
        const size_t morning = 8 + v();
        const size_t noon = 12 + v();
        const size_t evening = 18 + v();
        out += pad(4) + "\"schedule\"" + colon + "[ " + std::to_string(morning) + ", " +
               std::to_string(noon) + ", " + std::to_string(evening) + " ]," + nl;
        field(4, "source", "\"input " + std::to_string(z % 4 + v()) + "\"", false);
        field(4, "volume", std::to_string(40 + z % 40 + v()), true);
        out += pad(3) + "}" + (z + 1 < zones ? "," : "") + nl;
    }
    out += pad(2) + "]" + nl + pad(1) + "}," + nl + pad(1) + "\"device\"" + colon + "{" + nl;
    field(2, "contact", "\"service\"", false);
    field(2, "dhcp", "true", false);
    field(2, "location", "\"Hall " + std::to_string(device % 12) + "\"", false);
    field(2, "mtu", "1500", false);
    field(2, "name", "\"Receiver " + std::to_string(device) + "\"", false);
    field(2, "ntp", "\"pool.ntp.org\"", false);
    field(2, "serial", "\"SN-" + std::to_string(100000 + device) + "\"", false);
    field(2, "timezone", "\"Europe/Berlin\"", true);
    out += pad(1) + "}" + nl + "}" + nl;
    return out;
}

void AddDevices(SelectedDevs& devs, const std::vector<Endpoint>& endpoints)
{
    for (const Endpoint& e : endpoints) {
        SelectedDev dev;
        dev.devInfo.ip = e.ip;
        dev.devInfo.httpPort = std::to_string(e.port);
        dev.devInfo.appVersion = "2.1";
        dev.password = kPassword;
        devs.Add(dev);
    }
}

// The same fetches as the reference tool runs them: xargs starting 16 curls at once with the options
// the tool passes (credentials from a config file, as the tool keeps them off the command line).
bool FetchThroughXargs()
{
    const std::string dir = g_appDir + "xargs/";
    const std::string config = dir + "config";
    std::ofstream(config) << "user = \"" << kDefaultWebUser << ":" << kPassword << "\"\n";
    std::string lines;
    for (size_t i = 0; i < g_fetched.size(); ++i)
        lines +=
            "-q -s -g --proto =http --connect-timeout 10 --speed-limit 100 --speed-time 60 --max-time 300 "
            "--max-filesize 67108864 --noproxy * http://" +
            g_fetched[i].ip + ":" + std::to_string(g_fetched[i].port) + "/config.php -o " + dir + "reply" +
            std::to_string(i) + " --anyauth -K " + config + "\n";
    return RunProcess({"/usr/bin/xargs", "-P16", "-L1", GetCurlPath()}, lines) == 0;
}

void FetchAll_goal1_1xXargsCurl(benchmark::State& state)
{
    QDir().mkpath(QString::fromStdString(g_appDir + "xargs"));
    JobQueue queue;
    SelectedDevs devs;
    AddDevices(devs, g_fetched);
    double queueSeconds = 0;
    double xargsSeconds = 0;
    for (auto _ : state) {
        // Alternate the two in every round, so that load from elsewhere hits both alike.
        std::vector<SiteConfig> configs;
        auto start = std::chrono::steady_clock::now();
        const bool fetched = FetchSiteConfigs(devs, queue, configs);
        const double q = Seconds(start);
        for (size_t i = 0; fetched && i < configs.size(); ++i)
            if (!configs[i].fetched || configs[i].text != g_texts[i]) {
                state.SkipWithError("a configuration did not come as the device serves it");
                return;
            }
        start = std::chrono::steady_clock::now();
        if (!FetchThroughXargs()) {
            state.SkipWithError("xargs curl failed");
            return;
        }
        const double x = Seconds(start);
        queueSeconds += q;
        xargsSeconds += x;
        state.SetIterationTime(q);
    }
    state.counters["queue_s"] = queueSeconds / double(state.iterations());
    state.counters["xargs_s"] = xargsSeconds / double(state.iterations());
    state.counters["x_ref"] = queueSeconds / xargsSeconds;
}

std::vector<SiteComparison::DeviceConfig> DeviceConfigs(const std::vector<std::string>& texts)
{
    std::vector<SiteComparison::DeviceConfig> devices;
    devices.reserve(texts.size());
    for (const std::string& text : texts)
        devices.push_back({"2.1", true, text});
    return devices;
}

// What the reference does: every text parsed into a value (and let go) with the project's reader.
bool ParseAll(const std::vector<std::string>& texts)
{
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    bool all = true;
    for (const std::string& text : texts) {
        Json::Value value;
        std::string errors;
        all = reader->parse(text.data(), text.data() + text.size(), &value, &errors) && all;
    }
    return all;
}

void Compare_goal2xJsoncpp(benchmark::State& state)
{
    const std::vector<SiteComparison::DeviceConfig> devices = DeviceConfigs(g_texts);
    double compareSeconds = 0;
    double parseSeconds = 0;
    size_t rows = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto comparison = std::make_unique<SiteComparison>(devices);
        const double c = Seconds(start);
        rows = comparison->Rows().size();
        comparison.reset();
        start = std::chrono::steady_clock::now();
        if (!ParseAll(g_texts)) {
            state.SkipWithError("jsoncpp did not read a text");
            return;
        }
        const double p = Seconds(start);
        compareSeconds += c;
        parseSeconds += p;
        state.SetIterationTime(c);
    }
    state.counters["rows"] = double(rows);
    state.counters["jsoncpp_ms"] = parseSeconds * 1000 / double(state.iterations());
    state.counters["x_ref"] = compareSeconds / parseSeconds;
}

void ComparisonMemory_goal3xText(benchmark::State& state)
{
    size_t total = 0;
    for (const std::string& text : g_texts)
        total += text.size();
    double ratio = 0;
    for (auto _ : state) {
        ratio = PeakGrowthInChild(state, FreedMemory::Trimmed,
                                  [] {
                                      const std::vector<std::string> texts(g_texts.begin(), g_texts.end());
                                      const SiteComparison comparison(DeviceConfigs(texts));
                                      return comparison.Rows().size() > 1;
                                  }) /
                double(total);
    }
    state.counters["text_MB"] = double(total) / (1 << 20);
    state.counters["x_text"] = ratio;
}

// The Site tab after Fetch all from the 200 large devices, showing every path, drawn offscreen at
// a common window size.
TfrmSite& Screen()
{
    static TfrmSite* screen = [] {
        static SelectedDevs devs;
        static JobQueue queue;
        AddDevices(devs, g_table);
        auto* s = new TfrmSite(devs, queue);
        s->resize(1000, 700);
        s->show();
        s->findChild<QCheckBox*>(QStringLiteral("chbShowAll"))->setChecked(true);
        s->findChild<QPushButton*>(QStringLiteral("btnFetchAll"))->click();
        return s;
    }();
    return *screen;
}

QTableView* Table()
{
    return Screen().findChild<QTableView*>(QStringLiteral("lvSite"));
}

void GuiScrollStep_goal16ms(benchmark::State& state)
{
    QTableView* table = Table();
    if (table->model()->rowCount() != 20001 || table->model()->columnCount() != int(kDevices)) {
        state.SkipWithError("the table does not show 20,000 paths of 200 devices");
        return;
    }
    QScrollBar* bar = table->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    table->viewport()->repaint();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        table->viewport()->repaint();
    }
}

// A click on a device's header, as the mouse gives it; each round another device.
void ClickHeader(QHeaderView* header, int column)
{
    const QPointF at(header->sectionViewportPosition(column) + 5, header->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
}

void GuiSortStep_goal16ms(benchmark::State& state)
{
    QTableView* table = Table();
    QHeaderView* header = table->horizontalHeader();
    table->viewport()->repaint();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 5; // another of the columns in view, sorted up
        ClickHeader(header, header->logicalIndexAt(0) + step);
        table->viewport()->repaint();
        header->viewport()->repaint();
    }
    state.counters["sorted_by"] = header->sortIndicatorSection();
}

void GuiSortByPathStep_goal16ms(benchmark::State& state)
{
    QTableView* table = Table();
    auto* corner = Screen().findChild<QAbstractButton*>(QStringLiteral("btnSortByPath"));
    for (auto _ : state) {
        corner->click();
        table->viewport()->repaint();
        table->verticalHeader()->viewport()->repaint();
    }
}

} // namespace

BENCHMARK(FetchAll_goal1_1xXargsCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Compare_goal2xJsoncpp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ComparisonMemory_goal3xText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GuiScrollStep_goal16ms)->Unit(benchmark::kMillisecond);
BENCHMARK(GuiSortStep_goal16ms)->Unit(benchmark::kMillisecond);
BENCHMARK(GuiSortByPathStep_goal16ms)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The device process is forked first, before this process has threads.
    DeviceProcess devices;
    const bool started = devices.Start(2 * kDevices, [](size_t i) {
        SimDeviceConfig cfg;
        cfg.password = kPassword;
        cfg.configJson =
            i < kDevices ? ConfigText(i, kFetchedZones, true) : ConfigText(i, kTableZones, false);
        return cfg;
    });
    g_fetched.assign(devices.Devices().begin(),
                     devices.Devices().begin() + std::min(kDevices, devices.Devices().size()));
    if (started)
        g_table.assign(devices.Devices().begin() + kDevices, devices.Devices().end());

    int rc = 1;
    if (started) {
        UseOffscreenWindows();
        QApplication app(argc, argv); // the operations wait in the event loop, as on the GUI thread
        QTemporaryDir dir;
        g_appDir = dir.path().toStdString() + "/";
        InitPaths(g_appDir + "lanscout");
        for (size_t i = 0; i < kDevices; ++i)
            g_texts.push_back(ConfigText(i, kFetchedZones, true));
        if (CreateTempDirectory() == kTempDirReady) {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            rc = 0;
        } else {
            std::fprintf(stderr, "cannot prepare the temporary directory\n");
        }
    } else {
        std::fprintf(stderr, "the simulated devices did not start\n");
    }
    return rc;
}
