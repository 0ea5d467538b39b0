#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a TCP scan stands: the addresses from the start address up to and including the stop
// address (counting across octet boundaries), one attempt at a time. Start address above the stop
// address: only the start address. Addresses in host byte order.
class TcpScan
{
public:
    static constexpr int kDefaultTimeoutMs = 400;

    // A new scan from the start address. timeoutText: milliseconds as a decimal integer,
    // kDefaultTimeoutMs when it is not one. Attempts still running keep being counted.
    void Start(uint32_t stop, const std::string& timeoutText);
    // The address to try next (the start address is read anew at every tick), or nothing while an
    // attempt runs.
    std::optional<uint32_t> NextTarget(uint32_t start) const;
    // An attempt at target was started. False when it was the last address (the timer stops).
    bool Launched(uint32_t target);
    // An attempt ended.
    void Finished();

    int Running() const { return running_; }
    uint32_t Offset() const { return offset_; }
    int64_t TimeoutUs() const { return timeoutUs_; }

private:
    uint32_t offset_ = 0;
    uint32_t stop_ = 0;
    int64_t timeoutUs_ = kDefaultTimeoutMs * 1000;
    int running_ = 0;
};
