#pragma once

#include "common/Mutex.h"
#include "transfer/OperationProgress.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>

class Job;
class ThreadWorker;
class QAbstractEventDispatcher;

// The pool of 16 workers and the jobs waiting for them. Add and Dispatch are called by the thread
// that owns the jobs (the GUI thread); Dispatch is the only place where jobs are handed to workers:
// the oldest waiting job goes to the lowest-numbered worker without a job.
class JobQueue
{
public:
    static constexpr int kWorkerCount = 16;

    // Creates the workers in slot order; their threads start at once.
    JobQueue();
    // Stops the workers, waiting for running jobs to end; waiting jobs are dropped unrun.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Queues a job behind the others; it is not started here.
    void Add(Job* job);
    // Hands as many waiting jobs to idle workers as there are; never waits for a job.
    void Dispatch();

    // Any thread: ends every job that waits for a worker unrun (Job::Cancel) and wakes the waiting
    // loops; jobs that workers run already go on to their end (an upload is never cut in the
    // middle). Jobs added later run as usual. Returns how many jobs were cancelled.
    size_t CancelWaiting();

    // What the operations that wait for this queue report, for a progress display.
    OperationProgress& Progress() { return progress_; }

    const ThreadWorker* GetWorker(int slot) const { return workers_[static_cast<size_t>(slot)].get(); }

    // For waiting loops: how many jobs have finished so far, and a wait (at most bound) until that
    // count differs from seen.
    uint64_t FinishedCount() const;
    void WaitForFinished(uint64_t seen, std::chrono::milliseconds bound);

    // The event dispatcher that workers wake after each job (nullptr: none). Returns the previous.
    QAbstractEventDispatcher* SetWakeTarget(QAbstractEventDispatcher* dispatcher);

private:
    void JobsFinished(uint64_t count);

    Mutex mutex_; // guards waiting_
    std::deque<Job*> waiting_;

    mutable Mutex finishedMutex_;
    std::condition_variable_any finishedChanged_;
    uint64_t finished_ = 0;
    std::atomic<QAbstractEventDispatcher*> wakeTarget_{nullptr};
    OperationProgress progress_;

    std::array<std::unique_ptr<ThreadWorker>, kWorkerCount> workers_;
};
