#pragma once

#include "discovery/DevInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AppStatusSink;
class QUdpSocket;

// One discovery search: sends the 4-byte request to a multicast group and collects the replies
// until 80 polls of 10 ms in a row stay empty, or at the latest kSearchDeadlineMs after the request
// (a host that keeps sending cannot hold a search open), keeping at most kMaxRecords records. Runs on the GUI
// thread; while it listens it keeps processing the application's pending events (between polls that wait on
// the socket, so it does not spin), which lets timers and menu actions of other screens run during a search.
class DiscoveryClient
{
public:
    static constexpr int kPollMs = 10;
    static constexpr int kIdlePollsToEnd = 80;
    // Bounds that no real site reaches; what they cut is counted and logged.
    static constexpr int kSearchDeadlineMs = 5000;
    static constexpr size_t kMaxRecords = 10000;
    // Enough for a burst of about a thousand full-size replies; the system may grant less.
    static constexpr int kReceiveBufferRequest = 4 * 1024 * 1024;

    // status may be null; it receives the status line texts of every run.
    explicit DiscoveryClient(AppStatusSink* status = nullptr);
    ~DiscoveryClient();
    DiscoveryClient(const DiscoveryClient&) = delete;
    DiscoveryClient& operator=(const DiscoveryClient&) = delete;

    void SetStatusSink(AppStatusSink* status) { status_ = status; }

    enum RunResult : int
    {
        kSearchDone = 0,      // devices holds every reply (up to kMaxRecords), sorted by ip
        kBindFailed = -1,     // the socket cannot be bound to bindAddress (status text and log line
                              // say so; devices keeps the previous result, the next run binds again)
        kNetworkFailed = -2,  // the request cannot be sent, or receiving failed (logged; devices
                              // keeps the previous result)
        kAlreadyRunning = -3, // called from an event processed during a search; nothing done
    };

    // Runs one search. bindAddress: the local address to send from (empty: the system's choice).
    RunResult Run(const std::string& bindAddress, const std::string& destAddress, uint16_t destPort);

    // The result of the latest search that returned 0.
    std::vector<DevInfo> devices;

    const std::string& LastBindAddress() const { return lastBindAddress_; }
    // Receive buffer size the system granted (0 before the first search opened the socket).
    int ReceiveBufferSize() const { return receiveBufferSize_; }

private:
    void SetStatus(const std::string& text);
    bool OpenSocket();
    // A fresh socket bound to bindAddress unless the current one already is (the system's choice
    // when empty). False, with the status text and a log line, when the bind fails.
    bool BindAsAsked(const std::string& bindAddress);

    AppStatusSink* status_;
    std::unique_ptr<QUdpSocket> socket_;
    std::string lastBindAddress_;
    // False after a failed bind replaced the socket: it is no longer bound to lastBindAddress_.
    bool socketBoundAsLast_ = true;
    int receiveBufferSize_ = 0;
    bool running_ = false;
};
