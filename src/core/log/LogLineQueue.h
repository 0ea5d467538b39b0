#pragma once

#include "common/Mutex.h"

#include <cstdint>
#include <string>
#include <vector>

// The lines the log window has received but not shown yet. Any thread pushes finished log lines;
// the GUI thread takes them all at once. The queue keeps only the newest MaxLines() entries, so a
// hidden window costs bounded memory however much is logged. The lock is the last one any thread
// takes: nothing is called while it is held.
//
// Loggers push while holding the log's own lock, so a push must be short: entries live in a ring
// whose texts keep their storage, and the GUI thread hands its taken batch back at the next take,
// so that in a steady stream a push copies the line into storage that is already there.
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

    explicit LogLineQueue(unsigned maxLines) : maxLines_(maxLines) {}
    LogLineQueue(const LogLineQueue&) = delete;
    LogLineQueue& operator=(const LogLineQueue&) = delete;

    // A smaller limit drops the oldest queued entries at once.
    void SetMaxLines(unsigned maxLines);
    unsigned MaxLines() const;

    // Appends a line; the oldest entry goes when the queue is full.
    void Push(const char* line, uint32_t colour = kWindowTextColour);
    // Every queued entry into batch, oldest first; the queue is empty afterwards and keeps the
    // batch's earlier storage for the lines to come.
    void TakeAll(Batch& batch);
    size_t Size() const;

    // A log line callback (CLog::SetCallback) with a LogLineQueue as context.
    static void Entry(void* context, const char* line);

private:
    // Puts the oldest entry at index 0.
    void Unwrap();

    mutable Mutex mutex_;
    std::vector<AppLogLine> ring_; // never more slots than maxLines_
    size_t head_ = 0;              // index of the oldest entry
    size_t count_ = 0;             // entries in use, from head_ on (wrapping)
    unsigned maxLines_;
};
