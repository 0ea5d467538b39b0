#include "transfer/ThreadWorker.h"

#include "common/ScopedLock.h"
#include "log/CLog.h"
#include "transfer/Job.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kIdleLook{200};

} // namespace

ThreadWorker::ThreadWorker(std::function<void()> jobFinished)
    : jobFinished_(std::move(jobFinished)), thread_([this] { Execute(); })
{
}

ThreadWorker::~ThreadWorker()
{
    RequestStop();
    if (thread_.joinable())
        thread_.join();
}

void ThreadWorker::Assign(Job* job)
{
    ScopedLock<Mutex> lock(mutex_);
    slot_.store(job, std::memory_order_release);
    state_.store(Assigned, std::memory_order_release);
    wake_.notify_one();
}

void ThreadWorker::RequestStop()
{
    ScopedLock<Mutex> lock(mutex_);
    stop_.store(true, std::memory_order_release);
    wake_.notify_one();
}

void ThreadWorker::RunAssignedJob()
{
    ScopedLock<Mutex> lock(mutex_);
    if (Job* job = slot_.load(std::memory_order_acquire)) {
        job->Run();
        slot_.store(nullptr, std::memory_order_release);
    } else {
        LOG("ThreadWorker %p: unexpected: no job", static_cast<void*>(this));
    }
    state_.store(Finished, std::memory_order_release);
}

void ThreadWorker::Execute()
{
    for (;;) {
        if (stop_.load(std::memory_order_acquire)) {
            state_.store(Stopped, std::memory_order_release);
            return;
        }
        switch (state_.load(std::memory_order_acquire)) {
        case Idle:
        case Finished: {
            ScopedLock<Mutex> lock(mutex_);
            LockableMutex lockable{mutex_};
            wake_.wait_for(lockable, kIdleLook, [this] {
                return state_.load(std::memory_order_relaxed) == Assigned ||
                       stop_.load(std::memory_order_relaxed);
            });
            break;
        }
        case Assigned:
            RunAssignedJob();
            if (jobFinished_)
                jobFinished_();
            break;
        default:
            break;
        }
    }
}
