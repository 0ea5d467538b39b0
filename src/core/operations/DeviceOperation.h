#pragma once

#include "devices/SelectedDevs.h"
#include "operations/JobDescriptors.h"
#include "operations/ReplyEvaluation.h"
#include "transfer/JobQueue.h"
#include "transfer/JobWaiter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The status of a device whose job was cancelled before a worker took it.
inline constexpr const char* kCancelledStatus = "ERROR - cancelled";

// Decides a device's result and status from its job's result code and reply.
using ReplyEvaluator =
    std::function<DeviceOutcome(int jobResult, const std::string& reply, const SelectedDev& dev)>;

// Copies a selected device's address, port and credentials into a transfer's Device. The port text
// has passed SelectedDevs::Validate.
void PrepareDevice(const SelectedDev& dev, Device& device);

// One press of an operation button on all selected devices: validate the list, one descriptor and
// job per device with the shared input, wait for all jobs while the GUI goes on, then write every
// device's result and status (only after the last job has ended). The operation holds the list's
// lease for the whole run, so its entries stay where they are, also when operations nest. prepareInput runs
// after the list was validated and gives the text every job gets (nothing: the screen refused to go on,
// having said why). operation names the run in the queue's progress. A device whose job was cancelled before
// it started (JobQueue::CancelWaiting) gets Job::kCancelled and kCancelledStatus unevaluated.
// With replies, every device's reply is moved there afterwards (position i: device i; empty when
// cancelled). Returns false when the operation did not start.
template <class Desc>
bool RunOnSelectedDevices(SelectedDevs& devs, JobQueue& queue, const std::string& operation,
                          const std::function<std::optional<std::string>()>& prepareInput,
                          const ReplyEvaluator& evaluate, std::vector<std::string>* replies = nullptr)
{
    SelectedDevs::OperationLease lease(devs);
    if (devs.Validate() != SelectedDevs::kListUsable)
        return false;
    const std::optional<std::string> prepared = prepareInput();
    if (!prepared)
        return false;
    const std::string& input = *prepared; // unchanged until the last job has ended

    const size_t count = devs.Size();
    lease.ClearStatuses(0, count - 1);
    std::vector<Desc> descriptors(count); // made in place: the jobs point into them
    std::vector<Job*> jobs;
    jobs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Desc& desc = descriptors[i];
        PrepareDevice(devs.At(i), desc.device);
        desc.job.input = &input;
        desc.job.device = &desc.device;
        desc.job.output = &desc.reply;
        queue.Add(&desc.job);
        jobs.push_back(&desc.job);
    }

    WaitForJobs(jobs, queue, operation);

    // The lease kept the list as it was: position i is still the device of job i.
    for (size_t i = 0; i < count; ++i) {
        const Job& job = descriptors[i].job;
        const DeviceOutcome outcome = job.WasCancelled()
                                          ? DeviceOutcome{Job::kCancelled, kCancelledStatus}
                                          : evaluate(job.result, descriptors[i].reply, devs.At(i));
        lease.SetOutcome(i, outcome.result, outcome.status);
    }
    if (replies) {
        replies->resize(count);
        for (size_t i = 0; i < count; ++i)
            (*replies)[i] = std::move(descriptors[i].reply);
    }
    return true;
}

// Fetches page from the first selected device (after validating the whole list). The device's
// result is the transfer's code unchanged and its status "OK" or "ERROR" (kCancelledStatus when
// the fetch was cancelled before it started); the other devices keep theirs. Returns the result
// code, or nothing when validation refused to start.
std::optional<int> FetchFromFirstDevice(SelectedDevs& devs, JobQueue& queue, const std::string& operation,
                                        JobFunction fetch, std::string& reply);

// Rule A; a failed transfer is logged as "Failed to POST <posted> to <ip>:<port>" (see
// JsonRuleOptions for the pages that tell more). posted is a literal: the rule keeps the pointer.
ReplyEvaluator JsonReplyRule(const char* posted, JsonRuleOptions options = {});
// Rule A of "poweroff.php" (see EvaluatePoweroffReply).
ReplyEvaluator PoweroffReplyRule();
// Rule B, logging failed transfers as rule A does.
ReplyEvaluator TextReplyRule(const char* posted);
