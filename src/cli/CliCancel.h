#pragma once

#include "paths/TerminationCleanup.h"

#include <ostream>

class JobQueue;

// While it lives, the first Ctrl+C cancels the jobs of queue that no worker has taken (their devices
// end with "ERROR - cancelled") and says so on stream; running transfers go on to their end (an
// upload is never cut in the middle), and a second Ctrl+C ends the program at once.
class CliCancel
{
public:
    CliCancel(JobQueue& queue, std::ostream& stream);

private:
    TerminationInterrupt interrupt_;
};
