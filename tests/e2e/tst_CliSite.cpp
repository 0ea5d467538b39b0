// lanscout-cli's site commands run as a program against simulated devices: a site of two devices
// that differ, and a target where nothing listens.
#include "DevSim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

CliRun Cli(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANSCOUT_PASSWORD"), QStringLiteral("sesam"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LANSCOUT_CLI_PATH), args);
    CliRun run;
    // A guard against a hung tool, not a measure of its speed.
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const std::string kHall = "{\"name\": \"hall\", \"audio\": {\"volume\": 60, \"bass\": 2}}";
const std::string kDesk = "{\"name\": \"desk\", \"audio\": {\"volume\": 40, \"bass\": 2}}";

} // namespace

class TestCliSite : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    DevSim sim;

    QString Target(size_t device) const
    {
        return QString::fromStdString(sim.Ip(device) + ":" + std::to_string(sim.HttpPort(device)));
    }
    // Both devices and a target where nothing listens.
    QStringList Targets() const
    {
        return {QStringLiteral("--device"), Target(0),
                QStringLiteral("--device"), Target(1),
                QStringLiteral("--device"), QStringLiteral("127.0.0.1:9")};
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void Reset()
    {
        sim.Modify(0, [](SimDeviceConfig& cfg) { cfg.configJson = kHall; });
        sim.Modify(1, [](SimDeviceConfig& cfg) { cfg.configJson = kDesk; });
    }
    size_t Posts(size_t device) const
    {
        size_t posts = 0;
        for (const SimRequest& r : sim.AuthenticatedRequests(device))
            posts += r.page == "config_update.php" ? 1 : 0;
        return posts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        sim.SetDiscoveryEnabled(false);
        sim.SetBaseIp("127.0.4.2");
        sim.AddDevice(SimDeviceConfig());
        sim.AddDevice(SimDeviceConfig());
        SimDeviceConfig third; // one more like the hall, for a value that two devices share
        third.configJson = kHall;
        sim.AddDevice(third);
        QVERIFY2(sim.Start(), sim.LastError().c_str());
    }

    void init() { Reset(); }

    void diff()
    {
        const CliRun run = Cli(QStringList{QStringLiteral("config-diff")} << Targets());
        QCOMPARE(run.code, 1); // one target failed
        QCOMPARE(run.out, QStringLiteral("path\t%1\t%2\t127.0.0.1:9\n"
                                         "FW\t-\t-\t\n"
                                         "audio.volume\t60\t40\t\n"
                                         "name\t\"hall\"\t\"desk\"\t\n")
                              .arg(Target(0), Target(1)));
        QCOMPARE(run.err,
                 QStringLiteral("Failed to fetch config.php: 127.0.0.1:9: could not connect (curl 7)\n"));
        const CliRun all = Cli(QStringList{QStringLiteral("config-diff"), QStringLiteral("--all"),
                                           QStringLiteral("--csv"), QStringLiteral("--device"), Target(0)});
        QCOMPARE(all.code, 0);
        QCOMPARE(
            all.out,
            QStringLiteral("path,%1\r\nFW,\r\naudio.bass,2\r\naudio.volume,60\r\nname,\"\"\"hall\"\"\"\r\n")
                .arg(Target(0)));
        // "*" after a value that differs from one more common than every other.
        const CliRun three =
            Cli(QStringList{QStringLiteral("config-diff"), QStringLiteral("--device"), Target(0),
                            QStringLiteral("--device"), Target(1), QStringLiteral("--device"), Target(2)});
        QCOMPARE(three.code, 0);
        QCOMPARE(three.out, QStringLiteral("path\t%1\t%2\t%3\nFW\t-\t-\t-\n"
                                           "audio.volume\t60\t40*\t60\nname\t\"hall\"\t\"desk\"*\t\"hall\"\n")
                                .arg(Target(0), Target(1), Target(2)));
    }

    void patch()
    {
        QFile file(Path("patch.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"audio": {"volume": 40, "bass": null}, "zone": "A"})");
        file.close();
        const QStringList args = QStringList{QStringLiteral("config-patch")} << Targets() << file.fileName();

        const CliRun dry = Cli(QStringList(args) << QStringLiteral("--dry-run"));
        QCOMPARE(dry.code, 1);
        QCOMPARE(dry.out, QStringLiteral("%1\t3 path(s) would change\n"
                                         "  audio.volume: 60 -> 40\n"
                                         "  zone: - -> \"A\"\n"
                                         "  audio.bass: 2 -> -\n"
                                         "%2\t2 path(s) would change\n"
                                         "  zone: - -> \"A\"\n"
                                         "  audio.bass: 2 -> -\n"
                                         "127.0.0.1:9\tnot fetched\n")
                              .arg(Target(0), Target(1)));
        QCOMPARE(Posts(0) + Posts(1), size_t(0));

        const CliRun run = Cli(args);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out,
                 QStringLiteral("%1\t0\tOK\n%2\t0\tOK\n127.0.0.1:9\t7\tERROR\n").arg(Target(0), Target(1)));
        // Each device keeps its own settings, in their order; the new member goes last.
        QCOMPARE(sim.Config(0).configJson,
                 std::string("{\n   \"name\" : \"hall\",\n   \"audio\" : {\n      \"volume\" : 40\n   },\n"
                             "   \"zone\" : \"A\"\n}\n"));
        QCOMPARE(sim.Config(1).configJson,
                 std::string("{\n   \"name\" : \"desk\",\n   \"audio\" : {\n      \"volume\" : 40\n   },\n"
                             "   \"zone\" : \"A\"\n}\n"));

        // Again: nothing left to change, nothing posted.
        const size_t posts = Posts(0);
        const CliRun again = Cli(QStringList{QStringLiteral("config-patch"), QStringLiteral("--device"),
                                             Target(0), file.fileName()});
        QCOMPARE(again.code, 0);
        QCOMPARE(again.out, QStringLiteral("%1\t0\tOK - unchanged\n").arg(Target(0)));
        QCOMPARE(Posts(0), posts);
    }

    void backupThenRestore()
    {
        const QString backup = Path("site-a");
        const CliRun saved = Cli(QStringList{QStringLiteral("config-backup")}
                                 << Targets() << QStringLiteral("--out-dir") << backup);
        QCOMPARE(saved.code, 1);
        QVERIFY2(saved.err.contains(QStringLiteral("backup written to ") + backup), qPrintable(saved.err));
        const QString own = Target(0).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".json");
        QFile kept(backup + QLatin1Char('/') + own);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll().toStdString(), kHall); // as received
        QCOMPARE(QDir(backup).entryList(QDir::Files).size(), 3);

        // An existing folder is never written to.
        const CliRun twice = Cli(QStringList{QStringLiteral("config-backup")}
                                 << Targets() << QStringLiteral("--out-dir") << backup);
        QCOMPARE(twice.code, 2);
        QCOMPARE(
            twice.err,
            QStringLiteral("lanscout-cli: %1 exists already: a backup goes into a new folder\n").arg(backup));

        sim.Modify(0, [](SimDeviceConfig& cfg) { cfg.configJson = R"({"name": "hall"})"; });
        const QStringList restore = QStringList{QStringLiteral("config-restore")}
                                    << Targets() << QStringLiteral("--from") << backup;
        const CliRun dry = Cli(QStringList(restore) << QStringLiteral("--dry-run"));
        QCOMPARE(dry.out,
                 QStringLiteral("%1\t%2, 2 path(s) would change (matched by address and port)\n"
                                "%3\t%4, 0 path(s) would change (matched by address and port)\n"
                                "127.0.0.1:9\tERROR - no configuration in the backup\n")
                     .arg(Target(0), own, Target(1),
                          Target(1).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".json")));
        const CliRun run = Cli(restore);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QStringLiteral("%1\t0\tOK (matched by address and port)\n"
                                         "%2\t0\tOK (matched by address and port)\n"
                                         "127.0.0.1:9\t-1\tERROR - no configuration in the backup\n")
                              .arg(Target(0), Target(1)));
        QCOMPARE(sim.Config(0).configJson, kHall);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString device = QStringLiteral("--device");
        const QString target = QStringLiteral("127.0.0.1:9");
        QTest::newRow("restore without a backup")
            << QStringList{QStringLiteral("config-restore"), device, target} << QStringLiteral("--from");
        QTest::newRow("restore from a folder that is no backup")
            << QStringList{QStringLiteral("config-restore"), device, target, QStringLiteral("--from"),
                           dir.path()}
            << QStringLiteral("is it a backup folder?");
        QTest::newRow("patch without file") << QStringList{QStringLiteral("config-patch"), device, target}
                                            << QStringLiteral("missing PATCH.json");
        QTest::newRow("dry run as JSON") << QStringList{QStringLiteral("config-patch"),
                                                        device,
                                                        target,
                                                        QStringLiteral("--dry-run"),
                                                        QStringLiteral("--json"),
                                                        Path("none.json")}
                                         << QStringLiteral("--dry-run prints its own lines");
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliRun run = Cli(args);
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCliSite)
#include "tst_CliSite.moc"
