#pragma once

#include "common/Mutex.h"
#include "common/StripedCount.h"
#include "log/CSingleton.h"

#include <cstdarg>
#include <string>

// The process-wide application log. Every call makes exactly one line:
// "yyyy-mm-dd hh:mm:ss.zzz  message\n", at most 2045 characters before the newline. The line is
// appended to the log file (opened and closed per line, so it is on disk when Log returns; never
// through a link, see SetLogFile) and handed to the callback. Safe to call from any thread.
//
// The file is written under the log's lock, one write per line, so lines of two threads or two
// processes never mix. The callback is called after the lock is released: loggers run it side by
// side, and a slow callback holds up only its own logger. Each thread's lines reach the file and
// the callback in the order it logged them.
class CLog : public CSingleton<CLog>
{
public:
    typedef void (*LogCallback)(void* context, const char* line);

    static constexpr int kLineBufferSize = 2048;

    // The one log, created on first use.
    static CLog* Instance();
    // Ends the current log; a later Instance() creates a fresh one without file or callback.
    static void DestroyInstance();

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    enum SetLogFileResult : int
    {
        kLogFileOk = 0,
        kLogFileNotOpened = -1,  // later lines keep trying
        kLogFileNotRegular = -2, // a link or not a regular file: never written (later lines neither)
    };
    // Empty name: no file. Otherwise the file is opened once for appending to check it. The file is
    // created owner only and only ever appended to as a regular file of its own name: a link at the
    // name is not followed.
    SetLogFileResult SetLogFile(const std::string& name);
    // Later lines go to callback (none if nullptr). Returns once every call of the callback it
    // replaces has returned, so that its context may go; never call it from a callback.
    void SetCallback(LogCallback callback, void* context);
    // As SetCallback(nullptr, nullptr) if the callback in place was given this context; nothing
    // otherwise (a window that goes takes its callback with it).
    void RemoveCallback(const void* context);

    // Formats one line (timestamp, two spaces, message, newline) into buf of kLineBufferSize bytes.
    static void FormatLine(char* buf, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    CLog() = default;

    // Puts callback in place if the one there has the context `replacing` (any if nullptr), then
    // waits until no call of the replaced callback is under way.
    void ReplaceCallback(LogCallback callback, void* context, const void* replacing);

    Mutex mutex_;
    LogCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::string fileName_;
    // Counts the replacements of the callback (under mutex_). A call of the callback counts itself
    // in callsUnderWay_[callbackChanges_ & 1] while it runs; a replacement waits until no call of
    // the callback it replaced is counted, one replacement at a time (callbackChangeMutex_).
    unsigned callbackChanges_ = 0;
    Mutex callbackChangeMutex_;
    StripedCount callsUnderWay_[2];
};

#define LOG(...) CLog::Instance()->Log(__VA_ARGS__)
