#pragma once

#include <QString>
#include <QThread>

#include <cstdint>
#include <string>

// One scanner attempt on a thread of its own: it starts when made and deletes itself (in the
// thread that made it) once it has ended. It touches nothing of its owner: it reports through
// found (the connection stood) and then attemptFinished (always), both meant to be connected with
// Qt::BlockingQueuedConnection, so that the owner handles each before the thread goes on.
class TConnectThread : public QThread
{
    Q_OBJECT
public:
    TConnectThread(std::string address, std::string port, int64_t timeoutUs, QObject* parent = nullptr);

    // Connect to the signals, then call this.
    void Launch();

signals:
    void found(const QString& address);
    void attemptFinished();

protected:
    void run() override;

private:
    const std::string address_;
    const std::string port_;
    const int64_t timeoutUs_;
};
