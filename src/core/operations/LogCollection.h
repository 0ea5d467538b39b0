#pragma once

#include <functional>
#include <string>

class JobQueue;
class SelectedDevs;
struct SelectedDev;

// What becomes of one device's fetched raw log: store returns an empty text when the log was kept,
// otherwise why it could not be.
using LogStore = std::function<std::string(const SelectedDev& dev, const std::string& log)>;

// Fetches "log_raw.php" from every selected device, as many at once as the queue has workers, and
// hands each log (the reply text as the log viewer loads it) to store, in list order, once the last
// transfer has ended. Each device's result is the transfer's code unchanged and its status "OK" or
// "ERROR", as the log viewer's fetch sets them; a log that store could not keep gives result -1
// and the status "ERROR - " followed by store's reason. Returns false when the operation did not
// start (see RunOnSelectedDevices).
bool CollectLogs(SelectedDevs& devs, JobQueue& queue, const LogStore& store);
