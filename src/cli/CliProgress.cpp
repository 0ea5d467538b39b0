#include "CliProgress.h"

#include "transfer/JobQueue.h"

#include <algorithm>

CliProgress::CliProgress(const JobQueue& queue, std::ostream& stream, uint64_t total, bool enabled)
    : queue_(queue), stream_(stream), total_(total), start_(queue.FinishedCount()), enabled_(enabled)
{
    if (!enabled_)
        return;
    Show(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Show(false); });
    timer_.start(100);
}

CliProgress::~CliProgress()
{
    Finish();
}

void CliProgress::Finish()
{
    if (!enabled_ || finished_)
        return;
    finished_ = true;
    timer_.stop();
    Show(true);
    stream_ << std::endl;
}

void CliProgress::Show(bool force)
{
    const uint64_t done = std::min(queue_.FinishedCount() - start_, total_);
    if (!force && done == shown_)
        return;
    shown_ = done;
    stream_ << '\r' << done << '/' << total_ << " devices done" << std::flush;
}
