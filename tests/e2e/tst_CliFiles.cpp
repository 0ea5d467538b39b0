// The files lanscout-cli reads, runs and writes, as other users and odd targets meet them: a program
// folder that others may write, a planted link at the log, a device node or pipe as --out, a
// missing output folder, a signal while logs are written, a site of large logs, and device texts
// that attack the reader of the output.
#include "DevSim.h"
#include "devices/SelectedDevs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <json/json.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct CliRun
{
    int code = -1;
    QByteArray out;
    QString err;
};

QProcessEnvironment CliEnvironment(const QString& runtimeDir = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
    if (!runtimeDir.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

CliRun Finish(QProcess& process)
{
    CliRun run;
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun Cli(const QStringList& args, const QString& program = QStringLiteral(LANSCOUT_CLI_PATH),
           const QString& runtimeDir = QString())
{
    QProcess process;
    process.setProcessEnvironment(CliEnvironment(runtimeDir));
    process.start(program, args);
    return Finish(process);
}

QString Address(const DevSim& sim, size_t device)
{
    return QString::fromStdString(sim.Ip(device) + ":" + std::to_string(sim.HttpPort(device)));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Runs a shell command as the other user of the tests: nobody when the tests run as root, else this
// user (whose files in a folder that others may write stand for theirs just as well).
bool AsOtherUser(const QString& command)
{
    QStringList args{QStringLiteral("-c"), command};
    QString program = QStringLiteral("sh");
    if (geteuid() == 0) {
        args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"), QStringLiteral("sh")} +
               args;
        program = QStringLiteral("setpriv");
    }
    return QProcess::execute(program, args) == 0;
}

mode_t Mode(const QString& path)
{
    struct stat st
    {
    };
    return lstat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode : 0;
}

// The new files of AtomicFile in dir ("NAME.log.PID.XXXXXX").
QStringList PartialLogs(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.log.*")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestCliFiles : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    DevSim sim; // one device with the default configuration and log

    QString Path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        sim.SetDiscoveryEnabled(false);
        sim.SetBaseIp("127.0.6.2");
        sim.AddDevice();
        QVERIFY2(sim.Start(), sim.LastError().c_str());
    }

    // A copy of the tool in a folder that others may write: the curl another user put beside it
    // never runs (it would leave a marker), the real one on PATH does the transfer, and no file of
    // the run (tmp/, settings, log) goes into that folder. The log line says why.
    void untrustedProgramFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("world-writable") << QStringLiteral("0777");
        QTest::newRow("world-writable, sticky") << QStringLiteral("1777");
        QTest::newRow("group-writable") << QStringLiteral("0770");
        QTest::newRow("another user's") << QStringLiteral("foreign");
    }
    void untrustedProgramFolder()
    {
        QFETCH(QString, kind);
        if (kind == QStringLiteral("foreign") && geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir shared;
        QTemporaryDir runtime;
        const QString cli = shared.filePath(QStringLiteral("lanscout-cli"));
        QVERIFY(QFile::copy(QStringLiteral(LANSCOUT_CLI_PATH), cli));
        const QByteArray folder = shared.path().toLocal8Bit();
        QCOMPARE(
            chmod(folder.constData(), kind == QStringLiteral("foreign") ? 0755 : kind.toUInt(nullptr, 8)), 0);
        if (kind == QStringLiteral("foreign"))
            QCOMPARE(chown(folder.constData(), 65534, 65534), 0);
        // Planted by another user where others may write; by the group member or the folder's owner
        // (this test) where only they may.
        if (kind == QStringLiteral("0777") || kind == QStringLiteral("1777")) {
            QVERIFY(AsOtherUser(QStringLiteral("printf '#!/bin/sh\\ntouch %1/ran\\nexit 7\\n' > %1/curl && "
                                               "chmod 755 %1/curl")
                                    .arg(shared.path())));
        } else {
            QVERIFY(WriteAll(shared.filePath(QStringLiteral("curl")),
                             "#!/bin/sh\ntouch " + folder + "/ran\nexit 7\n"));
            QCOMPARE(chmod(shared.filePath(QStringLiteral("curl")).toLocal8Bit().constData(), 0755), 0);
        }
        const QString log = runtime.filePath(QStringLiteral("run.log"));

        const CliRun run = Cli({QStringLiteral("config-fetch"), QStringLiteral("--device"), Address(sim, 0),
                                QStringLiteral("--log"), log},
                               cli, runtime.path());
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.startsWith('{'));
        QVERIFY(!QFile::exists(shared.filePath(QStringLiteral("ran"))));
        QVERIFY(!QFile::exists(shared.filePath(QStringLiteral("tmp"))));
        const QString logged = QString::fromUtf8(ReadAll(log));
        QVERIFY2(logged.contains(QStringLiteral("Files in the user's directories (") + shared.path() +
                                 QLatin1Char('/')) &&
                     logged.contains(QStringLiteral("files and programs are not trusted")),
                 qPrintable(logged));
        QVERIFY2(!logged.contains(shared.filePath(QStringLiteral("curl"))), qPrintable(logged));
    }

    // --log never follows a link planted at its name (the file behind it stays as it was) and never
    // writes into anything but a regular file; a new log is the owner's alone.
    void logFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("new file") << QStringLiteral("new") << 0;
        QTest::newRow("link to another file") << QStringLiteral("link") << 2;
        QTest::newRow("link to a missing file") << QStringLiteral("dangling") << 2;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << 2;
    }
    void logFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("cli.log"));
        const QString victim = logs.filePath(QStringLiteral("victim"));
        if (kind == QStringLiteral("link")) {
            QVERIFY(WriteAll(victim, "victim's\n"));
            QVERIFY(QFile::link(victim, log));
        } else if (kind == QStringLiteral("dangling")) {
            QVERIFY(QFile::link(victim, log));
        } else if (kind == QStringLiteral("fifo")) {
            QCOMPARE(mkfifo(log.toLocal8Bit().constData(), 0600), 0);
        }
        const CliRun run = Cli({QStringLiteral("config-fetch"), QStringLiteral("--device"), Address(sim, 0),
                                QStringLiteral("--log"), log});
        QCOMPARE(run.code, code);
        if (code == 0) {
            QVERIFY(ReadAll(log).contains("cmd = "));
            QCOMPARE(Mode(log) & 07777, mode_t(0600));
            return;
        }
        QCOMPARE(run.err, QStringLiteral("lanscout-cli: cannot open log file ") + log +
                              QStringLiteral(": it is a link or not a regular file (a log is never written "
                                             "through one)\n"));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(ReadAll(victim), kind == QStringLiteral("link") ? QByteArray("victim's\n") : QByteArray());
        QCOMPARE(QFile::exists(victim), kind == QStringLiteral("link"));
    }

    // --out at a device or a pipe is written through and stays what it was; a link that the user
    // made to one is followed (a link planted by someone else is replaced: tst_Cli).
    void outToDeviceOrPipe_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("link to a FIFO") << QStringLiteral("link");
        QTest::newRow("standard output") << QStringLiteral("stdout");
        QTest::newRow("null device node") << QStringLiteral("null");
    }
    void outToDeviceOrPipe()
    {
        QFETCH(QString, kind);
        if (kind == QStringLiteral("null") && geteuid() != 0)
            QSKIP("making a device node needs root");
        QTemporaryDir nodes;
        const QString fifo = nodes.filePath(QStringLiteral("fifo"));
        QString out = fifo;
        int reader = -1;
        if (kind == QStringLiteral("fifo") || kind == QStringLiteral("link")) {
            QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
            reader = open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
            if (kind == QStringLiteral("link")) {
                out = nodes.filePath(QStringLiteral("to-fifo"));
                QVERIFY(QFile::link(fifo, out));
            }
        } else if (kind == QStringLiteral("stdout")) {
            out = nodes.filePath(QStringLiteral("stdout"));
            QVERIFY(QFile::link(QStringLiteral("/proc/self/fd/1"), out));
        } else {
            out = nodes.filePath(QStringLiteral("null"));
            QCOMPARE(mknod(out.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        const mode_t before = Mode(out);

        const CliRun run = Cli({QStringLiteral("config-fetch"), QStringLiteral("--device"), Address(sim, 0),
                                QStringLiteral("--out"), out});
        QCOMPARE(run.code, 0);
        QCOMPARE(Mode(out), before);
        const QByteArray config = QByteArray::fromStdString(sim.Config(0).configJson);
        if (reader >= 0) {
            char buffer[65536];
            const ssize_t n = read(reader, buffer, sizeof(buffer));
            close(reader);
            QVERIFY(n > 0);
            QCOMPARE(QByteArray(buffer, static_cast<qsizetype>(n)).trimmed(), config.trimmed());
        } else if (kind == QStringLiteral("stdout")) {
            QCOMPARE(run.out.trimmed(), config.trimmed());
        }
        QCOMPARE(QDir(nodes.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 kind == QStringLiteral("link") ? 2 : 1);
    }

    // The README's own example: log-fetch into a folder that is not there yet makes it, with its
    // missing parents, owner only.
    void logFetchMakesOutDir()
    {
        QTemporaryDir base;
        const QString outDir = base.filePath(QStringLiteral("site-a/logs/"));
        const CliRun run = Cli({QStringLiteral("log-fetch"), QStringLiteral("--device"), Address(sim, 0),
                                QStringLiteral("--out-dir"), outDir});
        QCOMPARE(run.code, 0);
        for (const QString& made : {base.filePath(QStringLiteral("site-a")), outDir})
            QCOMPARE(Mode(made) & 07777, mode_t(0700));
        const QString file = outDir +
                             QString::fromStdString(sim.Ip(0) + "_" + std::to_string(sim.HttpPort(0))) +
                             QStringLiteral(".log");
        QCOMPARE(ReadAll(file),
                 QByteArray::fromStdString(sim.Config(0).rawLog).replace("\r\n", "\n").replace("\n", "\r\n"));
    }

    // What a killed run left in the output folder goes at the next run: only the tool's own new
    // files ("NAME.log.PID.XXXXXX") of this user whose process is gone.
    void staleLogsAreSwept()
    {
        QTemporaryDir out;
        const pid_t gone = fork();
        if (gone == 0)
            _exit(0);
        QVERIFY(gone > 0);
        waitpid(gone, nullptr, 0);
        const QString dead = QString::number(gone);
        const QStringList left{QStringLiteral("a.log.") + dead + QStringLiteral(".Ab12cD")};
        const QStringList kept{QStringLiteral("b.log.") + QString::number(getpid()) +
                                   QStringLiteral(".Ab12cD"),
                               QStringLiteral("notes.") + dead + QStringLiteral(".backup"),
                               QStringLiteral("c.json.") + dead + QStringLiteral(".Ab12cD")};
        for (const QString& name : left + kept)
            QVERIFY(WriteAll(out.filePath(name), "partial"));
        QStringList expected = kept;
        if (geteuid() == 0) {
            const QString foreign = QStringLiteral("d.log.") + dead + QStringLiteral(".Ab12cD");
            QVERIFY(WriteAll(out.filePath(foreign), "theirs"));
            QCOMPARE(chown(out.filePath(foreign).toLocal8Bit().constData(), 65534, 65534), 0);
            expected << foreign;
        }
        const QString fetched = QString::fromStdString(sim.Ip(0) + "_" + std::to_string(sim.HttpPort(0))) +
                                QStringLiteral(".log");
        expected << fetched;
        const CliRun run = Cli({QStringLiteral("log-fetch"), QStringLiteral("--device"), Address(sim, 0),
                                QStringLiteral("--out-dir"), out.path()});
        QCOMPARE(run.code, 0);
        QStringList found = QDir(out.path()).entryList(QDir::Files);
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // SIGTERM while the logs are being written: the run ends, and no half-written log stays (the
    // logs finished before stay whole).
    void terminationLeavesNoPartialLogs()
    {
        constexpr int kDevices = 6;
        DevSim site;
        site.SetDiscoveryEnabled(false);
        site.SetBaseIp("127.0.7.2");
        for (int i = 0; i < kDevices; ++i) {
            SimDeviceConfig config;
            config.rawLog = std::string(size_t{48} << 20, '\n');
            site.AddDevice(config);
        }
        QVERIFY2(site.Start(), site.LastError().c_str());
        QTemporaryDir out;
        const int watch = inotify_init1(IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, out.path().toLocal8Bit().constData(), IN_CREATE) >= 0);

        QStringList args{QStringLiteral("log-fetch"), QStringLiteral("--out-dir"), out.path()};
        for (size_t d = 0; d < kDevices; ++d)
            args << QStringLiteral("--device") << Address(site, d);
        QProcess process;
        process.setProcessEnvironment(CliEnvironment());
        process.start(QStringLiteral(LANSCOUT_CLI_PATH), args);
        QVERIFY(process.waitForStarted());
        // The first new file: a log is being written now.
        bool writing = false;
        while (!writing) {
            pollfd ready{watch, POLLIN, 0};
            QVERIFY2(poll(&ready, 1, 120000) == 1, "no log was written");
            alignas(inotify_event) char events[4096];
            const ssize_t n = read(watch, events, sizeof(events));
            QVERIFY(n > 0);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                writing = writing || (event->len > 0 && QByteArray(event->name).contains(".log."));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        close(watch);
        kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 128 + SIGTERM);
        QCOMPARE(PartialLogs(out.path()), QStringList());
        for (const QString& log : QDir(out.path()).entryList(QDir::Files))
            QCOMPARE(QFileInfo(out.filePath(log)).size(), qint64{96} << 20);
    }

    // Texts that attack the reader of the output, as a device's name in a list file and as a
    // device's reply (an upload's status is the reply): a spreadsheet runs formulas, a terminal obeys
    // escape sequences, a JSON reader fails on bytes that are not UTF-8.
    void hostileTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("csv");  // the CSV field of the name and of the status
        QTest::addColumn<QByteArray>("line"); // the status on a result line; the JSON holds the text
        QTest::addColumn<QString>("json");    // as characters (a stray byte as its Latin-1 one)
        QTest::newRow("formula") << QByteArray("=HYPERLINK(\"http://x\",\"y\")")
                                 << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")
                                 << QByteArray("=HYPERLINK(\"http://x\",\"y\")")
                                 << QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
        QTest::newRow("plus") << QByteArray("+41 55") << QByteArray("'+41 55") << QByteArray("+41 55")
                              << QStringLiteral("+41 55");
        QTest::newRow("minus") << QByteArray("-2+3") << QByteArray("'-2+3") << QByteArray("-2+3")
                               << QStringLiteral("-2+3");
        QTest::newRow("at") << QByteArray("@SUM(A1)") << QByteArray("'@SUM(A1)") << QByteArray("@SUM(A1)")
                            << QStringLiteral("@SUM(A1)");
        QTest::newRow("escape sequences")
            << QByteArray("\x1b]0;owned\x07\x1b[2Jx\x9b") << QByteArray("\\x1b]0;owned\\x07\\x1b[2Jx\\x9b")
            << QByteArray("\\x1b]0;owned\\x07\\x1b[2Jx\\x9b")
            << QStringLiteral("\x1b]0;owned\x07\x1b[2Jx\u009b");
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xff") << QByteArray("caf\xc3\xa9 \xc3\xbf")
                                   << QByteArray("caf\xc3\xa9 \xc3\xbf")
                                   << QStringLiteral("caf\u00e9 \u00ff");
    }
    void hostileTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, csv);
        QFETCH(QByteArray, line);
        QFETCH(QString, json);
        sim.Modify(0, [&text](SimDeviceConfig& config) {
            config.pageReplies["upgrade_gong.php"] = text.toStdString();
        });
        SelectedDevs devs;
        SelectedDev dev;
        dev.devInfo.ip = sim.Ip(0);
        dev.devInfo.httpPort = std::to_string(sim.HttpPort(0));
        dev.devInfo.devName = text.toStdString();
        dev.password = "sesam";
        devs.Add(dev);
        const QString list = Path(QStringLiteral("hostile.json"));
        QCOMPARE(devs.SaveToFile(list.toStdString()), SelectedDevs::kListSaved);
        const QString gong = Path(QStringLiteral("gong.wav"));
        QVERIFY(WriteAll(gong, "RIFF"));
        const QStringList upload{QStringLiteral("gong-upload"), QStringLiteral("--devices"), list, gong};
        const QByteArray address = Address(sim, 0).toUtf8();

        const CliRun csvRun = Cli(upload + QStringList{QStringLiteral("--csv")});
        QCOMPARE(csvRun.code, 0);
        QCOMPARE(csvRun.out, "ip,httpPort,serialNumber,devName,result,status\r\n" +
                                 QByteArray(address).replace(':', ',') + ",," + csv + ",0," + csv + "\r\n");

        const CliRun lineRun = Cli(upload);
        QCOMPARE(lineRun.code, 0);
        QCOMPARE(lineRun.out, address + "\t0\t" + line + "\n");

        const CliRun jsonRun = Cli(upload + QStringList{QStringLiteral("--json")});
        QCOMPARE(jsonRun.code, 0);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(jsonRun.out);
        QVERIFY2(!utf8.hasError(), jsonRun.out.constData());
        Json::Value results;
        QVERIFY(Json::Reader().parse(jsonRun.out.toStdString(), results));
        QCOMPARE(QString::fromStdString(results[0]["status"].asString()), json + QStringLiteral("\r\n"));
        QVERIFY(!decoded.isEmpty());
        sim.Modify(0, [](SimDeviceConfig& config) { config.pageReplies.clear(); });
    }

    // config-fetch shows a configuration on a terminal without its control characters, and writes
    // it exactly into a pipe (or a file).
    void configFetchToTerminal()
    {
        const std::string config = "{\"name\": \"x\x1b]0;owned\x07\"}\n";
        sim.Modify(0, [&config](SimDeviceConfig& c) { c.configJson = config; });
        const QStringList fetch{QStringLiteral("config-fetch"), QStringLiteral("--device"), Address(sim, 0)};
        const CliRun piped = Cli(fetch);
        QCOMPARE(piped.code, 0);
        QCOMPARE(piped.out, QByteArray::fromStdString(config));

        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        QProcess process;
        process.setStandardOutputFile(QString::fromLatin1(ptsname(master)));
        process.setProcessEnvironment(CliEnvironment());
        process.start(QStringLiteral(LANSCOUT_CLI_PATH), fetch);
        const CliRun run = Finish(process);
        QCOMPARE(run.code, 0);
        QByteArray terminal;
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof(buffer))) > 0;) // to EIO: the terminal's end
            terminal.append(buffer, n);
        close(master);
        // The terminal turns the line feed into CR LF.
        QCOMPARE(terminal, QByteArray("{\"name\": \"x\\x1b]0;owned\\x07\"}\r\n"));
        sim.Modify(0, [](SimDeviceConfig& c) { c.configJson = SimDeviceConfig::DefaultConfigJson(); });
    }

    // A site of twelve devices, each sending a 64 MB log of line feeds: each log goes to its file as
    // its transfer ends, converted while it is written, so the tool's memory stays far below one
    // such log converted (128 MB), let alone the site's.
    void logFetchMemory()
    {
        constexpr int kDevices = 12;
        constexpr size_t kLogBytes = size_t{64} << 20;
        DevSim site;
        site.SetDiscoveryEnabled(false);
        site.SetBaseIp("127.0.8.2");
        for (int i = 0; i < kDevices; ++i)
            site.AddDevice();
        QVERIFY2(site.Start(), site.LastError().c_str());
        QTemporaryDir out;

        // The tool is started while this process is small (a child's peak counts what it shared
        // with its parent before it started the program) and waits for its password until the
        // devices hold their logs.
        std::vector<std::string> args{LANSCOUT_CLI_PATH,        "log-fetch",       "--out-dir",
                                      out.path().toStdString(), "--password-file", "/dev/stdin"};
        for (size_t d = 0; d < kDevices; ++d) {
            args.emplace_back("--device");
            args.push_back(Address(site, d).toStdString());
        }
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v)
            if (!QByteArray(*v).startsWith("LANSCOUT_"))
                variables.emplace_back(*v);
        std::vector<char*> envp;
        envp.reserve(variables.size() + 1);
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        int password[2] = {-1, -1};
        QCOMPARE(pipe2(password, O_CLOEXEC), 0);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        QVERIFY(null >= 0);
        // fork, not a spawn that shares this process's memory until exec: the child's peak would
        // then start from this process's own.
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(password[0], STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        QVERIFY(pid > 0);
        close(null);
        close(password[0]);
        for (size_t d = 0; d < kDevices; ++d)
            site.Modify(d, [](SimDeviceConfig& config) { config.rawLog = std::string(kLogBytes, '\n'); });
        QCOMPARE(write(password[1], "sesam\n", 6), ssize_t{6});
        close(password[1]);
        int status = 0;
        rusage usage{};
        QCOMPARE(wait4(pid, &status, 0, &usage), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        const QStringList logs = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(logs.size(), kDevices);
        for (const QString& log : logs)
            QCOMPARE(QFileInfo(out.filePath(log)).size(), qint64(2 * kLogBytes));
        const long peakMiB = usage.ru_maxrss / 1024; // kilobytes
        QVERIFY2(peakMiB < 300, qPrintable(QStringLiteral("peak %1 MiB").arg(peakMiB)));
    }
};

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_CliFiles.moc"
