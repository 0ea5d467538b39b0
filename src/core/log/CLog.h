#pragma once

#include "common/Mutex.h"
#include "log/CSingleton.h"

#include <cstdarg>
#include <string>

// The process-wide application log. Every call makes exactly one line:
// "yyyy-mm-dd hh:mm:ss.zzz  message\n", at most 2045 characters before the newline. The line is
// appended to the log file (opened and closed per line, so it is on disk when Log returns; never
// through a link, see SetLogFile) and handed
// to the callback. Safe to call from any thread.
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
    void SetCallback(LogCallback callback, void* context);

    // Formats one line (timestamp, two spaces, message, newline) into buf of kLineBufferSize bytes.
    static void FormatLine(char* buf, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    CLog() = default;

    Mutex mutex_;
    LogCallback callback_ = nullptr;
    void* context_ = nullptr;
    std::string fileName_;
};

#define LOG(...) CLog::Instance()->Log(__VA_ARGS__)
