#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ConnectReports;

// One scanner attempt on a thread of its own, which deletes the object when it ends. It touches
// nothing of its owner: it sends Found (the connection stood) and then Finished (always) through
// reports, waiting each time until the owner has handled them.
class TConnectThread
{
public:
    TConnectThread(std::string address, std::string port, int64_t timeoutUs,
                   std::shared_ptr<ConnectReports> reports);
    TConnectThread(const TConnectThread&) = delete;
    TConnectThread& operator=(const TConnectThread&) = delete;

    // Starts the thread; from here on the thread owns the object. False (and the object deleted)
    // when no thread could be started.
    bool Launch();

private:
    ~TConnectThread() = default;
    void Run();

    const std::string address_;
    const std::string port_;
    const int64_t timeoutUs_;
    const std::shared_ptr<ConnectReports> reports_;
};
