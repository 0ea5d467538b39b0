#pragma once

#include "transfer/Device.h"
#include "transfer/Job.h"

#include <string>

// One device's share of an operation: its connection data, its job and the device's reply. The job
// points at members of its own descriptor, so a descriptor is never copied or moved once made
// (operations keep them in a vector sized once).
struct JobDescBase
{
    explicit JobDescBase(JobFunction function) : job(function, &device, &reply) {}
    JobDescBase(const JobDescBase&) = delete;
    JobDescBase& operator=(const JobDescBase&) = delete;

    std::string reply;
    Device device;
    Job job;
};

// The job functions: the page name and exactly one transfer each.
int PostConfigJob(Device& device, const std::string& input, std::string& reply);
// The configuration as the bytes of a file, not as text (see PostBody).
int PostConfigBytesJob(Device& device, const std::string& input, std::string& reply);
int UploadGongJob(Device& device, const std::string& input, std::string& reply);
int DeleteGongJob(Device& device, const std::string& input, std::string& reply);
int UploadFirmwareJob(Device& device, const std::string& input, std::string& reply);
int PoweroffJob(Device& device, const std::string& input, std::string& reply);
int AuthUpdateJob(Device& device, const std::string& input, std::string& reply);
int FetchConfigJob(Device& device, const std::string& input, std::string& reply);
// The configuration's bytes as the device sent them (no line break changed).
int FetchConfigBytesJob(Device& device, const std::string& input, std::string& reply);
int FetchLogJob(Device& device, const std::string& input, std::string& reply);

template <JobFunction F> struct BoundJobDesc : JobDescBase
{
    BoundJobDesc() : JobDescBase(F) {}
};

using ConfigPostJobDesc = BoundJobDesc<&PostConfigJob>;
using ConfigPostBytesJobDesc = BoundJobDesc<&PostConfigBytesJob>;
using GongUploadJobDesc = BoundJobDesc<&UploadGongJob>;
using GongDeleteJobDesc = BoundJobDesc<&DeleteGongJob>;
using FirmwareUploadJobDesc = BoundJobDesc<&UploadFirmwareJob>;
using PoweroffJobDesc = BoundJobDesc<&PoweroffJob>;
using AuthUpdateJobDesc = BoundJobDesc<&AuthUpdateJob>;
using ConfigFetchBytesJobDesc = BoundJobDesc<&FetchConfigBytesJob>;
