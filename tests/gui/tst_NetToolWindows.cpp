#include "app/TfrmMain.h"
#include "devices/SelectedDevs.h"
#include "nettools/PingRun.h"
#include "paths/Paths.h"
#include "settings/Settings.h"
#include "tools/TIPAddress.h"
#include "tools/TfrmPing.h"
#include "tools/TfrmTcpScanner.h"

#include "FindControl.h"
#include "LoopbackListeners.h"
#include "PrivateNetns.h"
#include "RecordingMessageSink.h"
#include "StringList.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

namespace {

bool AllReplies(const QStringList& rows)
{
    static const QRegularExpression reply(QStringLiteral("^Reply: Time(<1|=[1-9][0-9]*)ms TTL=[0-9]+$"));
    for (const QString& row : rows)
        if (!reply.match(row).hasMatch())
            return false;
    return true;
}

} // namespace

class TestNetToolWindows : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;

    // Runs a scan with the window's fields and waits for its end.
    void Scan(TfrmTcpScanner& scanner, const char* start, const char* stop, const QString& port)
    {
        Control<TIPAddress>(&scanner, "ipStart")->SetText(QString::fromLatin1(start));
        Control<TIPAddress>(&scanner, "ipStop")->SetText(QString::fromLatin1(stop));
        TypeInto(Control<QLineEdit>(&scanner, "edPort"), port);
        QTest::mouseClick(Control<QPushButton>(&scanner, "btnStart"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !Control<QTimer>(&scanner, "tmrNewConnect")->isActive() && scanner.Scan().Running() == 0, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(InPrivateNetworkNamespace(), "run through scripts/netns.sh (ctest does)");
        InitPaths((dir.path() + QStringLiteral("/lanscout")).toStdString());
    }

    void pingWindow_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("firstRows");
        QTest::addColumn<int>("replies");
        QTest::addColumn<QString>("message");
        QTest::newRow("address") << QStringLiteral("127.0.0.1") << QStringList() << 4 << QString();
        QTest::newRow("localhost") << QStringLiteral("localhost") << Strings({"Host resolved to 127.0.0.1"})
                                   << 4 << QString();
        QTest::newRow("host not found") << QStringLiteral("no-such-device.invalid") << QStringList() << 0
                                        << QStringLiteral("Host not found");
    }

    void pingWindow()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, firstRows);
        QFETCH(int, replies);
        QFETCH(QString, message);
        RecordingMessageSink messages;
        TfrmPing ping(&messages);
        QCOMPARE(ping.windowTitle(), QStringLiteral("ICMP Ping"));
        QCOMPARE(Control<QLineEdit>(&ping, "edHost")->text(), QStringLiteral("192.168.1.1"));
        ping.show();
        QSignalSpy finished(&ping.Run(), &PingRun::finished);
        TypeInto(Control<QLineEdit>(&ping, "edHost"), host);
        QTest::mouseClick(Control<QPushButton>(&ping, "btnStart"), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QStringList rows = ping.Rows();
        QCOMPARE(rows.mid(0, firstRows.size()), firstRows);
        rows = rows.mid(firstRows.size());
        QCOMPARE(rows.size(), replies);
        QVERIFY2(AllReplies(rows), qPrintable(rows.join(QLatin1Char('\n'))));
        if (message.isEmpty()) {
            QCOMPARE(messages.messages.size(), size_t{0});
        } else {
            QCOMPARE(messages.messages.size(), size_t{1});
            QCOMPARE(QString::fromStdString(messages.messages[0].text), message);
            QCOMPARE(messages.messages[0].caption, std::string("ICMP Ping"));
        }
    }

    // A host that stops answering: the rows so far, then one error row. Pressing "Start ping"
    // again clears the list and starts over; the first run adds nothing more.
    void pingStopsAndRestarts()
    {
        RecordingMessageSink messages;
        TfrmPing ping(&messages);
        ping.show();
        TypeInto(Control<QLineEdit>(&ping, "edHost"), QStringLiteral("127.0.0.1"));
        // Replies stop right after the second row, before the third request leaves.
        std::unique_ptr<EchoRepliesOff> off;
        connect(&ping.Run(), &PingRun::rowAdded, this, [&] {
            if (ping.Rows().size() == 2)
                off = std::make_unique<EchoRepliesOff>();
        });
        QSignalSpy stopped(&ping.Run(), &PingRun::finished);
        QTest::mouseClick(Control<QPushButton>(&ping, "btnStart"), Qt::LeftButton);
        QVERIFY(stopped.wait(20000));
        QVERIFY(off && off->ok());
        off.reset();
        disconnect(&ping.Run(), &PingRun::rowAdded, this, nullptr);
        const QStringList rows = ping.Rows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(AllReplies(rows.mid(0, 2)));
        QCOMPARE(rows[2], QStringLiteral("Error: icmpEcho.Status=11010"));

        QTest::mouseClick(Control<QPushButton>(&ping, "btnStart"), Qt::LeftButton);
        QTRY_COMPARE(ping.Rows().size(), 1);
        QSignalSpy finished(&ping.Run(), &PingRun::finished);
        QTest::mouseClick(Control<QPushButton>(&ping, "btnStart"),
                          Qt::LeftButton); // while the first run waits
        QVERIFY(finished.wait(20000));
        QTest::qWait(300); // time for a stray row of the dropped run
        QCOMPARE(ping.Rows().size(), 4);
        QVERIFY(AllReplies(ping.Rows()));
        QCOMPARE(finished.count(), 1);
    }

    void scannerDefaults()
    {
        TfrmTcpScanner scanner;
        QCOMPARE(scanner.windowTitle(), QStringLiteral("TCP scanner"));
        QCOMPARE(Control<TIPAddress>(&scanner, "ipStart")->Text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(Control<TIPAddress>(&scanner, "ipStop")->Text(), QStringLiteral("192.168.1.254"));
        QCOMPARE(Control<QLineEdit>(&scanner, "edPort")->text(), QStringLiteral("5002"));
        QCOMPARE(Control<QLineEdit>(&scanner, "edConnectionTimeout")->text(), QStringLiteral("1000"));
        QCOMPARE(Control<QPushButton>(&scanner, "btnStart")->text(), QStringLiteral("Start scan"));
        QCOMPARE(Control<QTimer>(&scanner, "tmrNewConnect")->interval(), 20);
        QVERIFY(!Control<QTimer>(&scanner, "tmrNewConnect")->isActive());
        QVERIFY(!(scanner.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void scan_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("port"); // "P": the listeners' port
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("attempts"); // connections the listeners took
        QTest::newRow("range") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.5")
                               << QStringLiteral("P") << Strings({"127.0.0.2", "127.0.0.4"}) << 2;
        QTest::newRow("start equals stop") << QStringLiteral("127.0.0.2") << QStringLiteral("127.0.0.2")
                                           << QStringLiteral("P") << Strings({"127.0.0.2"}) << 1;
        QTest::newRow("start above stop") << QStringLiteral("127.0.0.4") << QStringLiteral("127.0.0.2")
                                          << QStringLiteral("P") << Strings({"127.0.0.4"}) << 1;
        QTest::newRow("octet carry") << QStringLiteral("127.0.0.254") << QStringLiteral("127.0.1.1")
                                     << QStringLiteral("P") << Strings({"127.0.0.255", "127.0.1.0"}) << 2;
        QTest::newRow("port not a number") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.5")
                                           << QStringLiteral("x") << QStringList() << 0;
    }

    void scan()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, port);
        QFETCH(QStringList, found);
        QFETCH(int, attempts);
        LoopbackListeners listeners;
        const quint16 listening = listeners.Listen("127.0.0.2");
        QVERIFY(listening != 0);
        for (const char* address : {"127.0.0.4", "127.0.0.255", "127.0.1.0"})
            QVERIFY(listeners.Listen(address, listening) == listening);
        TfrmTcpScanner scanner;
        scanner.show();
        Scan(scanner, start.toLatin1().constData(), stop.toLatin1().constData(),
             port == QStringLiteral("P") ? QString::number(listening) : port);
        QCOMPARE(scanner.Found(), found);
        QCOMPARE(listeners.Accepted(), attempts);
        // The last address launched, and no attempt left.
        const QString last = *Control<TIPAddress>(&scanner, "ipStart")->Address() >
                                     *Control<TIPAddress>(&scanner, "ipStop")->Address()
                                 ? start
                                 : stop;
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel0")->text(), last + QStringLiteral("..."));
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel1")->text(), QStringLiteral("Threads: 0"));
    }

    // While an attempt waits, the panels show its address and one thread, and no other attempt
    // starts, also when the scan is started again; a time-out that is not a number is 400 ms.
    void scanPanelsAndRestart()
    {
        FullBacklog silent("127.0.0.3", 5002);
        QVERIFY(silent.ok());
        LoopbackListeners listeners;
        QCOMPARE(listeners.Listen("127.0.0.2", 5002), quint16(5002));
        TfrmTcpScanner scanner;
        scanner.show();
        TypeInto(Control<QLineEdit>(&scanner, "edConnectionTimeout"), QStringLiteral("soon"));
        Control<TIPAddress>(&scanner, "ipStart")->SetText(QStringLiteral("127.0.0.3"));
        Control<TIPAddress>(&scanner, "ipStop")->SetText(QStringLiteral("127.0.0.3"));
        QTest::mouseClick(Control<QPushButton>(&scanner, "btnStart"), Qt::LeftButton);
        QCOMPARE(scanner.Scan().TimeoutUs(), qint64(400000));
        QTRY_COMPARE(Control<QLabel>(&scanner, "statusPanel1")->text(), QStringLiteral("Threads: 1"));
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel0")->text(), QStringLiteral("127.0.0.3..."));

        Control<TIPAddress>(&scanner, "ipStart")->SetText(QStringLiteral("127.0.0.2"));
        Control<TIPAddress>(&scanner, "ipStop")->SetText(QStringLiteral("127.0.0.2"));
        QTest::mouseClick(Control<QPushButton>(&scanner, "btnStart"), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel1")->text(), QStringLiteral("Threads: 1"));
        QCOMPARE(listeners.Accepted(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            !Control<QTimer>(&scanner, "tmrNewConnect")->isActive() && scanner.Scan().Running() == 0, 10000);
        QCOMPARE(scanner.Found(), Strings({"127.0.0.2"}));
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel0")->text(), QStringLiteral("127.0.0.2..."));
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel1")->text(), QStringLiteral("Threads: 0"));
        QCOMPARE(listeners.Accepted(), 1);
    }

    // An octet above 255 is refused with its field marked and a box naming the field and the
    // value; no address is tried (the one its low eight bits would make listens here). Once the
    // field is put right, the mark goes and the scan runs.
    void scanRefusesOctetAbove255_data()
    {
        QTest::addColumn<bool>("inStart"); // the octet is typed into the start address, else the stop
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("start, 300") << true << QStringLiteral("300")
                                    << QStringLiteral("Start IP address 127.0.0.300 is not an IPv4 address: "
                                                      "300 is above 255.");
        QTest::newRow("start, 999") << true << QStringLiteral("999")
                                    << QStringLiteral("Start IP address 127.0.0.999 is not an IPv4 address: "
                                                      "999 is above 255.");
        QTest::newRow("stop, 556") << false << QStringLiteral("556")
                                   << QStringLiteral("Stop IP address 127.0.0.556 is not an IPv4 address: "
                                                     "556 is above 255.");
    }
    void scanRefusesOctetAbove255()
    {
        QFETCH(bool, inStart);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const QString wrapped = QString::number(typed.toInt() & 0xFF);
        LoopbackListeners listeners;
        const quint16 port = listeners.Listen(qPrintable(QStringLiteral("127.0.0.") + wrapped));
        QVERIFY(port != 0);
        RecordingMessageSink messages;
        TfrmTcpScanner scanner(&messages);
        scanner.show();
        QVERIFY(QTest::qWaitForWindowActive(&scanner));
        Control<TIPAddress>(&scanner, "ipStart")->SetText(QStringLiteral("127.0.0.") + wrapped);
        Control<TIPAddress>(&scanner, "ipStop")->SetText(QStringLiteral("127.0.0.") + wrapped);
        TypeInto(Control<QLineEdit>(&scanner, "edPort"), QString::number(port));
        auto* octet =
            Control<QLineEdit>(Control<TIPAddress>(&scanner, inStart ? "ipStart" : "ipStop"), "octet3");
        const QColor normal = octet->palette().color(QPalette::Base);
        octet->setFocus();
        octet->selectAll();
        QTest::keyClicks(octet, typed);
        QCOMPARE(octet->text(), typed);
        const QColor marked = octet->palette().color(QPalette::Base);
        QVERIFY(marked != normal);
        QVERIFY(marked.red() > marked.green() && marked.red() > marked.blue());

        QTest::mouseClick(Control<QPushButton>(&scanner, "btnStart"), Qt::LeftButton);
        QCOMPARE(messages.messages.size(), size_t{1});
        QCOMPARE(QString::fromStdString(messages.messages[0].text), message);
        QCOMPARE(messages.messages[0].caption, std::string("TCP scanner"));
        QCOMPARE(messages.messages[0].icon, MessageIcon::Warning);
        QVERIFY(!Control<QTimer>(&scanner, "tmrNewConnect")->isActive());
        QCOMPARE(scanner.Scan().Running(), 0);
        QVERIFY(Control<QLabel>(&scanner, "statusPanel0")->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), octet);
        QTest::qWait(100); // ticks a started scan would have had
        QCOMPARE(listeners.Accepted(), 0);

        octet->selectAll();
        QTest::keyClicks(octet, wrapped);
        QCOMPARE(octet->palette().color(QPalette::Base), normal);
        QTest::mouseClick(Control<QPushButton>(&scanner, "btnStart"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !Control<QTimer>(&scanner, "tmrNewConnect")->isActive() && scanner.Scan().Running() == 0, 10000);
        QCOMPARE(scanner.Found(), QStringList{QStringLiteral("127.0.0.") + wrapped});
        QCOMPARE(messages.messages.size(), size_t{1});
    }

    // The start address is read at every attempt: one edited above 255 during a scan ends it with
    // the same refusal before the next attempt.
    void scanStopsAtStartEditedAbove255()
    {
        FullBacklog silent("127.0.0.3", 5002);
        QVERIFY(silent.ok());
        LoopbackListeners listeners;
        QCOMPARE(listeners.Listen("127.0.0.45", 5002), quint16(5002)); // 300 & 255 = 44, then one on
        RecordingMessageSink messages;
        TfrmTcpScanner scanner(&messages);
        scanner.show();
        QVERIFY(QTest::qWaitForWindowActive(&scanner));
        Control<TIPAddress>(&scanner, "ipStart")->SetText(QStringLiteral("127.0.0.3"));
        Control<TIPAddress>(&scanner, "ipStop")->SetText(QStringLiteral("127.0.0.50"));
        TypeInto(Control<QLineEdit>(&scanner, "edConnectionTimeout"), QStringLiteral("300"));
        QTest::mouseClick(Control<QPushButton>(&scanner, "btnStart"), Qt::LeftButton);
        QTRY_COMPARE(Control<QLabel>(&scanner, "statusPanel1")->text(), QStringLiteral("Threads: 1"));
        auto* octet = Control<QLineEdit>(Control<TIPAddress>(&scanner, "ipStart"), "octet3");
        octet->setFocus();
        octet->selectAll();
        QTest::keyClicks(octet, QStringLiteral("300"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !Control<QTimer>(&scanner, "tmrNewConnect")->isActive() && scanner.Scan().Running() == 0, 10000);
        QCOMPARE(messages.messages.size(), size_t{1});
        QCOMPARE(messages.messages[0].text,
                 std::string("Start IP address 127.0.0.300 is not an IPv4 address: 300 is above 255."));
        QCOMPARE(Control<QLabel>(&scanner, "statusPanel0")->text(), QStringLiteral("127.0.0.3..."));
        QCOMPARE(listeners.Accepted(), 0);
    }

    void addressEntry()
    {
        TIPAddress entry;
        entry.SetText(QStringLiteral("10.1.2.300"));
        QCOMPARE(entry.Text(), QStringLiteral("10.1.2.0"));
        entry.SetAddress(0x7F000102);
        QCOMPARE(entry.Text(), QStringLiteral("127.0.1.2"));
        QVERIFY(entry.Address() == 0x7F000102u);
        entry.show();
        QVERIFY(QTest::qWaitForWindowActive(&entry));
        Control<QLineEdit>(&entry, "octet0")->setFocus();
        Control<QLineEdit>(&entry, "octet0")->selectAll();
        // Keys go where the focus is, as typed: the third digit and the dot move on.
        for (const char key : std::string("192168.1.250"))
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(entry.Text(), QStringLiteral("192.168.1.250"));
    }

    // The Tools menu shows each window and brings it to the front, also when it was closed.
    void toolsMenu()
    {
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        TfrmMain main(settings, devs, (dir.path() + QStringLiteral("/lanscout.cfg")).toStdString(),
                      &messages);
        main.show();
        QVERIFY(!Child<TfrmPing>(&main)->isVisible());
        Control<QAction>(&main, "miPing")->trigger();
        QVERIFY(Child<TfrmPing>(&main)->isVisible());
        Child<TfrmPing>(&main)->close();
        Control<QAction>(&main, "miPing")->trigger();
        QVERIFY(Child<TfrmPing>(&main)->isVisible());
        QVERIFY(!Child<TfrmTcpScanner>(&main)->isVisible());
        Control<QAction>(&main, "miTcpScanner")->trigger();
        QVERIFY(Child<TfrmTcpScanner>(&main)->isVisible());
        QVERIFY(Child<TfrmTcpScanner>(&main)->isWindow());
    }
};

QTEST_MAIN(TestNetToolWindows)
#include "tst_NetToolWindows.moc"
