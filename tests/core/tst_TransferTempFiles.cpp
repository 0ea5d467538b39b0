// Its own process, so that the temporary-file numbers start afresh.
#include "CapturedLog.h"
#include "DevSim.h"
#include "TransferTestDirs.h"
#include "paths/Paths.h"
#include "transfer/Device.h"

#include <QDir>
#include <QFile>
#include <QTest>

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
    // The first transfer of a process is a Post: its body is file 1 and its reply file 2. Links
    // planted under those names are replaced, never written through.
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
        QVERIFY2(lines[0].find(" --data-binary @\"" + tmp + "1\" -k ") != std::string::npos,
                 lines[0].c_str());
        QVERIFY2(lines[0].find(" -o \"" + tmp + "2\" --anyauth") != std::string::npos, lines[0].c_str());
        QVERIFY2(lines[1].find(" -o \"" + tmp + "3\" http://") != std::string::npos, lines[1].c_str());
        QCOMPARE(Read(victim), QByteArray("keep"));
        QVERIFY(QDir(QString::fromStdString(tmp))
                    .isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(NextTempNumber(), 4u);
    }
};

QTEST_GUILESS_MAIN(TestTransferTempFiles)
#include "tst_TransferTempFiles.moc"
