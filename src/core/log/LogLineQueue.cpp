#include "log/LogLineQueue.h"

#include "common/ScopedLock.h"

#include <algorithm>

void LogLineQueue::Unwrap()
{
    std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(head_), ring_.end());
    head_ = 0;
}

void LogLineQueue::SetMaxLines(unsigned maxLines)
{
    ScopedLock<Mutex> lock(mutex_);
    maxLines_ = maxLines;
    if (count_ > maxLines_) {
        head_ = (head_ + count_ - maxLines_) % ring_.size();
        count_ = maxLines_;
    }
    if (ring_.size() > maxLines_) {
        Unwrap();
        ring_.resize(maxLines_);
    }
}

unsigned LogLineQueue::MaxLines() const
{
    ScopedLock<Mutex> lock(mutex_);
    return maxLines_;
}

void LogLineQueue::Push(const char* line, uint32_t colour)
{
    ScopedLock<Mutex> lock(mutex_);
    if (maxLines_ == 0)
        return;
    AppLogLine* slot;
    if (count_ < ring_.size()) {
        slot = &ring_[(head_ + count_) % ring_.size()];
        ++count_;
    } else if (ring_.size() < maxLines_) {
        Unwrap();
        slot = &ring_.emplace_back();
        ++count_;
    } else {
        // Full: the oldest line makes room.
        slot = &ring_[head_];
        head_ = (head_ + 1) % ring_.size();
    }
    slot->colour = colour;
    slot->text.assign(line);
}

void LogLineQueue::TakeAll(Batch& batch)
{
    size_t head;
    {
        ScopedLock<Mutex> lock(mutex_);
        ring_.swap(batch.slots_);
        head = head_;
        batch.count_ = count_;
        head_ = 0;
        count_ = 0;
        if (ring_.size() > maxLines_)
            ring_.resize(maxLines_);
    }
    auto& slots = batch.slots_;
    std::rotate(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(head), slots.end());
}

size_t LogLineQueue::Size() const
{
    ScopedLock<Mutex> lock(mutex_);
    return count_;
}

void LogLineQueue::Entry(void* context, const char* line)
{
    static_cast<LogLineQueue*>(context)->Push(line);
}
