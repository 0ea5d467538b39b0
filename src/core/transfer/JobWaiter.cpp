#include "transfer/JobWaiter.h"

#include "transfer/Job.h"
#include "transfer/JobQueue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

namespace {

bool AllDone(const std::vector<Job*>& jobs)
{
    for (const Job* job : jobs)
        if (!job->IsDone())
            return false;
    return true;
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

void WaitForJobs(const std::vector<Job*>& jobs, JobQueue& queue)
{
    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QAbstractEventDispatcher::instance() : nullptr;
    if (!dispatcher) {
        for (;;) {
            const uint64_t seen = queue.FinishedCount();
            queue.Dispatch();
            if (AllDone(jobs))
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
        if (AllDone(jobs))
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
