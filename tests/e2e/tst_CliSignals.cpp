// The command-line tool ended by a signal while a transfer runs: nothing of it stays behind; the
// first Ctrl+C only cancels what has not started.
#include "DevSim.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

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
// test's to look at, started with the simulator's password (and more variables, "NAME=VALUE"
// each). As the foreground job of a terminal it runs in a process group of its own, which is where
// the terminal sends its Ctrl+C.
struct CliCopy
{
    bool Start(const QStringList& args, const QStringList& environment = {})
    {
        const QString cli = dir.filePath(QStringLiteral("lanscout-cli"));
        if (!QFile::copy(QStringLiteral(LANSCOUT_CLI_PATH), cli))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
        for (const QString& variable : environment)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { setpgid(0, 0); });
        process.start(cli, args);
        return process.waitForStarted();
    }
    QDir Tmp() const { return QDir(dir.filePath(QStringLiteral("tmp"))); }

    // What the terminal does: signal the tool's whole group (group), or the tool alone.
    void Signal(int signal, bool group)
    {
        const auto pid = static_cast<pid_t>(process.processId());
        kill(group ? -pid : pid, signal);
    }

    QTemporaryDir dir;
    QProcess process; // ends before its directory
};

// The files below dir, and their contents.
QMap<QString, QByteArray> FilesBelow(const QDir& dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(file.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// One device (password "sesam") that reads the requests for page (empty: every page) and never
// answers them.
bool StartSilentDevice(DevSim& sim, const std::string& page = {})
{
    sim.SetDiscoveryEnabled(false);
    SimDeviceConfig config;
    config.password = "sesam";
    config.httpFault = SimHttpFault::NeverAnswer;
    config.faultPage = page;
    sim.AddDevice(config);
    return sim.Start();
}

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
        QTest::addColumn<bool>("group");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1 << false;
        // The first Ctrl+C cancels (nothing waits here), the second ends the program.
        QTest::newRow("SIGINT twice") << int(SIGINT) << 2 << false;
        // From a terminal: curl is in a group of its own, yet ends with the tool.
        QTest::newRow("Ctrl+C twice in a terminal") << int(SIGINT) << 2 << true;
    }
    void terminationLeavesNoCurlAndNoFiles()
    {
        QFETCH(int, signal);
        QFETCH(int, count);
        QFETCH(bool, group);
        DevSim sim;
        QVERIFY(StartSilentDevice(sim));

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
            cli.Signal(signal, group);
            QTRY_VERIFY_WITH_TIMEOUT(
                (err += process.readAllStandardError()).contains("cancelled 0 waiting devices"), 10000);
        }
        QVERIFY(!process.waitForFinished(500)); // the running fetch goes on
        QVERIFY(Running(curl.first()));
        cli.Signal(signal, group);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QTRY_VERIFY_WITH_TIMEOUT(!Running(curl.first()), 10000);
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    // Ctrl+C during an operation on slow devices: the 16 running transfers end as usual (a
    // terminal's Ctrl+C reaches the tool's group, not its curls), every device contacted gets the
    // whole body or file, the devices not started yet get -1 and "ERROR - cancelled", and nothing
    // is left in tmp/.
    void firstInterruptCancelsWhatHasNotStarted_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("group");
        QTest::newRow("poweroff, SIGINT to the tool") << QStringLiteral("poweroff") << 40 << false;
        QTest::newRow("config-update, Ctrl+C in a terminal") << QStringLiteral("config-update") << 24 << true;
        QTest::newRow("upgrade, Ctrl+C in a terminal") << QStringLiteral("upgrade") << 24 << true;
    }
    void firstInterruptCancelsWhatHasNotStarted()
    {
        QFETCH(QString, command);
        QFETCH(int, devices);
        QFETCH(bool, group);
        constexpr int kRunning = 16; // the queue's workers
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        for (int i = 0; i < devices; ++i) {
            SimDeviceConfig config;
            config.httpFault = SimHttpFault::SlowAnswer; // answers once the whole request arrived
            config.delayMs = 2000;
            sim.AddDevice(config);
        }
        QVERIFY(sim.Start());

        CliCopy cli;
        QProcess& process = cli.process;
        QByteArray body; // what each device contacted must receive whole
        QStringList args{command};
        if (command == QStringLiteral("config-update")) {
            for (int i = 0; i < 5000; ++i)
                body += "{\"volume\": " + QByteArray::number(i) + "}\n";
            body = "[\n" + body.replace("}\n{", "},\n{") + "]\n";
        } else if (command == QStringLiteral("upgrade")) {
            body = QByteArray("7z\xbc\xaf\x27\x1c") + QByteArray(200000, 'f');
        }
        if (!body.isEmpty()) {
            QFile file(cli.dir.filePath(QStringLiteral("input")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(body) == body.size());
            args << file.fileName();
        }
        QStringList expected;
        for (int i = 0; i < devices; ++i) {
            const QString device = Address(sim, static_cast<size_t>(i));
            args << QStringLiteral("--device") << device;
            expected << device + (i < kRunning ? QStringLiteral("\t0\tOK")
                                               : QStringLiteral("\t-1\tERROR - cancelled"));
        }
        QVERIFY(cli.Start(args));
        QTRY_COMPARE_WITH_TIMEOUT(Children(process.processId(), "curl").size(), kRunning, 30000);

        cli.Signal(SIGINT, group);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1); // devices failed
        QCOMPARE(
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            expected);
        QVERIFY(process.readAllStandardError().contains(
            "cancelled " + QByteArray::number(devices - kRunning) +
            " waiting devices; the running transfers go on to their end"));
        for (int i = 0; i < devices; ++i) {
            const auto d = static_cast<size_t>(i);
            QCOMPARE(sim.Requests(d).empty(), i >= kRunning);
            if (i >= kRunning)
                continue;
            const std::vector<SimRequest> accepted = sim.AuthenticatedRequests(d);
            QCOMPARE(accepted.size(), size_t(1));
            const std::string received =
                command == QStringLiteral("upgrade") ? accepted[0].uploadData : accepted[0].body;
            QCOMPARE(QByteArray::fromStdString(received), body);
        }
        const QDir tmp = cli.Tmp();
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }

    // config-patch fetches, then posts: Ctrl+C in the fetch starts no post at all, and every
    // device says it was cancelled.
    void interruptDuringSiteFetchPostsNothing()
    {
        constexpr int kDevices = 24, kRunning = 16;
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
        QFile patch(cli.dir.filePath(QStringLiteral("patch.json")));
        QVERIFY(patch.open(QIODevice::WriteOnly) && patch.write("{\"audio\": {\"volume\": 41}}") > 0);
        patch.close();
        QStringList args{QStringLiteral("config-patch"), patch.fileName()};
        QStringList expected;
        for (int i = 0; i < kDevices; ++i) {
            args << QStringLiteral("--device") << Address(sim, static_cast<size_t>(i));
            expected << Address(sim, static_cast<size_t>(i)) + QStringLiteral("\t-1\tERROR - cancelled");
        }
        QVERIFY(cli.Start(args));
        QTRY_COMPARE_WITH_TIMEOUT(Children(cli.process.processId(), "curl").size(), kRunning, 30000);

        cli.Signal(SIGINT, true);
        QVERIFY(cli.process.waitForFinished(60000));
        QCOMPARE(cli.process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(cli.process.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 expected);
        for (int i = 0; i < kDevices; ++i)
            for (const SimRequest& r : sim.Requests(static_cast<size_t>(i)))
                QVERIFY(r.page != "config_update.php");
    }

    // The passwords stay with the tool: a running curl's environment holds none of them, and the
    // body with the password digests has no name in tmp/, neither while it is sent nor after the
    // tool was killed (kill -9 removes nothing).
    void secretsStayWithTheTool()
    {
        DevSim sim;
        QVERIFY(StartSilentDevice(sim, "auth_update.php"));

        CliCopy cli;
        QProcess& process = cli.process;
        QVERIFY(cli.Start({QStringLiteral("password"), QStringLiteral("--device"), Address(sim, 0)},
                          {QStringLiteral("LANSCOUT_WEB_PASSWORD=old-Secret"),
                           QStringLiteral("LANSCOUT_NEW_WEB_PASSWORD=new-Secret")}));
        QTRY_VERIFY_WITH_TIMEOUT(!sim.AuthenticatedRequests(0).empty(), 30000);
        const QList<int> curl = Children(process.processId(), "curl");
        QCOMPARE(curl.size(), 1);

        // The digests as the body carries them.
        const std::string prefix = "admin:" + sim.Config(0).realm + ":";
        const QList<QByteArray> digests{QByteArray::fromStdString(DevSim::Md5Hex(prefix + "old-Secret")),
                                        QByteArray::fromStdString(DevSim::Md5Hex(prefix + "new-Secret"))};
        for (const QByteArray& digest : digests)
            QVERIFY(QByteArray::fromStdString(sim.AuthenticatedRequests(0)[0].body).contains(digest));

        QFile environment(QStringLiteral("/proc/") + QString::number(curl.first()) +
                          QStringLiteral("/environ"));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        const QByteArray curlEnvironment = environment.readAll();
        QVERIFY(curlEnvironment.contains("PATH="));
        for (const char* secret : {"LANSCOUT_PASSWORD", "LANSCOUT_WEB_PASSWORD", "LANSCOUT_NEW_WEB_PASSWORD",
                                   "sesam", "old-Secret", "new-Secret"})
            QVERIFY2(!curlEnvironment.contains(secret), secret);

        const auto holdsDigest = [&digests](const QMap<QString, QByteArray>& files) {
            QStringList found;
            for (auto it = files.begin(); it != files.end(); ++it)
                for (const QByteArray& digest : digests)
                    if (it.value().contains(digest))
                        found << it.key();
            return found;
        };
        QCOMPARE(holdsDigest(FilesBelow(cli.Tmp())), QStringList());

        cli.Signal(SIGKILL, false);
        QVERIFY(process.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!Running(curl.first()), 10000);
        QCOMPARE(holdsDigest(FilesBelow(cli.Tmp())), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCliSignals)
#include "tst_CliSignals.moc"
