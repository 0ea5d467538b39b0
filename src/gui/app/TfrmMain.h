#pragma once

#include "common/AppStatusSink.h"

#include <QMainWindow>

#include <memory>
#include <string>

class DiscoveryClient;
class JobQueue;
class OperationProgressPanel;
class MessageSink;
class QAction;
class QFileDialog;
class SelectedDevicesView;
class SelectedDevs;
class TfrmAbout;
class TfrmAddDevice;
class TfrmDiscovery;
class TfrmLog;
class TfrmPassword;
class TfrmSettings;
class TfrmPing;
class TfrmTcpScanner;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QWidget;
class Settings;

// The main window: found devices on top, the selected devices and the operation tabs below, the
// status line at the bottom. It owns its screens and dialogs; tests reach the controls by their
// object names, as a user finds them by their places.
class TfrmMain final : public QMainWindow, public AppStatusSink
{
    Q_OBJECT
public:
    // settingsFile is where the settings are written at closing; messages go to messages (the
    // window shows message boxes itself when it is null).
    TfrmMain(Settings& settings, SelectedDevs& selectedDevs, std::string settingsFile,
             MessageSink* messages = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Makes the screens in their fixed order: the found-devices screen (embedded in the upper pane
    // at the first showing), then the operation tabs and the log viewer's tab. Their boxes go where
    // the window's own go. Once, before the first showing.
    void CreateScreens();

    void SetAppStatus(const QString& text);
    void SetAppStatus(const std::string& text) override;
    QString AppStatus() const;

    // The job queue with its 16 workers, made with the window and ended (waiting for running
    // jobs) when it is destroyed.
    JobQueue& Jobs() { return *jobQueue_; }

    // The one main window of the process (null before it exists and after it is gone).
    static TfrmMain* Instance();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Controls
    {
        QWidget* pnlFind = nullptr;
        QWidget* pnlFindTop = nullptr;
        QLabel* lblFoundDevices = nullptr;
        QWidget* pnlFindMain = nullptr;
        QSplitter* SplitterVertical = nullptr;
        QWidget* pnlMain = nullptr;
        QWidget* pnlDevices = nullptr;
        QWidget* pnlDevicesTop = nullptr;
        QLabel* lblDevices = nullptr;
        QTableView* lvDevices = nullptr;
        QSplitter* SplitterHorizontal = nullptr;
        QTabWidget* pages = nullptr;
        QLabel* statusPanel0 = nullptr;
        QLabel* statusPanel1 = nullptr;
        OperationProgressPanel* progressPanel = nullptr; // destroyed before the job queue
        QFileDialog* openDialog = nullptr;
        QFileDialog* saveDialog = nullptr;
        QFileDialog* exportDialog = nullptr;
        TfrmAddDevice* frmAddDevice = nullptr;
        TfrmPassword* frmPassword = nullptr;
        TfrmSettings* frmSettings = nullptr;
        TfrmAbout* frmAbout = nullptr;
        TfrmLog* frmLog = nullptr; // a window of its own, owned by this one
        TfrmPing* frmPing = nullptr;
        TfrmTcpScanner* frmTcpScanner = nullptr;
        SelectedDevicesView* devicesView = nullptr;

        QAction* miLoadDeviceList = nullptr;
        QAction* miSaveDeviceList = nullptr;
        QAction* miExportResults = nullptr;
        QAction* actFileExit = nullptr;
        QAction* actShowLog = nullptr;
        QAction* miPing = nullptr;
        QAction* miTcpScanner = nullptr;
        QAction* actShowSettings = nullptr;
        QAction* actShowAbout = nullptr;
    };

    void BuildLayout();
    void BuildFindPane(QWidget* parent);
    void BuildDevicesPane(QWidget* parent);
    void BuildStatusLine();
    void BuildMenu();
    // Puts screen on a page of its own at the end of the tabs, titled with its caption.
    void AddPage(QWidget* screen);
    void ApplyLogFile();
    void ApplyAlwaysOnTop();
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FormDestroy();
    void CheckOutsidePrograms();
    int DevicesPaneWidth() const;
    // Widens the window at its first showing when the pane's columns and the tabs need more.
    void FitWidthToContent();
    void ShowWarning(const std::string& text);

    void miLoadDeviceListClick();
    void miSaveDeviceListClick();
    void miExportResultsClick();
    void actShowLogExecute();
    void miPingClick();
    void miTcpScannerClick();
    void actShowSettingsExecute();
    void actShowAboutExecute();

    Settings& settings_;
    SelectedDevs& selectedDevs_;
    std::string settingsFile_;
    MessageSink* messages_;
    std::unique_ptr<MessageSink> ownMessages_;
    bool shown_ = false;
    Controls controls_;
    // The found-devices screen's searches report on the status line.
    std::unique_ptr<DiscoveryClient> discoveryClient_;
    TfrmDiscovery* foundDevicesScreen_ = nullptr;
    std::unique_ptr<JobQueue> jobQueue_;
    // Ends after FormDestroy has taken its entry function out of the log.
    std::unique_ptr<TfrmLog> logWindow_;
};
