#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

// TCP listeners on loopback addresses (all of 127/8 is loopback), counting the connections made to
// them.
class LoopbackListeners
{
public:
    // Listens on address:port; port 0 picks one. Returns the port.
    quint16 Listen(const char* address, quint16 port = 0)
    {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress(QString::fromLatin1(address)), port))
            return 0;
        port = server->serverPort();
        servers_.push_back(std::move(server));
        return port;
    }

    // Connections taken so far (the pending ones are accepted and closed here).
    int Accepted()
    {
        for (auto& server : servers_) {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                ++accepted_;
                socket->close();
                socket->deleteLater();
            }
        }
        return accepted_;
    }

private:
    std::vector<std::unique_ptr<QTcpServer>> servers_;
    int accepted_ = 0;
};

// A listener that lets no more connections be made: its backlog is full, so the kernel drops the
// connection requests that come in (they time out instead of being refused).
class FullBacklog
{
public:
    FullBacklog(const char* address, quint16 port);
    ~FullBacklog();
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;
    bool ok() const { return ok_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    bool ok_ = false;
};

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

inline FullBacklog::FullBacklog(const char* address, quint16 port)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_aton(address, &at.sin_addr);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener_, 0) != 0)
        return;
    // One connection fills a backlog of 0.
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Non-blocking: it is still connecting when connect returns.
    (void)connect(filler_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    pollfd watch{filler_, POLLOUT, 0};
    ok_ = poll(&watch, 1, 2000) == 1;
}

inline FullBacklog::~FullBacklog()
{
    if (filler_ >= 0)
        close(filler_);
    if (listener_ >= 0)
        close(listener_);
}
