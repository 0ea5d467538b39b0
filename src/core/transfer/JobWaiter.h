#pragma once

#include <string>
#include <vector>

class Job;
class JobQueue;

// The waiting rule of the tool. Operations, fetches and searches wait in nested event loops: while
// one waits (here, or in DiscoveryClient::Run), the GUI thread goes on handling events, so any
// handler can run inside another - a timer tick, a menu item, a second button. Three guards keep
// that safe, all scope guards that hold for the whole handler, the time it spends with the user
// (its message boxes) included, and let go on every way out:
// - the operation lease (`SelectedDevs::OperationLease`): held by every operation and fetch, the
//   only way to write a device's result. While one is held the list itself refuses to add, remove,
//   load, clear or re-key entries (the results are written back by position) and says "Cannot
//   modify device list while operating."; a nested operation holds a lease of its own.
// - the search guard (`TfrmDiscovery`'s ScopedBool, and DiscoveryClient's own): a search started
//   while one listens is skipped; the running one serves both.
// - the button (BtnController): the pressed button is disabled until its handler ends, so the same
//   operation cannot be started inside itself.
// Cancelling (JobQueue::CancelWaiting, the Cancel button, Esc, the CLI's first Ctrl+C) is no guard:
// it ends the jobs no worker has taken yet, of every waiting operation, and each wait then sees them
// done; running transfers end on their own.

// Waits until every one of jobs is done, the way every operation waits: it hands waiting jobs to
// workers (JobQueue::Dispatch) and lets the calling thread's Qt events run meanwhile, so other
// actions - another waiting operation included - can run inside it. It blocks between passes
// until a job finishes or an event arrives, so it keeps no processor busy. Without an event loop in
// the calling thread it only waits for the jobs. operation names the wait in the queue's progress
// (JobQueue::Progress) while it runs, counting the jobs done; an empty name keeps it out of it.
// A job cancelled meanwhile (JobQueue::CancelWaiting) counts as done.
void WaitForJobs(const std::vector<Job*>& jobs, JobQueue& queue, const std::string& operation = {});
