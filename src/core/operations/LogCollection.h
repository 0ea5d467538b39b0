#pragma once

#include <string>

class JobQueue;
class SelectedDevs;

// Fetches "log_raw.php" from every selected device, as many at once as the queue has workers, into
// dir: each device's log (the reply text as the log viewer loads it, every line ending in CR LF) goes
// to "dir/ADDR_PORT.log" on the worker as its transfer ends, converted while it is written, so a
// site of large logs never holds one in memory. A file is replaced as a whole (AtomicFile) and only
// by a successful fetch: a failed device leaves an earlier file as it was. Each device's result is
// the transfer's code unchanged and its status "OK" or "ERROR", as the log viewer's fetch sets them;
// a log that could not be written gives result -1 and the status "ERROR - cannot write PATH".
// Returns false when the operation did not start (see RunOnSelectedDevices).
bool CollectLogs(SelectedDevs& devs, JobQueue& queue, const std::string& dir);

// "ADDR_PORT.log" of a device, with every character that does not belong in an address or a port as
// '_', so the name never leaves the directory.
std::string LogFileName(const std::string& address, const std::string& port);
