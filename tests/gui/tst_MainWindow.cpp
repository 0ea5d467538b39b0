#include "app/LanscoutApplication.h"
#include "app/TfrmMain.h"
#include "devices/SelectedDevs.h"
#include "devices/TfrmAddDevice.h"
#include "log/CLog.h"
#include "paths/Paths.h"
#include "settings/Settings.h"

#include "FindControl.h"
#include "RecordingMessageSink.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

int CountLines(const QString& path, const QString& needle)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(f.readAll()).count(needle);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Throws from inside an event handler, as a user action may.
class Thrower : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("broken reply");
        return QObject::event(e);
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString cfg;
    QString log;
    SelectedDevs devs;

private slots:
    void initTestCase()
    {
        InitPaths((dir.path() + QStringLiteral("/lanscout")).toStdString());
        cfg = QString::fromStdString(GetExeSiblingPath(".cfg"));
        log = QString::fromStdString(GetExeSiblingPath(".log"));
    }

    void startsWithDefaultsAndWritesDefaultFile()
    {
        QFile::remove(cfg);
        QVERIFY(CreateTempDirectory() == kTempDirReady);
        Settings settings;
        QCOMPARE(settings.Read(cfg.toStdString(), 1920, 1080), Settings::kSettingsMissing);
        RecordingMessageSink messages;
        {
            TfrmMain w(settings, devs, cfg.toStdString(), &messages);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.pos(), QPoint(30, 30));
            QCOMPARE(w.size(), QSize(800, 600));
            QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
            QVERIFY(!w.isMaximized());
            QCOMPARE(Control<QTabWidget>(&w, "pages")->count(), 0);
            QCOMPARE(w.windowTitle(), QStringLiteral("LANSCOUT"));
            QVERIFY(messages.messages.empty()); // curl is on PATH, tmp exists
            w.close();
        }
        QCOMPARE(ReadAll(cfg), QByteArray::fromStdString(Settings().ToStyledText()));
        QVERIFY(!QFile::exists(log)); // file logging is off by default
    }

    void maximisedCloseKeepsNormalGeometry()
    {
        Settings settings;
        settings.frmMain = {40, 50, 500, 700, false, false};
        {
            TfrmMain w(settings, devs, cfg.toStdString(), nullptr);
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(w.isMaximized());
            w.close();
        }
        QCOMPARE(settings.frmMain.Maximized, true);
        QCOMPARE(settings.frmMain.AppPositionX, 40);
        QCOMPARE(settings.frmMain.AppPositionY, 50);
        QCOMPARE(settings.frmMain.AppHeight, 500);
        QCOMPARE(settings.frmMain.AppWidth, 700);

        // The next start restores the normal size and then maximises.
        Settings next;
        QCOMPARE(next.Read(cfg.toStdString(), 1920, 1080), Settings::kSettingsRead);
        TfrmMain w(next, devs, cfg.toStdString(), nullptr);
        QCOMPARE(w.size(), QSize(700, 500));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    }

    void firstShowingRunsOnceAndLogsToFile()
    {
        QFile::remove(log);
        QVERIFY(QDir(QString::fromStdString(GetTempDir())).removeRecursively());
        Settings settings;
        settings.Logging.LogToFile = true;
        settings.frmMain.AlwaysOnTop = true;
        RecordingMessageSink messages;
        {
            TfrmMain w(settings, devs, cfg.toStdString(), &messages);
            QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.hide();
            w.show();
            QCOMPARE(CountLines(log, QStringLiteral("  Application started")), 1);
            QCOMPARE(CountLines(log, QStringLiteral("  \\tmp subdirectory not found!")), 1);
            QCOMPARE(messages.messages.size(), size_t(1));
            QCOMPARE(messages.messages[0].caption, std::string("LANSCOUT"));
            QCOMPARE(messages.messages[0].text,
                     std::string(
                         "Warning: \\tmp subdirectory could not be created.\nMost of application "
                         "functionality may be not available.\nMake sure application has writing rights.\n"));
            QVERIFY(messages.messages[0].icon == MessageIcon::Warning);

            w.SetAppStatus(QStringLiteral("first"));
            w.SetAppStatus(QStringLiteral("second"));
            QCOMPARE(Control<QLabel>(&w, "statusPanel1")->text(), QStringLiteral("second"));
            QCOMPARE(Control<QLabel>(&w, "statusPanel0")->text(), QString());
            w.close();
        }
        CreateTempDirectory();
    }

    void defaultDeviceSurvivesRestart()
    {
        Settings settings;
        settings.DefaultDevice = {"10.0.0.7", 8080, "secret"};
        {
            TfrmMain w(settings, devs, cfg.toStdString(), nullptr);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            auto* addDevice = Child<TfrmAddDevice>(&w);
            QCOMPARE(addDevice->Ip(), std::string("10.0.0.7"));
            QCOMPARE(addDevice->PortText(), std::string("8080"));
            TypeInto(Control<QLineEdit>(addDevice, "edIp"), QStringLiteral("127.0.0.9"));
            TypeInto(Control<QLineEdit>(addDevice, "edPort"), QStringLiteral("not a port"));
            w.close();
        }
        Settings next;
        QCOMPARE(next.Read(cfg.toStdString(), 1920, 1080), Settings::kSettingsRead);
        QCOMPARE(next.DefaultDevice.IP, std::string("127.0.0.9"));
        QCOMPARE(next.DefaultDevice.Port, 80);
        QCOMPARE(next.DefaultDevice.Password, std::string("secret"));
    }

    // The window puts its screens on tabs of their own, in their fixed order, titled with their
    // captions.
    void screensOnTabsInOrder()
    {
        Settings settings;
        RecordingMessageSink messages;
        TfrmMain w(settings, devs, cfg.toStdString(), &messages);
        w.CreateScreens();
        const auto* pages = Control<QTabWidget>(&w, "pages");
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i)
            captions << pages->tabText(i);
        QCOMPARE(captions, QStringList({QStringLiteral("Configuration"), QStringLiteral("Gong file"),
                                        QStringLiteral("Upgrade"), QStringLiteral("Commands"),
                                        QStringLiteral("Change password"), QStringLiteral("Log viewer"),
                                        QStringLiteral("Site")}));
    }

    void exceptionFromUserActionShowsBoxAndGoesOn()
    {
        auto* app = dynamic_cast<LanscoutApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        QString shown;
        QTimer::singleShot(0, [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    shown = box->text();
                    box->accept();
                }
        });
        Thrower thrower;
        QEvent event(QEvent::User);
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        QCOMPARE(shown, QStringLiteral("broken reply"));
    }
};

int main(int argc, char** argv)
{
    LanscoutApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindow.moc"
