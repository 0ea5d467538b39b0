#include "log/CLog.h"
#include "log/LogLineQueue.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// "<thread> <index>" of a line that went through the log, or {-1, -1}.
std::pair<int, int> Parse(const std::string& line)
{
    int thread = -1;
    int index = -1;
    // "yyyy-mm-dd hh:mm:ss.zzz  " comes first.
    if (line.size() < 25 || sscanf(line.c_str() + 25, "T%d line %d\n", &thread, &index) != 2 ||
        line.back() != '\n')
        return {-1, -1};
    return {thread, index};
}

std::vector<std::string> Texts(const LogLineQueue::Batch& batch)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < batch.size(); ++i)
        texts.push_back(batch[i].text);
    return texts;
}

std::vector<std::string> Numbered(int from, int to)
{
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i)
        lines.push_back("line " + std::to_string(i) + "\n");
    return lines;
}

// A window as the log sees it: its queue behind the log's callback. Counts the calls inside it, and
// those that came after the window was gone.
struct Window
{
    explicit Window(unsigned maxLines) : queue(maxLines) {}
    LogLineQueue queue;
    std::atomic<int> inside{0};
    std::atomic<bool> gone{false};
    std::atomic<int> lateCalls{0};

    static void Entry(void* context, const char* line)
    {
        auto* window = static_cast<Window*>(context);
        ++window->inside;
        if (window->gone)
            ++window->lateCalls;
        LogLineQueue::Entry(&window->queue, line);
        --window->inside;
    }
};

// What the taking side saw of the lines "T<thread> line <index>".
struct Received
{
    explicit Received(int threads) : lastSeen(static_cast<size_t>(threads), -1) {}
    std::vector<int> lastSeen;
    size_t lines = 0;
    size_t largestTake = 0;
    bool whole = true;
    bool ordered = true;

    void Take(LogLineQueue& queue, LogLineQueue::Batch& batch)
    {
        queue.TakeAll(batch);
        largestTake = std::max(largestTake, batch.size());
        for (size_t i = 0; i < batch.size(); ++i) {
            const auto [thread, index] = Parse(batch[i].text);
            if (thread < 0 || thread >= int(lastSeen.size())) {
                whole = false;
                continue;
            }
            ordered = ordered && index > lastSeen[thread];
            lastSeen[thread] = index;
            ++lines;
        }
    }
};

} // namespace

class TestLogLineQueue : public QObject
{
    Q_OBJECT
private slots:
    // The queue keeps the newest lines up to its limit, oldest first.
    void keepsNewestLines_data()
    {
        QTest::addColumn<unsigned>("maxLines");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<unsigned>("laterMax"); // set after pushing; 0 leaves the limit
        QTest::addColumn<int>("firstKept");

        QTest::newRow("under the limit") << 1000u << 3 << 0u << 0;
        QTest::newRow("150 lines, 100 at most") << 100u << 150 << 0u << 50;
        QTest::newRow("12000 lines, 5000 at most") << 5000u << 12000 << 0u << 7000;
        QTest::newRow("limit lowered drops the oldest at once") << 1000u << 30 << 4u << 26;
    }
    void keepsNewestLines()
    {
        QFETCH(unsigned, maxLines);
        QFETCH(int, pushed);
        QFETCH(unsigned, laterMax);
        QFETCH(int, firstKept);

        LogLineQueue queue(maxLines);
        for (const std::string& line : Numbered(0, pushed))
            queue.Push(line.c_str());
        if (laterMax)
            queue.SetMaxLines(laterMax);
        QCOMPARE(queue.Size(), size_t(pushed - firstKept));

        LogLineQueue::Batch taken;
        queue.TakeAll(taken);
        QCOMPARE(Texts(taken), Numbered(firstKept, pushed));
        QCOMPARE(taken[0].colour, LogLineQueue::kWindowTextColour);
        QCOMPARE(queue.Size(), size_t(0));
        queue.TakeAll(taken);
        QVERIFY(taken.empty());
    }

    // Pushes, takes and limit changes in turn, with the ring wrapped and the batches' storage
    // going back and forth: every take gives the newest lines, oldest first.
    // Script: "p<n>" pushes the next n numbered lines, "m<n>" sets the limit, "c" collects (as a
    // hidden window does), "t" takes.
    void sequences_data()
    {
        QTest::addColumn<unsigned>("maxLines");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("takes"); // the numbers each take gives, takes separated by '|'

        QTest::newRow("wrapped, then reused storage")
            << 5u << QStringLiteral("p8 t p2 t p7 t t") << QStringLiteral("3,4,5,6,7|8,9|12,13,14,15,16|");
        QTest::newRow("limit lowered while wrapped")
            << 5u << QStringLiteral("p8 m3 t p1 t") << QStringLiteral("5,6,7|8");
        QTest::newRow("limit raised while full")
            << 3u << QStringLiteral("p5 m5 p2 t p9 t") << QStringLiteral("2,3,4,5,6|11,12,13,14,15");
        QTest::newRow("limit lowered below the taken storage")
            << 6u << QStringLiteral("p6 t m2 p5 t") << QStringLiteral("0,1,2,3,4,5|9,10");
        QTest::newRow("collected lines give way to newer ones")
            << 5u << QStringLiteral("p3 c p4 t p7 c c t") << QStringLiteral("2,3,4,5,6|9,10,11,12,13");
        QTest::newRow("limit lowered after a collect")
            << 5u << QStringLiteral("p3 c m2 t") << QStringLiteral("1,2");
    }
    void sequences()
    {
        QFETCH(unsigned, maxLines);
        QFETCH(QString, script);
        QFETCH(QString, takes);
        LogLineQueue queue(maxLines);
        LogLineQueue::Batch batch;
        int next = 0;
        QStringList taken;
        for (const QString& step : script.split(QLatin1Char(' '))) {
            const int n = step.mid(1).toInt();
            if (step.startsWith(QLatin1Char('p'))) {
                for (const std::string& line : Numbered(next, next + n))
                    queue.Push(line.c_str());
                next += n;
            } else if (step.startsWith(QLatin1Char('m'))) {
                queue.SetMaxLines(n);
            } else if (step == QLatin1String("c")) {
                queue.Collect();
            } else {
                queue.TakeAll(batch);
                QStringList numbers;
                for (size_t i = 0; i < batch.size(); ++i)
                    numbers << QString::fromStdString(batch[i].text).mid(5).trimmed();
                taken << numbers.join(QLatin1Char(','));
            }
        }
        QCOMPARE(taken.join(QLatin1Char('|')), takes);
    }

    // Each pushing thread writes into a lane of its own. A lane that an ended thread left goes to
    // the next new thread with its lines still in it; a thread that pushes into more queues than
    // it keeps lanes for gives lanes up and claims new ones. Either way every queue gives its
    // lines whole and in the order they were pushed.
    void lanesChangeHands()
    {
        LogLineQueue queue(100);
        int next = 0;
        for (int thread = 0; thread < 3; ++thread) {
            std::thread([&] {
                for (const std::string& line : Numbered(next, next + 4))
                    queue.Push(line.c_str());
            }).join();
            next += 4;
        }
        LogLineQueue::Batch taken;
        queue.TakeAll(taken);
        QCOMPARE(Texts(taken), Numbered(0, 12));

        std::vector<std::unique_ptr<LogLineQueue>> queues;
        queues.reserve(7);
        for (int i = 0; i < 7; ++i)
            queues.push_back(std::make_unique<LogLineQueue>(100));
        std::thread([&] {
            for (int round = 0; round < 3; ++round)
                for (auto& each : queues)
                    for (const std::string& line : Numbered(round * 2, round * 2 + 2))
                        each->Push(line.c_str());
        }).join();
        for (auto& each : queues) {
            each->TakeAll(taken);
            QCOMPARE(Texts(taken), Numbered(0, 6));
        }
    }

    void zeroKeepsNothing()
    {
        LogLineQueue queue(0);
        queue.Push("dropped\n");
        LogLineQueue::Batch taken;
        queue.TakeAll(taken);
        QVERIFY(taken.empty());
    }

    // 16 threads log through the real log while the GUI side takes batches: every line arrives
    // whole and in its thread's order, none is lost while the limit is not reached, and the queue
    // never holds more than the limit.
    void manyThreadsThroughTheLog_data()
    {
        QTest::addColumn<unsigned>("maxLines");
        QTest::newRow("room for all") << 1000000u;
        QTest::newRow("bounded to 100") << 100u;
    }
    void manyThreadsThroughTheLog()
    {
        QFETCH(unsigned, maxLines);
        constexpr int kThreads = 16;
        constexpr int kLines = 2000;
        LogLineQueue queue(maxLines);
        CLog::DestroyInstance();
        CLog::Instance()->SetCallback(&LogLineQueue::Entry, &queue);

        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, &running] {
                for (int i = 0; i < kLines; ++i)
                    LOG("T%d line %d", t, i);
                --running;
            });

        std::vector<int> lastSeen(kThreads, -1);
        size_t received = 0;
        size_t largest = 0;
        bool whole = true;
        bool ordered = true;
        LogLineQueue::Batch batch;
        const auto consume = [&] {
            queue.TakeAll(batch);
            largest = std::max(largest, batch.size());
            for (size_t i = 0; i < batch.size(); ++i) {
                const auto [thread, index] = Parse(batch[i].text);
                if (thread < 0 || thread >= kThreads) {
                    whole = false;
                    continue;
                }
                ordered = ordered && index > lastSeen[thread];
                lastSeen[thread] = index;
                ++received;
            }
        };
        while (running > 0) {
            consume();
            std::this_thread::yield();
        }
        for (auto& thread : threads)
            thread.join();
        consume();
        CLog::Instance()->SetCallback(nullptr, nullptr);

        QVERIFY(whole);
        QVERIFY(ordered);
        QVERIFY(largest <= maxLines);
        if (maxLines >= kThreads * kLines)
            QCOMPARE(received, size_t(kThreads * kLines));
    }

    // Windows come and go while 16 threads log: round after round a new window's queue goes in as
    // the log's callback, is taken from and gets a new limit while lines arrive, and then its
    // callback is replaced or removed and the window destroyed at once. No call reaches a window
    // once its callback is replaced, every line arrives whole and in its thread's order across the
    // windows, and no take gives more than the limit. Where one window follows the next without a
    // gap and the limits leave room for all, no line is lost.
    void windowsComeAndGoWhileLogging_data()
    {
        QTest::addColumn<bool>("withoutGap");
        QTest::addColumn<QList<unsigned>>("limits"); // each change sets the next one, in turn

        QTest::newRow("replaced by the next, room for all")
            << true << QList<unsigned>{200000u, 400000u, 300000u};
        QTest::newRow("removed between windows, small limits") << false << QList<unsigned>{50u, 7u, 300u, 1u};
    }
    void windowsComeAndGoWhileLogging()
    {
        QFETCH(bool, withoutGap);
        QFETCH(QList<unsigned>, limits);
        constexpr int kThreads = 16;
        constexpr int kLines = 10000;
        CLog::DestroyInstance();
        CLog* log = CLog::Instance();
        auto window = std::make_unique<Window>(limits[0]);
        log->SetCallback(&Window::Entry, window.get());

        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, &running] {
                for (int i = 0; i < kLines; ++i)
                    LOG("T%d line %d", t, i);
                --running;
            });

        Received received(kThreads);
        LogLineQueue::Batch batch;
        int changes = 0;
        int rounds = 0;
        int lateCalls = 0;
        int leftInside = 0;
        while (running > 0 || rounds < 3) {
            ++rounds;
            for (int take = 0; take < 3; ++take) {
                received.Take(window->queue, batch);
                QVERIFY(batch.size() <= window->queue.MaxLines());
                window->queue.SetMaxLines(limits[++changes % limits.size()]);
                std::this_thread::yield();
            }
            auto next = std::make_unique<Window>(limits[++changes % limits.size()]);
            log->SetCallback(withoutGap ? &Window::Entry : nullptr, withoutGap ? next.get() : nullptr);
            leftInside += window->inside;
            window->gone = true;
            received.Take(window->queue, batch);
            lateCalls += window->lateCalls;
            window = std::move(next); // the replaced window is destroyed here
            if (!withoutGap)
                log->SetCallback(&Window::Entry, window.get());
        }
        for (auto& thread : threads)
            thread.join();
        received.Take(window->queue, batch);
        log->RemoveCallback(window.get());
        lateCalls += window->lateCalls;

        QCOMPARE(leftInside, 0);
        QCOMPARE(lateCalls, 0);
        QVERIFY(received.whole);
        QVERIFY(received.ordered);
        QVERIFY(received.largestTake <= *std::max_element(limits.begin(), limits.end()));
        if (withoutGap)
            QCOMPARE(received.lines, size_t(kThreads * kLines));
    }
};

QTEST_GUILESS_MAIN(TestLogLineQueue)
#include "tst_LogLineQueue.moc"
