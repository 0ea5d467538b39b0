#include "nettools/TcpScan.h"

#include "devices/ParseDecimalInt.h"

void TcpScan::Start(uint32_t stop, const std::string& timeoutText)
{
    offset_ = 0;
    stop_ = stop;
    timeoutUs_ = int64_t{ParseDecimalInt(timeoutText).value_or(kDefaultTimeoutMs)} * 1000;
}

std::optional<uint32_t> TcpScan::NextTarget(uint32_t start) const
{
    if (running_ > 0)
        return std::nullopt;
    return start + offset_;
}

bool TcpScan::Launched(uint32_t target)
{
    ++running_;
    if (target < stop_) {
        ++offset_;
        return true;
    }
    return false;
}

void TcpScan::Finished()
{
    --running_;
}
