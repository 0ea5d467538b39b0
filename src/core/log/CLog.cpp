#include "log/CLog.h"

#include "common/ScopedLock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<CLog*> g_instance{nullptr};
std::mutex g_instanceMutex;

// A worker thread may still be inside Log() on the log that is being destroyed at shutdown. Retired
// logs are therefore emptied (no file, no callback) and kept until the process ends instead of
// being freed under such a caller.
std::vector<std::unique_ptr<CLog>>& Retired()
{
    static std::vector<std::unique_ptr<CLog>> retired;
    return retired;
}

// Opens the log file for appending: created owner only, never through a link, and only a regular
// file (a link planted at the name, a device or a FIFO is refused; O_NONBLOCK keeps a FIFO from
// holding the caller). -1 with errno (ELOOP for anything but a regular file) when it cannot be.
int OpenLogFile(const std::string& name)
{
    const int fd = open(name.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ENXIO) // a FIFO without a reader, a device without its driver
            errno = ELOOP;
        return -1;
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

} // namespace

CLog* CLog::Instance()
{
    CLog* log = g_instance.load(std::memory_order_acquire);
    if (log)
        return log;
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    log = g_instance.load(std::memory_order_relaxed);
    if (!log) {
        log = new CLog();
        g_instance.store(log, std::memory_order_release);
    }
    return log;
}

void CLog::DestroyInstance()
{
    CLog* log = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_instanceMutex);
        log = g_instance.exchange(nullptr, std::memory_order_acq_rel);
        if (!log)
            return;
        Retired().emplace_back(log);
    }
    // Outside the instance lock: a callback still under way may log, and so create the next log.
    log->SetCallback(nullptr, nullptr);
    ScopedLock<Mutex> lock(log->mutex_);
    log->fileName_.clear();
}

void CLog::FormatLine(char* buf, const char* format, va_list args)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const int prefix = snprintf(buf, kLineBufferSize, "%04d-%02d-%02d %02d:%02d:%02d.%03d  ",
                                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
    // Two bytes stay free for the newline and the terminating zero.
    const size_t room = kLineBufferSize - prefix - 2;
    const int written = vsnprintf(buf + prefix, room, format, args);
    size_t end = prefix;
    if (written > 0)
        end += (static_cast<size_t>(written) < room) ? static_cast<size_t>(written) : room - 1;
    buf[end] = '\n';
    buf[end + 1] = '\0';
}

void CLog::Log(const char* format, ...)
{
    char line[kLineBufferSize];
    va_list args;
    va_start(args, format);
    FormatLine(line, format, args);
    va_end(args);

    LogCallback callback = nullptr;
    void* context = nullptr;
    StripedCount* underWay = nullptr;
    {
        ScopedLock<Mutex> lock(mutex_);
        if (!fileName_.empty()) {
            const int fd = OpenLogFile(fileName_);
            if (fd >= 0) {
                // The line is data, never a format; one write, so lines of two processes do not mix.
                [[maybe_unused]] const ssize_t written = write(fd, line, strlen(line));
                close(fd);
            }
        }
        if (callback_) {
            callback = callback_;
            context = context_;
            // Counted under the lock: a replacement made after it waits for this call.
            underWay = &callsUnderWay_[callbackChanges_ & 1];
            underWay->Enter();
        }
    }
    if (callback) {
        callback(context, line);
        underWay->Leave();
    }
}

CLog::SetLogFileResult CLog::SetLogFile(const std::string& name)
{
    ScopedLock<Mutex> lock(mutex_);
    fileName_ = name;
    if (name.empty())
        return kLogFileOk;
    const int fd = OpenLogFile(name);
    if (fd < 0)
        return errno == ELOOP ? kLogFileNotRegular : kLogFileNotOpened;
    close(fd);
    return kLogFileOk;
}

void CLog::SetCallback(LogCallback callback, void* context)
{
    ReplaceCallback(callback, context, nullptr);
}

void CLog::RemoveCallback(const void* context)
{
    if (context)
        ReplaceCallback(nullptr, nullptr, context);
}

void CLog::ReplaceCallback(LogCallback callback, void* context, const void* replacing)
{
    ScopedLock<Mutex> change(callbackChangeMutex_);
    unsigned replaced = 0;
    {
        ScopedLock<Mutex> lock(mutex_);
        if (replacing && (!callback_ || context_ != replacing))
            return;
        callback_ = callback;
        context_ = context;
        replaced = callbackChanges_++ & 1;
    }
    // The calls counted there all run the replaced callback; new calls count in the other place.
    // They only hand a line on, so this wait is short.
    callsUnderWay_[replaced].WaitUntilNoneInside();
}
