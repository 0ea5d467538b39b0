#include "transfer/Job.h"

#include "log/CLog.h"

#include <exception>

Job::Job(JobFunction function, Device* device, std::string* output)
    : function(function), device(device), output(output)
{
}

void Job::Run()
{
    state_.store(Running, std::memory_order_release);
    static const std::string noInput;
    std::string discarded;
    try {
        result = function(*device, input ? *input : noInput, output ? *output : discarded);
    } catch (const std::exception& e) {
        LOG("Job failed: %s", e.what());
        result = kFailed;
    } catch (...) {
        LOG("Job failed");
        result = kFailed;
    }
    // Nothing may touch the job after this store: its owner may destroy it as soon as it sees Done.
    state_.store(Done, std::memory_order_release);
}

void Job::Cancel()
{
    result = kCancelled;
    cancelled_ = true;
    state_.store(Done, std::memory_order_release);
}
