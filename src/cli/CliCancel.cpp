#include "CliCancel.h"

#include "transfer/JobQueue.h"

CliCancel::CliCancel(JobQueue& queue, std::ostream& stream)
    : interrupt_([&queue, &stream] {
          const size_t cancelled = queue.CancelWaiting();
          // On the signal thread: one insertion, so the line is not torn by the progress line.
          stream << "\nlanscout-cli: cancelled " + std::to_string(cancelled) +
                        " waiting devices; the running transfers go on to their end (Ctrl+C again ends "
                        "at once)\n"
                 << std::flush;
      })
{
}
