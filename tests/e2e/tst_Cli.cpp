#include "devices/SelectedDevs.h"

#include "DevSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <json/json.h>

#include <map>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

// environment: more variables, "NAME=VALUE" each.
QProcess* StartCli(const QStringList& args, const QString& password, const QStringList& environment = {})
{
    auto* process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANSCOUT_PASSWORD", "LANSCOUT_WEB_PASSWORD", "LANSCOUT_NEW_WEB_PASSWORD"})
        env.remove(QString::fromLatin1(name));
    if (!password.isNull())
        env.insert(QStringLiteral("LANSCOUT_PASSWORD"), password);
    for (const QString& variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(LANSCOUT_CLI_PATH), args);
    return process;
}

// A guard against a hung tool, not a measure of its speed.
CliRun Finish(QProcess* process)
{
    CliRun run;
    if (process->waitForFinished(300000) && process->exitStatus() == QProcess::NormalExit)
        run.code = process->exitCode();
    run.out = QString::fromUtf8(process->readAllStandardOutput());
    run.err = QString::fromUtf8(process->readAllStandardError());
    delete process;
    return run;
}

CliRun Cli(const QStringList& args, const QString& password = QStringLiteral("sesam"),
           const QStringList& environment = {})
{
    return Finish(StartCli(args, password, environment));
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

Json::Value ParseJson(const QString& text)
{
    Json::Value value;
    Json::Reader reader;
    if (!reader.parse(text.toStdString(), value))
        return Json::Value();
    return value;
}

QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

enum Device : size_t
{
    Good,
    WrongPassword,
    HtmlPage,
    Status3,
    FetchOnly,
    LoginPage, // refuses the credentials with an HTML page
};

// The devices of the maintenance commands (gong, upgrade, power off, password), one per answer.
enum OpDevice : size_t
{
    OpOk,
    OpEmpty,     // every page answers nothing
    OpClosed,    // closes without an answer (curl 52), as a device that switches off
    OpCut,       // reply cut short (curl 18)
    OpStatusMsg, // {"status":1,"msg":"x"}
    OpStatus1,   // {"status":1}
    OpHtml,      // a 404 page
    OpSlow,      // takes its time before it answers (a device writing the upload to flash)
    OpRefused,   // not a device: nothing listens (curl 7)
};

const char* const kMaintenancePages[] = {"upgrade_gong.php", "upgrade.php", "delete_gong.php", "poweroff.php",
                                         "auth_update.php"};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    DevSim sim;   // the devices above, in that order
    DevSim opSim; // the OpDevice devices, in that order
    QString mixedList, wrongFirstList, emptyList, notAList, configFile;

    QString Target(size_t device) const
    {
        return Text(sim.Ip(device) + ":" + std::to_string(sim.HttpPort(device)));
    }

    QString OpTarget(size_t device) const
    {
        if (device == OpRefused)
            return QStringLiteral("127.0.0.1:9");
        return Text(opSim.Ip(device) + ":" + std::to_string(opSim.HttpPort(device)));
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QString WriteFile(const char* name, const QByteArray& data) const
    {
        QFile file(Path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return file.fileName();
    }

    // A device list file as the desktop tool saves it.
    QString WriteList(const char* name, const std::vector<size_t>& devices, const std::string& password) const
    {
        SelectedDevs devs;
        for (size_t d : devices) {
            SelectedDev dev;
            dev.devInfo.ip = sim.Ip(d);
            dev.devInfo.httpPort = std::to_string(sim.HttpPort(d));
            dev.password = password;
            devs.Add(dev);
        }
        return devs.SaveToFile(Path(name).toStdString()) == 0 ? Path(name) : QString();
    }

    size_t RequestCount() const
    {
        size_t count = 0;
        for (size_t d = 0; d < sim.DeviceCount(); ++d)
            count += sim.Requests(d).size();
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(LANSCOUT_CLI_PATH)));
        sim.SetDiscoveryEnabled(false);
        sim.SetBaseIp("127.0.1.2");
        SimDeviceConfig good, wrongPassword, html, status3, fetchOnly, loginPage;
        loginPage.password = "other";
        loginPage.unauthorizedPage = "<html><body><h1>401 Unauthorized</h1></body></html>\n";
        wrongPassword.password = "other";
        html.httpFault = SimHttpFault::NotFound404;
        status3.configUpdateReply = "{\"status\":3}";
        fetchOnly.configJson = "{\n   \"volume\": 7\n}\n";
        for (const SimDeviceConfig& cfg : {good, wrongPassword, html, status3, fetchOnly, loginPage})
            sim.AddDevice(cfg);
        QVERIFY2(sim.Start(), sim.LastError().c_str());

        opSim.SetDiscoveryEnabled(false);
        opSim.SetBaseIp("127.0.3.2");
        for (size_t d = OpOk; d < OpRefused; ++d) {
            SimDeviceConfig cfg;
            for (const char* page : kMaintenancePages) {
                if (d == OpEmpty)
                    cfg.pageReplies[page] = "";
                if (d == OpStatusMsg)
                    cfg.pageReplies[page] = "{\"status\":1,\"msg\":\"x\"}";
                if (d == OpStatus1)
                    cfg.pageReplies[page] = "{\"status\":1}";
            }
            cfg.httpFault = d == OpClosed ? SimHttpFault::CloseWithoutReply
                            : d == OpCut  ? SimHttpFault::CutShort
                            : d == OpHtml ? SimHttpFault::NotFound404
                            : d == OpSlow ? SimHttpFault::SlowAnswer
                                          : SimHttpFault::None;
            cfg.delayMs = 300;
            opSim.AddDevice(cfg);
        }
        QVERIFY2(opSim.Start(), opSim.LastError().c_str());

        // The list files carry the right password for every device: the one that differs is the
        // device's own.
        mixedList = WriteList("mixed.json", {Good, WrongPassword, HtmlPage, Status3}, "sesam");
        wrongFirstList = WriteList("wrong-first.json", {WrongPassword, FetchOnly}, "sesam");
        emptyList = WriteFile("empty.json", "{\"Devs\": []}");
        notAList = WriteFile("not-a-list.json", "{\"Devs\": 5}");
        configFile = WriteFile("config.json", "{\"volume\": 3}\n");
        QVERIFY(!mixedList.isEmpty() && !wrongFirstList.isEmpty() && !emptyList.isEmpty());
        QVERIFY(!notAList.isEmpty() && !configFile.isEmpty());
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("overview") << QStringList{QStringLiteral("--help")}
                                  << QStringList{QStringLiteral("discover"), QStringLiteral("config-fetch"),
                                                 QStringLiteral("config-update")};
        QTest::newRow("discover") << QStringList{QStringLiteral("discover"), QStringLiteral("--help")}
                                  << QStringList{QStringLiteral("--bind ADDR"), QStringLiteral("225.0.0.125"),
                                                 QStringLiteral("5123")};
        for (const char* command : {"config-fetch", "config-update"})
            QTest::newRow(command) << QStringList{QString::fromLatin1(command), QStringLiteral("--help")}
                                   << QStringList{QStringLiteral("--devices LIST.json"),
                                                  QStringLiteral("LANSCOUT_PASSWORD"),
                                                  QStringLiteral("There is no --password option")};
    }

    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, mentions);
        const CliRun run = Cli(args);
        QCOMPARE(run.code, 0);
        QVERIFY(run.err.isEmpty());
        for (const QString& text : mentions)
            QVERIFY2(run.out.contains(text), qPrintable(text));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("message");
        const QString good = Target(Good);
        const auto row = [](const char* name, const QStringList& args, const char* message,
                            bool withPassword = true) {
            QTest::newRow(name) << args << withPassword << QString::fromLatin1(message);
        };
        const QString dev = QStringLiteral("--device");
        row("no command", {}, "no command given");
        row("unknown command", {QStringLiteral("frobnicate")}, "unknown command 'frobnicate'");
        row("unknown option", {QStringLiteral("discover"), QStringLiteral("--frob")},
            "unknown option --frob");
        row("password option",
            {QStringLiteral("config-update"), dev, good, QStringLiteral("--password=secret"), configFile},
            "unknown option --password (passwords are never taken");
        row("missing value", {QStringLiteral("discover"), QStringLiteral("--port")},
            "option --port needs a value");
        row("bad discovery port",
            {QStringLiteral("discover"), QStringLiteral("--port"), QStringLiteral("70000")},
            "bad port '70000'");
        row("device without port", {QStringLiteral("config-fetch"), dev, Text(sim.Ip(Good))}, "bad device '");
        row("device port 0", {QStringLiteral("config-fetch"), dev, Text(sim.Ip(Good)) + QStringLiteral(":0")},
            "bad port in device '");
        row("both targets",
            {QStringLiteral("config-fetch"), dev, good, QStringLiteral("--devices"), mixedList},
            "give either --devices or --device, not both");
        row("no target", {QStringLiteral("config-fetch")}, "no target");
        row("user with list",
            {QStringLiteral("config-fetch"), QStringLiteral("--devices"), mixedList, QStringLiteral("--user"),
             QStringLiteral("bob")},
            "apply to --device targets only");
        row("no password", {QStringLiteral("config-fetch"), dev, good}, "no password for --device targets",
            false);
        row("unreadable password file",
            {QStringLiteral("config-fetch"), dev, good, QStringLiteral("--password-file"), Path("missing")},
            "cannot read password file");
        row("missing FILE", {QStringLiteral("config-update"), dev, good}, "missing FILE");
        row("unreadable FILE", {QStringLiteral("config-update"), dev, good, Path("missing.json")},
            "cannot read ");
        row("not a device list",
            {QStringLiteral("config-update"), QStringLiteral("--devices"), notAList, configFile},
            "cannot load device list file");
        row("empty device list", {QStringLiteral("config-fetch"), QStringLiteral("--devices"), emptyList},
            "Selected devices: No device is selected.");
        // A list file's texts reach the terminal without their control characters.
        const QString escapes = WriteFile(
            "escapes.json",
            "{\"Devs\": [{\"DevInfo\": {\"ip\": \"127.0.1.2\", \"httpPort\": \"\\u001b]0;x\\u0007\"}}]}");
        row("escape sequence in a list file",
            {QStringLiteral("config-fetch"), QStringLiteral("--devices"), escapes},
            "Invalid port (\\x1b]0;x\\x07) for selected device #1");
        row("directory as password file",
            {QStringLiteral("config-fetch"), dev, good, QStringLiteral("--password-file"), dir.path()},
            "cannot read password file");
        // Larger than any device would take: refused before a byte is read (the files are sparse).
        QFile big(Path("big"));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize((qint64{64} << 20) + 1));
        big.close();
        row("big password file",
            {QStringLiteral("config-fetch"), dev, good, QStringLiteral("--password-file"), big.fileName()},
            "password file ");
        row("big device list", {QStringLiteral("config-fetch"), QStringLiteral("--devices"), big.fileName()},
            "is larger than 64 MiB");
        row("big FILE", {QStringLiteral("config-update"), dev, good, big.fileName()},
            "is larger than 64 MiB");
        row("FILE not JSON",
            {QStringLiteral("config-update"), dev, good, WriteFile("page.html", "<html></html>\n")},
            "page.html is not a JSON text (--force posts it anyway)");
        const QString gong = WriteFile("usage.wav", "RIFF");
        row("missing upload file", {QStringLiteral("gong-upload"), dev, good, Path("missing.wav")},
            "missing.wav (no such file)");
        row("directory as upload file", {QStringLiteral("upgrade"), dev, good, dir.path()}, "cannot read ");
        row("upload without FILE", {QStringLiteral("upgrade"), dev, good},
            "missing FILE: the firmware archive");
        row("two gong paths", {QStringLiteral("gong-delete"), dev, good, gong, gong}, "unexpected argument");
        row("web password option",
            {QStringLiteral("password"), dev, good, QStringLiteral("--new-web-password=secret")},
            "(passwords are never taken from the command line: use --web-password-file");
        row("no web passwords", {QStringLiteral("password"), dev, good}, "no web passwords: give");
        row("one-line web password file",
            {QStringLiteral("password"), dev, good, QStringLiteral("--web-password-file"),
             WriteFile("one-line", "secret\n")},
            "needs two lines");
        row("log-fetch without --out-dir", {QStringLiteral("log-fetch"), dev, good}, "missing --out-dir DIR");
        // A missing directory is made (tst_CliFiles); one below a file cannot be.
        row("log-fetch to a directory below a file",
            {QStringLiteral("log-fetch"), dev, good, QStringLiteral("--out-dir"),
             configFile + QStringLiteral("/logs")},
            "cannot write to directory ");
        row("--json with --csv",
            {QStringLiteral("poweroff"), dev, good, QStringLiteral("--json"), QStringLiteral("--csv")},
            "give either --json or --csv, not both");
        row("unusable --out",
            {QStringLiteral("config-fetch"), dev, good, QStringLiteral("--out"), Path("no/such/dir")},
            "cannot write ");
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, withPassword);
        QFETCH(QString, message);
        const size_t requestsBefore = RequestCount();
        const CliRun run = Cli(args, withPassword ? QStringLiteral("sesam") : QString());
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("secret")));
        QVERIFY(!run.err.contains(QChar(0x1b)));
        QCOMPARE(RequestCount(), requestsBefore);
    }

    // A pipe serves as password file, so that a secret needs neither the environment nor a file.
    void passwordFromPipe()
    {
        QProcess* process =
            StartCli({QStringLiteral("config-fetch"), QStringLiteral("--device"), Target(Good),
                      QStringLiteral("--password-file"), QStringLiteral("/dev/stdin")},
                     QString());
        QVERIFY(process->waitForStarted());
        process->write("sesam\n");
        process->closeWriteChannel();
        const CliRun run = Finish(process);
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    }

    void discover()
    {
        DevSim found;
        found.SetDiscoveryPort(0);
        const std::vector<std::pair<std::string, std::string>> devices = {{"127.0.0.20", "Hall A"},
                                                                          {"127.0.0.3", "Lobby"}};
        for (const auto& [ip, description] : devices) {
            SimDeviceConfig cfg;
            cfg.ip = ip;
            cfg.discoveryInfo["devName"] = "RX-" + ip.substr(8);
            cfg.discoveryInfo["sn"] = 1000 + std::stoi(ip.substr(8));
            cfg.discoveryInfo["appVersion"] = "2.1";
            cfg.discoveryInfo["buildTimestamp"] = "2024-05-01 10:00";
            cfg.discoveryInfo["buildType"] = "release";
            cfg.discoveryInfo["description"] = description;
            cfg.discoveryInfo["httpPort"] = 8080;
            cfg.discoveryInfo["cpuSerial"] = "c0ffee";
            cfg.discoveryInfo["MAC"] = "00:11:22:33:44:55";
            found.AddDevice(cfg);
        }
        QVERIFY2(found.Start(), found.LastError().c_str());
        const QString port = QString::number(found.DiscoveryPort());

        const CliRun table = Cli({QStringLiteral("discover"), QStringLiteral("--port"), port});
        QCOMPARE(table.code, 0);
        QVERIFY(table.err.isEmpty());
        QCOMPARE(table.out, QStringLiteral("IP          Type   Serial #  Description  FW   Build timestamp   "
                                           "Build type  HTTP port  MAC\n"
                                           "127.0.0.20  RX-20  1020      Hall A       2.1  2024-05-01 10:00  "
                                           "release     8080       00:11:22:33:44:55\n"
                                           "127.0.0.3   RX-3   1003      Lobby        2.1  2024-05-01 10:00  "
                                           "release     8080       00:11:22:33:44:55\n"));

        const CliRun json =
            Cli({QStringLiteral("discover"), QStringLiteral("--json"), QStringLiteral("--port"), port});
        QCOMPARE(json.code, 0);
        const Json::Value list = ParseJson(json.out);
        QVERIFY(list.isArray());
        QCOMPARE(list.size(), 2u);
        for (Json::ArrayIndex i = 0; i < 2; ++i) {
            const std::string ip = devices[i].first;
            Json::Value expected(Json::objectValue);
            expected["ip"] = ip;
            expected["devName"] = "RX-" + ip.substr(8);
            expected["serialNumber"] = std::to_string(1000 + std::stoi(ip.substr(8)));
            expected["appVersion"] = "2.1";
            expected["buildTimestamp"] = "2024-05-01 10:00";
            expected["buildType"] = "release";
            expected["description"] = devices[i].second;
            expected["httpPort"] = "8080";
            expected["cpuSerial"] = "c0ffee";
            expected["MAC"] = "00:11:22:33:44:55";
            QCOMPARE(list[i], expected);
        }
    }

    void discoverBindFailure()
    {
        DevSim found;
        found.SetDiscoveryPort(0);
        found.AddDevice();
        QVERIFY2(found.Start(), found.LastError().c_str());
        const CliRun run =
            Cli({QStringLiteral("discover"), QStringLiteral("--bind"), QStringLiteral("192.0.2.1"),
                 QStringLiteral("--port"), QString::number(found.DiscoveryPort())});
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err, QStringLiteral("DiscoveryClient: Failed to bind to 192.0.2.1 address\n"));
        QCOMPARE(found.DiscoveryRequestCount(), 0);
    }

    // The namespace of the test has only lo: the list is its one address, and nothing is sent.
    void discoverListsInterfaces()
    {
        DevSim found;
        found.SetDiscoveryPort(0);
        QVERIFY(found.Start());
        const CliRun run = Cli({QStringLiteral("discover"), QStringLiteral("--list-interfaces"),
                                QStringLiteral("--port"), QString::number(found.DiscoveryPort())});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("127.0.0.1 (lo)\n"));
        QCOMPARE(found.DiscoveryRequestCount(), 0);
    }

    void configFetch_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString config = QStringLiteral("{\n   \"volume\": 7\n}\n");
        // After the desktop's text, the device and why: an empty reply is what a refused password gives.
        const QString failed = QStringLiteral("Failed to fetch config.php: ") + Target(WrongPassword) +
                               QStringLiteral(": empty reply (password mismatch?)\n");
        const QString fetch = QStringLiteral("config-fetch");
        const QString dev = QStringLiteral("--device");
        QTest::newRow("device") << QStringList{fetch, dev, Target(FetchOnly)} << false << 0 << config
                                << QString();
        QTest::newRow("to file") << QStringList{fetch, dev, Target(FetchOnly)} << true << 0 << config
                                 << QString();
        QTest::newRow("first of several only")
            << QStringList{fetch, dev, Target(FetchOnly), dev, Target(WrongPassword)} << false << 0 << config
            << QString();
        QTest::newRow("wrong password")
            << QStringList{fetch, dev, Target(WrongPassword)} << false << 1 << QString() << failed;
        QTest::newRow("failure keeps the file") << QStringList{fetch, dev, Target(WrongPassword)} << true << 1
                                                << QStringLiteral("earlier\n") << failed;
        QTest::newRow("list file, failing first")
            << QStringList{fetch, QStringLiteral("--devices"), wrongFirstList} << false << 1 << QString()
            << failed;
        QTest::newRow("nothing listens")
            << QStringList{fetch, dev, QStringLiteral("127.0.0.1:9")} << false << 1 << QString()
            << QStringLiteral("Failed to fetch config.php: 127.0.0.1:9: could not connect (curl 7)\n");
    }

    void configFetch()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, toFile);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString outFile = Path("fetched.json");
        QFile::remove(outFile);
        if (toFile) {
            QVERIFY(!WriteFile("fetched.json", "earlier\n").isEmpty());
            args << QStringLiteral("--out") << outFile;
        }
        sim.ClearRequests();

        const CliRun run = Cli(args);
        QCOMPARE(run.code, code);
        QCOMPARE(run.err, err);
        QCOMPARE(toFile ? ReadFile(outFile) : run.out, out);
        if (toFile)
            QVERIFY(run.out.isEmpty());
        // Only the first device of the list is asked.
        for (size_t d : {Good, HtmlPage, Status3})
            QVERIFY(sim.Requests(d).empty());
        QVERIFY(sim.Requests(FetchOnly).empty() || sim.Requests(WrongPassword).empty());
    }

    // A page that is not a configuration (a login page with 401, a 404 page) fails the fetch and
    // leaves an earlier --out file as it was.
    void configFetchNotJson_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("401 page, stdout") << int(LoginPage) << false;
        QTest::newRow("401 page, --out") << int(LoginPage) << true;
        QTest::newRow("404 page, --out") << int(HtmlPage) << true;
    }

    void configFetchNotJson()
    {
        QFETCH(int, device);
        QFETCH(bool, toFile);
        const QString outFile = Path("kept.json");
        QVERIFY(!WriteFile("kept.json", "{\"earlier\": 1}\n").isEmpty());
        QStringList args{QStringLiteral("config-fetch"), QStringLiteral("--device"),
                         Target(static_cast<size_t>(device))};
        if (toFile)
            args << QStringLiteral("--out") << outFile;
        const CliRun run = Cli(args);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("lanscout-cli: the reply of config.php is not a JSON text") +
                              (toFile ? QStringLiteral("; ") + outFile + QStringLiteral(" left as it was")
                                      : QString()) +
                              QStringLiteral("\n"));
        QCOMPARE(ReadFile(outFile), QStringLiteral("{\"earlier\": 1}\n"));
    }

    // --out is replaced as a whole and owner-only; a link planted at its path is replaced, and the
    // file it points to stays as it was.
    void configFetchOutFile()
    {
        const QString victim = WriteFile("victim", "victim's\n");
        const QString outFile = Path("linked.json");
        QFile::remove(outFile);
        QVERIFY(QFile::link(victim, outFile));
        QVERIFY(QFile(victim).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const CliRun run = Cli({QStringLiteral("config-fetch"), QStringLiteral("--device"), Target(FetchOnly),
                                QStringLiteral("--out"), outFile});
        QCOMPARE(run.code, 0);
        QCOMPARE(ReadFile(victim), QStringLiteral("victim's\n"));
        QVERIFY(!QFileInfo(outFile).isSymLink());
        QCOMPARE(ReadFile(outFile), QStringLiteral("{\n   \"volume\": 7\n}\n"));
        QCOMPARE(QFile(outFile).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // The devices get the file's bytes as they were checked, line ends and all; --force posts a file
    // that is not JSON as it is. A zero byte makes a file no JSON text.
    void configUpdateBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("sent");
        QTest::newRow("mixed line ends")
            << QByteArray("{\r\n\"volume\": 3,\n\"x\": \"a\"\r}") << false << true;
        QTest::newRow("not JSON, --force") << QByteArray("volume=3\n") << true << true;
        QTest::newRow("zero byte in a string") << QByteArray("{\"a\": \"x\0y\"}\n", 13) << false << false;
        QTest::newRow("zero byte in a string, --force")
            << QByteArray("{\"a\": \"x\0y\"}\r\n", 14) << true << true;
    }
    void configUpdateBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, force);
        QFETCH(bool, sent);
        sim.Modify(Good, [](SimDeviceConfig& cfg) { cfg.configJson = "{}"; });
        const size_t before = sim.Requests(Good).size();
        const QString path = WriteFile("bytes.json", file);
        QStringList args{QStringLiteral("config-update"), QStringLiteral("--device"), Target(Good), path};
        if (force)
            args << QStringLiteral("--force");
        const CliRun run = Cli(args);
        if (sent) {
            QCOMPARE(run.code, 0);
            QCOMPARE(run.out, Target(Good) + QStringLiteral("\t0\tOK\n"));
            QCOMPARE(QByteArray::fromStdString(sim.Config(Good).configJson), file);
        } else {
            QCOMPARE(run.code, 2);
            QVERIFY2(run.err.contains(QStringLiteral("is not a JSON text")), qPrintable(run.err));
            QCOMPARE(sim.Requests(Good).size(), before);
        }
    }

    void configUpdate_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("devices");
        const QString update = QStringLiteral("config-update");
        const QString dev = QStringLiteral("--device");
        const QList<int> mixed = {Good, WrongPassword, HtmlPage, Status3};
        QStringList targets{update};
        for (int d : mixed)
            targets << dev << Target(static_cast<size_t>(d));
        QTest::newRow("devices") << (QStringList(targets) << configFile) << QStringLiteral("sesam") << false
                                 << 1 << mixed;
        QTest::newRow("devices, json") << (QStringList(targets) << QStringLiteral("--json") << configFile)
                                       << QStringLiteral("sesam") << true << 1 << mixed;
        QTest::newRow("password file")
            << (QStringList(targets) << QStringLiteral("--password-file")
                                     << WriteFile("password", "sesam\r\nrest\n") << configFile)
            << QString() << false << 1 << mixed;
        // The list's own passwords count, not the environment's.
        QTest::newRow("device list file")
            << QStringList{update, QStringLiteral("--devices"), mixedList, configFile}
            << QStringLiteral("bogus") << false << 1 << mixed;
        QTest::newRow("all good") << QStringList{update, dev, Target(Good), configFile}
                                  << QStringLiteral("sesam") << false << 0 << QList<int>{Good};
    }

    void configUpdate()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(bool, json);
        QFETCH(int, code);
        QFETCH(QList<int>, devices);
        const QString logFile = Path("cli.log");
        QFile::remove(logFile);
        sim.Modify(Good, [](SimDeviceConfig& cfg) { cfg.configJson = "{}"; });

        const CliRun run = Cli(QStringList(args) << QStringLiteral("--log") << logFile, password);
        QCOMPARE(run.code, code);
        // The device that refuses the password is told, nothing else, no progress line either:
        // stderr is no terminal.
        QCOMPARE(run.err, devices.contains(WrongPassword)
                              ? Target(WrongPassword) + QStringLiteral(": empty reply (password mismatch?)\n")
                              : QString());

        const std::map<int, std::pair<int, std::string>> outcome = {
            {Good, {0, "OK"}},
            {WrongPassword, {-1, "ERROR - empty/no response"}},
            {HtmlPage, {-1, "ERROR - could not parse JSON"}},
            {Status3, {-1, "ERROR - error status in JSON"}},
        };
        if (json) {
            const Json::Value list = ParseJson(run.out);
            QVERIFY(list.isArray());
            QCOMPARE(list.size(), static_cast<Json::ArrayIndex>(devices.size()));
            for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
                const auto d = static_cast<size_t>(devices[static_cast<int>(i)]);
                Json::Value expected(Json::objectValue);
                expected["ip"] = sim.Ip(d);
                expected["httpPort"] = std::to_string(sim.HttpPort(d));
                expected["result"] = outcome.at(static_cast<int>(d)).first;
                expected["status"] = outcome.at(static_cast<int>(d)).second;
                QCOMPARE(list[i], expected);
            }
        } else {
            QString expected;
            for (int d : devices)
                expected += Target(static_cast<size_t>(d)) +
                            QStringLiteral("\t%1\t").arg(outcome.at(d).first) + Text(outcome.at(d).second) +
                            QStringLiteral("\n");
            QCOMPARE(run.out, expected);
        }
        QCOMPARE(sim.Config(Good).configJson, std::string("{\"volume\": 3}\n"));

        const QString log = ReadFile(logFile);
        QVERIFY(log.contains(QStringLiteral("--anyauth --user admin:****")));
        QVERIFY(!log.contains(QStringLiteral("sesam")));
        if (devices.size() > 1)
            QVERIFY(log.contains(QStringLiteral("JSON status in response from ") + Target(Status3) +
                                 QStringLiteral(" = 3")));
    }

    // --csv: the devices' names and serial numbers from a device list file (a comma, quotes, UTF-8)
    // beside the results of the run, quoted as CSV quotes them.
    void resultsCsv()
    {
        SelectedDevs devs;
        for (const auto& [d, serial, name] :
             {std::tuple<size_t, const char*, const char*>{Good, "SN-1", "Hall \"A\", left"},
              {WrongPassword, "SN-2", "Gr\xc3\xbc\xc3\x9f Gott"}}) {
            SelectedDev dev;
            dev.devInfo.ip = sim.Ip(d);
            dev.devInfo.httpPort = std::to_string(sim.HttpPort(d));
            dev.devInfo.serialNumber = serial;
            dev.devInfo.devName = name;
            dev.password = "sesam";
            devs.Add(dev);
        }
        QCOMPARE(devs.SaveToFile(Path("named.json").toStdString()), SelectedDevs::kListSaved);

        const CliRun run = Cli({QStringLiteral("config-update"), QStringLiteral("--devices"),
                                Path("named.json"), QStringLiteral("--csv"), configFile});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, Target(WrongPassword) + QStringLiteral(": empty reply (password mismatch?)\n"));
        const auto row = [this](size_t d) {
            return Text(sim.Ip(d)) + QLatin1Char(',') + QString::number(sim.HttpPort(d)) + QLatin1Char(',');
        };
        QCOMPARE(run.out, QStringLiteral("ip,httpPort,serialNumber,devName,result,status\r\n") + row(Good) +
                              QStringLiteral("SN-1,\"Hall \"\"A\"\", left\",0,OK\r\n") + row(WrongPassword) +
                              QStringLiteral("SN-2,Gr\u00fc\u00df Gott,-1,ERROR - empty/no response\r\n"));
    }

    // The maintenance commands over the answers devices give, in one table: the arguments after the
    // command's targets, the devices, and each device's result and status as the core sets them.
    void maintenance_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("devices");
        QTest::addColumn<QStringList>("results"); // "result<TAB>status" per device
        QTest::addColumn<QStringList>("logLines");
        const QString gong = WriteFile("my gong.wav", "RIFF gong bytes");
        const QString archive = WriteFile("firmware 2.1.7z", "7z archive bytes");
        const QString webPasswords = WriteFile("web-passwords", "wrong\nnew\n");
        const QString failed = QStringLiteral("-1\tERROR - failed to POST");
        const QString empty = QStringLiteral("-1\tERROR - empty/no response");
        const QString errorStatus = QStringLiteral("-1\tERROR - error status in JSON");
        const QString notJson = QStringLiteral("-1\tERROR - could not parse JSON");
        const QString ok = QStringLiteral("0\tOK");
        const QString replied = QStringLiteral("0\t{\"status\":1,\"msg\":\"x\"}");
        const QList<int> uploads{OpOk, OpEmpty, OpClosed, OpCut, OpStatusMsg, OpSlow, OpRefused};
        const QList<int> jsonPages{OpOk, OpEmpty, OpClosed, OpCut, OpStatusMsg, OpStatus1, OpHtml, OpRefused};
        const QString refused = QStringLiteral("127.0.0.1:9");
        QTest::newRow("gong-upload")
            << QStringList{QStringLiteral("gong-upload"), gong} << uploads
            << QStringList{QStringLiteral("0\tOK\r\n"), empty, failed, failed, replied,
                           QStringLiteral("0\tOK\r\n"), failed}
            << QStringList{QStringLiteral("Failed to POST config to ") + refused};
        QTest::newRow("upgrade") << QStringList{QStringLiteral("upgrade"), archive} << uploads
                                 << QStringList{QStringLiteral("0\tOK\r\n"), empty, failed, failed, replied,
                                                QStringLiteral("0\tOK\r\n"), failed}
                                 << QStringList{QStringLiteral("Failed to POST config to ") + refused};
        QTest::newRow("upgrade, json")
            << QStringList{QStringLiteral("upgrade"), QStringLiteral("--json"), archive}
            << QList<int>{OpOk, OpRefused} << QStringList{QStringLiteral("0\tOK\r\n"), failed}
            << QStringList();
        QTest::newRow("upgrade, csv")
            << QStringList{QStringLiteral("upgrade"), QStringLiteral("--csv"), archive}
            << QList<int>{OpOk, OpEmpty, OpRefused} << QStringList{QStringLiteral("0\tOK\r\n"), empty, failed}
            << QStringList();
        QTest::newRow("gong-delete")
            << QStringList{QStringLiteral("gong-delete"), QStringLiteral("/media/user gong.wav")} << jsonPages
            << QStringList{ok, empty, failed, failed, errorStatus, errorStatus, notJson, failed}
            << QStringList{QStringLiteral("Failed to POST delete gong to ") + refused,
                           QStringLiteral("JSON status in response from ") + OpTarget(OpStatus1) +
                               QStringLiteral(" = 1")};
        QTest::newRow("poweroff") << QStringList{QStringLiteral("poweroff")} << jsonPages
                                  << QStringList{ok, empty, ok, ok, errorStatus, errorStatus, notJson, failed}
                                  << QStringList{QStringLiteral("Ignoring POST poweroff to ") +
                                                     OpTarget(OpClosed) + QStringLiteral(" status = 52"),
                                                 QStringLiteral("Ignoring POST poweroff to ") +
                                                     OpTarget(OpCut) + QStringLiteral(" status = 18"),
                                                 QStringLiteral("Failed to POST poweroff to ") + refused +
                                                     QStringLiteral(", curl status = 7")};
        QTest::newRow("password") << QStringList{QStringLiteral("password"),
                                                 QStringLiteral("--web-password-file"), webPasswords}
                                  << jsonPages
                                  << QStringList{errorStatus + QStringLiteral(", Invalid previous password"),
                                                 empty,
                                                 failed,
                                                 failed,
                                                 errorStatus + QStringLiteral(", x"),
                                                 errorStatus + QStringLiteral(", []"),
                                                 notJson,
                                                 failed}
                                  << QStringList{QStringLiteral("Failed to POST auth update to ") + refused +
                                                 QStringLiteral(", curl status = 7")};
    }

    void maintenance()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, devices);
        QFETCH(QStringList, results);
        QFETCH(QStringList, logLines);
        const QString logFile = Path("maintenance.log");
        QFile::remove(logFile);
        opSim.ClearRequests();
        QStringList command{args.first()};
        for (int d : devices)
            command << QStringLiteral("--device") << OpTarget(static_cast<size_t>(d));
        command << args.mid(1) << QStringLiteral("--log") << logFile;

        const CliRun run = Cli(command);
        QCOMPARE(run.code, devices.size() == 1 ? 0 : 1);
        // Standard error adds what a result line cannot say: an empty reply may be a refused password.
        QString err;
        for (int i = 0; i < devices.size(); ++i)
            if (results[i] == QStringLiteral("-1\tERROR - empty/no response"))
                err += OpTarget(static_cast<size_t>(devices[i])) +
                       QStringLiteral(": empty reply (password mismatch?)\n");
        QCOMPARE(run.err, err);
        if (args.contains(QStringLiteral("--csv"))) {
            // The statuses of this table hold no character that CSV quotes; an upload's reply loses
            // its line break.
            QString expected = QStringLiteral("ip,httpPort,serialNumber,devName,result,status\r\n");
            for (int i = 0; i < devices.size(); ++i)
                expected +=
                    OpTarget(static_cast<size_t>(devices[i])).replace(QLatin1Char(':'), QLatin1Char(',')) +
                    QStringLiteral(",,,") + results[i].section(QLatin1Char('\t'), 0, 0) + QLatin1Char(',') +
                    results[i].section(QLatin1Char('\t'), 1).remove(QStringLiteral("\r\n")) +
                    QStringLiteral("\r\n");
            QCOMPARE(run.out, expected);
        } else if (args.contains(QStringLiteral("--json"))) {
            const Json::Value list = ParseJson(run.out);
            QCOMPARE(list.size(), static_cast<Json::ArrayIndex>(devices.size()));
            for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
                const QString result = results[static_cast<int>(i)];
                const QString target = OpTarget(static_cast<size_t>(devices[static_cast<int>(i)]));
                Json::Value expected(Json::objectValue);
                expected["ip"] = target.section(QLatin1Char(':'), 0, 0).toStdString();
                expected["httpPort"] = target.section(QLatin1Char(':'), 1).toStdString();
                expected["result"] = result.section(QLatin1Char('\t'), 0, 0).toInt();
                expected["status"] = result.section(QLatin1Char('\t'), 1).toStdString();
                QCOMPARE(list[i], expected);
            }
        } else {
            // One line per device: an upload's reply shows without its final line break.
            QString expected;
            for (int i = 0; i < devices.size(); ++i)
                expected += OpTarget(static_cast<size_t>(devices[i])) + QLatin1Char('\t') +
                            results[i].chopped(results[i].endsWith(QStringLiteral("\r\n")) ? 2 : 0) +
                            QLatin1Char('\n');
            QCOMPARE(run.out, expected);
        }
        const QString log = ReadFile(logFile);
        for (const QString& line : logLines)
            QVERIFY2(log.contains(line), qPrintable(line));
        QVERIFY(!log.contains(QStringLiteral("sesam")) && !log.contains(QStringLiteral("wrong")));

        // What the device that answers normally was sent.
        const std::vector<SimRequest> sent = opSim.AuthenticatedRequests(OpOk);
        QCOMPARE(sent.size(), size_t{1});
        if (args.first() == QStringLiteral("gong-upload") || args.first() == QStringLiteral("upgrade")) {
            QVERIFY(sent[0].hasUpload);
            const QString file = args.last();
            QCOMPARE(Text(sent[0].uploadFileName), QFileInfo(file).fileName());
            QCOMPARE(Text(sent[0].uploadData), ReadFile(file));
        } else if (args.first() == QStringLiteral("gong-delete")) {
            QCOMPARE(sent[0].body, std::string("/media/user gong.wav\r\n"));
        } else if (args.first() == QStringLiteral("poweroff")) {
            QCOMPARE(sent[0].body, std::string());
        }
    }

    // A password change that succeeds: the device holds the digest of the new password, and the
    // passwords reach neither the command line, the output nor the log.
    void passwordChange()
    {
        DevSim device;
        device.SetDiscoveryEnabled(false);
        device.SetBaseIp("127.0.4.2");
        SimDeviceConfig cfg;
        cfg.user = "tech";
        cfg.realm = "Site A";
        device.AddDevice(cfg);
        QVERIFY2(device.Start(), device.LastError().c_str());
        const QString target = Text(device.Ip(0) + ":" + std::to_string(device.HttpPort(0)));
        const QString logFile = Path("password.log");
        QFile::remove(logFile);

        const CliRun run =
            Cli({QStringLiteral("password"), QStringLiteral("--device"), target, QStringLiteral("--user"),
                 QStringLiteral("tech"), QStringLiteral("--web-user"), QStringLiteral("tech"),
                 QStringLiteral("--realm"), QStringLiteral("Site A"), QStringLiteral("--log"), logFile},
                QStringLiteral("sesam"),
                {QStringLiteral("LANSCOUT_WEB_PASSWORD=sesam"),
                 QStringLiteral("LANSCOUT_NEW_WEB_PASSWORD=n3w pass")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, target + QStringLiteral("\t0\tOK\n"));
        QCOMPARE(run.err, QString());
        QCOMPARE(device.PasswordDigest(0), DevSim::Md5Hex("tech:Site A:n3w pass"));
        const QString log = ReadFile(logFile);
        QVERIFY(!log.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("sesam")) && !log.contains(QStringLiteral("n3w")));
    }

    // A site's logs in one run: each device's log byte for byte in its own owner-only file, a failing
    // device reported on its line (its earlier file kept), exit 1.
    void logFetch()
    {
        DevSim site;
        site.SetDiscoveryEnabled(false);
        site.SetBaseIp("127.0.5.2");
        std::string big;
        for (int i = 0; i < 20000; ++i)
            big += std::to_string(i % 6) + " 01 08:00:00.000   entry " + std::to_string(i) + "\n";
        const std::vector<std::string> logs = {SimDeviceConfig::DefaultRawLog(),
                                               "3 02 09:00:00.000   LF only\n", big};
        for (const std::string& log : logs) {
            SimDeviceConfig cfg;
            cfg.rawLog = log;
            site.AddDevice(cfg);
        }
        SimDeviceConfig wrong;
        wrong.password = "other";
        site.AddDevice(wrong);
        QVERIFY2(site.Start(), site.LastError().c_str());

        QTemporaryDir out;
        QVERIFY(out.isValid());
        const auto target = [&site](size_t d) {
            return Text(site.Ip(d) + ":" + std::to_string(site.HttpPort(d)));
        };
        const auto file = [&out, &site](size_t d) {
            return out.filePath(Text(site.Ip(d) + "_" + std::to_string(site.HttpPort(d)) + ".log"));
        };
        {
            QFile earlier(file(3));
            QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier\n") == 8);
        }
        QStringList args{QStringLiteral("log-fetch"), QStringLiteral("--out-dir"), out.path()};
        for (size_t d = 0; d < site.DeviceCount(); ++d)
            args << QStringLiteral("--device") << target(d);
        const CliRun run = Cli(args);
        QCOMPARE(run.code, 1);
        // The device refuses the password with a 401: an HTTP error, no log.
        QCOMPARE(run.err, QStringLiteral("Failed to fetch log_raw.php: ") + target(3) +
                              QStringLiteral(": HTTP error (curl 22)\n"));
        QCOMPARE(run.out, target(0) + QStringLiteral("\t0\tOK\n") + target(1) + QStringLiteral("\t0\tOK\n") +
                              target(2) + QStringLiteral("\t0\tOK\n") + target(3) +
                              QStringLiteral("\t22\tERROR\n"));
        for (size_t d = 0; d < logs.size(); ++d) {
            QFile log(file(d));
            QVERIFY(log.open(QIODevice::ReadOnly));
            // The text as the log viewer loads it: every line ends in CR LF.
            QCOMPARE(log.readAll(),
                     QByteArray::fromStdString(logs[d]).replace("\r\n", "\n").replace("\n", "\r\n"));
            QCOMPARE(log.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);
        }
        QCOMPARE(ReadFile(file(3)), QStringLiteral("earlier\n"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 4);
    }

    void progressOnTerminal()
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        QProcess* process = new QProcess;
        process->setStandardErrorFile(QString::fromLatin1(ptsname(master)));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(LANSCOUT_CLI_PATH),
                       {QStringLiteral("config-update"), QStringLiteral("--device"), Target(Good),
                        QStringLiteral("--device"), Target(Status3), configFile});
        const CliRun run = Finish(process);
        QCOMPARE(run.code, 1);
        std::string terminal;
        char buf[256];
        for (ssize_t n; (n = read(master, buf, sizeof(buf))) > 0;)
            terminal.append(buf, static_cast<size_t>(n));
        close(master);
        QVERIFY2(terminal.ends_with("\r2/2 devices done\r\n"), terminal.c_str());
    }

    // Scheduled jobs overlap: two runs at once must not mix up their transfer files.
    void overlappingRuns()
    {
        DevSim many;
        many.SetDiscoveryEnabled(false);
        many.SetBaseIp("127.0.2.2");
        for (int i = 0; i < 16; ++i)
            many.AddDevice();
        QVERIFY2(many.Start(), many.LastError().c_str());
        std::vector<QProcess*> runs;
        for (int r = 0; r < 2; ++r) {
            const std::string body =
                "{\"site\": " + std::to_string(r) + ", \"pad\": \"" + std::string(4000, 'x') + "\"}";
            QStringList args{QStringLiteral("config-update"), WriteFile(r == 0 ? "site0.json" : "site1.json",
                                                                        QByteArray::fromStdString(body))};
            for (size_t d = static_cast<size_t>(r) * 8; d < static_cast<size_t>(r + 1) * 8; ++d)
                args << QStringLiteral("--device")
                     << Text(many.Ip(d) + ":" + std::to_string(many.HttpPort(d)));
            runs.push_back(StartCli(args, QStringLiteral("sesam")));
        }
        for (QProcess* process : runs) {
            const CliRun run = Finish(process);
            QCOMPARE(run.code, 0);
            QCOMPARE(run.out.count(QStringLiteral("\t0\tOK\n")), 8);
        }
        for (size_t d = 0; d < 16; ++d)
            QVERIFY2(many.Config(d).configJson.starts_with("{\"site\": " + std::to_string(d / 8) + ","),
                     many.Config(d).configJson.substr(0, 12).c_str());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
