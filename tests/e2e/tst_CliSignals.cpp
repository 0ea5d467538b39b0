// The command-line tool ended by a signal while a transfer runs: nothing of it stays behind.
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
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationLeavesNoCurlAndNoFiles()
    {
        QFETCH(int, signal);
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

        kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QTRY_VERIFY_WITH_TIMEOUT(!Running(curl.first()), 10000);
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.json"))));
    }
};

QTEST_GUILESS_MAIN(TestCliSignals)
#include "tst_CliSignals.moc"
