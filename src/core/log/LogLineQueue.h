#pragma once

#include "common/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The lines the log window has received but not shown yet. Any thread pushes finished log lines;
// the GUI thread takes the newest MaxLines() of them at once.
//
// A push never meets another thread's push: each pushing thread writes into a lane of its own (a
// ring of at most MaxLines() lines under the lane's own lock), so a push costs a clock reading and
// the copy of its line into storage that is already there. Shared counters would cost more than the
// copy: with many threads on few cores their cache line moves from core to core at every line.
// The taking side collects: it locks the lanes, merges their lines by the time of their push into
// the queue's own store of the newest MaxLines() lines and empties them. A push waits only while a
// collect is under way. The window collects on every tick, shown or hidden, so a lane holds (and
// keeps storage for) only what arrived since, and the queue holds about MaxLines() lines however
// much is logged. The lines of one thread come out in the order it pushed them; those of different
// threads in the order of their push times, where one collect saw them both, and else in the order
// of the collects. A thread's lane goes back to the queue when the thread ends, for the next new
// thread to use.
//
// TakeAll, Collect, SetMaxLines, MaxLines and Size may be called from any thread; they exclude each
// other. The queue may only be destroyed once no push is under way (the log's callback replaced).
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
    // Moves the lanes' lines into the queue's store of the newest MaxLines(), as a take does first.
    void Collect();
    size_t Size() const;

    // A log line callback (CLog::SetCallback) with a LogLineQueue as context.
    static void Entry(void* context, const char* line);

    class Lane; // one pushing thread's lines

private:
    struct Taken; // a line in a lane, not taken yet

    // The calling thread's lane, claimed on its first push.
    Lane& ThisThreadLane();
    void CollectLocked();
    void DropOldestKept(size_t lines);
    std::vector<std::shared_ptr<Lane>> Lanes() const;

    const uint64_t id_; // told apart from every other queue, even one at the same address
    mutable Mutex lanesMutex_;
    std::vector<std::shared_ptr<Lane>> lanes_;
    unsigned laneCapacity_; // every lane's, under lanesMutex_: the limit

    // Taking side.
    mutable Mutex takeMutex_;
    unsigned maxLines_;
    // The newest collected lines, oldest first; slots past keptCount_ are spare storage.
    std::vector<AppLogLine> kept_;
    size_t keptCount_ = 0;
};
