// lanscout-devsim as its users run it: its command line and help, the lines it prints, the devices
// it serves (real curl and a real discovery search over loopback) and how it stops.
#include "discovery/DiscoveryClient.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <utility>

namespace {

const QString kProgram = QStringLiteral(LANSCOUT_DEVSIM_PATH);

struct Finished
{
    int code = -1;
    QString out;
    QString err;
};

// For command lines that end at once; a guard against a simulator that starts serving instead.
Finished RunToEnd(const QStringList& args)
{
    QProcess process;
    process.start(kProgram, args);
    Finished run;
    if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    else
        process.kill();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A running simulator, started with args; Start waits for the line that says it serves.
class Served
{
public:
    bool Start(const QStringList& args)
    {
        process_.start(kProgram, args);
        while (!out_.contains(QStringLiteral("Ctrl+C stops\n"))) {
            if (!process_.waitForReadyRead(20000))
                return false;
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        return true;
    }

    // Sends the signal and waits for the end; the exit code, -1 for anything but a normal end.
    int StopWith(int signal)
    {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        if (!process_.waitForFinished(20000) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return process_.exitCode();
    }

    const QString& Out() const { return out_; }

    // "device N: ADDR http port P, SCHEME, user U, password ****" of every device, in order.
    QList<QRegularExpressionMatch> Devices() const
    {
        static const QRegularExpression line(
            QStringLiteral(
                "^device (\\d+): (\\S+) http port (\\d+), (digest|basic), user (\\S+), password \\*{4}$"),
            QRegularExpression::MultilineOption);
        QList<QRegularExpressionMatch> devices;
        for (auto it = line.globalMatch(out_); it.hasNext();)
            devices.append(it.next());
        return devices;
    }

    ~Served()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(20000);
        }
    }

private:
    QProcess process_;
    QString out_;
};

struct Page
{
    int status = 0;
    QByteArray body;
    QByteArray headers;
};

// One GET with curl, as the tool sends it: --anyauth, the credentials in a config on standard input.
// An empty user sends none.
Page Get(const QString& address, const QString& port, const QString& page, const QString& user = QString(),
         const QString& password = QString())
{
    QTemporaryDir dir;
    const QString headers = dir.filePath(QStringLiteral("headers"));
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-K"), QStringLiteral("-"), QStringLiteral("--anyauth"),
                QStringLiteral("-D"), headers, QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
                QStringLiteral("http://%1:%2/%3").arg(address, port, page)});
    if (!user.isEmpty())
        curl.write(QStringLiteral("user = \"%1:%2\"\n").arg(user, password).toUtf8());
    curl.closeWriteChannel();
    Page result;
    if (!curl.waitForFinished(20000))
        return result;
    QByteArray out = curl.readAllStandardOutput();
    const qsizetype split = out.lastIndexOf('\n');
    result.status = out.mid(split + 1).toInt();
    result.body = out.left(split);
    QFile file(headers);
    if (file.open(QIODevice::ReadOnly))
        result.headers = file.readAll();
    return result;
}

} // namespace

class TestDevSimProgram : public QObject
{
    Q_OBJECT
private slots:
    void helpListsEveryOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")};
        QTest::newRow("after other options, what follows unread")
            << QStringList{QStringLiteral("--devices"), QStringLiteral("3"), QStringLiteral("--help"),
                           QStringLiteral("--no-such-option")};
    }
    void helpListsEveryOption()
    {
        QFETCH(QStringList, args);
        const Finished run = RunToEnd(args);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QString());
        QVERIFY(run.out.startsWith(QStringLiteral("Usage: lanscout-devsim [options]\n")));
        const char* const options[] = {"--devices N",
                                       "--base-ip A.B.C.D",
                                       "--http-port P",
                                       "--discovery-port P",
                                       "--no-discovery",
                                       "--user NAME",
                                       "--password TEXT",
                                       "--realm TEXT",
                                       "--auth digest|basic|mixed",
                                       "--delay-ms MS",
                                       "--config [N:]FILE",
                                       "--config-set [N:]PATH=JSON",
                                       "--config-vary PATH",
                                       "--upload-reply TEXT",
                                       "--reply [N:]PAGE=TEXT",
                                       "--fault [N:]NAME[@PAGE]",
                                       "--log-lines N",
                                       "--log-file FILE",
                                       "--log-lf",
                                       "--help"};
        for (const char* option : options)
            QVERIFY2(
                run.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(option) + QLatin1Char(' ')) ||
                    run.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(option) +
                                     QLatin1Char('\n')),
                option);
        // The defaults a user relies on, and every fault name --fault takes.
        for (const char* text :
             {"(default 127.0.0.2;", "(default 5123;", "(default admin)", "(default sesam)",
              "(default \"Zovuzodez Erudu\")", "refuse-credentials", "not-found", "server-error", "close",
              "cut", "never-answer", "endless", "slow-answer", "drip"})
            QVERIFY2(run.out.contains(QString::fromLatin1(text)), text);
        for (const QString& line : run.out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 89, qPrintable(line));
    }

    void refusesBadCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message"); // the first line on standard error
        QTest::addColumn<bool>("help");       // the help follows it
        auto row = [](const char* name, const QStringList& args, const char* message, bool help = false) {
            QTest::newRow(name) << args << QStringLiteral("lanscout-devsim: ") + QString::fromUtf8(message)
                                << help;
        };
        row("value missing", {QStringLiteral("--devices")}, "--devices needs a value");
        row("no devices", {QStringLiteral("--devices"), QStringLiteral("0")}, "--devices: invalid value 0");
        row("not a number", {QStringLiteral("--http-port"), QStringLiteral("80x")},
            "--http-port: invalid value 80x");
        row("port too high", {QStringLiteral("--discovery-port"), QStringLiteral("65536")},
            "--discovery-port: invalid value 65536");
        row("delay too long", {QStringLiteral("--delay-ms"), QStringLiteral("3600001")},
            "--delay-ms: invalid value 3600001");
        row("unknown scheme", {QStringLiteral("--auth"), QStringLiteral("ntlm")},
            "--auth takes digest, basic or mixed");
        row("unreadable config", {QStringLiteral("--config"), QStringLiteral("/nonexistent/config.json")},
            "cannot read /nonexistent/config.json");
        row("not a path", {QStringLiteral("--config-set"), QStringLiteral("audio..volume=1")},
            "not a path: audio..volume (members by name joined with '.', elements as [i])");
        row("not a JSON value", {QStringLiteral("--config-set"), QStringLiteral("2:network.hostname=hall")},
            "--config-set: not a JSON value: hall (a text needs its quotes)");
        row("reply without text", {QStringLiteral("--reply"), QStringLiteral("config.php")},
            "--reply takes [N:]PAGE=TEXT");
        row("device 0", {QStringLiteral("--fault"), QStringLiteral("0:close")},
            "--fault: bad device number in 0:close");
        row("unknown fault", {QStringLiteral("--fault"), QStringLiteral("2:slow@config.php")},
            "unknown fault 'slow' (see --help)");
        row("device beyond the count",
            {QStringLiteral("--devices"), QStringLiteral("2"), QStringLiteral("--reply"),
             QStringLiteral("3:a.php=b")},
            "there is no device 3 (--devices 2)");
        row("not loopback", {QStringLiteral("--base-ip"), QStringLiteral("192.168.1.2")},
            "--base-ip must be a loopback address (127.x.x.x)");
        row("unknown option", {QStringLiteral("--device"), QStringLiteral("2")}, "unknown option --device",
            true);
        row("value after =", {QStringLiteral("--devices=2")}, "unknown option --devices=2", true);
    }
    void refusesBadCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(bool, help);
        const Finished run = RunToEnd(args);
        QCOMPARE(run.code, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), message);
        QCOMPARE(run.err.contains(QStringLiteral("Usage: lanscout-devsim")), help);
    }

    // Every option that shapes the devices, checked on what they answer.
    void servesTheDevicesItWasAskedFor()
    {
        Served sim;
        QVERIFY(sim.Start({QStringLiteral("--devices"),        QStringLiteral("3"),
                           QStringLiteral("--base-ip"),        QStringLiteral("127.0.0.20"),
                           QStringLiteral("--discovery-port"), QStringLiteral("0"),
                           QStringLiteral("--auth"),           QStringLiteral("mixed"),
                           QStringLiteral("--user"),           QStringLiteral("tech"),
                           QStringLiteral("--password"),       QStringLiteral("pw-1"),
                           QStringLiteral("--realm"),          QStringLiteral("Test Realm"),
                           QStringLiteral("--fault"),          QStringLiteral("2:not-found@config.php"),
                           QStringLiteral("--reply"),          QStringLiteral("3:poweroff.php=bye"),
                           QStringLiteral("--log-lines"),      QStringLiteral("4"),
                           QStringLiteral("--log-lf")}));
        const QList<QRegularExpressionMatch> devices = sim.Devices();
        QCOMPARE(devices.size(), 3);
        const QStringList schemes{QStringLiteral("digest"), QStringLiteral("basic"),
                                  QStringLiteral("digest")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(devices[i].captured(1).toInt(), i + 1);
            QCOMPARE(devices[i].captured(2), QStringLiteral("127.0.0.%1").arg(20 + i));
            QCOMPARE(devices[i].captured(4), schemes[i]);
            QCOMPARE(devices[i].captured(5), QStringLiteral("tech"));
        }
        QVERIFY(sim.Out().contains(QStringLiteral("serving 3 device(s); Ctrl+C stops\n")));
        auto get = [&](int device, const char* page, const QString& password = QStringLiteral("pw-1")) {
            return Get(devices[device].captured(2), devices[device].captured(3), QString::fromLatin1(page),
                       QStringLiteral("tech"), password);
        };

        const Page config = get(0, "config.php");
        QCOMPARE(config.status, 200);
        QVERIFY(config.body.trimmed().startsWith('{'));
        QCOMPARE(get(0, "config.php", QStringLiteral("sesam")).status, 401);
        const Page challenge =
            Get(devices[0].captured(2), devices[0].captured(3), QStringLiteral("config.php"));
        QCOMPARE(challenge.status, 401);
        QVERIFY2(challenge.headers.contains("Digest realm=\"Test Realm\""), challenge.headers.constData());

        QCOMPARE(get(1, "config.php").status, 404); // the fault is on that page only
        QCOMPARE(get(1, "log_raw.php").status, 200);
        const Page own = get(1, "poweroff.php"); // the reply is device 3's only
        QCOMPARE(own.status, 200);
        QVERIFY(own.body != "bye");
        const Page bye = get(2, "poweroff.php");
        QCOMPARE(bye.status, 200);
        QCOMPARE(bye.body, QByteArray("bye"));

        // Four entries, the third with two continuation lines, LF line ends.
        const Page log = get(0, "log_raw.php");
        QCOMPARE(log.status, 200);
        QVERIFY(!log.body.contains('\r'));
        QCOMPARE(log.body.count('\n'), 6);
        QVERIFY(log.body.startsWith("0 01 08:00:00.000   Event 0 of the simulated device\n"));

        QCOMPARE(sim.StopWith(SIGTERM), 0);
        QVERIFY(sim.Out().endsWith(QStringLiteral("stopping (SIGTERM)\n")));
    }

    // A site whose devices differ: a configuration for all, another for device 2, one setting on
    // device 3, and a setting that differs on every device.
    void servesEachDeviceItsConfiguration()
    {
        QTemporaryDir files;
        const QString site = files.filePath(QStringLiteral("site.json"));
        const QString hall = files.filePath(QStringLiteral("hall.json"));
        for (const auto& [path, text] :
             {std::pair{site, QByteArray(R"({"audio":{"volume":60},"network":{}})")},
              std::pair{hall, QByteArray(R"({"audio":{"volume":20},"network":{}})")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        }
        Served sim;
        QVERIFY(sim.Start({QStringLiteral("--devices"), QStringLiteral("3"), QStringLiteral("--base-ip"),
                           QStringLiteral("127.0.0.20"), QStringLiteral("--no-discovery"),
                           QStringLiteral("--config"), site, QStringLiteral("--config"),
                           QStringLiteral("2:") + hall, QStringLiteral("--config-set"),
                           QStringLiteral("3:audio.volume=40"), QStringLiteral("--config-vary"),
                           QStringLiteral("network.id")}));
        const QList<QRegularExpressionMatch> devices = sim.Devices();
        QCOMPARE(devices.size(), 3);
        const QList<QByteArray> expected = {R"({"audio":{"volume":60},"network":{"id":1}})",
                                            R"({"audio":{"volume":20},"network":{"id":2}})",
                                            R"({"audio":{"volume":40},"network":{"id":3}})"};
        for (int i = 0; i < 3; ++i) {
            const Page config =
                Get(devices[i].captured(2), devices[i].captured(3), QStringLiteral("config.php"),
                    QStringLiteral("admin"), QStringLiteral("sesam"));
            QCOMPARE(config.status, 200);
            QByteArray compact = config.body;
            compact.replace(' ', "").replace('\n', "");
            QCOMPARE(compact, expected[i]);
        }
        QCOMPARE(sim.StopWith(SIGTERM), 0);
    }

    // One responder for every device, each reply from the device's own address.
    void answersDiscoveryForEveryDevice()
    {
        Served sim;
        QVERIFY(sim.Start({QStringLiteral("--devices"), QStringLiteral("3"), QStringLiteral("--base-ip"),
                           QStringLiteral("127.0.0.20"), QStringLiteral("--discovery-port"),
                           QStringLiteral("0")}));
        const QList<QRegularExpressionMatch> devices = sim.Devices();
        QCOMPARE(devices.size(), 3);
        const QRegularExpressionMatch discovery =
            QRegularExpression(QStringLiteral("^discovery: 225\\.0\\.0\\.125:(\\d+) on loopback$"),
                               QRegularExpression::MultilineOption)
                .match(sim.Out());
        QVERIFY2(discovery.hasMatch(), qPrintable(sim.Out()));
        DiscoveryClient client;
        QCOMPARE(client.Run("", "225.0.0.125", static_cast<uint16_t>(discovery.captured(1).toUInt())),
                 DiscoveryClient::kSearchDone);
        QCOMPARE(client.devices.size(), size_t{3});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QString::fromStdString(client.devices[i].ip), devices[i].captured(2));
            QCOMPARE(QString::fromStdString(client.devices[i].httpPort), devices[i].captured(3));
        }
    }

    void stopsOnEachSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("line");
        QTest::newRow("Ctrl+C") << int(SIGINT) << QStringLiteral("stopping (SIGINT)\n");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("stopping (SIGTERM)\n");
    }
    // Also: the defaults of a plain start, a fixed HTTP port shared by the devices' addresses, and
    // no discovery line without a responder.
    void stopsOnEachSignal()
    {
        QFETCH(int, signal);
        QFETCH(QString, line);
        Served sim;
        QVERIFY(sim.Start({QStringLiteral("--devices"), QStringLiteral("2"), QStringLiteral("--http-port"),
                           QStringLiteral("8080"), QStringLiteral("--no-discovery")}));
        QVERIFY(!sim.Out().contains(QStringLiteral("discovery:")));
        const QList<QRegularExpressionMatch> devices = sim.Devices();
        QCOMPARE(devices.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(devices[i].captured(2), QStringLiteral("127.0.0.%1").arg(2 + i));
            QCOMPARE(devices[i].captured(3), QStringLiteral("8080"));
            QCOMPARE(devices[i].captured(4), QStringLiteral("digest"));
            QCOMPARE(devices[i].captured(5), QStringLiteral("admin"));
        }
        const Page config = Get(devices[1].captured(2), QStringLiteral("8080"), QStringLiteral("config.php"),
                                QStringLiteral("admin"), QStringLiteral("sesam"));
        QCOMPARE(config.status, 200);
        QCOMPARE(sim.StopWith(signal), 0);
        QVERIFY(sim.Out().endsWith(line));
    }
};

QTEST_GUILESS_MAIN(TestDevSimProgram)
#include "tst_DevSimProgram.moc"
