// The command-line tool ended by a signal while a transfer runs: nothing of it stays behind; the
// first Ctrl+C only cancels what has not started.
#include "DevSim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The process ids of the running children of parent that run program.
QList<int> Children(qint64 parent, const QByteArray& program)
{
    QList<int> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (pid.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1) == program && rest.size() > 1 &&
            rest[0] != "Z" && rest[1].toLongLong() == parent)
            found << pid.toInt();
    }
    return found;
}

bool Running(int pid)
{
    QFile stat(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

class TestCliSignals : public QObject
{
    Q_OBJECT
private slots:
    void terminationLeavesNoCurlAndNoFiles_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("count");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        // The first Ctrl+C cancels (nothing waits here), the second ends the program.
        QTest::newRow("SIGINT twice") << int(SIGINT) << 2;
    }
    void terminationLeavesNoCurlAndNoFiles()
    {
        QFETCH(int, signal);
        QFETCH(int, count);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig config;
        config.password = "sesam";
        config.httpFault = SimHttpFault::NeverAnswer;
        sim.AddDevice(config);
        QVERIFY(sim.Start());

        // A copy of its own, so that its temporary directory is this test's to look at.
        QTemporaryDir dir;
        const QString cli = dir.filePath(QStringLiteral("lanscout-cli"));
        QVERIFY(QFile::copy(QStringLiteral(LANSCOUT_CLI_PATH), cli));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
        process.setProcessEnvironment(env);
        const QString device = QString::fromStdString(sim.Ip(0) + ":" + std::to_string(sim.HttpPort(0)));
        process.start(cli, {QStringLiteral("config-fetch"), QStringLiteral("--device"), device,
                            QStringLiteral("--out"), dir.filePath(QStringLiteral("out.json"))});
        QVERIFY(process.waitForStarted());

        QList<int> curl;
        QTRY_VERIFY_WITH_TIMEOUT(!(curl = Children(process.processId(), "curl")).isEmpty(), 30000);
        const QDir tmp(dir.filePath(QStringLiteral("tmp")));
        QCOMPARE(tmp.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        QByteArray err;
        for (int i = 1; i < count; ++i) {
            kill(static_cast<pid_t>(process.processId()), signal);
            QTRY_VERIFY_WITH_TIMEOUT(
                (err += process.readAllStandardError()).contains("cancelled 0 waiting devices"), 10000);
        }
        QVERIFY(!process.waitForFinished(500)); // the running fetch goes on
        kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QTRY_VERIFY_WITH_TIMEOUT(!Running(curl.first()), 10000);
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.json"))));
    }

    // Ctrl+C during an operation on 40 slow devices: the 16 running transfers end as usual, the 24
    // devices not started yet get -1 and "ERROR - cancelled", and nothing is left in tmp/.
    void firstInterruptCancelsWhatHasNotStarted()
    {
        constexpr int kDevices = 40;
        constexpr int kRunning = 16; // the queue's workers
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        for (int i = 0; i < kDevices; ++i) {
            SimDeviceConfig config;
            config.httpFault = SimHttpFault::SlowAnswer;
            config.delayMs = 2000;
            sim.AddDevice(config);
        }
        QVERIFY(sim.Start());

        QTemporaryDir dir;
        const QString cli = dir.filePath(QStringLiteral("lanscout-cli"));
        QVERIFY(QFile::copy(QStringLiteral(LANSCOUT_CLI_PATH), cli));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
        process.setProcessEnvironment(env);
        QStringList args{QStringLiteral("poweroff")};
        QStringList expected;
        for (size_t i = 0; i < kDevices; ++i) {
            const QString device = QString::fromStdString(sim.Ip(i) + ":" + std::to_string(sim.HttpPort(i)));
            args << QStringLiteral("--device") << device;
            expected << device + (i < kRunning ? QStringLiteral("\t0\tOK")
                                               : QStringLiteral("\t-1\tERROR - cancelled"));
        }
        process.start(cli, args);
        QVERIFY(process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(Children(process.processId(), "curl").size(), kRunning, 30000);

        kill(static_cast<pid_t>(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1); // devices failed
        QCOMPARE(
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            expected);
        QVERIFY(process.readAllStandardError().contains("cancelled 24 waiting devices"));
        for (size_t i = 0; i < kDevices; ++i)
            QCOMPARE(sim.Requests(i).empty(), i >= kRunning);
        const QDir tmp(dir.filePath(QStringLiteral("tmp")));
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliSignals)
#include "tst_CliSignals.moc"
