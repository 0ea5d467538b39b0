#pragma once

// Takes the lock when made and releases it when it ends.
template <typename T> class ScopedLock
{
public:
    explicit ScopedLock(T& lock) : lock_(lock) { lock_.Lock(); }
    ~ScopedLock() { lock_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    T& lock_;
};
