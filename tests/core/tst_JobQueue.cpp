#include "CapturedLog.h"
#include "transfer/Device.h"
#include "transfer/Job.h"
#include "transfer/JobQueue.h"
#include "transfer/JobWaiter.h"
#include "transfer/ThreadWorker.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <thread>

namespace {

// Jobs hold at a gate (named by their input) until the test opens it.
constexpr int kGates = 4;
std::atomic<bool> g_gateOpen[kGates];
std::atomic<int> g_running{0};

int GatedJob(Device&, const std::string& input, std::string& output)
{
    const int gate = input.empty() ? 0 : input[0] - '0';
    g_running.fetch_add(1);
    while (!g_gateOpen[gate].load())
        std::this_thread::yield();
    g_running.fetch_sub(1);
    output = "reply to " + input;
    return 100 + gate;
}

void CloseGates()
{
    for (auto& g : g_gateOpen)
        g.store(false);
}

// Opens every gate when a test ends early, so that the queue's destruction does not wait for ever.
struct GatesOpenAtExit
{
    ~GatesOpenAtExit()
    {
        for (auto& g : g_gateOpen)
            g.store(true);
    }
};

std::string Ptr(const void* p)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%p", p);
    return buf;
}

// The jobs of one test with their devices, inputs and outputs.
struct Batch
{
    explicit Batch(int count, const std::string& input = "0")
        : devices(count), inputs(count, input), outputs(count)
    {
        for (int i = 0; i < count; ++i) {
            jobs.push_back(std::make_unique<Job>(&GatedJob, &devices[i], &outputs[i]));
            jobs.back()->input = &inputs[i];
        }
    }
    std::vector<Job*> Pointers(int from = 0, int to = -1) const
    {
        std::vector<Job*> out;
        for (int i = from; i < (to < 0 ? static_cast<int>(jobs.size()) : to); ++i)
            out.push_back(jobs[i].get());
        return out;
    }

    std::vector<Device> devices;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::unique_ptr<Job>> jobs;
};

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

} // namespace

class TestJobQueue : public QObject
{
    Q_OBJECT
private slots:
    void init() { CloseGates(); }
    void cleanup() { CloseGates(); }

    void oldestJobGoesToLowestIdleWorker_data()
    {
        QTest::addColumn<int>("addedWhileBusy");
        QTest::newRow("20 jobs at once") << 0;
        QTest::newRow("4 of 20 added while all workers run") << 4;
    }
    void oldestJobGoesToLowestIdleWorker()
    {
        QFETCH(int, addedWhileBusy);
        Batch batch(20);
        JobQueue queue;
        GatesOpenAtExit gates;
        CapturedLog log;
        for (int i = 0; i < 20 - addedWhileBusy; ++i)
            queue.Add(batch.jobs[i].get());
        queue.Dispatch();
        QTRY_COMPARE(g_running.load(), 16);
        for (int i = 20 - addedWhileBusy; i < 20; ++i)
            queue.Add(batch.jobs[i].get());
        queue.Dispatch();
        for (int i = 16; i < 20; ++i)
            QCOMPARE(batch.jobs[i]->GetState(), Job::Waiting);

        // The first 16 went in order to workers 0 to 15; then no worker was free.
        std::vector<std::string> expected;
        expected.reserve(20);
        for (int i = 0; i < 20 - addedWhileBusy; ++i)
            expected.push_back("JobQueue: adding job " + Ptr(batch.jobs[i].get()));
        for (int i = 0; i < 16; ++i) {
            expected.push_back("JobQueue: scheduled list non-empty");
            expected.push_back("JobQueue: scheduled job = " + Ptr(batch.jobs[i].get()));
            expected.push_back("JobQueue: pushing job " + Ptr(batch.jobs[i].get()) + " to (idle) worker " +
                               Ptr(queue.GetWorker(i)));
        }
        if (addedWhileBusy < 4)
            expected.push_back("JobQueue: scheduled list non-empty");
        for (int i = 20 - addedWhileBusy; i < 20; ++i)
            expected.push_back("JobQueue: adding job " + Ptr(batch.jobs[i].get()));
        expected.push_back("JobQueue: scheduled list non-empty");
        QCOMPARE(log.Lines(), expected);

        log.Clear();
        g_gateOpen[0].store(true);
        WaitForJobs(batch.Pointers(), queue);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(batch.jobs[i]->GetState(), Job::Done);
            QCOMPARE(batch.jobs[i]->result, 100);
            QCOMPARE(batch.outputs[i], std::string("reply to 0"));
        }
        // The remaining four were handed over oldest first.
        std::vector<std::string> pushed;
        for (const std::string& line : log.Lines())
            if (line.rfind("JobQueue: scheduled job = ", 0) == 0)
                pushed.push_back(line.substr(26));
        std::vector<std::string> expectedPushed;
        for (int i = 16; i < 20; ++i)
            expectedPushed.push_back(Ptr(batch.jobs[i].get()));
        QCOMPARE(pushed, expectedPushed);
    }

    // A job whose function throws ends with Job::kFailed and a log line; its worker goes on.
    void throwingJobEndsFailed()
    {
        JobQueue queue;
        Device devices[2];
        std::string outputs[2];
        Job throwing([](Device&, const std::string&, std::string&) -> int { throw std::bad_alloc(); },
                     &devices[0], &outputs[0]);
        Job next([](Device&, const std::string&, std::string&) { return 7; }, &devices[1], &outputs[1]);
        CapturedLog log;
        queue.Add(&throwing);
        queue.Dispatch();
        QTRY_VERIFY(throwing.IsDone());
        QCOMPARE(throwing.result, Job::kFailed);
        QVERIFY2(log.Text().find("Job failed: std::bad_alloc") != std::string::npos, log.Text().c_str());
        queue.Add(&next);
        queue.Dispatch();
        QTRY_VERIFY(next.IsDone());
        QCOMPARE(next.result, 7);
    }

    void destructionWaitsForRunningJobsAndDropsWaitingOnes()
    {
        Batch batch(17);
        auto queue = std::make_unique<JobQueue>();
        GatesOpenAtExit gates;
        for (auto& job : batch.jobs)
            queue->Add(job.get());
        queue->Dispatch();
        QTRY_COMPARE(g_running.load(), 16);

        std::atomic<bool> destroying{false};
        std::atomic<bool> runningJobsDoneAtReturn{false};
        std::thread destroyer([&] {
            destroying.store(true);
            queue.reset();
            bool allDone = true;
            for (Job* job : batch.Pointers(0, 16))
                allDone = allDone && job->IsDone();
            runningJobsDoneAtReturn.store(allDone);
        });
        QTRY_VERIFY(destroying.load());
        g_gateOpen[0].store(true);
        destroyer.join();
        QVERIFY(runningJobsDoneAtReturn.load());
        QCOMPARE(batch.jobs[16]->GetState(), Job::Waiting);
    }

    // An operation started from an event while another one waits runs to its end inside that wait,
    // neither wait keeps the processor busy, and the progress follows both meanwhile.
    void waitsNestWithoutBusyLooping()
    {
        Batch outer(1, "1");
        Batch inner(1, "2");
        JobQueue queue;
        GatesOpenAtExit gates;
        bool innerReturned = false;
        bool outerSawInnerReturn = false;
        QStringList progress;
        queue.Progress().SetListener([&] { progress << QString::fromStdString(queue.Progress().Text()); });

        QTimer::singleShot(50, [&] {
            queue.Add(inner.jobs[0].get());
            WaitForJobs(inner.Pointers(), queue, "Inner");
            innerReturned = true;
        });
        QTimer::singleShot(250, [] { g_gateOpen[1].store(true); });
        // The inner job ends once the outer one was counted inside the inner wait (at the latest
        // after 5 s, and then the check below fails).
        QTimer innerGate;
        QElapsedTimer sinceStart;
        sinceStart.start();
        QObject::connect(&innerGate, &QTimer::timeout, [&] {
            if (progress.contains(QStringLiteral("Outer, Inner: 1 of 2 devices done")) ||
                sinceStart.elapsed() > 5000)
                g_gateOpen[2].store(true);
        });
        innerGate.start(10);

        const double cpu0 = ThreadCpuSeconds();
        const double wall0 = WallSeconds();
        queue.Add(outer.jobs[0].get());
        WaitForJobs(outer.Pointers(), queue, "Outer");
        const double cpu = ThreadCpuSeconds() - cpu0;
        const double wall = WallSeconds() - wall0;
        outerSawInnerReturn = innerReturned;

        QVERIFY(outerSawInnerReturn);
        QVERIFY(outer.jobs[0]->IsDone() && inner.jobs[0]->IsDone());
        QCOMPARE(outer.outputs[0], std::string("reply to 1"));
        QCOMPARE(inner.outputs[0], std::string("reply to 2"));
        // The outer job ended while the inner wait ran: counted there, not only after it.
        QCOMPARE(progress, (QStringList{QStringLiteral("Outer: 0 of 1 device done"),
                                        QStringLiteral("Outer, Inner: 0 of 2 devices done"),
                                        QStringLiteral("Outer, Inner: 1 of 2 devices done"),
                                        QStringLiteral("Outer, Inner: 2 of 2 devices done"),
                                        QStringLiteral("Outer: 1 of 1 device done"), QString()}));
        queue.Progress().SetListener(nullptr);
        QVERIFY2(cpu < wall / 2,
                 qPrintable(QStringLiteral("waiting used %1 s of processor in %2 s").arg(cpu).arg(wall)));
    }

    // A thread without an event loop waits on the queue's own signal instead.
    void waitsOnThreadWithoutEventLoop()
    {
        Batch batch(20);
        JobQueue queue;
        GatesOpenAtExit gates;
        g_gateOpen[0].store(true);
        std::thread waiter([&] {
            for (auto& job : batch.jobs)
                queue.Add(job.get());
            WaitForJobs(batch.Pointers(), queue);
        });
        waiter.join();
        for (auto& job : batch.jobs)
            QVERIFY(job->IsDone());
    }

    // Cancelling from another thread (the command line's signal thread) while the owner waits:
    // the waiting jobs end unrun at once, the running ones are not touched and end with their own
    // result, and the progress counts both. A job added afterwards runs as usual.
    void cancelEndsWaitingJobsOnly()
    {
        Batch batch(40);
        JobQueue queue;
        GatesOpenAtExit gates;
        std::vector<size_t> reported;
        queue.Progress().SetListener([&] {
            if (queue.Progress().Running())
                reported.push_back(queue.Progress().Done());
        });
        for (auto& job : batch.jobs)
            queue.Add(job.get());
        size_t cancelled = 0;
        std::thread canceller([&] {
            while (g_running.load() < JobQueue::kWorkerCount)
                std::this_thread::yield();
            cancelled = queue.CancelWaiting();
            g_gateOpen[0].store(true);
        });
        WaitForJobs(batch.Pointers(), queue, "Test");
        canceller.join();
        QCOMPARE(cancelled, size_t(40 - JobQueue::kWorkerCount));

        for (int i = 0; i < 40; ++i) {
            const bool started = i < JobQueue::kWorkerCount;
            QCOMPARE(batch.jobs[i]->result, started ? 100 : Job::kCancelled);
            QCOMPARE(batch.jobs[i]->WasCancelled(), !started);
            QCOMPARE(batch.outputs[i], started ? std::string("reply to 0") : std::string());
        }
        QVERIFY(!queue.Progress().Running());
        QCOMPARE(reported.front(), size_t(0));
        QCOMPARE(reported.back(), size_t(40));
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        QCOMPARE(queue.CancelWaiting(), size_t(0));

        Batch later(1);
        queue.Add(later.jobs[0].get());
        WaitForJobs(later.Pointers(), queue);
        QCOMPARE(later.jobs[0]->result, 100);
        queue.Progress().SetListener(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestJobQueue)
#include "tst_JobQueue.moc"
