#include "discovery/DiscoveryClient.h"

#include "common/AppStatusSink.h"
#include "common/ScopedBool.h"
#include "discovery/DiscoveryReply.h"
#include "log/CLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

namespace {

std::string AddressText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : address).toString().toStdString();
}

void ProcessPendingEvents()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The request goes to the local network's multicast group: a proxy set for the application or the
// system (a SOCKS server would relay UDP) must not carry it anywhere else, nor be looked up.
std::unique_ptr<QUdpSocket> NewSocket()
{
    auto socket = std::make_unique<QUdpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}

} // namespace

// Qt's socket engine enables broadcast on every UDP socket it creates.
DiscoveryClient::DiscoveryClient(AppStatusSink* status) : status_(status), socket_(NewSocket()) {}

DiscoveryClient::~DiscoveryClient() = default;

void DiscoveryClient::SetStatus(const std::string& text)
{
    if (status_)
        status_->SetAppStatus(text);
}

// An unbound socket would be bound by the system when the request leaves; it is bound here instead
// (any address, a free port, just as the system does) so that the larger receive buffer is in place
// before the first reply can arrive.
bool DiscoveryClient::OpenSocket()
{
    if (socket_->state() != QAbstractSocket::BoundState &&
        !socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0, QAbstractSocket::DontShareAddress)) {
        LOG("DiscoveryClient: failed to open socket: %s", socket_->errorString().toStdString().c_str());
        return false;
    }
    if (receiveBufferSize_ == 0) {
        socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                 QVariant(kReceiveBufferRequest));
        receiveBufferSize_ = socket_->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
        LOG("DiscoveryClient: receive buffer %d bytes (requested %d)", receiveBufferSize_,
            kReceiveBufferRequest);
    }
    return true;
}

bool DiscoveryClient::BindAsAsked(const std::string& bindAddress)
{
    if (bindAddress == lastBindAddress_ && socketBoundAsLast_)
        return true;
    socket_ = NewSocket();
    receiveBufferSize_ = 0;
    if (!bindAddress.empty()) {
        const QHostAddress local(QString::fromStdString(bindAddress));
        if (local.isNull() || !socket_->bind(local, 0, QAbstractSocket::DontShareAddress)) {
            char text[CLog::kLineBufferSize];
            snprintf(text, sizeof(text), "DiscoveryClient: Failed to bind to %s address",
                     bindAddress.c_str());
            SetStatus(text);
            LOG("%s", text);
            // A socket whose bind failed cannot be bound again; the next run starts afresh, also
            // when it asks for lastBindAddress_ again.
            socket_ = NewSocket();
            socketBoundAsLast_ = false;
            return false;
        }
    }
    lastBindAddress_ = bindAddress;
    socketBoundAsLast_ = true;
    return true;
}

DiscoveryClient::RunResult DiscoveryClient::Run(const std::string& bindAddress,
                                                const std::string& destAddress, uint16_t destPort)
{
    LOG("DiscoveryClient::Run()");
    if (running_) {
        // Events processed during a search may ask for another one; the running one serves both.
        LOG("DiscoveryClient: search already running");
        return kAlreadyRunning;
    }
    ScopedBool running(running_);
    SetStatus(std::string());

    if (!BindAsAsked(bindAddress))
        return kBindFailed;
    if (!OpenSocket())
        return kNetworkFailed;

    const QHostAddress destination(QString::fromStdString(destAddress));
    const QByteArray request(kDiscoveryRequest, sizeof(kDiscoveryRequest));
    if (destination.isNull() || socket_->writeDatagram(request, destination, destPort) != request.size()) {
        LOG("DiscoveryClient: failed to send request to %s:%u: %s", destAddress.c_str(), destPort,
            socket_->errorString().toStdString().c_str());
        return kNetworkFailed;
    }

    std::vector<DevInfo> found;
    size_t dropped = 0;
    char buffer[kDiscoveryBufferSize];
    int idlePolls = 0;
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    while (idlePolls < kIdlePollsToEnd) {
        if (sinceRequest.hasExpired(kSearchDeadlineMs)) {
            LOG("DiscoveryClient: search ended at its deadline of %d ms", kSearchDeadlineMs);
            break;
        }
        ProcessPendingEvents();
        if (!socket_->hasPendingDatagrams() && !socket_->waitForReadyRead(kPollMs)) {
            if (socket_->state() != QAbstractSocket::BoundState) {
                LOG("DiscoveryClient: receive failed: %s", socket_->errorString().toStdString().c_str());
                return kNetworkFailed;
            }
            ++idlePolls;
            continue;
        }
        if (!socket_->hasPendingDatagrams()) {
            ++idlePolls;
            continue;
        }
        QHostAddress sender;
        // A longer datagram is cut to the buffer's size (and then fails to parse as JSON).
        const qint64 size = socket_->readDatagram(buffer, sizeof(buffer), &sender);
        if (size < 0) {
            LOG("DiscoveryClient: receive failed: %s", socket_->errorString().toStdString().c_str());
            return kNetworkFailed;
        }
        idlePolls = 0; // any datagram keeps the search open, reply or not
        if (found.size() >= kMaxRecords) {
            ++dropped;
            continue;
        }
        DevInfo info;
        if (ParseDiscoveryReply(std::string(buffer, static_cast<size_t>(size)), AddressText(sender), info))
            found.push_back(std::move(info)); // no de-duplication: two replies, two records
    }
    if (dropped != 0)
        LOG("DiscoveryClient: %zu replies beyond %zu records dropped", dropped, kMaxRecords);

    std::sort(found.begin(), found.end());
    devices = std::move(found);
    return kSearchDone;
}
