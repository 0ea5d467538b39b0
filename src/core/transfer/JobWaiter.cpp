#include "transfer/JobWaiter.h"

#include "transfer/Job.h"
#include "transfer/JobQueue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <optional>

namespace {

size_t CountDone(const std::vector<Job*>& jobs)
{
    size_t done = 0;
    for (const Job* job : jobs)
        done += job->IsDone() ? 1 : 0;
    return done;
}

// Points the queue's wake-ups at this loop while it waits; an outer waiter gets its own back.
class WakeTargetScope
{
public:
    WakeTargetScope(JobQueue& queue, QAbstractEventDispatcher* dispatcher)
        : queue_(queue), previous_(queue.SetWakeTarget(dispatcher))
    {
    }
    ~WakeTargetScope() { queue_.SetWakeTarget(previous_); }
    WakeTargetScope(const WakeTargetScope&) = delete;
    WakeTargetScope& operator=(const WakeTargetScope&) = delete;

private:
    JobQueue& queue_;
    QAbstractEventDispatcher* previous_;
};

} // namespace

void WaitForJobs(const std::vector<Job*>& jobs, JobQueue& queue, const std::string& operation)
{
    std::optional<OperationProgress::Scope> progress;
    if (!operation.empty())
        progress.emplace(queue.Progress(), operation, jobs.size(), [&jobs] { return CountDone(jobs); });
    // Brings the progress of this and the outer waits up to date; true when all jobs are done. The
    // jobs are counted once, so the progress shows every job done before the wait ends.
    const auto allDone = [&] {
        queue.Progress().Refresh();
        return (progress ? progress->Done() : CountDone(jobs)) == jobs.size();
    };

    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QAbstractEventDispatcher::instance() : nullptr;
    if (!dispatcher) {
        for (;;) {
            const uint64_t seen = queue.FinishedCount();
            queue.Dispatch();
            if (allDone())
                return;
            queue.WaitForFinished(seen, std::chrono::milliseconds(100));
        }
    }

    WakeTargetScope wake(queue, dispatcher);
    // A backstop only: wake-ups come from the workers as each job ends.
    QTimer backstop;
    backstop.start(100);
    for (;;) {
        queue.Dispatch();
        if (allDone())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
