// Its own process, so that the temporary-file numbers start afresh.
#include "CapturedLog.h"
#include "DevSim.h"
#include "TransferTestDirs.h"
#include "paths/Paths.h"
#include "transfer/Device.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <thread>
#include <unistd.h>

class TestTransferTempFiles : public QObject
{
    Q_OBJECT

    TransferTestDirs dirs_;

    static QByteArray Read(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // The first transfer of a process is a Post: its reply is file 1 (its body has no name), the
    // next transfer's reply file 2. Links planted under those names are replaced, never written
    // through.
    void numberedFilesStartAtOneAndNeverFollowLinks()
    {
        QVERIFY(dirs_.Ok());
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig config;
        config.password = "pw";
        sim.AddDevice(config);
        QVERIFY(sim.Start());

        const std::string tmp = GetTempDir();
        const std::string victim = dirs_.AppDir() + "victim";
        {
            QFile f(QString::fromStdString(victim));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        QCOMPARE(symlink(victim.c_str(), (tmp + "1").c_str()), 0);
        QCOMPARE(symlink(victim.c_str(), (tmp + "2").c_str()), 0);

        Device device;
        device.address = sim.Ip(0);
        device.port = sim.HttpPort(0);
        device.user = "admin";
        device.password = "pw";
        CapturedLog log;
        std::string reply;
        QCOMPARE(device.Post("config_update.php", "{}", reply), 0);
        QCOMPARE(reply, std::string("{\"status\":0}\r\n"));
        std::string fetched;
        QCOMPARE(device.Fetch("config.php", fetched), 0);
        QCOMPARE(fetched, std::string("{}\r\n"));

        const std::vector<std::string> lines = log.Lines();
        QCOMPARE(lines.size(), size_t(2));
        QVERIFY2(lines[0].find(" --data-binary @/dev/fd/3 -k ") != std::string::npos, lines[0].c_str());
        QVERIFY2(lines[0].find(" -o \"" + tmp + "1\" --anyauth") != std::string::npos, lines[0].c_str());
        QVERIFY2(lines[1].find(" -o \"" + tmp + "2\" http://") != std::string::npos, lines[1].c_str());
        QCOMPARE(Read(victim), QByteArray("keep"));
        QVERIFY(QDir(QString::fromStdString(tmp))
                    .isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(NextTempNumber(), 3u);
    }

    // A body (here password digests) never has a name: while the device holds the request, the
    // temporary directory holds the (empty) reply file only.
    void postBodyHasNoName()
    {
        QVERIFY(dirs_.Ok());
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig config;
        config.password = "pw";
        config.httpFault = SimHttpFault::NeverAnswer;
        sim.AddDevice(config);
        QVERIFY(sim.Start());
        const TransferTimeouts defaults = Device::GetTimeouts();
        TransferTimeouts limits;
        limits.stallSeconds = 3;
        Device::SetTimeouts(limits);

        const std::string body = "passwordPrevious=" + std::string(32, 'a') +
                                 "&passwordNew=" + std::string(32, 'b') +
                                 "&passwordNewAgain=" + std::string(32, 'b') + "&";
        Device device;
        device.address = sim.Ip(0);
        device.port = sim.HttpPort(0);
        device.user = "admin";
        device.password = "pw";
        int result = -100;
        std::thread post([&] {
            std::string reply;
            result = device.Post("auth_update.php", body, reply);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!sim.AuthenticatedRequests(0).empty(), 30000);
        const QDir tmp(QString::fromStdString(GetTempDir()));
        const QStringList during = tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QStringList holdingBody;
        for (const QString& name : during)
            if (Read(tmp.filePath(name).toStdString()).contains("passwordPrevious"))
                holdingBody << name;
        post.join();
        Device::SetTimeouts(defaults);

        QCOMPARE(result, 28); // the device never answered
        QCOMPARE(sim.AuthenticatedRequests(0)[0].body, body + "\r\n");
        QCOMPARE(during.size(), 1);
        QVERIFY2(holdingBody.isEmpty(), qPrintable(holdingBody.join(QLatin1Char(' '))));
        QVERIFY(tmp.isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(TestTransferTempFiles)
#include "tst_TransferTempFiles.moc"
