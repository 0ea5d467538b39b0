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

// One device's share of an operation whose devices get inputs of their own.
struct OwnInput
{
    std::optional<std::string> input; // nothing: the device is not contacted
    // The outcome of a device that is not contacted; nothing: it keeps its result and status.
    std::optional<DeviceOutcome> skipped;
};

namespace operation_run {

// What each device of a run gets: its input (nullptr: it is not contacted) and then its outcome
// (nothing: it keeps its result and status).
struct Inputs
{
    std::vector<const std::string*> inputs;
    std::vector<std::optional<DeviceOutcome>> skipped;
};

// Empties the statuses of the devices a run gives an outcome (an input, or a skipped outcome), run
// by run of neighbours, so that the views hear of few changes.
void ClearRunStatuses(SelectedDevs::OperationLease& lease, const Inputs& run);

// The run shared by the operations below, under the lease: one descriptor and job per device that
// has an input (inputs[i], nullptr: not contacted, outcome skipped[i]), the wait, then every
// device's outcome. The inputs stay unchanged until the last job has ended.
template <class Desc>
void RunJobs(SelectedDevs& devs, SelectedDevs::OperationLease& lease, JobQueue& queue,
             const std::string& operation, const Inputs& run, const ReplyEvaluator& evaluate,
             std::vector<std::string>* replies)
{
    const size_t count = devs.Size();
    const std::vector<const std::string*>& inputs = run.inputs;
    ClearRunStatuses(lease, run);
    std::vector<Desc> descriptors(count); // made in place: the jobs point into them
    std::vector<Job*> jobs;
    jobs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (!inputs[i])
            continue;
        Desc& desc = descriptors[i];
        PrepareDevice(devs.At(i), desc.device);
        desc.job.input = inputs[i];
        desc.job.device = &desc.device;
        desc.job.output = &desc.reply;
        queue.Add(&desc.job);
        jobs.push_back(&desc.job);
    }

    WaitForJobs(jobs, queue, operation);

    // The lease kept the list as it was: position i is still the device of job i.
    for (size_t i = 0; i < count; ++i) {
        const Job& job = descriptors[i].job;
        std::optional<DeviceOutcome> outcome = run.skipped[i];
        if (inputs[i])
            outcome = job.WasCancelled() ? DeviceOutcome{Job::kCancelled, kCancelledStatus}
                                         : evaluate(job.result, descriptors[i].reply, devs.At(i));
        if (outcome)
            lease.SetOutcome(i, outcome->result, outcome->status);
    }
    if (replies) {
        replies->resize(count);
        for (size_t i = 0; i < count; ++i)
            (*replies)[i] = std::move(descriptors[i].reply);
    }
}

} // namespace operation_run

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
    const operation_run::Inputs run{std::vector<const std::string*>(devs.Size(), &*prepared),
                                    std::vector<std::optional<DeviceOutcome>>(devs.Size())};
    operation_run::RunJobs<Desc>(devs, lease, queue, operation, run, evaluate, replies);
    return true;
}

// The same with an input of each device's own: prepareInputs runs after the list was validated and
// gives one entry per device (nothing: the caller refused to go on, having said why). A device
// without input is not contacted: it gets its skipped outcome, or keeps its result and status.
template <class Desc>
bool RunWithOwnInputs(SelectedDevs& devs, JobQueue& queue, const std::string& operation,
                      const std::function<std::optional<std::vector<OwnInput>>()>& prepareInputs,
                      const ReplyEvaluator& evaluate)
{
    SelectedDevs::OperationLease lease(devs);
    if (devs.Validate() != SelectedDevs::kListUsable)
        return false;
    const std::optional<std::vector<OwnInput>> prepared = prepareInputs();
    if (!prepared || prepared->size() != devs.Size())
        return false;
    operation_run::Inputs run;
    for (const OwnInput& own : *prepared) {
        run.inputs.push_back(own.input ? &*own.input : nullptr);
        run.skipped.push_back(own.skipped);
    }
    operation_run::RunJobs<Desc>(devs, lease, queue, operation, run, evaluate, nullptr);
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
