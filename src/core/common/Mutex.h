#pragma once

#include <mutex>

// Process-local lock; every lock of the tool goes through it (ThreadSanitizer understands std::mutex).
class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { m_.lock(); }
    void Unlock() { m_.unlock(); }

private:
    std::mutex m_;
};
