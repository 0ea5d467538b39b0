#include "nettools/ConnectReports.h"
#include "nettools/Ipv4Text.h"
#include "nettools/TConnectThread.h"
#include "nettools/TcpConnect.h"
#include "nettools/TcpScan.h"

#include "LoopbackListeners.h"
#include "StringList.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTest>

Q_DECLARE_METATYPE(ConnectResult)

namespace {

uint32_t Ip(const char* text)
{
    return *ParseIpv4(text);
}

} // namespace

class TestTcpScan : public QObject
{
    Q_OBJECT
private slots:
    void connectAttempt_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port"); // "P": the listener's port
        QTest::addColumn<ConnectResult>("result");
        QTest::newRow("listener") << QStringLiteral("127.0.0.2") << QStringLiteral("P")
                                  << ConnectResult::Connected;
        QTest::newRow("nobody listens")
            << QStringLiteral("127.0.0.3") << QStringLiteral("P") << ConnectResult::Failed;
        QTest::newRow("port not a number")
            << QStringLiteral("127.0.0.2") << QStringLiteral("P1") << ConnectResult::BadTarget;
        QTest::newRow("empty port") << QStringLiteral("127.0.0.2") << QStringLiteral("")
                                    << ConnectResult::BadTarget;
        // 65536 more than the listener's port would land on it if cut to 16 bits.
        QTest::newRow("port beyond 65535")
            << QStringLiteral("127.0.0.2") << QStringLiteral("P+65536") << ConnectResult::BadTarget;
        QTest::newRow("address not dotted")
            << QStringLiteral("localhost") << QStringLiteral("P") << ConnectResult::BadTarget;
    }

    void connectAttempt()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(ConnectResult, result);
        LoopbackListeners listeners;
        const quint16 listening = listeners.Listen("127.0.0.2");
        QVERIFY(listening != 0);
        if (port == QStringLiteral("P"))
            port = QString::number(listening);
        else if (port == QStringLiteral("P+65536"))
            port = QString::number(listening + 65536);
        QCOMPARE(TryTcpConnect(address.toStdString(), port.toStdString(), 1000000), result);
        QTRY_COMPARE(listeners.Accepted(), result == ConnectResult::Connected ? 1 : 0);
    }

    void connectTimesOut()
    {
        FullBacklog silent("127.0.0.3", 5002);
        QVERIFY(silent.ok());
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(TryTcpConnect("127.0.0.3", "5002", 300000), ConnectResult::TimedOut);
        QVERIFY(elapsed.elapsed() >= 290);
    }

    // Every address from start to stop, across octet boundaries; start above stop: only start.
    void walk_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QStringList>("tried");
        QTest::newRow("range") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.3")
                               << Strings({"127.0.0.1", "127.0.0.2", "127.0.0.3"});
        QTest::newRow("start equals stop")
            << QStringLiteral("127.0.0.4") << QStringLiteral("127.0.0.4") << Strings({"127.0.0.4"});
        QTest::newRow("start above stop")
            << QStringLiteral("127.0.0.9") << QStringLiteral("127.0.0.4") << Strings({"127.0.0.9"});
        QTest::newRow("octet carry") << QStringLiteral("127.0.0.254") << QStringLiteral("127.0.1.1")
                                     << Strings({"127.0.0.254", "127.0.0.255", "127.0.1.0", "127.0.1.1"});
        QTest::newRow("carry over three octets")
            << QStringLiteral("10.255.255.255") << QStringLiteral("11.0.0.0")
            << Strings({"10.255.255.255", "11.0.0.0"});
    }

    void walk()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QStringList, tried);
        TcpScan scan;
        scan.Start(Ip(stop.toLatin1()), "1000");
        QStringList launched;
        bool more = true;
        while (more && launched.size() < 10) {
            const auto target = scan.NextTarget(Ip(start.toLatin1()));
            QVERIFY(target);
            launched << QString::fromStdString(Ipv4Text(*target));
            more = scan.Launched(*target);
            QCOMPARE(scan.Running(), 1);
            QVERIFY(!scan.NextTarget(Ip(start.toLatin1()))); // one attempt at a time
            scan.Finished();
        }
        QCOMPARE(launched, tried);
    }

    void timeoutText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("microseconds");
        QTest::newRow("number") << QStringLiteral("250") << qint64(250000);
        QTest::newRow("not a number") << QStringLiteral("abc") << qint64(400000);
        QTest::newRow("empty") << QStringLiteral("") << qint64(400000);
        QTest::newRow("trailing text") << QStringLiteral("250ms") << qint64(400000);
        QTest::newRow("large") << QStringLiteral("3000000") << qint64(3000000000);
    }

    void timeoutText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, microseconds);
        TcpScan scan;
        scan.Start(0, text.toStdString());
        QCOMPARE(scan.TimeoutUs(), microseconds);
    }

    // A new start begins at the start address again; an attempt still running keeps the next one
    // from starting until it has finished.
    void restartWhileRunning()
    {
        TcpScan scan;
        scan.Start(Ip("127.0.0.9"), "");
        QVERIFY(scan.Launched(*scan.NextTarget(Ip("127.0.0.1"))));
        QCOMPARE(scan.Offset(), 1u);
        scan.Start(Ip("127.0.0.9"), "");
        QCOMPARE(scan.Offset(), 0u);
        QVERIFY(!scan.NextTarget(Ip("127.0.0.1")));
        scan.Finished();
        QCOMPARE(scan.NextTarget(Ip("127.0.0.1")), std::optional<uint32_t>(Ip("127.0.0.1")));
    }

    // The thread reports found before finished, each handled on this thread while it waits, and
    // then deletes itself (letting go of the reports).
    void connectThread_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("connection stands")
            << QStringLiteral("127.0.0.2") << Strings({"found 127.0.0.2", "finished"});
        QTest::newRow("refused") << QStringLiteral("127.0.0.3") << Strings({"finished"});
    }

    void connectThread()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, calls);
        LoopbackListeners listeners;
        const quint16 port = listeners.Listen("127.0.0.2");
        QVERIFY(port != 0);
        auto reports = std::make_shared<ConnectReports>();
        QStringList seen;
        QSocketNotifier notifier(reports->Fd(), QSocketNotifier::Read);
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            reports->Drain([&seen](const ConnectReports::Report& report) {
                seen << (report.kind == ConnectReports::Kind::Found
                             ? QStringLiteral("found ") + QString::fromStdString(report.address)
                             : QStringLiteral("finished"));
            });
        });
        QVERIFY(
            (new TConnectThread(address.toStdString(), std::to_string(port), 1000000, reports))->Launch());
        QTRY_COMPARE(reports.use_count(), 1L);
        QCOMPARE(seen, calls);
    }

    // An owner that goes away lets a thread that waits for it end.
    void closedReportsLetThreadsGo()
    {
        LoopbackListeners listeners;
        const quint16 port = listeners.Listen("127.0.0.2");
        auto reports = std::make_shared<ConnectReports>();
        QVERIFY((new TConnectThread("127.0.0.2", std::to_string(port), 1000000, reports))->Launch());
        QTRY_COMPARE(listeners.Accepted(), 1); // connected; now waiting to report
        QCOMPARE(reports.use_count(), 2L);
        reports->Close();
        QTRY_COMPARE(reports.use_count(), 1L);
    }
};

QTEST_GUILESS_MAIN(TestTcpScan)
#include "tst_TcpScan.moc"
