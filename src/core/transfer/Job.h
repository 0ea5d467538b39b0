#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class Device;

// What a job runs: one Device operation with the job's input (a body or a file name, empty for
// fetches) and output (the device's reply). Returns the operation's result code.
typedef int (*JobFunction)(Device& device, const std::string& input, std::string& output);

// One unit of work for a worker thread. Its owner keeps it alive until it is done; the queue and
// the workers only hold its address.
class Job
{
public:
    enum State : uint8_t
    {
        Waiting = 0,
        Running = 1,
        Done = 2,
    };

    Job(JobFunction function, Device* device, std::string* output);
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // The result of a job whose function threw (out of memory, typically): logged, never let
    // out of the worker thread, where it would end the process.
    static constexpr int kFailed = -6;
    // The result of a job cancelled before a worker took it (the same value as a transfer whose
    // curl could not be started: nothing was sent). WasCancelled tells the two apart.
    static constexpr int kCancelled = -1;

    // Worker thread: runs the function and stores its result, then publishes Done.
    void Run();

    // Once this reads Done, result and output are complete (acquire; Run publishes with release).
    State GetState() const { return static_cast<State>(state_.load(std::memory_order_acquire)); }
    bool IsDone() const { return GetState() == Done; }
    // Once done: true when the job never ran because its queue cancelled it.
    bool WasCancelled() const { return cancelled_; }

    // The queue, under its lock, for a job no worker has taken: ends it unrun with kCancelled.
    void Cancel();

    JobFunction function;
    Device* device;
    const std::string* input = nullptr; // set by the owner when the function needs one
    std::string* output;
    int result = 0; // valid once the state is Done

private:
    bool cancelled_ = false; // published with state_ like result
    std::atomic<uint8_t> state_{Waiting};
};
