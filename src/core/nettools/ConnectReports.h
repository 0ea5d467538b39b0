#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

// What attempt threads tell the thread that owns the scan, each as a synchronous call: the thread
// hands its report over and waits until the owner has handled it. The owner watches Fd() for
// readability (a socket notifier) and then calls Drain. Everything crosses threads under one
// std::mutex, so ThreadSanitizer sees every hand-over.
class ConnectReports
{
public:
    enum class Kind
    {
        Found,    // the connection to address stood
        Finished, // the attempt has ended
    };
    struct Report
    {
        Kind kind;
        std::string address;
    };

    ConnectReports();
    ~ConnectReports();
    ConnectReports(const ConnectReports&) = delete;
    ConnectReports& operator=(const ConnectReports&) = delete;

    // Readable while reports wait.
    int Fd() const { return fd_; }

    // Attempt thread: returns once the owner has handled the report, or has closed the reports.
    void Send(Kind kind, const std::string& address);
    // Owner thread: handles the waiting reports in the order they came, then lets their threads go.
    void Drain(const std::function<void(const Report&)>& handle);
    // Owner thread, when it goes: waiting and later reports are dropped and their threads let go.
    void Close();

private:
    const int fd_;
    std::mutex mutex_;
    std::condition_variable handled_;
    std::deque<Report> waiting_;
    uint64_t sent_ = 0;
    uint64_t handledCount_ = 0;
    bool closed_ = false;
};
