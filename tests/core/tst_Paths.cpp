#include "paths/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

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
        QCOMPARE(CreateTempDirectory(), 1);
        QVERIFY(DirectoryExists(GetTempDir()));
        struct stat st
        {
        };
        QCOMPARE(stat(GetTempDir().c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(CreateTempDirectory(), 1);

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
        QCOMPARE(CreatePrivateTempDirectory("cli-"), 1);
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

    void unwritableDirectoryFails()
    {
        if (geteuid() == 0)
            QSKIP("root may write anywhere");
        InitPaths("/proc/lanscout");
        QCOMPARE(CreateTempDirectory(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_Paths.moc"
