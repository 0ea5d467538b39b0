#pragma once

#include "common/Mutex.h"

#include <cstdint>
#include <deque>
#include <string>

// The lines the log window has received but not shown yet. Any thread pushes finished log lines;
// the GUI thread takes them all at once. The queue keeps only the newest MaxLines() entries, so a
// hidden window costs bounded memory however much is logged. The lock is the last one any thread
// takes: nothing is called while it is held.
class LogLineQueue
{
public:
    // Colour of a line: 0xRRGGBB, or the system's window-text colour, resolved where it is drawn.
    static constexpr uint32_t kWindowTextColour = 0xFF000000u;

    struct LogEntry
    {
        uint32_t colour = kWindowTextColour;
        std::string text; // the line as the log made it, with its newline
    };

    explicit LogLineQueue(unsigned maxLines) : maxLines_(maxLines) {}
    LogLineQueue(const LogLineQueue&) = delete;
    LogLineQueue& operator=(const LogLineQueue&) = delete;

    // A smaller limit drops the oldest queued entries at once.
    void SetMaxLines(unsigned maxLines);
    unsigned MaxLines() const;

    // Appends a line; the oldest entry goes when the queue is over the limit.
    void Push(const char* line, uint32_t colour = kWindowTextColour);
    // Every queued entry, oldest first; the queue is empty afterwards.
    std::deque<LogEntry> TakeAll();
    size_t Size() const;

    // A log line callback (CLog::SetCallback) with a LogLineQueue as context.
    static void Entry(void* context, const char* line);

private:
    mutable Mutex mutex_;
    std::deque<LogEntry> entries_;
    unsigned maxLines_;
};
