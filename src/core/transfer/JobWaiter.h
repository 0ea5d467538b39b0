#pragma once

#include <vector>

class Job;
class JobQueue;

// Waits until every one of jobs is done, the way every operation waits: it hands waiting jobs to
// workers (JobQueue::Dispatch) and lets the calling thread's Qt events run meanwhile, so other
// actions - another waiting operation included - can run inside it. It blocks between passes
// until a job finishes or an event arrives, so it keeps no processor busy. Without an event loop in
// the calling thread it only waits for the jobs.
void WaitForJobs(const std::vector<Job*>& jobs, JobQueue& queue);
