#include "nettools/IcmpEcho.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestUnreachable = 3;
constexpr uint8_t kSourceQuench = 4;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParamProblem = 12;
constexpr size_t kIcmpHeader = 8;

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint16_t Checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += Read16(data + i);
    if (size % 2)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Skips an IPv4 header; null when there is none or it does not carry ICMP.
const uint8_t* SkipIpHeader(const uint8_t* data, size_t& size)
{
    if (size < 20 || (data[0] >> 4) != 4 || data[9] != IPPROTO_ICMP)
        return nullptr;
    const size_t headerSize = (data[0] & 0x0F) * 4u;
    if (headerSize < 20 || headerSize > size)
        return nullptr;
    size -= headerSize;
    return data + headerSize;
}

bool IsOurRequest(const uint8_t* icmp, size_t size, bool checkId, uint16_t id, uint16_t sequence)
{
    return size >= kIcmpHeader && icmp[0] == kEchoRequest && (!checkId || Read16(icmp + 4) == id) &&
           Read16(icmp + 6) == sequence;
}

IcmpStatus StatusOfErrno(int error)
{
    switch (error) {
    case ENETUNREACH:
    case ENETDOWN:
        return IcmpStatus::DestNetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return IcmpStatus::DestHostUnreachable;
    case EMSGSIZE:
        return IcmpStatus::PacketTooBig;
    case ENOBUFS:
    case ENOMEM:
        return IcmpStatus::NoResources;
    case EACCES:
    case EINVAL:
    case EADDRNOTAVAIL:
        return IcmpStatus::BadDestination;
    default:
        return IcmpStatus::GeneralFailure;
    }
}

uint16_t NewIdentifier()
{
    static std::atomic<uint16_t> counter{0};
    return static_cast<uint16_t>(getpid() * 31 + counter.fetch_add(1) * 7919);
}

// One message read from the socket with its ancillary data.
struct Received
{
    uint8_t data[1500];
    alignas(cmsghdr) uint8_t control[512];
    iovec io{data, sizeof data};
    sockaddr_in from{};
    msghdr message{};
    ssize_t size = -1;

    bool Read(int fd, int flags)
    {
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        size = recvmsg(fd, &message, flags | MSG_DONTWAIT);
        return size >= 0;
    }
};

} // namespace

IcmpStatus StatusOfIcmpError(int type, int code)
{
    switch (type) {
    case kDestUnreachable:
        switch (code) {
        case 0:  // network
        case 6:  // network unknown
        case 9:  // network prohibited
        case 11: // network for this type of service
            return IcmpStatus::DestNetUnreachable;
        case 2:
            return IcmpStatus::DestProtUnreachable;
        case 3:
            return IcmpStatus::DestPortUnreachable;
        case 4:
            return IcmpStatus::PacketTooBig;
        case 5:
            return IcmpStatus::BadRoute;
        default:
            return IcmpStatus::DestHostUnreachable;
        }
    case kSourceQuench:
        return IcmpStatus::SourceQuench;
    case kTimeExceeded:
        return code == 1 ? IcmpStatus::TtlExpiredReassem : IcmpStatus::TtlExpiredTransit;
    case kParamProblem:
        return IcmpStatus::ParamProblem;
    default:
        return IcmpStatus::GeneralFailure;
    }
}

EchoMatch ParseEchoPacket(const uint8_t* data, size_t size, bool withIpHeader, bool checkId, uint16_t id,
                          uint16_t sequence, IcmpStatus& status)
{
    const uint8_t* icmp = withIpHeader ? SkipIpHeader(data, size) : data;
    if (!icmp || size < kIcmpHeader)
        return EchoMatch::NotOurs;
    const uint8_t type = icmp[0];
    if (type == kEchoReply) {
        if ((checkId && Read16(icmp + 4) != id) || Read16(icmp + 6) != sequence)
            return EchoMatch::NotOurs;
        status = IcmpStatus::Success;
        return EchoMatch::Reply;
    }
    if (type != kDestUnreachable && type != kSourceQuench && type != kTimeExceeded && type != kParamProblem)
        return EchoMatch::NotOurs;
    // An error quotes the header of the packet it is about and its first 8 bytes.
    size_t quotedSize = size - kIcmpHeader;
    const uint8_t* quoted = SkipIpHeader(icmp + kIcmpHeader, quotedSize);
    if (!quoted || !IsOurRequest(quoted, quotedSize, checkId, id, sequence))
        return EchoMatch::NotOurs;
    status = StatusOfIcmpError(type, icmp[1]);
    return EchoMatch::Error;
}

IcmpEcho::~IcmpEcho()
{
    Close();
}

IcmpEcho::OpenResult IcmpEcho::Open()
{
    if (Open(Kind::Datagram) == OpenResult::Ok)
        return OpenResult::Ok;
    const int datagramError = error_;
    if (Open(Kind::Raw) == OpenResult::Ok)
        return OpenResult::Ok;
    error_ = datagramError; // the one the user can do something about
    return OpenResult::Failed;
}

IcmpEcho::OpenResult IcmpEcho::Open(Kind kind)
{
    Close();
    const int type = kind == Kind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    fd_ = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
        error_ = errno;
        return OpenResult::Failed;
    }
    kind_ = kind;
    const int ttl = kTtl;
    const int on = 1;
    if (setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0 ||
        setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0) {
        error_ = errno;
        Close();
        return OpenResult::Failed;
    }
    if (kind == Kind::Datagram) {
        // Without it the kernel drops ICMP errors about an unconnected ping socket's requests.
        setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    } else {
        // A raw socket sees every ICMP message of the host: let through only replies and errors.
        icmp_filter filter{};
        filter.data = ~((1u << kEchoReply) | (1u << kDestUnreachable) | (1u << kSourceQuench) |
                        (1u << kTimeExceeded) | (1u << kParamProblem));
        setsockopt(fd_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    id_ = NewIdentifier();
    sequence_ = 0;
    inFlight_ = false;
    error_ = 0;
    return OpenResult::Ok;
}

void IcmpEcho::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    inFlight_ = false;
}

IcmpStatus IcmpEcho::Send(uint32_t target)
{
    if (fd_ < 0)
        return IcmpStatus::GeneralFailure;
    ++sequence_;
    uint8_t request[kIcmpHeader] = {kEchoRequest,
                                    0,
                                    0,
                                    0,
                                    static_cast<uint8_t>(id_ >> 8),
                                    static_cast<uint8_t>(id_),
                                    static_cast<uint8_t>(sequence_ >> 8),
                                    static_cast<uint8_t>(sequence_)};
    const uint16_t sum = Checksum(request, sizeof request);
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target);
    sent_ = std::chrono::steady_clock::now();
    inFlight_ = false;
    if (sendto(fd_, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return StatusOfErrno(errno);
    inFlight_ = true;
    return IcmpStatus::Success;
}

long IcmpEcho::ElapsedMs() const
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent_)
            .count());
}

bool IcmpEcho::ReadErrorQueue(EchoAnswer& answer)
{
    for (;;) {
        Received in;
        if (!in.Read(fd_, MSG_ERRQUEUE))
            return false;
        // The queue quotes the request the error is about.
        if (static_cast<size_t>(in.size) < kIcmpHeader || Read16(in.data + 6) != sequence_)
            continue;
        msghdr& message = in.message;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            answer.status = error.ee_origin == SO_EE_ORIGIN_ICMP
                                ? StatusOfIcmpError(error.ee_type, error.ee_code)
                                : StatusOfErrno(static_cast<int>(error.ee_errno));
            sockaddr_in offender{};
            std::memcpy(&offender, SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))),
                        sizeof offender);
            answer.from = offender.sin_family == AF_INET ? ntohl(offender.sin_addr.s_addr) : 0;
            answer.roundTripMs = ElapsedMs();
            answer.ttl = 0;
            return true;
        }
    }
}

bool IcmpEcho::ReadAnswer(EchoAnswer& answer)
{
    if (fd_ < 0 || !inFlight_)
        return false;
    if (kind_ == Kind::Datagram && ReadErrorQueue(answer)) {
        inFlight_ = false;
        return true;
    }
    for (;;) {
        Received in;
        if (!in.Read(fd_, 0)) {
            if (errno == EINTR)
                continue;
            // A datagram socket reports an error about its request here as well as in its queue.
            if (kind_ == Kind::Datagram && errno != EAGAIN && errno != EWOULDBLOCK &&
                ReadErrorQueue(answer)) {
                inFlight_ = false;
                return true;
            }
            return false;
        }
        msghdr& message = in.message;
        IcmpStatus status = IcmpStatus::GeneralFailure;
        const bool raw = kind_ == Kind::Raw;
        const EchoMatch match =
            ParseEchoPacket(in.data, static_cast<size_t>(in.size), raw, raw, id_, sequence_, status);
        if (match == EchoMatch::NotOurs)
            continue;
        answer.status = status;
        answer.from = ntohl(in.from.sin_addr.s_addr);
        answer.roundTripMs = ElapsedMs();
        answer.ttl = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int ttl = 0;
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                answer.ttl = ttl;
            }
        }
        inFlight_ = false;
        return true;
    }
}

EchoAnswer IcmpEcho::Echo(uint32_t target, std::chrono::milliseconds timeout)
{
    EchoAnswer answer;
    answer.status = Send(target);
    if (answer.status != IcmpStatus::Success)
        return answer;
    const auto deadline = sent_ + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count()) + 1) == 0)
            break;
        if (ReadAnswer(answer))
            return answer;
    }
    inFlight_ = false;
    answer = EchoAnswer{};
    answer.status = IcmpStatus::TimedOut;
    return answer;
}
