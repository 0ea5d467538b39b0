#pragma once

#include "common/MessageSink.h"
#include "nettools/IcmpEcho.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <string>

class QHostInfo;
class QSocketNotifier;
class QTimer;

// Row texts of a ping run.
QString ReplyRow(long roundTripMs, int ttl);
QString ErrorRow(IcmpStatus status);

// One ping run on the owning thread's event loop: up to four echo requests, one after the other,
// each waiting up to 3000 ms for its answer and 100 ms after it, then one row per answer; a failed
// request ends the run with its error row. Nothing here blocks: names are resolved in the
// background and the socket is watched, so the window stays responsive and no processor is kept
// busy while a request waits.
class PingRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRequests = 4;
    static constexpr std::chrono::milliseconds kPause{100};

    // Messages go to messages under caption.
    PingRun(MessageSink& messages, std::string caption, QObject* parent = nullptr);
    ~PingRun() override;

    // Starts a run for a dotted IPv4 address or a host name (its first IPv4 address is used). A run
    // still under way is dropped: it adds no more rows.
    void Start(const std::string& host);
    // Drops the run under way, if any.
    void Stop();
    bool IsRunning() const { return running_; }

    // How long a request waits for its answer (the echo time-out; tests shorten nothing else).
    std::chrono::milliseconds timeout = IcmpEcho::kTimeout;

signals:
    void rowAdded(const QString& row);
    void finished();

private:
    void HostLookedUp(const QHostInfo& info);
    // Opens the echo socket; when the system refuses, says why and ends the run.
    bool OpenSocket();
    void SendRequest();
    void SocketReadable();
    void AnswerKnown();
    void Pause();
    void PauseOver();
    void Finish();
    void Show(const std::string& text, MessageIcon icon);

    MessageSink& messages_;
    std::string caption_;
    IcmpEcho echo_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer* deadline_;
    QTimer* pause_;
    bool running_ = false;
    unsigned generation_ = 0; // changes whenever a run is dropped or ends
    int lookupId_ = -1;
    uint32_t target_ = 0;
    int requests_ = 0;
    EchoAnswer answer_;
};
