#pragma once

#include "common/Mutex.h"
#include "common/StripedCount.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The lines the log window has received but not shown yet. Any thread pushes finished log lines;
// the GUI thread takes them all at once. The queue keeps only the newest MaxLines() entries, so a
// hidden window costs bounded memory however much is logged.
//
// A push never waits for the taking side or for other pushes beyond copying one line: it draws a
// ticket (one atomic increment) and writes its line into the ring slot of that ticket under the
// slot's own short lock, overwriting the line one ring length older. The slots are allocated as
// the ring first fills and keep their text's storage, so in a steady stream a push copies the line
// into storage that is already there. A take walks the tickets it has not taken yet, at most the
// newest MaxLines() of them, oldest first, and copies each slot's line into its batch, whose
// storage it keeps too (texts change hands between threads only when the ring is replaced); it
// ends early at a ticket whose push is still under way, which the next take continues with. The
// lines of one thread thus come out in the order it pushed them.
//
// TakeAll, SetMaxLines, MaxLines and Size may be called from any thread; they exclude each other
// (the taking side's lock, never taken by a push). A new limit changes the ring: the new ring takes
// the pushes at once, and SetMaxLines waits out the pushes still writing into the old one (each
// only copies a line) before moving the newest lines over and freeing it.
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
    // Every queued entry into batch, oldest first; the queue is empty afterwards, but for lines whose
    // push is still under way. The batch's storage is reused.
    void TakeAll(Batch& batch);
    size_t Size() const;

    // A log line callback (CLog::SetCallback) with a LogLineQueue as context.
    static void Entry(void* context, const char* line);

private:
    class Ring;

    // The ring pushes write into; pairs with LeaveRing(generation).
    Ring* EnterRing(unsigned& generation);
    void LeaveRing(unsigned generation);
    // The ring that takes pushes now (taking side, under takeMutex_).
    Ring* CurrentRing() const;
    // The first ticket a take looks at: not taken yet and among the newest `keep` tickets.
    uint64_t FirstKept(uint64_t end, uint64_t keep) const;

    // Pushing side: each on a cache line of its own, as every push writes them.
    alignas(64) std::atomic<uint64_t> nextTicket_{0};
    // Incremented by the taking side when it puts a new ring in place; a push writes into
    // rings_[generation & 1] and counts itself in pushing_[generation & 1] meanwhile.
    alignas(64) std::atomic<unsigned> generation_{0};
    std::atomic<Ring*> rings_[2] = {};
    StripedCount pushing_[2];

    // Taking side.
    alignas(64) mutable Mutex takeMutex_;
    uint64_t firstUntaken_ = 0; // the oldest ticket not taken yet
    unsigned maxLines_;
};
