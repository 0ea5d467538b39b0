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

// A copy of the command-line tool in a directory of its own, so that its temporary directory is the
// test's to look at, started with the simulator's password.
struct CliCopy
{
    bool Start(const QStringList& args)
    {
        const QString cli = dir.filePath(QStringLiteral("lanscout-cli"));
        if (!QFile::copy(QStringLiteral(LANSCOUT_CLI_PATH), cli))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
        process.setProcessEnvironment(env);
        process.start(cli, args);
        return process.waitForStarted();
    }
    QDir Tmp() const { return QDir(dir.filePath(QStringLiteral("tmp"))); }

    QTemporaryDir dir;
    QProcess process; // ends before its directory
};

QString Address(const DevSim& sim, size_t device)
{
    return QString::fromStdString(sim.Ip(device) + ":" + std::to_string(sim.HttpPort(device)));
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

        CliCopy cli;
        QProcess& process = cli.process;
        const QString out = cli.dir.filePath(QStringLiteral("out.json"));
        QVERIFY(cli.Start({QStringLiteral("config-fetch"), QStringLiteral("--device"), Address(sim, 0),
                           QStringLiteral("--out"), out}));

        QList<int> curl;
        QTRY_VERIFY_WITH_TIMEOUT(!(curl = Children(process.processId(), "curl")).isEmpty(), 30000);
        const QDir tmp = cli.Tmp();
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
        QVERIFY(!QFile::exists(out));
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

        CliCopy cli;
        QProcess& process = cli.process;
        QStringList args{QStringLiteral("poweroff")};
        QStringList expected;
        for (size_t i = 0; i < kDevices; ++i) {
            const QString device = Address(sim, i);
            args << QStringLiteral("--device") << device;
            expected << device + (i < kRunning ? QStringLiteral("\t0\tOK")
                                               : QStringLiteral("\t-1\tERROR - cancelled"));
        }
        QVERIFY(cli.Start(args));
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
        const QDir tmp = cli.Tmp();
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliSignals)
#include "tst_CliSignals.moc"
