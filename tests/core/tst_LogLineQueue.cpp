// test-labels: tsan
#include "log/CLog.h"
#include "log/LogLineQueue.h"

#include <QTest>

#include <atomic>
#include <cstdio>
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

std::vector<std::string> Texts(const std::deque<LogLineQueue::LogEntry>& entries)
{
    std::vector<std::string> texts;
    for (const auto& e : entries)
        texts.push_back(e.text);
    return texts;
}

std::vector<std::string> Numbered(int from, int to)
{
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i)
        lines.push_back("line " + std::to_string(i) + "\n");
    return lines;
}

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

        const std::deque<LogLineQueue::LogEntry> taken = queue.TakeAll();
        QCOMPARE(Texts(taken), Numbered(firstKept, pushed));
        QCOMPARE(taken.front().colour, LogLineQueue::kWindowTextColour);
        QCOMPARE(queue.Size(), size_t(0));
        QVERIFY(queue.TakeAll().empty());
    }

    void zeroKeepsNothing()
    {
        LogLineQueue queue(0);
        queue.Push("dropped\n");
        QVERIFY(queue.TakeAll().empty());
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
        const auto consume = [&](const std::deque<LogLineQueue::LogEntry>& batch) {
            largest = std::max(largest, batch.size());
            for (const auto& entry : batch) {
                const auto [thread, index] = Parse(entry.text);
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
            consume(queue.TakeAll());
            std::this_thread::yield();
        }
        for (auto& thread : threads)
            thread.join();
        consume(queue.TakeAll());
        CLog::Instance()->SetCallback(nullptr, nullptr);

        QVERIFY(whole);
        QVERIFY(ordered);
        QVERIFY(largest <= maxLines);
        if (maxLines >= kThreads * kLines)
            QCOMPARE(received, size_t(kThreads * kLines));
    }
};

QTEST_GUILESS_MAIN(TestLogLineQueue)
#include "tst_LogLineQueue.moc"
