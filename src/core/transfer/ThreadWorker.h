#pragma once

#include "common/Mutex.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <thread>

class Job;

// One thread of the job queue's pool. It runs the jobs handed to it one at a time; a handed-over
// job starts at once (the thread is woken; while idle it also looks every 200 ms).
class ThreadWorker
{
public:
    enum State : uint8_t
    {
        Idle = 0,     // since creation
        Assigned = 1, // a job was handed over and has not finished
        Finished = 2, // the last job has finished
        Stopped = 3,
    };

    // jobFinished is called on the worker's thread after each job, once its slot is empty again.
    explicit ThreadWorker(std::function<void()> jobFinished = {});
    // Asks the thread to stop and waits for it; a running job is finished first.
    ~ThreadWorker();
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    // Puts the job into the empty slot and wakes the thread. Only for a worker without a job.
    void Assign(Job* job);
    // Read without the worker's lock: a worker without a job can be given one.
    bool HasJob() const { return slot_.load(std::memory_order_acquire) != nullptr; }
    State GetState() const { return static_cast<State>(state_.load(std::memory_order_acquire)); }
    // The thread ends after its current job; a job handed over but not started is not run.
    void RequestStop();

private:
    void Execute();
    // Runs the job in the slot and marks the worker finished, holding the lock throughout.
    void RunAssignedJob();

    Mutex mutex_; // guards the slot and the state; held for the whole run of a job
    std::condition_variable_any wake_;
    std::atomic<Job*> slot_{nullptr};
    std::atomic<uint8_t> state_{Idle};
    std::atomic<bool> stop_{false};
    std::function<void()> jobFinished_;
    std::thread thread_; // last: starts once everything above is ready
};
