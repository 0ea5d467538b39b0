#include "transfer/JobQueue.h"

#include "common/ScopedLock.h"
#include "log/CLog.h"
#include "transfer/Job.h"
#include "transfer/ThreadWorker.h"

#include <QAbstractEventDispatcher>

JobQueue::JobQueue()
{
    for (auto& worker : workers_)
        worker = std::make_unique<ThreadWorker>([this] { JobsFinished(1); });
}

JobQueue::~JobQueue()
{
    // Ask all first, so idle workers end together instead of one after the other.
    for (auto& worker : workers_)
        worker->RequestStop();
    for (auto& worker : workers_)
        worker.reset();
    ScopedLock<Mutex> lock(mutex_);
    waiting_.clear();
}

void JobQueue::Add(Job* job)
{
    ScopedLock<Mutex> lock(mutex_);
    LOG("JobQueue: adding job %p", static_cast<void*>(job));
    waiting_.push_back(job);
}

void JobQueue::Dispatch()
{
    ScopedLock<Mutex> lock(mutex_);
    while (!waiting_.empty()) {
        LOG("JobQueue: scheduled list non-empty");
        ThreadWorker* idle = nullptr;
        for (auto& worker : workers_) {
            if (!worker->HasJob()) {
                idle = worker.get();
                break;
            }
        }
        if (!idle)
            break;
        Job* job = waiting_.front();
        LOG("JobQueue: scheduled job = %p", static_cast<void*>(job));
        waiting_.pop_front();
        LOG("JobQueue: pushing job %p to (idle) worker %p", static_cast<void*>(job),
            static_cast<void*>(idle));
        idle->Assign(job);
    }
}

uint64_t JobQueue::FinishedCount() const
{
    ScopedLock<Mutex> lock(finishedMutex_);
    return finished_;
}

void JobQueue::WaitForFinished(uint64_t seen, std::chrono::milliseconds bound)
{
    ScopedLock<Mutex> lock(finishedMutex_);
    LockableMutex lockable{finishedMutex_};
    finishedChanged_.wait_for(lockable, bound, [&] { return finished_ != seen; });
}

QAbstractEventDispatcher* JobQueue::SetWakeTarget(QAbstractEventDispatcher* dispatcher)
{
    return wakeTarget_.exchange(dispatcher, std::memory_order_acq_rel);
}

size_t JobQueue::CancelWaiting()
{
    size_t cancelled = 0;
    {
        ScopedLock<Mutex> lock(mutex_);
        cancelled = waiting_.size();
        for (Job* job : waiting_)
            job->Cancel();
        waiting_.clear();
    }
    if (cancelled > 0) {
        LOG("JobQueue: %zu waiting jobs cancelled", cancelled);
        JobsFinished(cancelled);
    }
    return cancelled;
}

void JobQueue::JobsFinished(uint64_t count)
{
    {
        ScopedLock<Mutex> lock(finishedMutex_);
        finished_ += count;
        finishedChanged_.notify_all();
    }
    // wakeUp is thread-safe and is remembered when the loop is not blocked at that moment.
    if (QAbstractEventDispatcher* dispatcher = wakeTarget_.load(std::memory_order_acquire))
        dispatcher->wakeUp();
}
