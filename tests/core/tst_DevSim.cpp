// The device simulator against the real curl program, the way the tool's transfers call it.
#include "DevSim.h"

#include <json/reader.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct CurlResult
{
    int exitCode = -1;
    bool replyFileExists = false;
    std::string reply;
};

// Runs curl with --anyauth; the credentials go through a config on standard input, never the
// command line.
class Curl
{
public:
    explicit Curl(const QString& dir) : dir_(dir) {}

    std::unique_ptr<QProcess> Start(const std::string& url, const std::string& user,
                                    const std::string& password, const QStringList& extra = {})
    {
        auto process = std::make_unique<QProcess>();
        const QString out = ReplyPath();
        QFile::remove(out);
        QStringList args{QStringLiteral("-s"), QStringLiteral("-K"), QStringLiteral("-"),
                         QStringLiteral("-o"), out};
        args << extra << QString::fromStdString(url) << QStringLiteral("--anyauth");
        process->start(QStringLiteral("curl"), args);
        process->write(("user = \"" + user + ":" + password + "\"\n").c_str());
        process->waitForBytesWritten(10000); // curl reads its config before it connects
        process->closeWriteChannel();
        return process;
    }

    CurlResult Finish(QProcess& process)
    {
        CurlResult r;
        if (!process.waitForFinished(30000))
            return r;
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        QFile file(ReplyPath());
        r.replyFileExists = file.exists();
        if (file.open(QIODevice::ReadOnly))
            r.reply = file.readAll().toStdString();
        return r;
    }

    CurlResult Run(const std::string& url, const std::string& user, const std::string& password,
                   const QStringList& extra = {})
    {
        auto process = Start(url, user, password, extra);
        return Finish(*process);
    }

    QString ReplyPath() const { return dir_ + QStringLiteral("/reply"); }

private:
    QString dir_;
};

QStringList PostBody(const QString& bodyFile)
{
    return {QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"),
            QLatin1Char('@') + bodyFile};
}

} // namespace

Q_DECLARE_METATYPE(SimAuth)
Q_DECLARE_METATYPE(SimHttpFault)

class TestDevSim : public QObject
{
    Q_OBJECT
private slots:
    void servesConfigWithEachScheme_data()
    {
        QTest::addColumn<SimAuth>("auth");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digest") << SimAuth::Digest << "sesam" << true;
        QTest::newRow("basic") << SimAuth::Basic << "sesam" << true;
        QTest::newRow("digest, wrong password") << SimAuth::Digest << "Sesam" << false;
        QTest::newRow("basic, wrong password") << SimAuth::Basic << "sesam " << false;
    }
    void servesConfigWithEachScheme()
    {
        QFETCH(SimAuth, auth);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.auth = auth;
        const size_t dev = sim.AddDevice(cfg);
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        QTemporaryDir dir;
        Curl curl(dir.path());

        const CurlResult r = curl.Run(sim.BaseUrl(dev) + "config.php", "admin", password.toStdString());

        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.reply, accepted ? cfg.configJson : std::string()); // refused: an empty page
        const auto requests = sim.Requests(dev);
        QVERIFY(!requests.empty());
        const SimRequest& last = requests.back();
        QCOMPARE(last.authenticated, accepted);
        QCOMPARE(last.status, accepted ? 200 : 401);
        QCOMPARE(last.method, std::string("GET"));
        QCOMPARE(last.page, std::string("config.php"));
        if (accepted) {
            QCOMPARE(last.user, std::string("admin"));
            QCOMPARE(last.password, std::string("sesam"));
            QCOMPARE(last.Header("authorization").rfind(auth == SimAuth::Digest ? "Digest " : "Basic ", 0),
                     size_t(0));
        }
    }

    void pagesStoreAndRecordWhatTheyReceive()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        const size_t dev = sim.AddDevice();
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        QTemporaryDir dir;
        Curl curl(dir.path());
        const QString bodyFile = dir.filePath(QStringLiteral("body"));
        auto writeFile = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };

        // config_update.php keeps the bytes as posted; config.php then answers them.
        const QByteArray config("{ \"volume\" : 7 }\r\n");
        writeFile(bodyFile, config);
        CurlResult r = curl.Run(sim.BaseUrl(dev) + "config_update.php", "admin", "sesam", PostBody(bodyFile));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.reply, std::string("{\"status\":0}"));
        QCOMPARE(sim.Config(dev).configJson, config.toStdString());
        QCOMPARE(sim.AuthenticatedRequests(dev).back().body, config.toStdString());
        QCOMPARE(curl.Run(sim.BaseUrl(dev) + "config.php", "admin", "sesam").reply, config.toStdString());

        // An upload keeps the file's bytes and base name, whatever bytes it holds.
        QByteArray gong("RIFF\0\0\0\0WAVE\r\n--x\r\n", 20);
        gong.append(QByteArray(5000, '\xAB'));
        const QString gongPath = dir.filePath(QStringLiteral("my gong.wav"));
        writeFile(gongPath, gong);
        r = curl.Run(sim.BaseUrl(dev) + "upgrade_gong.php", "admin", "sesam",
                     {QStringLiteral("--form"), QStringLiteral("upgrade=@\"%1\"").arg(gongPath)});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.reply, std::string("OK\r\n"));
        const SimRequest upload = sim.AuthenticatedRequests(dev).back();
        QVERIFY(upload.hasUpload);
        QCOMPARE(upload.uploadFileName, std::string("my gong.wav"));
        QCOMPARE(upload.uploadData, gong.toStdString());

        // auth_update.php takes digests of user:realm:password; the old password stops working.
        auto digest = [](const std::string& pw) { return DevSim::Md5Hex("admin:Zovuzodez Erudu:" + pw); };
        const std::string wrongPrevious = "passwordPrevious=" + digest("nope") +
                                          "&passwordNew=" + digest("neu") +
                                          "&passwordNewAgain=" + digest("neu") + "&\r\n";
        writeFile(bodyFile, QByteArray::fromStdString(wrongPrevious));
        r = curl.Run(sim.BaseUrl(dev) + "auth_update.php", "admin", "sesam", PostBody(bodyFile));
        Json::Value answer;
        QVERIFY(Json::Reader().parse(r.reply, answer));
        QCOMPARE(answer["status"].asInt(), 1);
        QVERIFY(answer["msg"].isString());
        QCOMPARE(sim.PasswordDigest(dev), digest("sesam"));

        const std::string change = "passwordPrevious=" + digest("sesam") + "&passwordNew=" + digest("neu") +
                                   "&passwordNewAgain=" + digest("neu") + "&\r\n";
        writeFile(bodyFile, QByteArray::fromStdString(change));
        r = curl.Run(sim.BaseUrl(dev) + "auth_update.php", "admin", "sesam", PostBody(bodyFile));
        QCOMPARE(r.reply, std::string("{\"status\":0}"));
        QCOMPARE(sim.PasswordDigest(dev), digest("neu"));
        QCOMPARE(curl.Run(sim.BaseUrl(dev) + "log_raw.php", "admin", "sesam").reply, std::string());
        QCOMPARE(curl.Run(sim.BaseUrl(dev) + "log_raw.php", "admin", "neu").reply,
                 SimDeviceConfig::DefaultRawLog());
    }

    void faults_data()
    {
        QTest::addColumn<SimHttpFault>("fault");
        QTest::addColumn<QString>("faultPage");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("replyStart");
        QTest::newRow("404") << SimHttpFault::NotFound404 << "" << 0 << "<!DOCTYPE html>";
        QTest::newRow("500") << SimHttpFault::ServerError500 << "" << 0 << "<!DOCTYPE html>";
        QTest::newRow("close without reply") << SimHttpFault::CloseWithoutReply << "" << 52 << "";
        QTest::newRow("cut short") << SimHttpFault::CutShort << "" << 18 << "";
        QTest::newRow("refuse credentials") << SimHttpFault::RefuseCredentials << "" << 0 << "";
        QTest::newRow("fault on another page")
            << SimHttpFault::CloseWithoutReply << "poweroff.php" << 0 << "{\"status\":0}";
    }
    void faults()
    {
        QFETCH(SimHttpFault, fault);
        QFETCH(QString, faultPage);
        QFETCH(int, exitCode);
        QFETCH(QString, replyStart);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.httpFault = fault;
        cfg.faultPage = faultPage.toStdString();
        const size_t dev = sim.AddDevice(cfg);
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        QTemporaryDir dir;
        Curl curl(dir.path());
        const QString bodyFile = dir.filePath(QStringLiteral("body"));
        QFile(bodyFile).open(QIODevice::WriteOnly);

        const CurlResult r =
            curl.Run(sim.BaseUrl(dev) + "config_update.php", "admin", "sesam", PostBody(bodyFile));

        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.reply.rfind(replyStart.toStdString(), 0), size_t(0));
        if (replyStart.isEmpty() && exitCode == 0)
            QVERIFY(r.reply.empty());
    }

    void configUpdateAnswersTheChosenReply()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.auth = SimAuth::Basic;
        cfg.configUpdateReply = "{\"status\":3}";
        const size_t dev = sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        QTemporaryDir dir;
        Curl curl(dir.path());
        const QString bodyFile = dir.filePath(QStringLiteral("body"));
        QFile(bodyFile).open(QIODevice::WriteOnly);
        QCOMPARE(curl.Run(sim.BaseUrl(dev) + "config_update.php", "admin", "sesam", PostBody(bodyFile)).reply,
                 cfg.configUpdateReply);
    }

    // A canned answer replaces the page's own, which then changes nothing; a slow answer comes only
    // on its page, after the whole request arrived.
    void cannedAndSlowAnswers()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.httpFault = SimHttpFault::SlowAnswer;
        cfg.faultPage = "config_update.php";
        cfg.delayMs = 1500;
        cfg.pageReplies["config_update.php"] = "{\"status\":1,\"msg\":\"x\"}";
        const size_t dev = sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        QTemporaryDir dir;
        Curl curl(dir.path());
        const QString bodyFile = dir.filePath(QStringLiteral("body"));
        QFile body(bodyFile);
        QVERIFY(body.open(QIODevice::WriteOnly) && body.write("{\"volume\": 1}") > 0);
        body.close();

        QElapsedTimer timer;
        timer.start();
        const CurlResult r =
            curl.Run(sim.BaseUrl(dev) + "config_update.php", "admin", "sesam", PostBody(bodyFile));
        QVERIFY(timer.elapsed() >= cfg.delayMs);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.reply, cfg.pageReplies["config_update.php"]);
        QCOMPARE(sim.Config(dev).configJson, cfg.configJson);
        QCOMPARE(sim.AuthenticatedRequests(dev).back().body, std::string("{\"volume\": 1}"));
        QCOMPARE(curl.Run(sim.BaseUrl(dev) + "config.php", "admin", "sesam").reply, cfg.configJson);
    }

    // A device that never answers holds curl until Stop, which must still end at once.
    void stopEndsConnectionsThatNeverGetAnAnswer()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.httpFault = SimHttpFault::NeverAnswer;
        const size_t dev = sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        QTemporaryDir dir;
        Curl curl(dir.path());
        auto process = curl.Start(sim.BaseUrl(dev) + "config.php", "admin", "sesam");
        QTRY_COMPARE_WITH_TIMEOUT(sim.AuthenticatedRequests(dev).size(), size_t(1), 10000);
        QCOMPARE(process->state(), QProcess::Running);

        sim.Stop();

        const CurlResult r = curl.Finish(*process);
        QVERIFY(r.exitCode != 0 && r.exitCode != -1);
    }

    // Twenty transfers at once against slow devices all succeed, and are all in progress together.
    void servesManyTransfersAtOnce()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.httpFault = SimHttpFault::Slow;
        cfg.delayMs = 1000;
        for (int i = 0; i < 4; ++i)
            sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        std::vector<std::unique_ptr<QTemporaryDir>> dirs;
        std::vector<Curl> curls;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 20; ++i) {
            dirs.push_back(std::make_unique<QTemporaryDir>());
            curls.emplace_back(dirs.back()->path());
            processes.push_back(curls.back().Start(sim.BaseUrl(i % 4) + "config.php", "admin", "sesam"));
        }
        for (int i = 0; i < 20; ++i)
            QCOMPARE(curls[i].Finish(*processes[i]).reply, cfg.configJson);
        QVERIFY2(sim.MaxConcurrentRequests() >= 16, std::to_string(sim.MaxConcurrentRequests()).c_str());
        QVERIFY(sim.MaxConcurrentRequests() <= 20);
    }
};

QTEST_GUILESS_MAIN(TestDevSim)
#include "tst_DevSim.moc"
