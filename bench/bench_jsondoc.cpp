// Speed of the JSON document tree and the editor on a large device configuration, each figure next to
// the jsoncpp work it builds on. Compare the pairs as ratios:
//   TextToTree / ParseAndPlainCopy      text to tree against a parse plus a plain copy into nodes
//   TreeToText / StyledWrite            tree to styled text against StyledWriter::write alone
//   SetJsonFirstPaint / ParseOnly       editor SetJson with the first paint of the tree view
//   ShowTextTabFully / TextDocumentBuild
//                                   the Text tab's whole fill against a bare QTextDocument
//                                   taking the same text in one insert, without a view: the
//                                   least a QPlainTextEdit would cost to take it in
// TextToTreeInPlace (a re-parse into the tree it made) is there for its own figure.
// The editor's goals, end to end through its widgets (offscreen), against ParseOnly:
//   ShowTextTab / ParseOnly         first showing of the Text tab after SetJson       at most 1.5
//   TextEditToTree / ParseOnly      Text to Tree after a one-character edit            at most 2
//   ShowTextTabFully / ParseOnly    showing the Text tab until the event loop has put
//                                   the whole text in                                 at most 3
//   ShowTextTabFully longestSliceMs the longest the GUI thread spent in one event of
//                                   that fill (the window answers in between)         at most 16 ms
//   SetJsonFirstPaint / ParseOnly   SetJson with the first paint of the tree           at most 1.5
//   FindNextNoMatch / ParseOnly     "Find Next" over the whole tree without a match    at most 1
//   ExpandAllRoot / ParseOnly       "Expand all" on the root, with the paint           at most 2
//   TypeOneChar                     one key typed into the whole text, with the paint  at most 16 ms
#include "OffscreenWindows.h"
#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"
#include "jsoneditor/JsonTextView.h"
#include "jsoneditor/JsonTreeModel.h"
#include "jsoneditor/TfrmJsonEditor.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The application, timing each event it hands out from the event loop (not the events sent from
// inside another one): how long the GUI thread stays away from the loop at a time.
class TimingApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0 || !timing_)
            return Deliver(receiver, event);
        QElapsedTimer t;
        t.start();
        const int64_t cpuStart = ThreadCpuNs();
        const bool handled = Deliver(receiver, event);
        longestNs_ = std::max(longestNs_, t.nsecsElapsed());
        longestCpuNs_ = std::max(longestCpuNs_, ThreadCpuNs() - cpuStart);
        return handled;
    }

    void StartTiming()
    {
        timing_ = true;
        longestNs_ = 0;
        longestCpuNs_ = 0;
    }
    void StopTiming() { timing_ = false; }
    // The longest event between StartTiming and StopTiming in ms: by the clock, and by the GUI
    // thread's CPU time (which other processes on a busy machine do not stretch).
    double LongestMs() const { return static_cast<double>(longestNs_) / 1e6; }
    double LongestCpuMs() const { return static_cast<double>(longestCpuNs_) / 1e6; }

private:
    bool Deliver(QObject* receiver, QEvent* event)
    {
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        return handled;
    }

    static int64_t ThreadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    int depth_ = 0;
    bool timing_ = false;
    qint64 longestNs_ = 0;
    int64_t longestCpuNs_ = 0;
};

TimingApplication* App()
{
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

// A configuration shaped like a device's: settings groups, and long arrays of channel, zone and
// schedule records with numbers, texts, flags and small nested arrays.
const std::string& Config()
{
    static const std::string text = [] {
        Json::Value root(Json::objectValue);
        root["device"]["name"] = "Hall speaker";
        root["device"]["volume"] = 80;
        root["device"]["gainDb"] = -3.25;
        root["network"]["dhcp"] = true;
        root["network"]["address"] = "192.168.1.250";
        Json::Value& channels = root["channels"];
        for (int i = 0; i < 10000; ++i) {
            Json::Value c(Json::objectValue);
            c["name"] = "Channel " + std::to_string(i);
            c["enabled"] = i % 3 != 0;
            c["gainDb"] = -0.125 * (i % 97);
            c["volume"] = i % 101;
            c["delayUs"] = Json::UInt64(4000000000ULL + static_cast<unsigned>(i));
            c["group"] = Json::Value();
            for (int r = 0; r < 4; ++r)
                c["routes"].append(i * 4 + r);
            for (int b = 0; b < 2; ++b) {
                Json::Value band(Json::objectValue);
                band["frequencyHz"] = 100.0 * (b + 1) + i % 13;
                band["q"] = 0.707;
                c["eq"]["bands"].append(band);
            }
            channels.append(c);
        }
        return Json::StyledWriter().write(root);
    }();
    return text;
}

size_t CountValues(const Json::Value& v)
{
    size_t n = 1;
    for (const Json::Value& child : v)
        n += CountValues(child);
    return n;
}

void Describe(benchmark::State& state)
{
    static size_t values = [] {
        Json::Value v;
        Json::Reader().parse(Config(), v, true);
        return CountValues(v);
    }();
    state.counters["values"] = static_cast<double>(values);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Config().size()));
}

// The least a tree of named nodes costs: a straight copy of the parsed value.
struct PlainNode
{
    uint8_t type = 0;
    bool b = false;
    int64_t i = 0;
    double d = 0;
    std::string s;
    std::string name;
    std::vector<PlainNode> children;
};

void PlainCopy(PlainNode& node, const std::string& name, const Json::Value& v)
{
    node.name = name;
    node.type = static_cast<uint8_t>(v.type());
    switch (v.type()) {
    case Json::intValue:
        node.i = v.asInt64();
        break;
    case Json::uintValue:
        node.i = static_cast<int64_t>(v.asUInt64());
        break;
    case Json::realValue:
        node.d = v.asDouble();
        break;
    case Json::stringValue:
        node.s = v.asString();
        break;
    case Json::booleanValue:
        node.b = v.asBool();
        break;
    case Json::arrayValue:
        node.children.resize(v.size());
        for (Json::ArrayIndex k = 0; k < v.size(); ++k)
            PlainCopy(node.children[k], "[" + std::to_string(k) + "]", v[k]);
        break;
    case Json::objectValue: {
        node.children.resize(v.size());
        size_t k = 0;
        for (auto it = v.begin(); it != v.end(); ++it)
            PlainCopy(node.children[k++], it.name(), *it);
        break;
    }
    default:
        break;
    }
}

void ParseOnly(benchmark::State& state)
{
    for (auto _ : state) {
        Json::Value v;
        Json::Reader().parse(Config(), v, true);
        benchmark::DoNotOptimize(v);
    }
    Describe(state);
}

void ParseAndPlainCopy(benchmark::State& state)
{
    for (auto _ : state) {
        Json::Value v;
        Json::Reader().parse(Config(), v, true);
        PlainNode root;
        PlainCopy(root, "root", v);
        benchmark::DoNotOptimize(root);
    }
    Describe(state);
}

void TextToTree(benchmark::State& state)
{
    for (auto _ : state) {
        JsonTree tree;
        std::string errors;
        tree.ParseText(Config(), errors);
        benchmark::DoNotOptimize(tree.Root());
    }
    Describe(state);
}

// The same text again into the tree it made: every node is found and kept.
void TextToTreeInPlace(benchmark::State& state)
{
    JsonTree tree;
    std::string errors;
    tree.ParseText(Config(), errors);
    for (auto _ : state) {
        tree.ParseText(Config(), errors);
        benchmark::DoNotOptimize(tree.Root());
    }
    Describe(state);
}

void StyledWrite(benchmark::State& state)
{
    Json::Value v;
    Json::Reader().parse(Config(), v, true);
    for (auto _ : state) {
        std::string text = Json::StyledWriter().write(v);
        benchmark::DoNotOptimize(text);
    }
    Describe(state);
}

void TreeToText(benchmark::State& state)
{
    JsonTree tree;
    std::string errors;
    tree.ParseText(Config(), errors);
    Json::Value v;
    Json::Reader().parse(Config(), v, true);
    if (tree.StyledText() != Json::StyledWriter().write(v)) {
        state.SkipWithError("the tree's text differs from StyledWriter's");
        return;
    }
    for (auto _ : state) {
        std::string text = tree.StyledText();
        benchmark::DoNotOptimize(text);
    }
    Describe(state);
}

// A document such as the Text tab's view holds (one block a line, no undo), taking the whole text in
// one insert, without a view.
void TextDocumentBuild(benchmark::State& state)
{
    const QString text = DecodeText(Config());
    for (auto _ : state) {
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        QTextCursor(document.get()).insertText(text);
        benchmark::DoNotOptimize(document->blockCount());

        state.PauseTiming(); // its destruction is not part of the build
        document.reset();
        state.ResumeTiming();
    }
    Describe(state);
}

// The editor's controls by name, as a user finds them.
template <class Control> Control* Find(const TfrmJsonEditor& editor, const char* name)
{
    return editor.findChild<Control*>(QString::fromLatin1(name));
}

QTreeView* TreeView(const TfrmJsonEditor& editor)
{
    return Find<QTreeView>(editor, "tvJson");
}

QTabWidget* Tabs(const TfrmJsonEditor& editor)
{
    return Find<QTabWidget>(editor, "pcMain");
}

// The text view with the whole text in it: a key press makes the editor put in the rest.
JsonTextView* FilledTextView(const TfrmJsonEditor& editor)
{
    auto* view = Find<JsonTextView>(editor, "redJson");
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(view, &shift);
    return view;
}

void SetJsonFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TfrmJsonEditor>();
        editor->resize(1000, 700);
        editor->show();
        QApplication::processEvents();
        state.ResumeTiming();

        editor->SetJson(Config());
        TreeView(*editor)->viewport()->repaint();

        state.PauseTiming();
        editor.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Describe(state);
}

// Showing the Text tab after SetJson: the text goes into the text widget only then.
void ShowTextTab(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TfrmJsonEditor>();
        editor->resize(1000, 700);
        editor->show();
        editor->SetJson(Config());
        QApplication::processEvents();
        state.ResumeTiming();

        Tabs(*editor)->setCurrentIndex(0);
        // The widget as it is shown, without waiting for the rest of the text.
        Find<JsonTextView>(*editor, "redJson")->viewport()->repaint();

        state.PauseTiming();
        editor.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Describe(state);
}

// An editor on screen holding the configuration, on the tab asked for.
std::unique_ptr<TfrmJsonEditor> ShownEditor(int tab)
{
    auto editor = std::make_unique<TfrmJsonEditor>();
    editor->resize(1000, 700);
    editor->show();
    editor->SetJson(Config());
    Tabs(*editor)->setCurrentIndex(tab);
    QApplication::processEvents();
    return editor;
}

// The same until the whole text is in the widget: it goes in while the event loop runs, and the
// window answers meanwhile. longestSliceMs is the longest the GUI thread spent in one event from
// the loop during the fill (repaints included), longestSliceCpuMs the same in the thread's CPU time;
// showing the tab itself is ShowTextTab's figure.
void ShowTextTabFully(benchmark::State& state)
{
    const int lines = static_cast<int>(std::count(Config().begin(), Config().end(), '\n'));
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = ShownEditor(1);
        auto* view = Find<JsonTextView>(*editor, "redJson");
        state.ResumeTiming();

        Tabs(*editor)->setCurrentIndex(0);
        view->viewport()->repaint();
        App()->StartTiming();
        while (view->LineCount() <= lines)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        App()->StopTiming();
        longest = std::max(longest, App()->LongestMs());
        longestCpu = std::max(longestCpu, App()->LongestCpuMs());
        view->viewport()->repaint();

        state.PauseTiming();
        editor.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longestSliceMs"] = longest;
    state.counters["longestSliceCpuMs"] = longestCpu;
    Describe(state);
}

// A one-character edit in the middle of the text (a digit for a digit), then back to the tree.
void TextEditToTree(benchmark::State& state)
{
    auto editor = ShownEditor(0);
    JsonTextView* view = FilledTextView(*editor);
    const QString text = view->PlainText();
    const qsizetype at = text.indexOf(QStringLiteral("\"volume\" : "), text.size() / 2) + 11;
    for (auto _ : state) {
        state.PauseTiming();
        Tabs(*editor)->setCurrentIndex(0);
        view->Select(at, at + 1);
        const QString digit =
            view->SelectedText() == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7");
        QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, digit);
        QApplication::sendEvent(view, &press);
        QApplication::processEvents();
        state.ResumeTiming();

        Tabs(*editor)->setCurrentIndex(1);
        TreeView(*editor)->viewport()->repaint();
    }
    Describe(state);
}

void FindNextNoMatch(benchmark::State& state)
{
    auto editor = ShownEditor(1);
    JsonTreeSearch::Params p;
    p.text = QStringLiteral("no such text");
    editor->Search().SetParams(p);
    QAction* findNext = Find<QAction>(*editor, "actFindNext");
    findNext->setEnabled(true); // as after the search dialog closed with this text
    for (auto _ : state) {
        state.PauseTiming();
        editor->SelectNode(editor->Tree().Root());
        QApplication::processEvents();
        state.ResumeTiming();

        findNext->trigger();
        TreeView(*editor)->viewport()->repaint();
    }
    Describe(state);
}

void ExpandAllRoot(benchmark::State& state)
{
    auto editor = ShownEditor(1);
    for (auto _ : state) {
        state.PauseTiming();
        TreeView(*editor)->collapseAll();
        editor->SelectNode(editor->Tree().Root());
        QApplication::processEvents();
        state.ResumeTiming();

        Find<QAction>(*editor, "actExpandAll")->trigger();
        TreeView(*editor)->viewport()->repaint();
    }
    Describe(state);
}

// A key typed in the middle of the whole text, as the view shows it.
void TypeOneChar(benchmark::State& state)
{
    auto editor = ShownEditor(0);
    JsonTextView* view = FilledTextView(*editor);
    view->SetCursorPosition(view->PlainText().size() / 2);
    view->CenterCursor();
    QApplication::processEvents();
    bool remove = false;
    for (auto _ : state) {
        const int key = remove ? Qt::Key_Backspace : Qt::Key_A;
        const QString text = remove ? QString(QChar(8)) : QStringLiteral("a");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        view->viewport()->repaint();
        remove = !remove;
    }
}

} // namespace

BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndPlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(TextToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(TextToTreeInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(StyledWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeToText)->Unit(benchmark::kMillisecond);
BENCHMARK(TextDocumentBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(SetJsonFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowTextTab)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowTextTabFully)->Unit(benchmark::kMillisecond);
BENCHMARK(TextEditToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNextNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandAllRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeOneChar)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    UseOffscreenWindows();
    TimingApplication app(argc, argv);
    Config(); // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
