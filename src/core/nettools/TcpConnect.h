#pragma once

#include <cstdint>
#include <string>

// Outcome of one TCP connection attempt.
enum class ConnectResult
{
    Connected = 0,
    Failed = 1,    // refused, unreachable, or a negative time-out
    TimedOut = 2,  // not established within the time-out
    NoSocket = 3,  // the socket could not be created
    BadTarget = 4, // the address is not dotted IPv4 text, or the port not a number in 1 to 65535
};

// One attempt to connect to address:port: a non-blocking connect, a wait until the socket is ready
// (at most timeoutUs microseconds, 0 meaning no limit), then the pending socket error. Nothing is
// sent; a connection that stands is closed at once. Blocks the calling thread.
ConnectResult TryTcpConnect(const std::string& address, const std::string& portText, int64_t timeoutUs);
