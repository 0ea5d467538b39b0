#include "nettools/TConnectThread.h"

#include "nettools/TcpConnect.h"

TConnectThread::TConnectThread(std::string address, std::string port, int64_t timeoutUs, QObject* parent)
    : QThread(parent), address_(std::move(address)), port_(std::move(port)), timeoutUs_(timeoutUs)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TConnectThread::Launch()
{
    start();
}

void TConnectThread::run()
{
    if (TryTcpConnect(address_, port_, timeoutUs_) == ConnectResult::Connected)
        emit found(QString::fromStdString(address_));
    emit attemptFinished();
}
