#include "nettools/TcpConnect.h"

#include "devices/ParseDecimalInt.h"
#include "nettools/Ipv4Text.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class SocketCloser
{
public:
    explicit SocketCloser(int fd) : fd_(fd) {}
    ~SocketCloser() { close(fd_); }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int fd_;
};

bool SetBlocking(int fd, bool blocking)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

} // namespace

ConnectResult TryTcpConnect(const std::string& address, const std::string& portText, int64_t timeoutUs)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ConnectResult::NoSocket;
    SocketCloser closer(fd);

    const auto target = ParseIpv4(address);
    const auto port = ParseDecimalInt(portText);
    // A port beyond 16 bits must not wrap round to another one.
    if (!target || !port || *port < 1 || *port > 65535)
        return ConnectResult::BadTarget;
    if (timeoutUs < 0)
        return ConnectResult::Failed;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(*target);
    to.sin_port = htons(static_cast<uint16_t>(*port));

    if (!SetBlocking(fd, false))
        return ConnectResult::Failed;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS)
            return ConnectResult::Failed;
        timespec limit{static_cast<time_t>(timeoutUs / 1000000),
                       static_cast<long>(timeoutUs % 1000000) * 1000};
        pollfd watch{fd, POLLIN | POLLOUT, 0};
        int ready = 0;
        do
            ready = ppoll(&watch, 1, timeoutUs == 0 ? nullptr : &limit, nullptr);
        while (ready < 0 && errno == EINTR);
        if (ready == 0)
            return ConnectResult::TimedOut;
        if (ready < 0)
            return ConnectResult::Failed;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return ConnectResult::Failed;
    }
    SetBlocking(fd, true);
    return ConnectResult::Connected;
}
