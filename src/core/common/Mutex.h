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

// The Mutex seen as a standard BasicLockable (lock/unlock), for std::condition_variable_any.
struct LockableMutex
{
    Mutex& mutex;
    void lock() { mutex.Lock(); }
    void unlock() { mutex.Unlock(); }
};
