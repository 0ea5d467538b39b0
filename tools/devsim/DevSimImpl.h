#pragma once

// Inner state of DevSim, shared by its HTTP and discovery halves. Not part of the public API.

#include "DevSim.h"

#include "common/Mutex.h"
#include "common/ScopedLock.h"

#include <atomic>
#include <deque>
#include <list>
#include <thread>

struct SimDeviceState
{
    SimDeviceConfig cfg;
    std::string ip;
    uint16_t port = 0;
    std::string ha1; // MD5 of user:realm:password, what the device checks credentials against
    std::vector<SimRequest> requests;
    int listenFd = -1;
};

struct SimConnection
{
    std::thread thread;
    int fd = -1;
    std::atomic<bool> done{false};
};

struct DevSim::Impl
{
    // Guards every field below that is not atomic, and every SimDeviceState.
    mutable Mutex mutex;
    std::vector<std::unique_ptr<SimDeviceState>> devices; // never shrinks; states keep their address
    uint32_t nextIp = 0;                                  // host order; DevSim() sets kDefaultBaseIp
    uint16_t discoveryPortWanted = kDiscoveryPort;
    uint16_t discoveryPort = 0;
    bool discoveryEnabled = true;
    std::string lastError;
    std::deque<std::string> nonces; // issued Digest nonces, newest last
    int discoveryRequests = 0;
    std::string lastDiscoveryRequestSource;
    std::chrono::steady_clock::time_point lastDiscoveryReply{};

    // Written only by Start and Stop, which callers do not run concurrently with each other.
    int stopFd = -1; // eventfd, readable once Stop begins; every wait of every thread polls it
    int discoveryFd = -1;
    std::thread acceptThread;
    std::thread discoveryThread;
    std::atomic<bool> running{false};

    Mutex connectionsMutex; // guards connections
    std::list<std::unique_ptr<SimConnection>> connections;

    std::atomic<int> activeRequests{0};
    std::atomic<int> maxActiveRequests{0};

    // The sockets Start opens: device i's listener, the discovery responder's socket. Each returns
    // what failed (errno tells why), empty when it is open.
    std::string OpenListener(size_t i);
    std::string OpenDiscovery(uint16_t wantedPort);
    void AcceptLoop();
    void ReapConnections(bool all);
    void ServeConnection(size_t device, int fd);
    void DiscoveryLoop();

    // Waits until fd has the events (POLLIN/POLLOUT) or Stop began; timeoutMs < 0 waits without
    // limit. Returns 1 when fd is ready, 0 on time-out, -1 when stopping or on error.
    int Wait(int fd, short events, int timeoutMs) const;
    // Sleeps for ms unless Stop begins; false when stopping.
    bool Sleep(int ms) const;
    bool Stopping() const;
};
