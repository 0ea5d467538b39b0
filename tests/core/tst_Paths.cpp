#include "CapturedLog.h"
#include "DevSim.h"
#include "common/AtomicFile.h"
#include "paths/Paths.h"
#include "transfer/Device.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void pathsBesideExecutableWithBlanks()
    {
        QTemporaryDir root;
        const std::string appDir = root.filePath(QStringLiteral("my tools/new dir")).toStdString() + "/";
        InitPaths(appDir + "lanscout");
        QCOMPARE(GetAppDir(), appDir);
        QCOMPARE(GetTempDir(), appDir + "tmp/");
        QCOMPARE(GetExeSiblingPath(".cfg"), appDir + "lanscout.cfg");
        QCOMPARE(GetKittyPath(), appDir + "kitty");
        QCOMPARE(GetTsipPath(), appDir + "tSIP/tSIP");

        // Missing parents are created, owner only; a second call finds it and succeeds too.
        QCOMPARE(CreateTempDirectory(), kTempDirReady);
        QVERIFY(DirectoryExists(GetTempDir()));
        struct stat st
        {
        };
        QCOMPARE(stat(GetTempDir().c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(CreateTempDirectory(), kTempDirReady);

        // A removed directory is not recreated behind the caller's back.
        QVERIFY(QDir(QString::fromStdString(GetTempDir())).removeRecursively());
        QCOMPARE(GetTempDir(), appDir + "tmp/");
        QVERIFY(!DirectoryExists(GetTempDir()));
    }

    void privateTemporaryDirectory()
    {
        QTemporaryDir root;
        const std::string appDir = root.path().toStdString() + "/";
        InitPaths(appDir + "lanscout-cli");
        QCOMPARE(CreatePrivateTempDirectory("cli-"), kTempDirReady);
        const std::string own = GetTempDir();
        QVERIFY2(own.starts_with(appDir + "tmp/cli-") && own.ends_with("/") && DirectoryExists(own),
                 own.c_str());
        struct stat st
        {
        };
        QCOMPARE(stat(own.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);

        // Files left behind go with it; a link in it is removed, not followed.
        QFile left(QString::fromStdString(own + "7"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        const QString outside = root.filePath(QStringLiteral("outside"));
        QFile keep(outside);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QVERIFY(QFile::link(outside, QString::fromStdString(own + "8")));
        RemovePrivateTempDirectory();
        QVERIFY(!DirectoryExists(own));
        QVERIFY(QFile::exists(outside));
        QCOMPARE(GetTempDir(), appDir + "tmp/");
    }

    // tmp/ swapped after it was checked (renamed away, a directory in its place whose entry of the
    // run's private directory leads to someone's files): transfers still work in the real
    // directory, and the removal at exit touches nothing behind the swapped path.
    void swappedTempDirectoryChangesNothing()
    {
        QTemporaryDir root;
        const std::string appDir = root.path().toStdString() + "/";
        InitPaths(appDir + "lanscout-cli");
        QCOMPARE(CreatePrivateTempDirectory("cli-"), kTempDirReady);
        const std::string own = GetTempDir();
        const std::string name = own.substr(appDir.size() + 4, own.size() - appDir.size() - 5);
        const std::string victim = appDir + "victim";
        QCOMPARE(mkdir(victim.c_str(), 0700), 0);
        QFile keep(QString::fromStdString(victim + "/keep"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QCOMPARE(rename((appDir + "tmp").c_str(), (appDir + "tmp.moved").c_str()), 0);
        QCOMPARE(mkdir((appDir + "tmp").c_str(), 0777), 0);
        QCOMPARE(symlink(victim.c_str(), (appDir + "tmp/" + name).c_str()), 0);

        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        sim.AddDevice();
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        Device device;
        device.address = sim.Ip(0);
        device.port = sim.HttpPort(0);
        device.user = "admin";
        device.password = "sesam";
        std::string reply;
        QCOMPARE(device.Fetch("config.php", reply), kTransferOk);
        QVERIFY(!reply.empty());

        RemovePrivateTempDirectory();
        QVERIFY(keep.exists());
        QCOMPARE(QDir(QString::fromStdString(victim)).entryList(QDir::Files),
                 QStringList{QStringLiteral("keep")});
        QVERIFY(!DirectoryExists(appDir + "tmp.moved/" + name));
    }

    void curlBesideExecutableWinsOverPath()
    {
        QTemporaryDir root;
        const std::string appDir = root.path().toStdString() + "/";
        InitPaths(appDir + "lanscout.bin");
        QCOMPARE(GetExeSiblingPath(".log"), appDir + "lanscout.log");

        const std::string onPath = GetCurlPath();
        QVERIFY2(onPath != appDir + "curl" && FileExists(onPath), onPath.c_str());

        QFile beside(QString::fromStdString(appDir + "curl"));
        QVERIFY(beside.open(QIODevice::WriteOnly));
        beside.close();
        QCOMPARE(GetCurlPath(), appDir + "curl");
    }

    // tmp/ beside a tool in a directory nobody can write: a private directory elsewhere is used.
    void unwritableDirectoryFallsBack()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        InitPaths("/proc/lanscout");
        QCOMPARE(CreateTempDirectory(), kTempDirReady);
        const std::string fallback = GetTempDir();
        QVERIFY2(fallback.starts_with(runtime.path().toStdString() + "/lanscout-" + std::to_string(getpid()) +
                                      "-"),
                 fallback.c_str());
        QCOMPARE(CreatePrivateTempDirectory("gui-"), kTempDirReady);
        QVERIFY(GetTempDir().starts_with(fallback + "gui-"));
        RemovePrivateTempDirectory();
        QVERIFY(!DirectoryExists(fallback));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // A tmp/ that others could plant files in is refused (and its mode left alone); the transfers
    // then go through a private directory elsewhere.
    void plantedTempDirectoryIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::string>("logged");
        QTest::newRow("writable by all")
            << QStringLiteral("0777") << std::string("group or others may write it");
        QTest::newRow("link to another directory")
            << QStringLiteral("link") << std::string("it is a link or not a directory");
        QTest::newRow("another user's")
            << QStringLiteral("foreign") << std::string("it belongs to another user");
        QTest::newRow("own, readable by others (tightened)") << QStringLiteral("0755") << std::string();
    }
    void plantedTempDirectoryIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(std::string, logged);
        if (kind == QStringLiteral("foreign") && geteuid() != 0)
            QSKIP("giving a directory to another user needs root");
        QTemporaryDir root;
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        const std::string appDir = root.path().toStdString() + "/";
        const std::string tmp = appDir + "tmp";
        const std::string elsewhere = appDir + "elsewhere";
        QCOMPARE(mkdir(elsewhere.c_str(), 0755), 0);
        if (kind == QStringLiteral("link")) {
            QCOMPARE(symlink(elsewhere.c_str(), tmp.c_str()), 0);
        } else {
            QCOMPARE(mkdir(tmp.c_str(), 0700), 0);
            QCOMPARE(chmod(tmp.c_str(), kind == QStringLiteral("0777") ? 0777 : 0755), 0);
            if (kind == QStringLiteral("foreign"))
                QCOMPARE(chown(tmp.c_str(), 65534, 65534), 0);
        }
        InitPaths(appDir + "lanscout");
        CapturedLog log;
        QCOMPARE(CreatePrivateTempDirectory("gui-"), kTempDirReady);
        struct stat st
        {
        };
        QCOMPARE(stat(elsewhere.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0755u); // never changed through the link
        if (logged.empty()) {
            QVERIFY(GetTempDir().starts_with(appDir + "tmp/gui-"));
            QCOMPARE(lstat(tmp.c_str(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        } else {
            QVERIFY2(GetTempDir().starts_with(runtime.path().toStdString() + "/lanscout-"),
                     GetTempDir().c_str());
            QVERIFY2(log.Text().find("Temporary directory " + appDir + "tmp/ refused: " + logged) !=
                         std::string::npos,
                     log.Text().c_str());
        }
        RemovePrivateTempDirectory();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // What crashed runs left (their process is gone) goes at the next start; a live run's stays.
    void staleLeftoversAreRemoved()
    {
        QTemporaryDir root;
        const std::string appDir = root.path().toStdString() + "/";
        InitPaths(appDir + "lanscout-cli");
        QCOMPARE(CreateTempDirectory(), kTempDirReady);
        const pid_t gone = fork();
        if (gone == 0)
            _exit(0);
        QVERIFY(gone > 0);
        waitpid(gone, nullptr, 0);
        const std::string tmp = GetTempDir();
        const std::string staleDir = tmp + "cli-" + std::to_string(gone) + "-abcdef";
        const std::string liveDir = tmp + "cli-" + std::to_string(getppid()) + "-abcdef";
        const std::string otherPrefix = tmp + "gui-" + std::to_string(gone) + "-abcdef";
        for (const std::string& dir : {staleDir, liveDir, otherPrefix})
            QCOMPARE(mkdir(dir.c_str(), 0700), 0);
        QFile left(QString::fromStdString(staleDir + "/3"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();

        QCOMPARE(CreatePrivateTempDirectory("cli-"), kTempDirReady);
        QVERIFY(!DirectoryExists(staleDir));
        QVERIFY(DirectoryExists(liveDir));
        QVERIFY(DirectoryExists(otherPrefix));
        RemovePrivateTempDirectory();

        const std::string cfg = appDir + "lanscout.cfg";
        const std::string staleFile = cfg + "." + std::to_string(gone) + ".Ab12cD";
        const std::string liveFile = cfg + "." + std::to_string(getpid()) + ".Ab12cD";
        for (const std::string& file : {staleFile, liveFile}) {
            QFile f(QString::fromStdString(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        RemoveStaleAtomicFiles(cfg);
        QVERIFY(!QFile::exists(QString::fromStdString(staleFile)));
        QVERIFY(QFile::exists(QString::fromStdString(liveFile)));
    }

    // Where settings, log and transfer files go: beside a copy the user may write, else in the
    // user's own directories.
    void fileLocations_data()
    {
        QTest::addColumn<QString>("exeDir"); // "writable", "read-only" or a fixed path
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("why"); // the start-up line's reason for the user's directories
        const QString installed = QStringLiteral("holds installed programs");
        const QString untrusted =
            QStringLiteral("may be written by others: its files and programs are not trusted");
        QTest::newRow("copy in a writable directory")
            << QStringLiteral("writable") << QString() << QString() << true << QString();
        QTest::newRow("installed below /usr")
            << QStringLiteral("/usr/lib/lanscout-test/") << QString() << QString() << false << installed;
        QTest::newRow("installed, read-only directory")
            << QStringLiteral("read-only") << QString() << QString() << false
            << QStringLiteral("is not writable");
        QTest::newRow("copy in a world-writable directory")
            << QStringLiteral("0777") << QString() << QString() << false << untrusted;
        QTest::newRow("copy in a group-writable directory")
            << QStringLiteral("0770") << QString() << QString() << false << untrusted;
        QTest::newRow("copy in another user's directory")
            << QStringLiteral("foreign") << QString() << QString() << false
            << QStringLiteral("belongs to another user: its files and programs are not trusted");
        QTest::newRow("XDG variables") << QStringLiteral("/usr/bin/") << QStringLiteral("cfg")
                                       << QStringLiteral("state/deeper") << false << installed;
        QTest::newRow("relative XDG variables are ignored")
            << QStringLiteral("/usr/bin/") << QStringLiteral("./cfg") << QStringLiteral("state") << false
            << installed;
    }
    void fileLocations()
    {
        QFETCH(QString, exeDir);
        QFETCH(QString, configHome);
        QFETCH(QString, stateHome);
        QFETCH(bool, beside);
        QFETCH(QString, why);
        if (exeDir == QStringLiteral("read-only") && geteuid() == 0)
            QSKIP("root may write any directory");
        if (exeDir == QStringLiteral("foreign") && geteuid() != 0)
            QSKIP("giving a directory to another user needs root");
        QTemporaryDir root;
        const std::string base = root.path().toStdString() + "/";
        std::string appDir = exeDir.toStdString();
        if (!exeDir.startsWith(QLatin1Char('/'))) {
            appDir = base + "app/";
            QCOMPARE(mkdir(appDir.c_str(), 0700), 0);
            const mode_t mode = exeDir == QStringLiteral("read-only") ? 0500
                                : exeDir == QStringLiteral("0777")    ? 0777
                                : exeDir == QStringLiteral("0770")    ? 0770
                                                                      : 0755;
            QCOMPARE(chmod(appDir.c_str(), exeDir == QStringLiteral("writable") ? 0700 : mode), 0);
            if (exeDir == QStringLiteral("foreign"))
                QCOMPARE(chown(appDir.c_str(), 65534, 65534), 0);
        }
        const std::string home = base + "home";
        qputenv("HOME", QByteArray::fromStdString(home));
        qputenv("XDG_RUNTIME_DIR", root.path().toUtf8());
        // A relative value stays as given; an absolute one is made below the test's directory.
        auto setXdg = [&](const char* name, const QString& value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.startsWith(QLatin1Char('.'))
                                  ? value.toUtf8()
                                  : QByteArray::fromStdString(base) + value.toUtf8());
        };
        setXdg("XDG_CONFIG_HOME", configHome);
        setXdg("XDG_STATE_HOME", stateHome);
        const std::string config = configHome.isEmpty() || configHome.startsWith(QLatin1Char('.'))
                                       ? home + "/.config/lanscout/"
                                       : base + configHome.toStdString() + "/lanscout/";
        const std::string state = stateHome.isEmpty() ? home + "/.local/state/lanscout/"
                                                      : base + stateHome.toStdString() + "/lanscout/";

        InitPaths(appDir + "lanscout");
        CapturedLog log;
        QCOMPARE(GetFileLocation(), beside ? kFilesBesideExecutable : kFilesInUserDirectories);
        QCOMPARE(GetSettingsFilePath(), beside ? appDir + "lanscout.cfg" : config + "lanscout.cfg");
        QCOMPARE(GetLogFilePath(), beside ? appDir + "lanscout.log" : state + "lanscout.log");
        QCOMPARE(CreateUserDirectories(), kUserDirsReady);
        QCOMPARE(DirectoryExists(config), !beside);
        QCOMPARE(DirectoryExists(state), !beside);
        if (!beside) {
            struct stat st
            {
            };
            QCOMPARE(stat(state.c_str(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        }

        // The transfers: tmp/ beside the copy; a private directory in the runtime directory for an
        // installed one, without trying tmp/ first.
        QCOMPARE(CreatePrivateTempDirectory("gui-"), kTempDirReady);
        const std::string tmp = GetTempDir();
        QVERIFY2(tmp.starts_with(beside ? appDir + "tmp/gui-" : base + "lanscout-"), tmp.c_str());
        QVERIFY2(log.Text().find("refused") == std::string::npos, log.Text().c_str());
        const std::string line = DescribeFileLocations(kLineAllFiles);
        const std::string expected =
            (beside ? "Files beside the executable in " + appDir
                    : "Files in the user's directories (" + appDir + " " + why.toStdString() + ")") +
            ": settings " + GetSettingsFilePath() + ", log " + GetLogFilePath() + ", temporary directory " +
            tmp + ", curl " + GetCurlPath();
        QCOMPARE(QString::fromStdString(line), QString::fromStdString(expected));
        QCOMPARE(DescribeFileLocations(kLineTransferFiles).find("settings"), std::string::npos);
        RemovePrivateTempDirectory();
        if (appDir.starts_with(base))
            QCOMPARE(chmod(appDir.c_str(), 0700), 0);
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            qunsetenv(name);
    }

    // An installed copy takes the curl on PATH, also when a file of that name lies beside it.
    void installedCopyTakesCurlFromPath()
    {
        if (geteuid() == 0)
            QSKIP("root may write any directory");
        QTemporaryDir root;
        const std::string appDir = root.path().toStdString() + "/";
        QFile beside(QString::fromStdString(appDir + "curl"));
        QVERIFY(beside.open(QIODevice::WriteOnly));
        beside.close();
        QCOMPARE(chmod(appDir.c_str(), 0500), 0);
        InitPaths(appDir + "lanscout");
        const std::string curl = GetCurlPath();
        QVERIFY2(curl != appDir + "curl" && FileExists(curl), curl.c_str());
        QCOMPARE(chmod(appDir.c_str(), 0700), 0);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_Paths.moc"
