#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// Outcome of one echo round trip, in the status values of the classic ICMP echo interface, so that
// the rows a user reads are the same on every platform: 0 success, 11000 and up failures.
enum class IcmpStatus : int
{
    Success = 0,
    DestNetUnreachable = 11002,
    DestHostUnreachable = 11003,
    DestProtUnreachable = 11004,
    DestPortUnreachable = 11005,
    NoResources = 11006,
    PacketTooBig = 11009,
    TimedOut = 11010,
    BadRoute = 11012,
    TtlExpiredTransit = 11013,
    TtlExpiredReassem = 11014,
    ParamProblem = 11015,
    SourceQuench = 11016,
    BadDestination = 11018,
    GeneralFailure = 11050,
};

// What came back for one request. Addresses are in host byte order.
struct EchoAnswer
{
    IcmpStatus status = IcmpStatus::TimedOut;
    uint32_t from = 0;    // who answered: the target, or the router that reported an error
    long roundTripMs = 0; // whole milliseconds
    int ttl = 0;          // time-to-live of the reply as it arrived
};

// How a packet read from the socket relates to the request in flight.
enum class EchoMatch
{
    NotOurs, // another process's traffic, our own request seen on a raw socket, or too short
    Reply,
    Error, // an ICMP error about our request; status tells which
};

// Classifies one packet: withIpHeader for raw sockets (datagram sockets deliver the ICMP message
// alone). On a datagram socket the kernel owns the identifier and delivers only its own replies,
// so checkId is false there.
EchoMatch ParseEchoPacket(const uint8_t* data, size_t size, bool withIpHeader, bool checkId, uint16_t id,
                          uint16_t sequence, IcmpStatus& status);

// Status for an ICMP error message of the given type and code.
IcmpStatus StatusOfIcmpError(int type, int code);

// One ICMP echo socket: requests carry no data and go out with TTL 255; the reply's TTL comes from
// the kernel (IP_RECVTTL). Nothing here waits except Echo: callers watch Fd() for readability.
class IcmpEcho
{
public:
    enum class Kind
    {
        Datagram, // no privilege needed where net.ipv4.ping_group_range holds the user's group
        Raw,      // needs CAP_NET_RAW
    };
    enum class OpenResult
    {
        Ok = 0,
        Failed = 1, // Error() holds the errno of the datagram socket (of the raw one when asked alone)
    };

    static constexpr int kTtl = 255;
    static constexpr std::chrono::milliseconds kTimeout{3000};

    IcmpEcho() = default;
    ~IcmpEcho();
    IcmpEcho(const IcmpEcho&) = delete;
    IcmpEcho& operator=(const IcmpEcho&) = delete;

    // A datagram socket, or a raw one where that is refused.
    OpenResult Open();
    // Only the given kind.
    OpenResult Open(Kind kind);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    Kind GetKind() const { return kind_; }
    int Error() const { return error_; }

    // Sends the next request to target. Anything but Success means it could not leave (no route,
    // for example): there is nothing to wait for then.
    IcmpStatus Send(uint32_t target);
    // Reads what waits on the socket without blocking; true once the answer to the last request
    // (a reply or an error report) is in answer. Unrelated packets are dropped.
    bool ReadAnswer(EchoAnswer& answer);
    // Send and wait for the answer, at most timeout (the status is TimedOut then). Blocks.
    EchoAnswer Echo(uint32_t target, std::chrono::milliseconds timeout = kTimeout);

private:
    bool ReadErrorQueue(EchoAnswer& answer);
    long ElapsedMs() const;

    int fd_ = -1;
    int error_ = 0;
    Kind kind_ = Kind::Datagram;
    uint16_t id_ = 0;
    uint16_t sequence_ = 0;
    bool inFlight_ = false;
    std::chrono::steady_clock::time_point sent_;
};
