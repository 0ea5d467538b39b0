#include "DevSim.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The installed tool as its users meet it: installed into a staging prefix from the plain build,
// started by an ordinary user from a directory nobody may write, and packaged for Debian.

namespace {

constexpr uid_t kNobody = 65534;

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// A guard against a hung program, not a measure of its speed.
Run Finish(QProcess& process, int ms = 300000)
{
    Run run;
    if (process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run Exec(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    return Finish(process);
}

QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

mode_t Mode(const QString& path)
{
    struct stat st
    {
    };
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

uid_t Owner(const QString& path)
{
    struct stat st
    {
    };
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// Directories whose name starts with prefix directly in dir.
QStringList Entries(const QString& dir, const QString& prefix)
{
    return QDir(dir).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir stage;
    QString prefix;
    DevSim sim;
    // Root runs the programs as "nobody"; anybody else as themselves.
    uid_t user = getuid();

    QString Path(const QString& name) const { return stage.filePath(name); }
    QString Bin(const char* program) const
    {
        return prefix + QStringLiteral("/bin/") + QLatin1String(program);
    }

    // A directory of the user who runs the programs, owner only.
    QString UserDir(const QString& name) const
    {
        const QString dir = Path(name);
        if (!QDir().mkpath(dir) || chmod(QFile::encodeName(dir).constData(), 0700) != 0)
            return QString();
        if (user != getuid() && chown(QFile::encodeName(dir).constData(), user, user) != 0)
            return QString();
        return dir;
    }

    bool GiveToUser(const QString& path) const
    {
        return user == getuid() || chown(QFile::encodeName(path).constData(), user, user) == 0;
    }

    // Starts program as the user, from a directory nobody may write, with home as HOME and run as
    // XDG_RUNTIME_DIR; extra holds further variables.
    void Start(QProcess& process, const QString& program, const QStringList& args, const QString& home,
               const QStringList& extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "LANSCOUT_PASSWORD"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& pair : extra)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Path(QStringLiteral("readonly")));
        if (user == getuid()) {
            process.start(program, args);
        } else {
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                      QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                              args);
        }
    }

    // The desktop tool started, its start-up line in logFile awaited, and closed by SIGTERM as at
    // the end of a desktop session. Returns the start-up line.
    QString RunDesktopTool(const QString& program, const QString& home, const QString& logFile,
                           const QStringList& extra = {})
    {
        QProcess gui;
        Start(gui, program, {}, home, extra);
        if (!gui.waitForStarted())
            return QStringLiteral("not started");
        QString line;
        for (int i = 0; i < 600 && line.isEmpty() && gui.state() == QProcess::Running; ++i) {
            QTest::qWait(100);
            for (const QString& l : ReadFile(logFile).split(QLatin1Char('\n')))
                if (l.contains(QStringLiteral("  Files ")))
                    line = l;
        }
        // Its private temporary directory exists while it runs.
        const QString own = QStringLiteral("-%1-").arg(gui.processId());
        bool privateDir = false;
        QDirIterator it(Path(QStringLiteral("run")), QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString dir = it.next(); // always taken: the iterator moves only here
            privateDir = privateDir || dir.contains(own);
        }
        privateDir = privateDir || line.contains(QStringLiteral("/tmp/gui") + own);
        kill(static_cast<pid_t>(gui.processId()), SIGTERM);
        const Run run = Finish(gui, 60000);
        if (run.code != 0)
            return QStringLiteral("exit code %1: %2").arg(run.code).arg(run.err);
        return privateDir ? line : QStringLiteral("no private temporary directory: ") + line;
    }

    Run FetchConfig(const QString& program, const QString& home, const QString& out, const QString& log)
    {
        QProcess cli;
        Start(cli, program,
              {QStringLiteral("config-fetch"), QStringLiteral("--device"),
               QString::fromStdString(sim.Ip(0) + ":" + std::to_string(sim.HttpPort(0))),
               QStringLiteral("--out"), out, QStringLiteral("--log"), log},
              home, {QStringLiteral("LANSCOUT_PASSWORD=sesam")});
        return Finish(cli);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.isValid());
        if (getuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
                QSKIP("root without setpriv cannot run the tool as an ordinary user");
            user = kNobody;
        }
        // The user must reach the staged files.
        QCOMPARE(chmod(QFile::encodeName(stage.path()).constData(), 0755), 0);
        prefix = Path(QStringLiteral("prefix"));
        const Run install =
            Exec(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(LANSCOUT_BUILD_DIR),
                                           QStringLiteral("--prefix"), prefix});
        QVERIFY2(install.code == 0, qPrintable(install.out + install.err));
        QVERIFY(QDir().mkpath(Path(QStringLiteral("readonly"))));
        QCOMPARE(chmod(QFile::encodeName(Path(QStringLiteral("readonly"))).constData(), 0555), 0);
        QVERIFY(!UserDir(QStringLiteral("run")).isEmpty());
        // Without root the staged directory is the user's own: taking the write bit away makes it
        // one that the user cannot write.
        if (user == getuid())
            QCOMPARE(chmod(QFile::encodeName(prefix + QStringLiteral("/bin")).constData(), 0555), 0);

        SimDeviceConfig device;
        device.configJson = "{\n   \"volume\": 7\n}\n";
        sim.SetDiscoveryEnabled(false);
        sim.SetBaseIp("127.0.3.2");
        sim.AddDevice(device);
        QVERIFY2(sim.Start(), sim.LastError().c_str());
    }

    void cleanupTestCase()
    {
        if (!prefix.isEmpty())
            chmod(QFile::encodeName(prefix + QStringLiteral("/bin")).constData(), 0755);
    }

    void installedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("desktop tool") << QStringLiteral("bin/lanscout") << QStringList();
        QTest::newRow("command-line tool") << QStringLiteral("bin/lanscout-cli") << QStringList();
        QTest::newRow("desktop entry")
            << QStringLiteral("share/applications/lanscout.desktop")
            << QStringList{QStringLiteral("Exec=lanscout\n"), QStringLiteral("Icon=lanscout\n"),
                           QStringLiteral("Categories=Network;")};
        QTest::newRow("icon") << QStringLiteral("share/icons/hicolor/scalable/apps/lanscout.svg")
                              << QStringList{QStringLiteral("<svg")};
        // Made from the help, so every command is described with its options.
        QTest::newRow("manual page") << QStringLiteral("share/man/man1/lanscout-cli.1")
                                     << QStringList{QStringLiteral(".TH LANSCOUT-CLI \"1\""),
                                                    QStringLiteral(".SS config\\-update"),
                                                    QStringLiteral("\\-\\-password\\-file FILE"),
                                                    QStringLiteral("LANSCOUT_PASSWORD")};
        QTest::newRow("bash completion")
            << QStringLiteral("share/bash-completion/completions/lanscout-cli")
            << QStringList{QStringLiteral("complete -F _lanscout_cli lanscout-cli")};
    }
    void installedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, mentions);
        const QString path = prefix + QLatin1Char('/') + file;
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        if (file.startsWith(QStringLiteral("bin/")))
            QCOMPARE(Mode(path), mode_t(0755));
        const QString text = ReadFile(path);
        for (const QString& m : mentions)
            QVERIFY2(text.contains(m), qPrintable(m));
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (file.endsWith(QStringLiteral(".desktop")) && !validate.isEmpty()) {
            const Run run = Exec(validate, {path});
            QVERIFY2(run.code == 0 && run.out.isEmpty(), qPrintable(run.out + run.err));
        }
    }

    void bashCompletion_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("commands") << QStringLiteral("lanscout-cli ''")
                                  << QStringList{
                                         QStringLiteral("config-backup"), QStringLiteral("config-diff"),
                                         QStringLiteral("config-patch"),  QStringLiteral("config-restore"),
                                         QStringLiteral("config-fetch"),  QStringLiteral("config-update"),
                                         QStringLiteral("discover"),      QStringLiteral("gong-delete"),
                                         QStringLiteral("gong-upload"),   QStringLiteral("log-fetch"),
                                         QStringLiteral("password"),      QStringLiteral("poweroff"),
                                         QStringLiteral("upgrade"),       QStringLiteral("--help")};
        QTest::newRow("command prefix")
            << QStringLiteral("lanscout-cli config-u") << QStringList{QStringLiteral("config-update")};
        QTest::newRow("options of a command")
            << QStringLiteral("lanscout-cli config-fetch --dev")
            << QStringList{QStringLiteral("--device"), QStringLiteral("--devices")};
        QTest::newRow("no password option") << QStringLiteral("lanscout-cli config-update --pass")
                                            << QStringList{QStringLiteral("--password-file")};
    }
    void bashCompletion()
    {
        QFETCH(QString, words);
        QFETCH(QStringList, expected);
        // COMP_WORDS[0] names the installed program, as a user's command line would.
        const QString script =
            QStringLiteral("source '%1/share/bash-completion/completions/lanscout-cli'; PATH='%1/bin':$PATH; "
                           "COMP_WORDS=(%2); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _lanscout_cli; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\"")
                .arg(prefix, words);
        const Run run = Exec(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        QCOMPARE(run.code, 0);
        QStringList got = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // Installed where the user cannot write: settings, log and transfer files go to the user's own
    // directories, and nothing beside the program.
    void installedToolUsesUserDirectories_data()
    {
        QTest::addColumn<bool>("xdgVariables");
        QTest::newRow("default locations") << false;
        QTest::newRow("XDG_CONFIG_HOME and XDG_STATE_HOME") << true;
    }
    void installedToolUsesUserDirectories()
    {
        QFETCH(bool, xdgVariables);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(7);
        const QString home = UserDir(QStringLiteral("home-") + tag);
        QVERIFY(!home.isEmpty());
        QStringList extra;
        QString config = home + QStringLiteral("/.config");
        QString state = home + QStringLiteral("/.local/state");
        if (xdgVariables) {
            config = UserDir(QStringLiteral("config-") + tag);
            state = UserDir(QStringLiteral("state-") + tag) + QStringLiteral("/nested");
            extra = QStringList{QStringLiteral("XDG_CONFIG_HOME=") + config,
                                QStringLiteral("XDG_STATE_HOME=") + state};
        }
        const QString settings = config + QStringLiteral("/lanscout/lanscout.cfg");
        const QString log = state + QStringLiteral("/lanscout/lanscout.log");
        // File logging on, as a user would have set it in an earlier run.
        QVERIFY(QDir().mkpath(config + QStringLiteral("/lanscout")));
        QVERIFY(WriteFile(settings, "{ \"Logging\": { \"LogToFile\": true } }\n"));
        for (const QString& p : {config, config + QStringLiteral("/lanscout"), settings})
            QVERIFY(GiveToUser(p));

        const QString line = RunDesktopTool(Bin("lanscout"), home, log, extra);
        QVERIFY2(line.contains(
                     QStringLiteral("  Files in the user's directories (%1/ is not writable): settings %2, "
                                    "log %3, temporary directory %4/lanscout-")
                         .arg(prefix + QStringLiteral("/bin"), settings, log, Path(QStringLiteral("run")))),
                 qPrintable(line));
        QVERIFY2(
            line.contains(QStringLiteral(", curl ") + QStandardPaths::findExecutable(QStringLiteral("curl"))),
            qPrintable(line));
        // Written at close, the user's alone; the private directory is gone with the tool.
        QVERIFY(ReadFile(settings).contains(QStringLiteral("\"AppWidth\"")));
        QCOMPARE(Mode(settings), mode_t(0600));
        QCOMPARE(Owner(settings), user);
        QCOMPARE(Owner(log), user);
        QCOMPARE(Mode(state + QStringLiteral("/lanscout")), mode_t(0700));
        QCOMPARE(Entries(Path(QStringLiteral("run")), QStringLiteral("lanscout-")), QStringList());

        // A transfer goes through a private directory in the runtime directory, with the curl on PATH.
        const QString out = home + QStringLiteral("/config.json");
        const QString cliLog = home + QStringLiteral("/cli.log");
        const Run fetch = FetchConfig(Bin("lanscout-cli"), home, out, cliLog);
        QVERIFY2(fetch.code == 0, qPrintable(fetch.err));
        QCOMPARE(ReadFile(out), QStringLiteral("{\n   \"volume\": 7\n}\n"));
        QVERIFY2(ReadFile(cliLog).contains(
                     QStringLiteral("temporary directory %1/lanscout-").arg(Path(QStringLiteral("run")))),
                 qPrintable(ReadFile(cliLog)));
        QCOMPARE(Entries(Path(QStringLiteral("run")), QStringLiteral("lanscout-")), QStringList());
        QCOMPARE(QDir(prefix + QStringLiteral("/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("lanscout"), QStringLiteral("lanscout-cli")}));
    }

    // A copy in a directory of the user's own keeps its files beside itself, as before.
    void copyInWritableDirectoryKeepsFilesBeside()
    {
        const QString home = UserDir(QStringLiteral("home-portable"));
        const QString copy = UserDir(QStringLiteral("portable copy"));
        QVERIFY(!home.isEmpty() && !copy.isEmpty());
        for (const char* program : {"lanscout", "lanscout-cli"}) {
            const QString to = copy + QLatin1Char('/') + QLatin1String(program);
            QVERIFY(QFile::copy(Bin(program), to));
            QVERIFY(GiveToUser(to));
        }
        QVERIFY(
            WriteFile(copy + QStringLiteral("/lanscout.cfg"), "{ \"Logging\": { \"LogToFile\": true } }\n"));
        QVERIFY(GiveToUser(copy + QStringLiteral("/lanscout.cfg")));

        const QString line =
            RunDesktopTool(copy + QStringLiteral("/lanscout"), home, copy + QStringLiteral("/lanscout.log"));
        QVERIFY2(line.contains(
                     QStringLiteral("  Files beside the executable in %1/: settings %1/lanscout.cfg, log "
                                    "%1/lanscout.log, temporary directory %1/tmp/gui-")
                         .arg(copy)),
                 qPrintable(line));
        QVERIFY(ReadFile(copy + QStringLiteral("/lanscout.cfg")).contains(QStringLiteral("\"AppWidth\"")));
        QCOMPARE(Mode(copy + QStringLiteral("/lanscout.cfg")), mode_t(0600));
        QCOMPARE(Mode(copy + QStringLiteral("/tmp")), mode_t(0700));
        QCOMPARE(Entries(copy + QStringLiteral("/tmp"), QString()), QStringList());

        const QString out = home + QStringLiteral("/config.json");
        const QString cliLog = home + QStringLiteral("/cli.log");
        const Run fetch = FetchConfig(copy + QStringLiteral("/lanscout-cli"), home, out, cliLog);
        QVERIFY2(fetch.code == 0, qPrintable(fetch.err));
        QVERIFY2(ReadFile(cliLog).contains(QStringLiteral("temporary directory %1/tmp/cli-").arg(copy)),
                 qPrintable(ReadFile(cliLog)));
        // Nothing in the user's directories.
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config/lanscout")));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local/state/lanscout")));
        QCOMPARE(Entries(Path(QStringLiteral("run")), QStringLiteral("lanscout-")), QStringList());
    }

    // The Debian package: its dependencies and its files.
    void debianPackage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
            QSKIP("dpkg-deb and dpkg-shlibdeps are needed to make a Debian package");
        const QString out = Path(QStringLiteral("package"));
        const Run pack =
            Exec(QStringLiteral("cpack"),
                 {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                  QStringLiteral(LANSCOUT_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out});
        QVERIFY2(pack.code == 0, qPrintable(pack.out + pack.err));
        const QStringList debs = QDir(out).entryList({QStringLiteral("lanscout_*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = out + QLatin1Char('/') + debs.front();

        const Run info =
            Exec(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        QCOMPARE(info.code, 0);
        QStringList depends;
        for (const QString& d : info.out.split(QLatin1Char(','), Qt::SkipEmptyParts))
            depends << d.trimmed().section(QLatin1Char(' '), 0, 0);
        for (const char* package : {"curl", "qt6-qpa-plugins", "libqt6core6", "libqt6network6",
                                    "libqt6widgets6", "libqt6gui6", "libc6"})
            QVERIFY2(depends.contains(QLatin1String(package)),
                     qPrintable(QLatin1String(package) + QStringLiteral(": ") + info.out));
        QVERIFY2(info.out.contains(QStringLiteral("libjsoncpp")), qPrintable(info.out));

        const Run contents = Exec(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        QCOMPARE(contents.code, 0);
        for (const char* file :
             {"./usr/bin/lanscout", "./usr/bin/lanscout-cli", "./usr/share/applications/lanscout.desktop",
              "./usr/share/icons/hicolor/scalable/apps/lanscout.svg", "./usr/share/man/man1/lanscout-cli.1",
              "./usr/share/bash-completion/completions/lanscout-cli"})
            QVERIFY2(contents.out.contains(QLatin1String(file) + QLatin1Char('\n')), file);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_Install.moc"
