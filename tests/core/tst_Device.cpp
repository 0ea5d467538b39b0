#include "CapturedLog.h"
#include "DevSim.h"
#include "TransferTestDirs.h"
#include "paths/Paths.h"
#include "transfer/Device.h"
#include "transfer/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>

Q_DECLARE_METATYPE(SimDeviceConfig)
Q_DECLARE_METATYPE(std::string)

namespace {

enum Operation
{
    Fetch,
    FetchLog, // a fetch whose body is taken whatever it is: an HTTP error status fails
    Post,
    Upload
};

const std::string kPassword = "Pw-0xC0FFEE-sentinel";

SimDeviceConfig Config(SimAuth auth = SimAuth::Digest, SimHttpFault fault = SimHttpFault::None)
{
    SimDeviceConfig c;
    c.password = kPassword;
    c.auth = auth;
    c.httpFault = fault;
    return c;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The simulator's error page for an HTTP status, as a reply text (CR LF line ends).
std::string ErrorPage(const std::string& title)
{
    return "<!DOCTYPE html>\r\n<html><head><title>" + title + "</title></head>\r\n<body><h1>" + title +
           "</h1></body></html>\r\n";
}

// A device that refuses the credentials with a login page.
SimDeviceConfig LoginPage(SimAuth auth)
{
    SimDeviceConfig c = Config(auth, SimHttpFault::RefuseCredentials);
    c.unauthorizedPage = "<html><body>Login</body></html>\n";
    return c;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

int RunOperation(Device& device, int op, const std::string& page, const std::string& input,
                 std::string& reply)
{
    switch (op) {
    case Fetch:
        return device.Fetch(page, reply);
    case FetchLog:
        return device.Fetch(page, reply, HttpErrors::Fail);
    case Post:
        return device.Post(page, input, reply);
    default:
        return device.Upload(page, input, reply);
    }
}

// Command lines of every running process but this one.
std::vector<std::string> OtherCommandLines()
{
    std::vector<std::string> lines;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid == self || pid.toInt() <= 0)
            continue;
        QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (f.open(QIODevice::ReadOnly))
            lines.push_back(f.readAll().toStdString());
    }
    return lines;
}

} // namespace

class TestDevice : public QObject
{
    Q_OBJECT

    TransferTestDirs dirs_;
    const TransferTimeouts defaults_ = Device::GetTimeouts();

    Device DeviceFor(const DevSim& sim, size_t index = 0, const std::string& password = kPassword)
    {
        Device d;
        d.address = sim.Ip(index);
        d.port = sim.HttpPort(index);
        d.user = "admin";
        d.password = password;
        return d;
    }

    // Files in the temporary directory (failed runs of curl may leave their reply files).
    static QStringList TempFiles()
    {
        return QDir(QString::fromStdString(GetTempDir())).entryList(QDir::Files | QDir::System);
    }

private slots:
    void initTestCase() { QVERIFY(dirs_.Ok()); }
    void cleanup() { Device::SetTimeouts(defaults_); }

    void outcomes_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<std::string>("page");
        QTest::addColumn<std::string>("input"); // body, or a file name in the application directory
        QTest::addColumn<SimDeviceConfig>("config");
        QTest::addColumn<std::string>("password");
        QTest::addColumn<int>("expected");
        QTest::addColumn<std::string>("reply");   // expected reply when the result is 0 or -5
        QTest::addColumn<std::string>("logLine"); // a line the log must hold (%a: address:port, %f: file)

        const std::string config = ToCrLfText(SimDeviceConfig::DefaultConfigJson());
        SimDeviceConfig silentUpload = Config(SimAuth::Basic);
        silentUpload.uploadReply.clear();
        const std::string fetchFailed = "Failed to fetch configuration from %a, status = ";
        const std::string postFailed = "Failed to POST configuration to %a, status = ";

        QTest::newRow("fetch, Digest") << int(Fetch) << std::string("config.php") << std::string() << Config()
                                       << kPassword << 0 << config << std::string();
        QTest::newRow("fetch, Basic") << int(Fetch) << std::string("config.php") << std::string()
                                      << Config(SimAuth::Basic) << kPassword << 0 << config << std::string();
        QTest::newRow("post, Digest")
            << int(Post) << std::string("config_update.php") << std::string("{}") << Config() << kPassword
            << 0 << std::string("{\"status\":0}\r\n") << std::string();
        QTest::newRow("wrong password: empty page")
            << int(Fetch) << std::string("config.php") << std::string() << Config() << std::string("wrong")
            << -5 << std::string()
            << std::string("Failed to fetch configuration from %a, password mismatch?");
        QTest::newRow("reply without body")
            << int(Upload) << std::string("upgrade.php") << std::string("fw.7z") << silentUpload << kPassword
            << 0 << std::string() << std::string();
        QTest::newRow("close without reply") << int(Post) << std::string("poweroff.php") << std::string()
                                             << Config(SimAuth::Digest, SimHttpFault::CloseWithoutReply)
                                             << kPassword << 52 << std::string() << postFailed + "52";
        QTest::newRow("cut short") << int(Fetch) << std::string("config.php") << std::string()
                                   << Config(SimAuth::Basic, SimHttpFault::CutShort) << kPassword << 18
                                   << std::string() << fetchFailed + "18";
        QTest::newRow("never answering") << int(Fetch) << std::string("log_raw.php") << std::string()
                                         << Config(SimAuth::Digest, SimHttpFault::NeverAnswer) << kPassword
                                         << 28 << std::string() << fetchFailed + "28";
        // Where the caller checks the body, an HTTP error page is the reply.
        QTest::newRow("404 page") << int(Post) << std::string("config_update.php") << std::string("{}")
                                  << Config(SimAuth::Digest, SimHttpFault::NotFound404) << kPassword << 0
                                  << ErrorPage("404 Not Found") << std::string();
        QTest::newRow("500 page, fetch") << int(Fetch) << std::string("config.php") << std::string()
                                         << Config(SimAuth::Basic, SimHttpFault::ServerError500) << kPassword
                                         << 0 << ErrorPage("500 Internal Server Error") << std::string();
        // Where the body is taken whatever it is, the status fails the transfer; an upload keeps the
        // page as its reply, a log fetch takes nothing. A 401 that only asks for the credentials
        // (the first round) is no failure, one that refuses them is.
        const std::string uploadFailed = "Failed to upload %f to %a, status = 22";
        QTest::newRow("upload, 404 page") << int(Upload) << std::string("upgrade.php") << std::string("fw.7z")
                                          << Config(SimAuth::Digest, SimHttpFault::NotFound404) << kPassword
                                          << 22 << ErrorPage("404 Not Found") << uploadFailed;
        QTest::newRow("upload, 500 page")
            << int(Upload) << std::string("upgrade_gong.php") << std::string("gong.wav")
            << Config(SimAuth::Basic, SimHttpFault::ServerError500) << kPassword << 22
            << ErrorPage("500 Internal Server Error") << uploadFailed;
        QTest::newRow("upload, 401 page, Digest")
            << int(Upload) << std::string("upgrade.php") << std::string("fw.7z") << LoginPage(SimAuth::Digest)
            << kPassword << 22 << std::string("<html><body>Login</body></html>\r\n") << uploadFailed;
        QTest::newRow("upload, 401 page, Basic")
            << int(Upload) << std::string("upgrade.php") << std::string("fw.7z") << LoginPage(SimAuth::Basic)
            << kPassword << 22 << std::string("<html><body>Login</body></html>\r\n") << uploadFailed;
        QTest::newRow("upload, wrong password, empty 401")
            << int(Upload) << std::string("upgrade_gong.php") << std::string("gong.wav") << Config()
            << std::string("wrong") << 22 << std::string() << uploadFailed;
        const std::string log = ToCrLfText(SimDeviceConfig::DefaultRawLog());
        QTest::newRow("log fetch, Digest") << int(FetchLog) << std::string("log_raw.php") << std::string()
                                           << Config() << kPassword << 0 << log << std::string();
        QTest::newRow("log fetch, Basic") << int(FetchLog) << std::string("log_raw.php") << std::string()
                                          << Config(SimAuth::Basic) << kPassword << 0 << log << std::string();
        QTest::newRow("log fetch, 404 page") << int(FetchLog) << std::string("log_raw.php") << std::string()
                                             << Config(SimAuth::Digest, SimHttpFault::NotFound404)
                                             << kPassword << 22 << std::string() << fetchFailed + "22";
        QTest::newRow("log fetch, 500 page") << int(FetchLog) << std::string("log_raw.php") << std::string()
                                             << Config(SimAuth::Basic, SimHttpFault::ServerError500)
                                             << kPassword << 22 << std::string() << fetchFailed + "22";
        QTest::newRow("log fetch, 401 page")
            << int(FetchLog) << std::string("log_raw.php") << std::string() << LoginPage(SimAuth::Basic)
            << kPassword << 22 << std::string() << fetchFailed + "22";
        QTest::newRow("log fetch, wrong password, empty 401")
            << int(FetchLog) << std::string("log_raw.php") << std::string() << Config()
            << std::string("wrong") << 22 << std::string() << fetchFailed + "22";
        QTest::newRow("upload of a path with blanks")
            << int(Upload) << std::string("upgrade_gong.php") << std::string("my gong, 1;type=x.wav")
            << Config() << kPassword << 0 << std::string("OK\r\n") << std::string();
        // 4 bytes a second stay under the speed floor (100 bytes a second, here for 2 s).
        QTest::newRow("dripping reply") << int(Fetch) << std::string("config.php") << std::string()
                                        << Config(SimAuth::Basic, SimHttpFault::Drip) << kPassword << 28
                                        << std::string() << fetchFailed + "28";
        SimDeviceConfig oversized = Config();
        oversized.configJson.assign(Device::kMaxReplyBytes + 1, 'x');
        QTest::newRow("announced reply too large")
            << int(Fetch) << std::string("config.php") << std::string() << oversized << kPassword << 63
            << std::string() << fetchFailed + "63";
        // Without an announced length curl cannot refuse it up front: it is stopped at the limit.
        QTest::newRow("endless reply of unannounced length")
            << int(Fetch) << std::string("config.php") << std::string()
            << Config(SimAuth::Digest, SimHttpFault::Endless) << kPassword << -2 << std::string()
            << fetchFailed + "-2";
        QTest::newRow("upload of a missing file")
            << int(Upload) << std::string("upgrade.php") << std::string("missing.7z") << Config() << kPassword
            << 26 << std::string() << std::string("Failed to upload %f to %a, status = 26");
    }
    void outcomes()
    {
        QFETCH(int, op);
        QFETCH(std::string, page);
        QFETCH(std::string, input);
        QFETCH(SimDeviceConfig, config);
        QFETCH(std::string, password);
        QFETCH(int, expected);
        QFETCH(std::string, reply);
        QFETCH(std::string, logLine);

        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(config);
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        if (config.httpFault == SimHttpFault::NeverAnswer || config.httpFault == SimHttpFault::Drip)
            Device::SetTimeouts({10, 2, 2});

        const std::string uploadBytes = std::string("RIFF\0\0\r\n\xff", 9) + "data\n";
        if (op == Upload) {
            if (input != "missing.7z")
                WriteBytes(dirs_.AppDir() + input, uploadBytes);
            input = dirs_.AppDir() + input;
        }
        Device device = DeviceFor(sim, 0, password);
        std::string out = "unchanged";
        const QStringList filesBefore = TempFiles();
        CapturedLog log;
        const int result = RunOperation(device, op, page, input, out);

        QCOMPARE(result, expected);
        QVERIFY(!device.busy);
        // Every outcome a device can cause has words of its own for the user; curl's keep their code.
        const std::string described = DescribeTransferResult(result);
        QVERIFY2(!described.starts_with("transfer failed") && !described.starts_with("error "),
                 described.c_str());
        if (result > 0)
            QVERIFY2(described.ends_with(" (curl " + std::to_string(result) + ")"), described.c_str());
        const bool replied = result == 0 || result == -5 || (result == 22 && op == Upload);
        QCOMPARE(out, replied ? reply : std::string("unchanged"));
        Replace(logLine, "%a", sim.Ip(0) + ":" + std::to_string(sim.HttpPort(0)));
        Replace(logLine, "%f", input);
        const std::vector<std::string> lines = log.Lines();
        QVERIFY(!lines.empty());
        QVERIFY2(lines[0].rfind("cmd = \"", 0) == 0, lines[0].c_str());
        QVERIFY2(lines[0].find(" --anyauth --user admin:****") != std::string::npos, lines[0].c_str());
        if (!logLine.empty())
            QVERIFY2(std::find(lines.begin(), lines.end(), logLine) != lines.end(), log.Text().c_str());
        else
            QCOMPARE(lines.size(), size_t(1));
        QVERIFY(log.Text().find(kPassword) == std::string::npos);

        const auto received = sim.AuthenticatedRequests(0);
        if (result == 0 && op == Upload) {
            QCOMPARE(received.size(), size_t(1));
            QVERIFY(received[0].hasUpload);
            QCOMPARE(received[0].uploadData, uploadBytes);
            QCOMPARE(received[0].uploadFileName, input.substr(input.rfind('/') + 1));
        }
        if (replied)
            QCOMPARE(TempFiles(), filesBefore);
    }

    // Proxies named in the environment are not used; nothing listens on this one.
    void environmentProxyIsNotUsed()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config());
        QVERIFY(sim.Start());
        Device device = DeviceFor(sim);
        std::string reply;
        for (const char* name : {"http_proxy", "ALL_PROXY"}) {
            qputenv(name, "http://127.0.0.1:9");
            const int result = device.Fetch("config.php", reply);
            qunsetenv(name);
            QCOMPARE(result, 0);
        }
    }

    void busyDeviceStartsNothing()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config());
        QVERIFY(sim.Start());
        Device device = DeviceFor(sim);
        device.busy = true;
        const std::string file = dirs_.AppDir() + "any.wav";
        WriteBytes(file, "x");
        CapturedLog log;
        std::string out = "unchanged";
        QCOMPARE(device.Fetch("config.php", out), 14);
        QCOMPARE(device.Post("config_update.php", "{}", out), 14);
        QCOMPARE(device.Upload("upgrade.php", file, out), 14);
        QVERIFY(device.busy);
        QCOMPARE(out, std::string("unchanged"));
        QVERIFY(log.Lines().empty());
        QVERIFY(sim.Requests(0).empty());
    }

    void nothingListening()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config());
        QVERIFY(sim.Start());
        sim.Stop();
        Device device = DeviceFor(sim);
        CapturedLog log;
        std::string out;
        QCOMPARE(device.Fetch("config.php", out), 7);
        QVERIFY(log.Text().find("status = 7") != std::string::npos);
    }

    // Bodies are sent and replies returned as CR LF lines, up to the first zero byte; a body sent as
    // bytes arrives as it is.
    void textConversion_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::string>("crlf");
        QTest::newRow("empty") << std::string() << std::string();
        QTest::newRow("no line break") << std::string("a") << std::string("a\r\n");
        QTest::newRow("LF") << std::string("a\nb\n") << std::string("a\r\nb\r\n");
        QTest::newRow("CR LF kept") << std::string("a\r\nb") << std::string("a\r\nb\r\n");
        QTest::newRow("CR, empty lines")
            << std::string("a\rb\n\n\r\nc") << std::string("a\r\nb\r\n\r\n\r\nc\r\n");
        QTest::newRow("zero byte ends it") << std::string("a\nb\0c\n", 6) << std::string("a\r\nb\r\n");
        QTest::newRow("zero byte in a JSON string")
            << std::string("{\"a\": \"x\0y\"}\r\n", 14) << std::string("{\"a\": \"x\r\n");
    }
    void textConversion()
    {
        QFETCH(std::string, text);
        QFETCH(std::string, crlf);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config(SimAuth::Basic));
        QVERIFY(sim.Start());
        Device device = DeviceFor(sim);
        const QStringList filesBefore = TempFiles();

        std::string reply;
        QCOMPARE(device.Post("config_update.php", text, reply), 0);
        QCOMPARE(sim.AuthenticatedRequests(0).at(0).body, crlf);
        QCOMPARE(device.Post("config_update.php", text, reply, PostBody::Bytes), 0);
        QCOMPARE(sim.AuthenticatedRequests(0).at(1).body, text);

        sim.Modify(0, [&](SimDeviceConfig& c) { c.configJson = text; });
        reply = "unchanged";
        QCOMPARE(device.Fetch("config.php", reply), crlf.empty() ? -5 : 0);
        QCOMPARE(reply, crlf);
        QCOMPARE(TempFiles(), filesBefore);
    }

    // A reply file is loaded only up to the size limit, also when it grows past it while read.
    void replyFileSizeLimit()
    {
        const std::string file = dirs_.AppDir() + "reply.txt";
        WriteBytes(file, std::string(100, 'x'));
        std::string text = "unchanged";
        QVERIFY(!ReadTextFile(file, text, 99));
        QCOMPARE(text, std::string("unchanged"));
        QVERIFY(ReadTextFile(file, text, 100));
        QCOMPARE(text, std::string(100, 'x') + "\r\n");
        QVERIFY(!ReadTextFile("/dev/zero", text, 1 << 20)); // no size known beforehand
    }

    // Credentials reach the device intact whatever they hold, never add curl options, and never
    // show in a command line or in the log.
    void hostileCredentials_data()
    {
        QTest::addColumn<int>("auth");
        QTest::addColumn<std::string>("user");
        QTest::addColumn<std::string>("password");
        QTest::newRow("quotes") << int(SimAuth::Basic) << std::string("admin") << "a\"b\"" + kPassword;
        QTest::newRow("backslashes") << int(SimAuth::Basic) << std::string("admin")
                                     << "\\\\" + kPassword + "\\";
        QTest::newRow("line break, config line")
            << int(SimAuth::Basic) << std::string("admin")
            << kPassword + "\"\noutput = \"" + dirs_.AppDir() + "x\"\n-o " + dirs_.AppDir() + "y";
        QTest::newRow("colon, blanks, tab, CR")
            << int(SimAuth::Digest) << std::string("ad min") << " a:b \t\r" + kPassword + " ";
        QTest::newRow("8-bit") << int(SimAuth::Digest) << std::string("admin") << "\xe4\xf6\xfc" + kPassword;
    }
    void hostileCredentials()
    {
        QFETCH(int, auth);
        QFETCH(std::string, user);
        QFETCH(std::string, password);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig config = Config(SimAuth(auth), SimHttpFault::Slow);
        config.user = user;
        config.password = password;
        config.delayMs = 300; // long enough to see curl among the processes
        sim.AddDevice(config);
        QVERIFY(sim.Start());
        Device device = DeviceFor(sim, 0, password);
        device.user = user;

        CapturedLog log;
        std::atomic<bool> done{false};
        int result = -100;
        std::string reply;
        std::thread transfer([&] {
            result = device.Fetch("config.php", reply);
            done.store(true);
        });
        bool sawCurl = false;
        bool sawPassword = false;
        while (!done.load()) {
            for (const std::string& cmdline : OtherCommandLines()) {
                sawCurl = sawCurl || cmdline.find(sim.Ip(0) + ":") != std::string::npos;
                sawPassword = sawPassword || cmdline.find(kPassword) != std::string::npos;
            }
        }
        transfer.join();

        QCOMPARE(result, 0);
        QVERIFY(sawCurl);
        QVERIFY(!sawPassword);
        QVERIFY(log.Text().find(kPassword) == std::string::npos);
        const auto received = sim.AuthenticatedRequests(0);
        QCOMPARE(received.size(), size_t(1));
        QCOMPARE(received[0].user, user);
        QCOMPARE(received[0].password, password);
        QVERIFY(!QFile::exists(QString::fromStdString(dirs_.AppDir() + "x")));
        QVERIFY(!QFile::exists(QString::fromStdString(dirs_.AppDir() + "y")));
    }

    // An address is only ever a host: text that would make it an option, a glob, another port or
    // credentials ends the transfer cleanly without any request.
    void hostileAddresses_data()
    {
        QTest::addColumn<std::string>("address"); // %i: the device's address, %p: its port, %d: app dir
        QTest::newRow("option") << std::string("-o%d/x");
        QTest::newRow("glob") << std::string("%i/{a,b}");
        QTest::newRow("range") << std::string("%i[1-2]");
        QTest::newRow("port") << std::string("%i:%p");
        QTest::newRow("credentials") << std::string("admin:x@%i");
        QTest::newRow("path") << std::string("%i/config.php?");
        QTest::newRow("blank") << std::string("%i -o %d/x");
        QTest::newRow("line break") << std::string("%i\n");
        QTest::newRow("empty") << std::string();
    }
    void hostileAddresses()
    {
        QFETCH(std::string, address);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config());
        QVERIFY(sim.Start());
        Replace(address, "%i", sim.Ip(0));
        Replace(address, "%p", std::to_string(sim.HttpPort(0)));
        Replace(address, "%d", dirs_.AppDir());
        Device device = DeviceFor(sim);
        device.address = address;
        std::string reply;
        QCOMPARE(device.Fetch("config.php", reply), 3);
        QCOMPARE(device.Post("config_update.php", "{}", reply), 3);
        QCOMPARE(device.Upload("upgrade.php", dirs_.AppDir() + "none", reply), 3);
        QVERIFY(sim.Requests(0).empty());
        QVERIFY(!QFile::exists(QString::fromStdString(dirs_.AppDir() + "x")));
    }

    // A reply that keeps coming above the speed floor is ended by the overall limit. While it runs,
    // its reply file is the tool's own and nobody else's to read.
    void overallLimitEndsASteadyDrip()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config(SimAuth::Basic, SimHttpFault::Drip));
        QVERIFY(sim.Start());
        TransferTimeouts limits;
        limits.floorBytesPerSecond = 1;
        limits.maxSeconds = 3;
        Device::SetTimeouts(limits);
        Device device = DeviceFor(sim);
        std::atomic<bool> done{false};
        int result = -100;
        std::thread transfer([&] {
            std::string reply;
            result = device.Fetch("config.php", reply);
            done.store(true);
        });
        QStringList seen;
        while (!done.load() && seen.isEmpty()) {
            for (const QString& name : TempFiles()) {
                struct stat st
                {
                };
                if (lstat((GetTempDir() + name.toStdString()).c_str(), &st) == 0) {
                    QCOMPARE(st.st_mode & 0777, 0600u);
                    seen << name;
                }
            }
        }
        transfer.join();
        QCOMPARE(result, 28);
        QVERIFY(!seen.isEmpty());
        QVERIFY(TempFiles().isEmpty());
    }

    // Failed transfers of every kind leave nothing in the temporary directory.
    void failedTransfersLeaveNoFiles()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config(SimAuth::Digest, SimHttpFault::CutShort));
        sim.AddDevice(Config(SimAuth::Digest, SimHttpFault::CloseWithoutReply));
        sim.AddDevice(Config(SimAuth::Digest, SimHttpFault::Endless));
        QVERIFY(sim.Start());
        const std::string file = dirs_.AppDir() + "fw.7z";
        WriteBytes(file, "firmware");
        const QStringList before = TempFiles();
        int failures = 0;
        for (int round = 0; round < 3; ++round) {
            for (size_t i = 0; i < 3; ++i) {
                Device device = DeviceFor(sim, i);
                std::string reply;
                failures += device.Fetch("config.php", reply) != kTransferOk;
                failures += device.Post("config_update.php", "{}", reply) != kTransferOk;
                failures += device.Upload("upgrade.php", file, reply) != kTransferOk;
            }
        }
        QVERIFY(failures >= 20);
        QCOMPARE(TempFiles(), before);
    }

    // A user name cannot start a line of its own in the log.
    void controlCharactersDoNotForgeLogLines()
    {
        Device device;
        device.address = "127.0.0.1";
        device.port = 9; // nothing listens
        device.user = "admin\n2026-01-01 00:00:00.000  forged";
        CapturedLog log;
        std::string reply;
        QVERIFY(device.Fetch("config.php", reply) != kTransferOk);
        const std::vector<std::string> lines = log.Lines();
        QVERIFY(!lines.empty());
        QVERIFY2(lines[0].find("--user admin\\x0a2026-01-01 00:00:00.000  forged:****") != std::string::npos,
                 lines[0].c_str());
        for (const std::string& line : lines)
            QVERIFY(line.find('\n') == std::string::npos);
    }

    // The reply file cannot be made (no temporary directory): a failure, nothing sent, and nothing
    // left behind.
    void replyFileNotWritable()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice(Config());
        QVERIFY(sim.Start());
        const QString tmp = QString::fromStdString(GetTempDir());
        QVERIFY(QDir(tmp).removeRecursively());
        Device device = DeviceFor(sim);
        CapturedLog log;
        std::string reply = "unchanged";
        const int result = device.Post("config_update.php", "{}", reply);
        QVERIFY(CreateTempDirectory() == kTempDirReady);
        QCOMPARE(result, -2);
        QCOMPARE(reply, std::string("unchanged"));
        QVERIFY(sim.Requests(0).empty());
        const std::vector<std::string> expected = {"Failed to POST configuration to " + sim.Ip(0) + ":" +
                                                   std::to_string(sim.HttpPort(0)) + ", status = -2"};
        QCOMPARE(log.Lines(), expected);
        QVERIFY(TempFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_Device.moc"
