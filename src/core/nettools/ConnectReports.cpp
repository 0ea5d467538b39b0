#include "nettools/ConnectReports.h"

#include <sys/eventfd.h>
#include <unistd.h>

ConnectReports::ConnectReports() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ConnectReports::~ConnectReports()
{
    if (fd_ >= 0)
        close(fd_);
}

void ConnectReports::Send(Kind kind, const std::string& address)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_)
        return;
    waiting_.push_back({kind, address});
    const uint64_t ticket = ++sent_;
    const uint64_t one = 1;
    if (write(fd_, &one, sizeof one) < 0) {
        // The counter cannot overflow with one attempt at a time; nothing else can fail here.
    }
    handled_.wait(lock, [&] { return closed_ || handledCount_ >= ticket; });
}

void ConnectReports::Drain(const std::function<void(const Report&)>& handle)
{
    uint64_t counter = 0;
    if (read(fd_, &counter, sizeof counter) < 0) {
        // Nothing signalled: there may still be reports from before an earlier drain.
    }
    std::deque<Report> reports;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports.swap(waiting_);
    }
    for (const Report& report : reports)
        handle(report);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handledCount_ += reports.size();
    }
    handled_.notify_all();
}

void ConnectReports::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        waiting_.clear();
    }
    handled_.notify_all();
}
