#include "app/LanscoutApplication.h"
#include "app/TfrmMain.h"
#include "common/AppTexts.h"
#include "common/AtomicFile.h"
#include "common/QtMessageSink.h"
#include "devices/SelectedDevs.h"
#include "paths/Paths.h"
#include "paths/TerminationCleanup.h"
#include "settings/Settings.h"

#include <QScreen>

#include <cstdlib>
#include <ctime>
#include <exception>

int main(int argc, char** argv)
{
    // The end of a desktop session (SIGTERM, SIGHUP) or Ctrl+C closes the main window as its user
    // would, settings written.
    CloseOnTerminationSignals();
    // Process start: paths and the temporary directory, before anything reads settings. Two copies
    // started from one directory would number their transfer files alike and post or read each
    // other's: each run works in a private directory inside it, removed at exit.
    // A copy installed for everybody keeps the user's files in the user's own directories.
    CreatePrivateTempDirectory("gui-");
    CreateUserDirectories();

    srand(static_cast<unsigned>(time(nullptr)));
    LanscoutApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kAppCaption));
    // The installed desktop entry: desktops find its name and icon for the window through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("lanscout"));

    const std::string settingsFile = GetSettingsFilePath();
    RemoveStaleAtomicFiles(settingsFile);
    try {
        const QSize screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
        try {
            appSettings.Read(settingsFile, screen.width(), screen.height());
        } catch (const std::exception& e) {
            // Name the file so that the user can find and mend it.
            throw std::runtime_error("Failed to read settings file " + settingsFile + ":\n" + e.what());
        }
        // The selected-devices list's own messages have no owner window.
        QtMessageSink listMessages(nullptr);
        SelectedDevs selectedDevs(&listMessages);
        selectedDevs.defaultPassword = appSettings.DefaultDevice.Password;
        TfrmMain frmMain(appSettings, selectedDevs, settingsFile);
        frmMain.CreateScreens();
        TerminationCloser closer(&frmMain, [&frmMain] { frmMain.close(); });
        frmMain.show();
        app.exec();
    } catch (const std::exception& e) {
        LanscoutApplication::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        LanscoutApplication::ShowError(QString());
    }
    // The windows and the job queue are gone: no transfer runs any more.
    RemovePrivateTempDirectory();
    return 0;
}
