#pragma once

#include <QFile>

#include <net/if.h>

#include <string>

// Tests that change network settings do it only inside the private namespace the test script gives
// every test (loopback alone), never on the machine's own network.
inline bool InPrivateNetworkNamespace()
{
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    const bool onlyLoopback = names[0].if_name && std::string(names[0].if_name) == "lo" && !names[1].if_name;
    if_freenameindex(names);
    return onlyLoopback;
}

inline bool WriteSysctl(const char* path, const QByteArray& value)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
}

inline QByteArray ReadSysctl(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Switches echo replies of the namespace off while it lives (a host that does not answer).
class EchoRepliesOff
{
public:
    EchoRepliesOff() : ok_(InPrivateNetworkNamespace() && WriteSysctl(kPath, "1")) {}
    ~EchoRepliesOff()
    {
        if (ok_)
            WriteSysctl(kPath, "0");
    }
    EchoRepliesOff(const EchoRepliesOff&) = delete;
    EchoRepliesOff& operator=(const EchoRepliesOff&) = delete;
    bool ok() const { return ok_; }

private:
    static constexpr const char* kPath = "/proc/sys/net/ipv4/icmp_echo_ignore_all";
    bool ok_;
};
