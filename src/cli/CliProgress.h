#pragma once

#include <QTimer>

#include <cstdint>
#include <ostream>

class JobQueue;

// The "\r3/20 devices done" line on a terminal while an operation waits for its jobs. It counts the
// jobs the queue finishes from its creation on, so the queue must run nothing else meanwhile. The
// line is redrawn from the event loop that the operation's wait runs; Finish ends it with a newline.
// When disabled (standard error is no terminal) it writes nothing at all.
class CliProgress
{
public:
    CliProgress(const JobQueue& queue, std::ostream& stream, uint64_t total, bool enabled);
    ~CliProgress();
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    void Finish();

private:
    void Show(bool force);

    const JobQueue& queue_;
    std::ostream& stream_;
    const uint64_t total_;
    const uint64_t start_;
    const bool enabled_;
    uint64_t shown_ = UINT64_MAX;
    bool finished_ = false;
    QTimer timer_;
};
