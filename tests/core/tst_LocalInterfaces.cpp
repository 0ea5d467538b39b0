#include "discovery/LocalInterfaces.h"

#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The kernel's own list of the IPv4 addresses of interfaces that are up.
std::set<std::pair<std::string, std::string>> KernelAddresses()
{
    std::set<std::pair<std::string, std::string>> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        addresses.insert({text, a->ifa_name});
    }
    freeifaddrs(list);
    return addresses;
}

} // namespace

class TestLocalInterfaces : public QObject
{
    Q_OBJECT
private slots:
    // The test runs in a private network namespace: loopback is its one interface.
    void listsTheMachinesOwnAddresses()
    {
        const std::vector<LocalInterfaceAddress> listed = ListLocalInterfaceAddresses();
        std::set<std::pair<std::string, std::string>> got;
        for (const LocalInterfaceAddress& entry : listed)
            got.insert({entry.address, entry.interfaceName});
        QCOMPARE(got.size(), listed.size());
        QCOMPARE(got, KernelAddresses());

        const auto lo = std::find_if(listed.begin(), listed.end(),
                                     [](const LocalInterfaceAddress& e) { return e.address == "127.0.0.1"; });
        QVERIFY(lo != listed.end());
        QCOMPARE(InterfaceAddressText(*lo), std::string("127.0.0.1 (lo)"));
    }

    // Every address of an interface is listed, each with the interface's name.
    void secondAddressOnOneInterface()
    {
        // Only inside the test's own namespace (loopback alone), where an added address is gone when
        // the test ends.
        for (const auto& [address, name] : KernelAddresses())
            if (name != "lo")
                QSKIP("not inside a private network namespace");
        QProcess ip;
        ip.start(QStringLiteral("ip"),
                 {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("127.0.0.5/8"),
                  QStringLiteral("dev"), QStringLiteral("lo")});
        if (!ip.waitForFinished() || ip.exitCode() != 0)
            QSKIP("cannot add an address here (not inside the test namespace)");
        std::vector<std::string> texts;
        for (const LocalInterfaceAddress& entry : ListLocalInterfaceAddresses())
            texts.push_back(InterfaceAddressText(entry));
        QVERIFY(std::count(texts.begin(), texts.end(), "127.0.0.1 (lo)") == 1);
        QVERIFY(std::count(texts.begin(), texts.end(), "127.0.0.5 (lo)") == 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalInterfaces)
#include "tst_LocalInterfaces.moc"
