#include "nettools/TConnectThread.h"

#include "nettools/ConnectReports.h"
#include "nettools/TcpConnect.h"

#include <system_error>
#include <thread>

TConnectThread::TConnectThread(std::string address, std::string port, int64_t timeoutUs,
                               std::shared_ptr<ConnectReports> reports)
    : address_(std::move(address)), port_(std::move(port)), timeoutUs_(timeoutUs),
      reports_(std::move(reports))
{
}

bool TConnectThread::Launch()
{
    try {
        std::thread([this] {
            Run();
            delete this;
        }).detach();
        return true;
    } catch (const std::system_error&) {
        delete this;
        return false;
    }
}

void TConnectThread::Run()
{
    if (TryTcpConnect(address_, port_, timeoutUs_) == ConnectResult::Connected)
        reports_->Send(ConnectReports::Kind::Found, address_);
    reports_->Send(ConnectReports::Kind::Finished, address_);
}
