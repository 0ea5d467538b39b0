// The discovery responder of the simulated devices: one socket on the discovery group answers for
// every device, each reply sent from that device's own address.

#include "DevSimImpl.h"

#include <json/writer.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

const unsigned char kRequest[4] = {0x23, 0xCC, 0x00, 0x76};
const char kReplyMarker[4] = {0x19, 0x7D, 0x08, static_cast<char>(0xB1)};
constexpr size_t kOversizedBytes = 3000;

struct PendingReply
{
    std::chrono::steady_clock::time_point due;
    in_addr from{};
    sockaddr_in to{};
    std::string datagram;
};

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The datagrams one device answers with (none, one or two).
std::vector<std::string> RepliesOf(const SimDeviceState& device)
{
    const SimDeviceConfig& cfg = device.cfg;
    const std::string marker(kReplyMarker, 4);
    Json::Value info = cfg.discoveryInfo;
    if (info.isObject() && !info.isMember("httpPort"))
        info["httpPort"] = device.port;
    std::string normal = marker + (cfg.discoveryReply.empty() ? Compact(info) : cfg.discoveryReply);

    switch (cfg.discoveryFault) {
    case SimDiscoveryFault::None:
        return {normal};
    case SimDiscoveryFault::Silent:
        return {};
    case SimDiscoveryFault::AnswerTwice:
        return {normal, normal};
    case SimDiscoveryFault::TooShort:
        return {marker.substr(0, 3)};
    case SimDiscoveryFault::WrongMarker:
        return {std::string("\x19\x7D\x08\xB2", 4) + normal.substr(4)};
    case SimDiscoveryFault::NotJson:
        return {marker + "devName=SimAudio; this is not JSON"};
    case SimDiscoveryFault::NotObject:
        return {marker + "[\"SimAudio\",1,true]"};
    case SimDiscoveryFault::WrongTypes: {
        Json::Value wrong = info.isObject() ? info : Json::Value(Json::objectValue);
        wrong["description"] = Json::Value(Json::arrayValue);
        wrong["description"].append("one");
        wrong["description"].append("two");
        wrong["devName"] = Json::Value(Json::arrayValue);
        wrong["sn"] = Json::Value(Json::objectValue);
        wrong["sn"]["value"] = 12345;
        return {marker + Compact(wrong)};
    }
    case SimDiscoveryFault::Oversized: {
        Json::Value big = info.isObject() ? info : Json::Value(Json::objectValue);
        big["description"] = "";
        const size_t size = marker.size() + Compact(big).size();
        big["description"] = std::string(kOversizedBytes > size ? kOversizedBytes - size : 0, 'x');
        return {marker + Compact(big)};
    }
    }
    return {normal};
}

// Sends one reply from the device's own address (IP_PKTINFO picks the source).
void SendReply(int fd, PendingReply& r)
{
    iovec iov{r.datagram.data(), r.datagram.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &r.to;
    msg.msg_namelen = sizeof(r.to);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = r.from;
    memcpy(CMSG_DATA(c), &info, sizeof(info));
    while (sendmsg(fd, &msg, 0) < 0 && errno == EINTR) {
    }
}

// The replies of one device to a request from to, due after the device's delay.
void AddReplies(const SimDeviceState& device, const sockaddr_in& to,
                std::chrono::steady_clock::time_point now, std::vector<PendingReply>& replies)
{
    PendingReply r;
    r.due = now + std::chrono::milliseconds(std::max(0, device.cfg.discoveryDelayMs));
    inet_pton(AF_INET, device.ip.c_str(), &r.from);
    r.to = to;
    for (auto& datagram : RepliesOf(device)) {
        r.datagram = std::move(datagram);
        replies.push_back(r);
    }
}

} // namespace

void DevSim::Impl::DiscoveryLoop()
{
    std::vector<PendingReply> pending; // sorted by due time, then by device order
    for (;;) {
        int timeoutMs = -1;
        if (!pending.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                pending.front().due - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::max<int64_t>(0, wait.count()));
        }
        const int ready = Wait(discoveryFd, POLLIN, timeoutMs);
        if (ready < 0)
            return;
        if (ready > 0) {
            unsigned char buf[2048];
            sockaddr_in from{};
            socklen_t fromLen = sizeof(from);
            const ssize_t n =
                recvfrom(discoveryFd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            char source[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, source, sizeof(source));
            // A request sent through a loopback route that has no source address of its own comes
            // from 0.0.0.0; the requester then listens on every local address, 127.0.0.1 included.
            if (from.sin_addr.s_addr == htonl(INADDR_ANY))
                from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Only the exact request, and only from this machine's loopback: a simulator must never
            // answer into a real network.
            if (n == 4 && memcmp(buf, kRequest, 4) == 0 && (ntohl(from.sin_addr.s_addr) >> 24) == 127) {
                const auto now = std::chrono::steady_clock::now();
                std::vector<PendingReply> fresh;
                {
                    ScopedLock<Mutex> lock(mutex);
                    ++discoveryRequests;
                    lastDiscoveryRequestSource = source;
                    for (const auto& device : devices)
                        AddReplies(*device, from, now, fresh);
                }
                pending.insert(pending.end(), std::make_move_iterator(fresh.begin()),
                               std::make_move_iterator(fresh.end()));
                std::stable_sort(pending.begin(), pending.end(),
                                 [](const PendingReply& a, const PendingReply& b) { return a.due < b.due; });
            }
        }

        // Send what is due.
        const auto now = std::chrono::steady_clock::now();
        size_t sent = 0;
        for (; sent < pending.size() && pending[sent].due <= now; ++sent) {
            SendReply(discoveryFd, pending[sent]);
        }
        if (sent > 0) {
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(sent));
            ScopedLock<Mutex> lock(mutex);
            lastDiscoveryReply = std::chrono::steady_clock::now();
        }
    }
}
