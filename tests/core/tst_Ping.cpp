#include "common/MessageSink.h"
#include "nettools/IcmpEcho.h"
#include "nettools/Ipv4Text.h"
#include "nettools/PingRun.h"

#include "PrivateNetns.h"
#include "RecordingMessageSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* kHostsName = "lanscout-ping-test";
constexpr const char* kHostsAddress = "127.0.0.7";

// Gives this process an /etc/hosts of its own with one more name in it: a mount namespace of its
// own with a copy bound over the file. Must run before any thread starts.
bool BindTestHosts()
{
    if (!InPrivateNetworkNamespace() || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    char path[] = "/tmp/lanscout-hosts-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    std::string hosts;
    if (FILE* in = fopen("/etc/hosts", "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
            hosts.append(buffer, n);
        fclose(in);
    }
    hosts += std::string("\n") + kHostsAddress + ' ' + kHostsName + '\n';
    const bool written = write(fd, hosts.data(), hosts.size()) == static_cast<ssize_t>(hosts.size());
    fchmod(fd, 0644);
    close(fd);
    const bool bound = written && mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    unlink(path);
    return bound;
}

bool g_hostsBound = false;

uint32_t Loopback()
{
    return *ParseIpv4("127.0.0.1");
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// An IPv4 header carrying ICMP, 20 bytes, followed by payload.
std::vector<uint8_t> WithIpHeader(const std::vector<uint8_t>& payload, int ttl = 64)
{
    std::vector<uint8_t> packet =
        Bytes({0x45, 0, 0, 0, 0, 0, 0, 0, ttl, 1, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1});
    const size_t total = packet.size() + payload.size();
    packet[2] = static_cast<uint8_t>(total >> 8);
    packet[3] = static_cast<uint8_t>(total);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

std::vector<uint8_t> Icmp(int type, int code, uint16_t id, uint16_t sequence)
{
    return Bytes({type, code, 0, 0, id >> 8, id & 0xFF, sequence >> 8, sequence & 0xFF});
}

std::vector<uint8_t> IcmpError(int type, int code, const std::vector<uint8_t>& quoted)
{
    std::vector<uint8_t> message = Bytes({type, code, 0, 0, 0, 0, 0, 0});
    message.insert(message.end(), quoted.begin(), quoted.end());
    return message;
}

// Lowers CAP_NET_RAW in this thread's effective set while it lives (capabilities are per thread).
class NoRawSockets
{
public:
    NoRawSockets()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        ok_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        ok_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~NoRawSockets()
    {
        if (ok_)
            syscall(SYS_capset, &header_, saved_);
    }
    NoRawSockets(const NoRawSockets&) = delete;
    NoRawSockets& operator=(const NoRawSockets&) = delete;
    bool ok() const { return ok_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

Q_DECLARE_METATYPE(IcmpEcho::Kind)
Q_DECLARE_METATYPE(EchoMatch)
Q_DECLARE_METATYPE(IcmpStatus)
Q_DECLARE_METATYPE(MessageIcon)

class TestPing : public QObject
{
    Q_OBJECT
private:
    int defaultTtl = 64;

    // Runs one ping and returns its rows; messages collects the boxes.
    QStringList Ping(const std::string& host, RecordingMessageSink& messages)
    {
        PingRun run(messages, "ICMP Ping");
        QStringList rows;
        connect(&run, &PingRun::rowAdded, this, [&rows](const QString& row) { rows << row; });
        QSignalSpy finished(&run, &PingRun::finished);
        run.Start(host);
        if (run.IsRunning())
            [&] { QVERIFY(finished.wait(20000)); }();
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(InPrivateNetworkNamespace(), "run through scripts/netns.sh (ctest does)");
        defaultTtl = ReadSysctl("/proc/sys/net/ipv4/ip_default_ttl").toInt();
        QVERIFY(defaultTtl > 0);
    }

    void parsePacket_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("withIpHeader");
        QTest::addColumn<bool>("checkId");
        QTest::addColumn<EchoMatch>("match");
        QTest::addColumn<IcmpStatus>("status");
        const auto row = [](const char* name, const std::vector<uint8_t>& bytes, bool ip, bool checkId,
                            EchoMatch match, IcmpStatus status) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()))
                                << ip << checkId << match << status;
        };
        const auto request = WithIpHeader(Icmp(8, 0, 0x1234, 7), 255);
        row("raw reply", WithIpHeader(Icmp(0, 0, 0x1234, 7)), true, true, EchoMatch::Reply,
            IcmpStatus::Success);
        row("raw: own request", request, true, true, EchoMatch::NotOurs, IcmpStatus::GeneralFailure);
        row("raw: other identifier", WithIpHeader(Icmp(0, 0, 0x4321, 7)), true, true, EchoMatch::NotOurs,
            IcmpStatus::GeneralFailure);
        row("raw: earlier sequence", WithIpHeader(Icmp(0, 0, 0x1234, 6)), true, true, EchoMatch::NotOurs,
            IcmpStatus::GeneralFailure);
        row("datagram reply, kernel's identifier", Icmp(0, 0, 0x9999, 7), false, false, EchoMatch::Reply,
            IcmpStatus::Success);
        row("host unreachable", WithIpHeader(IcmpError(3, 1, request)), true, true, EchoMatch::Error,
            IcmpStatus::DestHostUnreachable);
        row("net unreachable", WithIpHeader(IcmpError(3, 0, request)), true, true, EchoMatch::Error,
            IcmpStatus::DestNetUnreachable);
        row("TTL expired in transit", WithIpHeader(IcmpError(11, 0, request)), true, true, EchoMatch::Error,
            IcmpStatus::TtlExpiredTransit);
        row("error about another request", WithIpHeader(IcmpError(3, 1, WithIpHeader(Icmp(8, 0, 0x1234, 3)))),
            true, true, EchoMatch::NotOurs, IcmpStatus::GeneralFailure);
        row("error quoting too little", WithIpHeader(IcmpError(3, 1, Bytes({0x45, 0, 0, 28}))), true, true,
            EchoMatch::NotOurs, IcmpStatus::GeneralFailure);
        row("truncated reply", Bytes({0, 0, 0, 0, 0x12, 0x34, 0}), false, false, EchoMatch::NotOurs,
            IcmpStatus::GeneralFailure);
        row("not ICMP", Bytes({0x45, 0, 0,   28, 0, 0, 0, 0, 64, 17, 0,    0,    127, 0,
                               0,    1, 127, 0,  0, 1, 0, 0, 0,  0,  0x12, 0x34, 0,   7}),
            true, true, EchoMatch::NotOurs, IcmpStatus::GeneralFailure);
    }

    void parsePacket()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, withIpHeader);
        QFETCH(bool, checkId);
        QFETCH(EchoMatch, match);
        QFETCH(IcmpStatus, status);
        IcmpStatus parsed = IcmpStatus::GeneralFailure;
        QCOMPARE(ParseEchoPacket(reinterpret_cast<const uint8_t*>(packet.constData()),
                                 static_cast<size_t>(packet.size()), withIpHeader, checkId, 0x1234, 7,
                                 parsed),
                 match);
        QCOMPARE(parsed, status);
    }

    void rowTexts()
    {
        QCOMPARE(ReplyRow(0, 64), QStringLiteral("Reply: Time<1ms TTL=64"));
        QCOMPARE(ReplyRow(12, 128), QStringLiteral("Reply: Time=12ms TTL=128"));
        QCOMPARE(ErrorRow(IcmpStatus::TimedOut), QStringLiteral("Error: icmpEcho.Status=11010"));
    }

    // A request carries no data and leaves with TTL 255; the answer gives the replying address and
    // the TTL the reply arrived with.
    void echoRoundTrip_data()
    {
        QTest::addColumn<IcmpEcho::Kind>("kind");
        QTest::newRow("datagram socket") << IcmpEcho::Kind::Datagram;
        QTest::newRow("raw socket") << IcmpEcho::Kind::Raw;
    }

    void echoRoundTrip()
    {
        QFETCH(IcmpEcho::Kind, kind);
        // Sees every ICMP message on loopback, our request included.
        const int observer = socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        QVERIFY(observer >= 0);
        IcmpEcho echo;
        QCOMPARE(echo.Open(kind), IcmpEcho::OpenResult::Ok);
        const EchoAnswer answer = echo.Echo(Loopback());
        QCOMPARE(answer.status, IcmpStatus::Success);
        QCOMPARE(QString::fromStdString(Ipv4Text(answer.from)), QStringLiteral("127.0.0.1"));
        QCOMPARE(answer.ttl, defaultTtl);
        QVERIFY(answer.roundTripMs >= 0 && answer.roundTripMs < IcmpEcho::kTimeout.count());

        bool sawRequest = false;
        uint8_t packet[1500];
        ssize_t size = 0;
        while ((size = recv(observer, packet, sizeof packet, 0)) > 0) {
            if (size >= 28 && packet[20] == 8) {
                sawRequest = true;
                QCOMPARE(size, ssize_t{28}); // headers only
                QCOMPARE(int(packet[8]), IcmpEcho::kTtl);
            }
        }
        close(observer);
        QVERIFY(sawRequest);
    }

    void echoTimesOut()
    {
        EchoRepliesOff off;
        QVERIFY(off.ok());
        IcmpEcho echo;
        QCOMPARE(echo.Open(), IcmpEcho::OpenResult::Ok);
        QCOMPARE(echo.Echo(Loopback(), std::chrono::milliseconds(300)).status, IcmpStatus::TimedOut);
    }

    void run_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("resolvedRow"); // empty: none
        QTest::newRow("address") << QStringLiteral("127.0.0.1") << QString();
        QTest::newRow("short address form") << QStringLiteral("127.1") << QString();
        QTest::newRow("localhost") << QStringLiteral("localhost")
                                   << QStringLiteral("Host resolved to 127.0.0.1");
        QTest::newRow("name from the hosts file")
            << QString::fromLatin1(kHostsName)
            << QStringLiteral("Host resolved to %1").arg(QLatin1String(kHostsAddress));
    }

    void run()
    {
        QFETCH(QString, host);
        QFETCH(QString, resolvedRow);
        if (host == QLatin1String(kHostsName) && !g_hostsBound)
            QSKIP("no private mount namespace for a hosts file of this test");
        RecordingMessageSink messages;
        QStringList rows = Ping(host.toStdString(), messages);
        QCOMPARE(messages.messages.size(), size_t{0});
        if (!resolvedRow.isEmpty())
            QCOMPARE(rows.takeFirst(), resolvedRow);
        QCOMPARE(rows.size(), PingRun::kMaxRequests);
        const QRegularExpression reply(
            QStringLiteral("^Reply: Time(<1|=[1-9][0-9]*)ms TTL=%1$").arg(defaultTtl));
        for (const QString& row : rows)
            QVERIFY2(reply.match(row).hasMatch(), qPrintable(row));
    }

    void hostNotFound()
    {
        RecordingMessageSink messages;
        QCOMPARE(Ping("no-such-device.invalid", messages), QStringList());
        QCOMPARE(messages.messages.size(), size_t{1});
        QCOMPARE(messages.messages[0].caption, std::string("ICMP Ping"));
        QCOMPARE(messages.messages[0].text, std::string("Host not found"));
    }

    // One error row after the time-out; meanwhile events keep flowing and no processor is kept busy.
    void noReply()
    {
        EchoRepliesOff off;
        QVERIFY(off.ok());
        RecordingMessageSink messages;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuBefore = CpuSeconds();
        const QStringList rows = Ping("127.0.0.1", messages);
        const double cpu = CpuSeconds() - cpuBefore;
        QCOMPARE(rows, QStringList{QStringLiteral("Error: icmpEcho.Status=11010")});
        QVERIFY(elapsed.elapsed() >= IcmpEcho::kTimeout.count());
        QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
        QVERIFY2(cpu < 1.0, qPrintable(QString::number(cpu)));
    }

    // Where neither kind of ICMP socket may be opened, the box says why and how to allow it; a
    // name that does not resolve is still "Host not found", as the target is known first.
    void socketRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("resolvedRow"); // empty: none
        QTest::addColumn<QString>("message");     // what the one box says: its start
        QTest::addColumn<MessageIcon>("icon");
        QTest::newRow("address") << QStringLiteral("127.0.0.1") << QString()
                                 << QStringLiteral("Cannot open an ICMP socket: ") << MessageIcon::Warning;
        QTest::newRow("name") << QStringLiteral("localhost") << QStringLiteral("Host resolved to 127.0.0.1")
                              << QStringLiteral("Cannot open an ICMP socket: ") << MessageIcon::Warning;
        QTest::newRow("unknown name") << QStringLiteral("no-such-host.invalid") << QString()
                                      << QStringLiteral("Host not found") << MessageIcon::None;
    }
    void socketRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, resolvedRow);
        QFETCH(QString, message);
        QFETCH(MessageIcon, icon);
        const QByteArray range = ReadSysctl("/proc/sys/net/ipv4/ping_group_range");
        QVERIFY(WriteSysctl("/proc/sys/net/ipv4/ping_group_range", "1 0"));
        RecordingMessageSink messages;
        QStringList rows;
        {
            NoRawSockets noRaw;
            if (!noRaw.ok()) {
                WriteSysctl("/proc/sys/net/ipv4/ping_group_range", range);
                QSKIP("cannot lower CAP_NET_RAW here");
            }
            rows = Ping(host.toStdString(), messages);
        }
        QVERIFY(WriteSysctl("/proc/sys/net/ipv4/ping_group_range", range));
        QCOMPARE(rows, resolvedRow.isEmpty() ? QStringList() : QStringList{resolvedRow});
        QCOMPARE(messages.messages.size(), size_t{1});
        QCOMPARE(messages.messages[0].caption, std::string("ICMP Ping"));
        QVERIFY2(QString::fromStdString(messages.messages[0].text).startsWith(message),
                 messages.messages[0].text.c_str());
        QCOMPARE(messages.messages[0].icon, icon);
        if (icon == MessageIcon::Warning)
            QVERIFY(messages.messages[0].text.find("net.ipv4.ping_group_range") != std::string::npos);
    }
};

int main(int argc, char** argv)
{
    g_hostsBound = BindTestHosts(); // while the process has one thread
    QCoreApplication app(argc, argv);
    TestPing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Ping.moc"
