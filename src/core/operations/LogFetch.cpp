#include "operations/LogFetch.h"

#include "operations/DeviceOperation.h"

std::optional<int> FetchLog(SelectedDevs& devs, JobQueue& queue, std::string& reply)
{
    return FetchFromFirstDevice(devs, queue, "Log fetch", &FetchLogJob, reply);
}
