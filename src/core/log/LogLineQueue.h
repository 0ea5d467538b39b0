#pragma once

#include "common/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The lines the log window has received but not shown yet. Any thread pushes finished log lines;
// the GUI thread takes them all at once, the newest MaxLines() of them, so a hidden window costs
// bounded memory however much is logged.
//
// A push never meets another thread's push: each pushing thread writes into a lane of its own (a
// ring of at most MaxLines() lines, under the lane's own lock, which only the taking side also
// takes, a line at a time), so a push costs a clock reading and the copy of its line into storage
// that is already there. Shared counters would cost more than the copy: with many threads on few
// cores their cache line moves from core to core at every line. Each line carries the time of its
// push; a take merges the lanes by that time, so the lines of one thread come out in the order it
// pushed them and those of different threads in the order they were pushed. A thread's lane goes
// back to the queue when the thread ends, for the next new thread to use.
//
// TakeAll, SetMaxLines, MaxLines and Size may be called from any thread; they exclude each other.
// The queue may only be destroyed once no push is under way (the log's callback replaced).
class LogLineQueue
{
public:
    // Colour of a line: 0xRRGGBB, or the system's window-text colour, resolved where it is drawn.
    static constexpr uint32_t kWindowTextColour = 0xFF000000u;

    // One line of the application log, as the log window draws it.
    struct AppLogLine
    {
        uint32_t colour = kWindowTextColour;
        std::string text; // the line as the log made it, with its newline
    };

    // Entries taken at once, oldest first. Slots past size() are spare storage.
    class Batch
    {
    public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const AppLogLine& operator[](size_t i) const { return slots_[i]; }

    private:
        friend class LogLineQueue;
        std::vector<AppLogLine> slots_;
        size_t count_ = 0;
    };

    explicit LogLineQueue(unsigned maxLines);
    ~LogLineQueue(); // no push may be under way
    LogLineQueue(const LogLineQueue&) = delete;
    LogLineQueue& operator=(const LogLineQueue&) = delete;

    // A smaller limit drops the oldest queued entries at once.
    void SetMaxLines(unsigned maxLines);
    unsigned MaxLines() const;

    // Appends a line; the oldest entry goes when the queue is full. Any thread, at any time.
    void Push(const char* line, uint32_t colour = kWindowTextColour);
    // The newest MaxLines() queued entries into batch, oldest first; the queue is empty afterwards.
    // The batch's storage is reused.
    void TakeAll(Batch& batch);
    size_t Size() const;

    // A log line callback (CLog::SetCallback) with a LogLineQueue as context.
    static void Entry(void* context, const char* line);

    class Lane; // one pushing thread's lines

private:
    struct Taken; // a line in a lane, not taken yet

    // The calling thread's lane, claimed on its first push.
    Lane& ThisThreadLane();
    std::vector<std::shared_ptr<Lane>> Lanes() const;

    const uint64_t id_; // told apart from every other queue, even one at the same address
    mutable Mutex lanesMutex_;
    std::vector<std::shared_ptr<Lane>> lanes_;
    unsigned laneCapacity_; // every lane's, under lanesMutex_: the limit

    // Taking side.
    mutable Mutex takeMutex_;
    unsigned maxLines_;
};
