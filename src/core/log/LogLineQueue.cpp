#include "log/LogLineQueue.h"

#include "common/ScopedLock.h"

void LogLineQueue::SetMaxLines(unsigned maxLines)
{
    std::deque<LogEntry> dropped;
    {
        ScopedLock<Mutex> lock(mutex_);
        maxLines_ = maxLines;
        while (entries_.size() > maxLines_) {
            dropped.push_back(std::move(entries_.front()));
            entries_.pop_front();
        }
    }
}

unsigned LogLineQueue::MaxLines() const
{
    ScopedLock<Mutex> lock(mutex_);
    return maxLines_;
}

void LogLineQueue::Push(const char* line, uint32_t colour)
{
    // The text is copied in and a dropped one freed outside the lock, so loggers wait on each
    // other only for the queue operations themselves.
    LogEntry entry{colour, line};
    LogEntry dropped;
    {
        ScopedLock<Mutex> lock(mutex_);
        entries_.push_back(std::move(entry));
        if (entries_.size() > maxLines_) {
            dropped = std::move(entries_.front());
            entries_.pop_front();
        }
    }
}

std::deque<LogLineQueue::LogEntry> LogLineQueue::TakeAll()
{
    std::deque<LogEntry> taken;
    ScopedLock<Mutex> lock(mutex_);
    taken.swap(entries_);
    return taken;
}

size_t LogLineQueue::Size() const
{
    ScopedLock<Mutex> lock(mutex_);
    return entries_.size();
}

void LogLineQueue::Entry(void* context, const char* line)
{
    static_cast<LogLineQueue*>(context)->Push(line);
}
