#include "nettools/PingRun.h"

#include "common/MessageSink.h"
#include "nettools/Ipv4Text.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cstring>
#include <unistd.h>

QString ReplyRow(long roundTripMs, int ttl)
{
    if (roundTripMs == 0)
        return QStringLiteral("Reply: Time<1ms TTL=%1").arg(ttl);
    return QStringLiteral("Reply: Time=%1ms TTL=%2").arg(roundTripMs).arg(ttl);
}

QString ErrorRow(IcmpStatus status)
{
    return QStringLiteral("Error: icmpEcho.Status=%1").arg(static_cast<long>(status));
}

PingRun::PingRun(MessageSink& messages, std::string caption, QObject* parent)
    : QObject(parent), messages_(messages), caption_(std::move(caption)), deadline_(new QTimer(this)),
      pause_(new QTimer(this))
{
    // Coarse timers may fire 5% early: a request waits its whole time-out.
    deadline_->setTimerType(Qt::PreciseTimer);
    deadline_->setSingleShot(true);
    pause_->setTimerType(Qt::PreciseTimer);
    pause_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &PingRun::AnswerKnown);
    connect(pause_, &QTimer::timeout, this, &PingRun::PauseOver);
}

PingRun::~PingRun()
{
    Stop();
}

void PingRun::Stop()
{
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    ++generation_;
    deadline_->stop();
    pause_->stop();
    notifier_.reset();
    echo_.Close();
    running_ = false;
}

void PingRun::Show(const std::string& text, MessageIcon icon)
{
    messages_.ShowMessage(caption_, text, icon);
}

void PingRun::Start(const std::string& host)
{
    Stop();
    running_ = true;
    requests_ = 0;
    // The target first, then the socket: a name that does not resolve is "Host not found"
    // whatever the system allows.
    if (const auto address = ParseIpv4(host)) {
        target_ = *address;
        if (OpenSocket())
            SendRequest();
        return;
    }
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(host), this, &PingRun::HostLookedUp);
}

bool PingRun::OpenSocket()
{
    if (echo_.Open() == IcmpEcho::OpenResult::Ok)
        return true;
    const int error = echo_.Error();
    Stop();
    Show("Cannot open an ICMP socket: " + std::string(strerror(error)) +
             ".\n\nThis system does not let your user group send ICMP echo requests without "
             "privileges. To allow it, run as root:\n\n"
             "sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n\n"
             "(and add that setting to a file in /etc/sysctl.d to keep it after a restart).",
         MessageIcon::Warning);
    emit finished();
    return false;
}

void PingRun::HostLookedUp(const QHostInfo& info)
{
    if (info.lookupId() != lookupId_)
        return;
    lookupId_ = -1;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            target_ = address.toIPv4Address();
            const unsigned generation = generation_;
            emit rowAdded(
                QStringLiteral("Host resolved to %1").arg(QString::fromStdString(Ipv4Text(target_))));
            if (generation == generation_ && OpenSocket()) // not restarted by a receiver
                SendRequest();
            return;
        }
    }
    Stop();
    Show("Host not found", MessageIcon::None);
    emit finished();
}

void PingRun::SendRequest()
{
    ++requests_;
    answer_ = EchoAnswer{};
    answer_.status = echo_.Send(target_);
    if (answer_.status != IcmpStatus::Success) {
        Pause(); // could not leave: nothing to wait for
        return;
    }
    answer_.status = IcmpStatus::TimedOut;
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(echo_.Fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &PingRun::SocketReadable);
    }
    notifier_->setEnabled(true);
    deadline_->start(timeout);
}

void PingRun::SocketReadable()
{
    EchoAnswer answer;
    if (!echo_.ReadAnswer(answer))
        return; // someone else's packet: keep waiting
    answer_ = answer;
    AnswerKnown();
}

void PingRun::AnswerKnown()
{
    deadline_->stop();
    if (notifier_)
        notifier_->setEnabled(false);
    Pause();
}

void PingRun::Pause()
{
    pause_->start(kPause);
}

void PingRun::PauseOver()
{
    if (answer_.status != IcmpStatus::Success) {
        emit rowAdded(ErrorRow(answer_.status));
        Finish();
        return;
    }
    // The next request goes to whoever answered this one.
    target_ = answer_.from;
    const unsigned generation = generation_;
    emit rowAdded(ReplyRow(answer_.roundTripMs, answer_.ttl));
    if (generation != generation_) // restarted by a receiver
        return;
    if (requests_ >= kMaxRequests) {
        Finish();
        return;
    }
    SendRequest();
}

void PingRun::Finish()
{
    Stop();
    emit finished();
}
