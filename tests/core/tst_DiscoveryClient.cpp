// Discovery over the real multicast path (private network namespace) against simulated devices.
#include "DevSim.h"
#include "common/AppStatusSink.h"
#include "discovery/DiscoveryClient.h"
#include "discovery/DiscoveryReply.h"
#include "log/CLog.h"

#include <QNetworkProxy>
#include <QTest>
#include <QTimer>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kGroup = "225.0.0.125";

class StatusRecorder : public AppStatusSink
{
public:
    void SetAppStatus(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class LogRecorder
{
public:
    LogRecorder() { CLog::Instance()->SetCallback(&LogRecorder::Line, this); }
    ~LogRecorder() { CLog::Instance()->SetCallback(nullptr, nullptr); }

    bool Has(const std::string& message) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& line : lines_)
            if (line.size() > 25 && line.compare(25, std::string::npos, message + "\n") == 0)
                return true;
        return false;
    }

private:
    static void Line(void* context, const char* line)
    {
        auto* self = static_cast<LogRecorder*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(line);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

SimDeviceConfig At(const std::string& ip, SimDiscoveryFault fault = SimDiscoveryFault::None, int delayMs = 0)
{
    SimDeviceConfig cfg;
    cfg.ip = ip;
    cfg.discoveryFault = fault;
    cfg.discoveryDelayMs = delayMs;
    return cfg;
}

std::vector<std::string> Ips(const std::vector<DevInfo>& devices)
{
    std::vector<std::string> ips;
    ips.reserve(devices.size());
    for (const auto& d : devices)
        ips.push_back(d.ip);
    return ips;
}

QByteArray Reply(const char* json)
{
    return QByteArray(kDiscoveryReplyMarker, 4) + QByteArray(json);
}

} // namespace

class TestDiscoveryClient : public QObject
{
    Q_OBJECT
private slots:
    void noDeviceAnswers()
    {
        DevSim sim; // a responder without devices: the request arrives, nobody answers
        sim.SetDiscoveryPort(0);
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        LogRecorder log;
        StatusRecorder status;
        DiscoveryClient client(&status);
        bool timerFired = false;
        QTimer::singleShot(50, this, [&timerFired] { timerFired = true; });

        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);

        QVERIFY(client.devices.empty());
        QCOMPARE(status.texts, std::vector<std::string>{""});
        QVERIFY(log.Has("DiscoveryClient::Run()"));
        QVERIFY(timerFired); // events were processed while the search listened
        QCOMPARE(sim.DiscoveryRequestCount(), 1);
        QVERIFY(client.ReceiveBufferSize() > 0);
    }

    void listsDevicesSortedByAddressBytes()
    {
        DevSim sim;
        sim.SetDiscoveryPort(0);
        SimDeviceConfig twenty = At("127.0.0.20");
        twenty.discoveryInfo = Json::Value(Json::objectValue);
        twenty.discoveryInfo["description"] = "Hall";
        twenty.discoveryInfo["sn"] = "SN-20";
        twenty.discoveryInfo["devName"] = "Receiver";
        twenty.discoveryInfo["appVersion"] = "1.2.3";
        twenty.discoveryInfo["buildTimestamp"] = "2024-01-02 03:04:05";
        twenty.discoveryInfo["buildType"] = "debug";
        twenty.discoveryInfo["cpuSerial"] = "00ab";
        twenty.discoveryInfo["MAC"] = "02:00:00:00:00:14";
        sim.AddDevice(twenty); // answers first
        sim.AddDevice(At("127.0.0.100"));
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        DiscoveryClient client;

        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);

        QCOMPARE(Ips(client.devices), (std::vector<std::string>{"127.0.0.100", "127.0.0.20"}));
        const DevInfo& d = client.devices[1];
        QCOMPARE(d.description, std::string("Hall"));
        QCOMPARE(d.serialNumber, std::string("SN-20"));
        QCOMPARE(d.devName, std::string("Receiver"));
        QCOMPARE(d.appVersion, std::string("1.2.3"));
        QCOMPARE(d.buildTimestamp, std::string("2024-01-02 03:04:05"));
        QCOMPARE(d.buildType, std::string("debug"));
        QCOMPARE(d.httpPort, std::to_string(sim.HttpPort(0)));
        QCOMPARE(d.cpuSerial, std::string("00ab"));
        QCOMPARE(d.MAC, std::string("02:00:00:00:00:14"));
    }

    void deviceAnsweringTwiceIsListedTwice()
    {
        DevSim sim;
        sim.SetDiscoveryPort(0);
        sim.AddDevice(At("127.0.0.6"));
        sim.AddDevice(At("127.0.0.5", SimDiscoveryFault::AnswerTwice));
        sim.AddDevice(At("127.0.0.4"));
        QVERIFY(sim.Start());
        DiscoveryClient client;

        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);

        QCOMPARE(Ips(client.devices),
                 (std::vector<std::string>{"127.0.0.4", "127.0.0.5", "127.0.0.5", "127.0.0.6"}));
    }

    // One search with a misbehaving device of every kind beside a good one.
    void badRepliesDoNotHideOtherDevices()
    {
        struct Case
        {
            SimDiscoveryFault fault;
            bool listed;
            bool fieldsFilled; // the default texts of the device, except where they had the wrong type
        };
        const std::vector<Case> cases = {
            {SimDiscoveryFault::None, true, true},       {SimDiscoveryFault::Silent, false, false},
            {SimDiscoveryFault::TooShort, false, false}, {SimDiscoveryFault::WrongMarker, false, false},
            {SimDiscoveryFault::NotJson, true, false},   {SimDiscoveryFault::NotObject, true, false},
            {SimDiscoveryFault::WrongTypes, true, true}, {SimDiscoveryFault::Oversized, true, false},
        };
        DevSim sim;
        sim.SetDiscoveryPort(0);
        for (size_t i = 0; i < cases.size(); ++i)
            sim.AddDevice(At("127.0.1." + std::to_string(10 + i), cases[i].fault));
        QVERIFY(sim.Start());
        DiscoveryClient client;

        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);

        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string ip = sim.Ip(i);
            auto it = std::find_if(client.devices.begin(), client.devices.end(),
                                   [&](const DevInfo& d) { return d.ip == ip; });
            QVERIFY2((it != client.devices.end()) == cases[i].listed, ip.c_str());
            if (!cases[i].listed)
                continue;
            const bool wrongTypes = cases[i].fault == SimDiscoveryFault::WrongTypes;
            const Json::Value& info = sim.Config(i).discoveryInfo;
            auto expect = [&](const char* key) {
                return cases[i].fieldsFilled &&
                               !(wrongTypes && (std::string(key) == "description" ||
                                                std::string(key) == "devName" || std::string(key) == "sn"))
                           ? info[key].asString()
                           : std::string();
            };
            QCOMPARE(it->devName, expect("devName"));
            QCOMPARE(it->serialNumber, expect("sn"));
            QCOMPARE(it->description, expect("description"));
            QCOMPARE(it->appVersion, expect("appVersion"));
            QCOMPARE(it->MAC, expect("MAC"));
            QCOMPARE(it->httpPort, cases[i].fieldsFilled ? std::to_string(sim.HttpPort(i)) : std::string());
        }
        QCOMPARE(client.devices.size(), size_t(5));
    }

    void parseReply_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("isReply");
        QTest::addColumn<QString>("devName");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<QString>("httpPort");

        QTest::newRow("3 bytes") << QByteArray(kDiscoveryReplyMarker, 3) << false << ""
                                 << ""
                                 << "";
        QTest::newRow("other marker") << QByteArray("\x19\x7D\x08\xB2{\"devName\":\"x\"}") << false << ""
                                      << ""
                                      << "";
        QTest::newRow("request echoed") << QByteArray(kDiscoveryRequest, 4) << false << ""
                                        << ""
                                        << "";
        QTest::newRow("marker only") << Reply("") << true << ""
                                     << ""
                                     << "";
        QTest::newRow("not JSON") << Reply("devName=x") << true << ""
                                  << ""
                                  << "";
        QTest::newRow("JSON array") << Reply("[{\"devName\":\"x\"}]") << true << ""
                                    << ""
                                    << "";
        QTest::newRow("JSON number") << Reply("42") << true << ""
                                     << ""
                                     << "";
        QTest::newRow("all texts") << Reply("{\"devName\":\"A\",\"sn\":\"B\",\"httpPort\":80}") << true << "A"
                                   << "B"
                                   << "80";
        QTest::newRow("httpPort 8080") << Reply("{\"httpPort\":8080}") << true << ""
                                       << ""
                                       << "8080";
        QTest::newRow("httpPort \"8080\"") << Reply("{\"httpPort\":\"8080\"}") << true << ""
                                           << ""
                                           << "";
        QTest::newRow("httpPort -1") << Reply("{\"httpPort\":-1}") << true << ""
                                     << ""
                                     << "";
        QTest::newRow("httpPort 1.5") << Reply("{\"httpPort\":1.5}") << true << ""
                                      << ""
                                      << "1";
        QTest::newRow("httpPort -0.5") << Reply("{\"httpPort\":-0.5}") << true << ""
                                       << ""
                                       << "";
        QTest::newRow("httpPort true") << Reply("{\"httpPort\":true}") << true << ""
                                       << ""
                                       << "1";
        QTest::newRow("httpPort false") << Reply("{\"httpPort\":false}") << true << ""
                                        << ""
                                        << "0";
        QTest::newRow("httpPort null") << Reply("{\"httpPort\":null}") << true << ""
                                       << ""
                                       << "";
        QTest::newRow("httpPort max") << Reply("{\"httpPort\":4294967295}") << true << ""
                                      << ""
                                      << "4294967295";
        QTest::newRow("httpPort too big") << Reply("{\"httpPort\":4294967296}") << true << ""
                                          << ""
                                          << "";
        QTest::newRow("httpPort 1e300") << Reply("{\"httpPort\":1e300}") << true << ""
                                        << ""
                                        << "";
        QTest::newRow("httpPort array") << Reply("{\"httpPort\":[80]}") << true << ""
                                        << ""
                                        << "";
        QTest::newRow("sn 12345") << Reply("{\"sn\":12345}") << true << ""
                                  << "12345"
                                  << "";
        QTest::newRow("sn -7") << Reply("{\"sn\":-7}") << true << ""
                               << "-7"
                               << "";
        QTest::newRow("sn 1.5") << Reply("{\"sn\":1.5}") << true << ""
                                << "1.5"
                                << "";
        QTest::newRow("sn true") << Reply("{\"sn\":true}") << true << ""
                                 << "true"
                                 << "";
        QTest::newRow("sn null") << Reply("{\"sn\":null}") << true << ""
                                 << ""
                                 << "";
        QTest::newRow("array and object values")
            << Reply("{\"devName\":[\"A\"],\"sn\":{\"v\":1},\"httpPort\":81}") << true << ""
            << ""
            << "81";
        QTest::newRow("comments") << Reply("/* dev */ {\"devName\":\"A\" // name\n}") << true << "A"
                                  << ""
                                  << "";
        QTest::newRow("ends with CR") << Reply("{\"devName\":\"A\"}\r") << true << "A"
                                      << ""
                                      << "";
        QTest::newRow("nested too deep") << Reply(QByteArray(1500, '[').constData()) << true << ""
                                         << ""
                                         << "";
    }
    void parseReply()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, isReply);
        QFETCH(QString, devName);
        QFETCH(QString, serialNumber);
        QFETCH(QString, httpPort);
        DevInfo info;
        info.description = "untouched";

        QCOMPARE(ParseDiscoveryReply(datagram.toStdString(), "127.0.0.9", info), isReply);

        QCOMPARE(info.ip, std::string(isReply ? "127.0.0.9" : ""));
        QCOMPARE(info.description, std::string(isReply ? "" : "untouched"));
        QCOMPARE(info.devName, devName.toStdString());
        QCOMPARE(info.serialNumber, serialNumber.toStdString());
        QCOMPARE(info.httpPort, httpPort.toStdString());
    }

    // Datagrams that are not replies still keep the search open: the last reply here comes 1300 ms
    // after the request, long after 80 empty polls would have ended a search without them.
    void anyDatagramRestartsTheIdleCount()
    {
        DevSim sim;
        sim.SetDiscoveryPort(0);
        sim.AddDevice(At("127.0.0.2", SimDiscoveryFault::TooShort, 0));
        sim.AddDevice(At("127.0.0.3", SimDiscoveryFault::WrongMarker, 450));
        sim.AddDevice(At("127.0.0.4", SimDiscoveryFault::TooShort, 900));
        sim.AddDevice(At("127.0.0.5", SimDiscoveryFault::None, 1300));
        QVERIFY(sim.Start());
        DiscoveryClient client;

        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);

        QCOMPARE(Ips(client.devices), std::vector<std::string>{"127.0.0.5"});
    }

    // A proxy configured for the application never carries the search (nothing listens on it here).
    void proxyIsNotUsed()
    {
        DevSim sim;
        sim.SetDiscoveryPort(0);
        sim.AddDevice();
        QVERIFY(sim.Start());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 9));
        DiscoveryClient client;
        const int result = client.Run("", kGroup, sim.DiscoveryPort());
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCOMPARE(result, 0);
        QCOMPARE(Ips(client.devices), std::vector<std::string>{sim.Ip(0)});
    }

    void bindFailureKeepsThePreviousResult()
    {
        DevSim sim;
        sim.SetDiscoveryPort(0);
        sim.AddDevice();
        QVERIFY(sim.Start());
        LogRecorder log;
        StatusRecorder status;
        DiscoveryClient client(&status);
        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);
        QCOMPARE(client.devices.size(), size_t(1));

        // 192.0.2.1 is a documentation address that no interface here holds; nothing is sent.
        QCOMPARE(client.Run("192.0.2.1", kGroup, sim.DiscoveryPort()), -1);

        const std::string message = "DiscoveryClient: Failed to bind to 192.0.2.1 address";
        QCOMPARE(status.texts.back(), message);
        QVERIFY(log.Has(message));
        QCOMPARE(client.devices.size(), size_t(1));
        QCOMPARE(client.LastBindAddress(), std::string());
        QCOMPARE(sim.DiscoveryRequestCount(), 1);

        QCOMPARE(client.Run("", kGroup, sim.DiscoveryPort()), 0);
        QCOMPARE(status.texts.back(), std::string());
        QCOMPARE(client.devices.size(), size_t(1));

        QCOMPARE(client.Run("127.0.0.7", kGroup, sim.DiscoveryPort()), 0);
        QCOMPARE(client.LastBindAddress(), std::string("127.0.0.7"));
        QCOMPARE(sim.LastDiscoveryRequestSource(), std::string("127.0.0.7"));
        QCOMPARE(Ips(client.devices), std::vector<std::string>{sim.Ip(0)});
        QCOMPARE(sim.DiscoveryRequestCount(), 3);

        // Back to the address bound before the failure: the new socket is bound to it again.
        QCOMPARE(client.Run("192.0.2.1", kGroup, sim.DiscoveryPort()), -1);
        QCOMPARE(client.LastBindAddress(), std::string("127.0.0.7"));
        QCOMPARE(client.Run("127.0.0.7", kGroup, sim.DiscoveryPort()), 0);
        QCOMPARE(sim.LastDiscoveryRequestSource(), std::string("127.0.0.7"));
        QCOMPARE(sim.DiscoveryRequestCount(), 4);
    }

    // A host that answers the request with a flood of valid replies for longer than any search
    // may last: the search ends at its deadline and keeps a bounded number of records.
    void floodEndsAtTheDeadlineWithBoundedRecords()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = inet_addr(kGroup);
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
        ip_mreqn group{};
        group.imr_multiaddr.s_addr = inet_addr(kGroup);
        group.imr_address.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group)), 0);
        socklen_t len = sizeof(sa);
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        const uint16_t port = ntohs(sa.sin_port);

        std::atomic<bool> stop{false};
        std::atomic<long> sent{0};
        std::thread flooder([&] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return;
            char request[64];
            sockaddr_in from{};
            socklen_t fromLen = sizeof(from);
            if (recvfrom(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &fromLen) < 0)
                return;
            const QByteArray reply = Reply("{\"sn\":\"FLOOD\",\"devName\":\"x\"}");
            QElapsedTimer running;
            running.start();
            while (!stop && !running.hasExpired(30000)) {
                if (sendto(fd, reply.constData(), static_cast<size_t>(reply.size()), 0,
                           reinterpret_cast<sockaddr*>(&from), fromLen) > 0)
                    ++sent;
            }
        });

        LogRecorder log;
        DiscoveryClient client;
        QElapsedTimer search;
        search.start();
        const int result = client.Run("", kGroup, port);
        const qint64 elapsed = search.elapsed();
        stop = true;
        flooder.join();
        close(fd);

        QCOMPARE(result, 0);
        // Well under the 30 s the flood would last: the deadline ended it, not the idle rule.
        QVERIFY2(elapsed < 15000, std::to_string(elapsed).c_str());
        QVERIFY(log.Has("DiscoveryClient: search ended at its deadline of 5000 ms"));
        QVERIFY(client.devices.size() <= DiscoveryClient::kMaxRecords);
        if (sent > static_cast<long>(DiscoveryClient::kMaxRecords) * 2)
            QCOMPARE(client.devices.size(), DiscoveryClient::kMaxRecords);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryClient)
#include "tst_DiscoveryClient.moc"
