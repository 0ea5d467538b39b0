#include "app/TfrmMain.h"

#include "app/TabManager.h"
#include "common/AppTexts.h"
#include "common/QtMessageSink.h"
#include "devices/DeviceListFiles.h"
#include "devices/SelectedDevicesView.h"
#include "devices/SelectedDevs.h"
#include "devices/TfrmAddDevice.h"
#include "devices/TfrmPassword.h"
#include "log/CLog.h"
#include "paths/Paths.h"
#include "settings/Settings.h"
#include "transfer/JobQueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TfrmMain* g_mainWindow = nullptr;

QWidget* HeaderStrip(QWidget* parent, int height, QLabel* label)
{
    auto* strip = new QWidget(parent);
    strip->setFixedHeight(height);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(4, 0, 4, 0);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addStretch();
    return strip;
}

QSplitter* GreySplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: grey; }"));
    return splitter;
}

} // namespace

TfrmMain* TfrmMain::Instance()
{
    return g_mainWindow;
}

TfrmMain::TfrmMain(Settings& settings, SelectedDevs& selectedDevs, std::string settingsFile,
                   MessageSink* messages, QWidget* parent)
    : QMainWindow(parent), settings_(settings), selectedDevs_(selectedDevs),
      settingsFile_(std::move(settingsFile)), messages_(messages)
{
    g_mainWindow = this;
    if (!messages_) {
        ownMessages_ = std::make_unique<QtMessageSink>(this);
        messages_ = ownMessages_.get();
    }
    setWindowTitle(QString::fromLatin1(kAppCaption));
    setMinimumSize(700, 480);
    resize(929, 594);
    BuildLayout();
    BuildMenu();

    openDialog = new QFileDialog(this);
    saveDialog = new QFileDialog(this);
    frmAddDevice = new TfrmAddDevice(this);
    frmPassword = new TfrmPassword(this);
    devicesView =
        new SelectedDevicesView(lvDevices, selectedDevs_, *messages_, *frmAddDevice, *frmPassword, this);

    tmrPoll = new QTimer(this);
    tmrPoll->setInterval(200);
    connect(tmrPoll, &QTimer::timeout, this, &TfrmMain::tmrPollTimer);
    tmrPoll->start();

    jobQueue_ = std::make_unique<JobQueue>();

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    jobQueue_.reset(); // waits for running jobs; waiting ones are dropped
    if (g_mainWindow == this) {
        g_mainWindow = nullptr;
        tabManager.SetPages(nullptr);
    }
}

void TfrmMain::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    SplitterVertical = GreySplitter(Qt::Vertical, central);
    SplitterVertical->setObjectName(QStringLiteral("SplitterVertical"));

    pnlFind = new QWidget(SplitterVertical);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    pnlFind->setMinimumHeight(100);
    auto* findLayout = new QVBoxLayout(pnlFind);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->setSpacing(0);
    lblFoundDevices = new QLabel(QStringLiteral("Found devices (double-click to add to selected list):"));
    lblFoundDevices->setObjectName(QStringLiteral("lblFoundDevices"));
    pnlFindTop = HeaderStrip(pnlFind, 22, lblFoundDevices);
    pnlFindTop->setObjectName(QStringLiteral("pnlFindTop"));
    findLayout->addWidget(pnlFindTop);
    pnlFindMain = new QWidget(pnlFind);
    pnlFindMain->setObjectName(QStringLiteral("pnlFindMain"));
    auto* findMainLayout = new QVBoxLayout(pnlFindMain);
    findMainLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(pnlFindMain, 1);

    pnlMain = new QWidget(SplitterVertical);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setMinimumHeight(100);
    auto* mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    SplitterHorizontal = GreySplitter(Qt::Horizontal, pnlMain);
    SplitterHorizontal->setObjectName(QStringLiteral("SplitterHorizontal"));
    mainLayout->addWidget(SplitterHorizontal);

    pnlDevices = new QWidget(SplitterHorizontal);
    pnlDevices->setObjectName(QStringLiteral("pnlDevices"));
    pnlDevices->setMinimumWidth(100);
    auto* devicesLayout = new QVBoxLayout(pnlDevices);
    devicesLayout->setContentsMargins(0, 0, 0, 0);
    devicesLayout->setSpacing(0);
    lblDevices = new QLabel(QStringLiteral("Selected devices (right-click to add manually):"));
    lblDevices->setObjectName(QStringLiteral("lblDevices"));
    pnlDevicesTop = HeaderStrip(pnlDevices, 21, lblDevices);
    pnlDevicesTop->setObjectName(QStringLiteral("pnlDevicesTop"));
    devicesLayout->addWidget(pnlDevicesTop);
    lvDevices = new QTableView(pnlDevices);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    devicesLayout->addWidget(lvDevices, 1);

    pages = new QTabWidget(SplitterHorizontal);
    pages->setObjectName(QStringLiteral("pages"));
    tabManager.SetPages(pages);

    SplitterHorizontal->setStretchFactor(0, 0);
    SplitterHorizontal->setStretchFactor(1, 1);
    SplitterHorizontal->setSizes({285, 640});
    SplitterVertical->setStretchFactor(0, 0);
    SplitterVertical->setStretchFactor(1, 1);
    SplitterVertical->setSizes({177, 400});
    outer->addWidget(SplitterVertical);
    setCentralWidget(central);

    statusPanel0 = new QLabel(this);
    statusPanel0->setMinimumWidth(60);
    statusPanel1 = new QLabel(this);
    statusPanel1->setMinimumWidth(50);
    statusBar()->addWidget(statusPanel0);
    statusBar()->addWidget(statusPanel1, 1);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

void TfrmMain::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    miLoadDeviceList =
        file->addAction(QStringLiteral("Load device list"), this, &TfrmMain::miLoadDeviceListClick);
    miSaveDeviceList =
        file->addAction(QStringLiteral("Save device list"), this, &TfrmMain::miSaveDeviceListClick);
    file->addSeparator();
    actFileExit =
        file->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("E&xit"));
    actFileExit->setToolTip(QStringLiteral("Exit"));
    actFileExit->setStatusTip(QStringLiteral("Quits the application"));
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    actShowLog = view->addAction(QStringLiteral("Log"), this, &TfrmMain::actShowLogExecute);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    miPing = tools->addAction(QStringLiteral("Ping"), this, &TfrmMain::miPingClick);
    miTcpScanner = tools->addAction(QStringLiteral("TCP scanner"), this, &TfrmMain::miTcpScannerClick);

    QMenu* configuration = menuBar()->addMenu(QStringLiteral("Configuration"));
    actShowSettings =
        configuration->addAction(QStringLiteral("Settings"), this, &TfrmMain::actShowSettingsExecute);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    actShowAbout = help->addAction(QStringLiteral("About"), this, &TfrmMain::actShowAboutExecute);
}

void TfrmMain::FormCreate()
{
    // Size before position, as the stored values were validated in that order.
    resize(settings_.frmMain.AppWidth, settings_.frmMain.AppHeight);
    move(settings_.frmMain.AppPositionX, settings_.frmMain.AppPositionY);
    ApplyAlwaysOnTop();
    if (settings_.frmMain.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    ApplyLogFile();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    // First-showing steps, in order: the log window's callback, "Application started" and where the
    // files are, the found-devices screen, the add-device dialog's fields, the outside-program checks.
    LOG("Application started");
    LOG("%s", DescribeFileLocations(kLineAllFiles).c_str());
    if (foundDevicesScreen_) {
        pnlFindMain->layout()->addWidget(foundDevicesScreen_);
        foundDevicesScreen_->show(); // its first search starts
    }
    frmAddDevice->LoadDefaults(settings_.DefaultDevice.IP, settings_.DefaultDevice.Port,
                               settings_.DefaultDevice.Password);
    CheckOutsidePrograms();
}

void TfrmMain::CheckOutsidePrograms()
{
    const std::string curl = GetCurlName();
    if (!FileExists(GetCurlPath())) {
        LOG("%s not found!", curl.c_str());
        ShowWarning("Warning: " + curl +
                    " not found in application directory.\nMost of application functionality would not be "
                    "available.");
    }
    if (!DirectoryExists(GetTempDir())) {
        LOG("\\tmp subdirectory not found!");
        ShowWarning(
            "Warning: \\tmp subdirectory could not be created.\nMost of application functionality may be "
            "not available.\nMake sure application has writing rights.\n");
    }
}

void TfrmMain::ShowWarning(const std::string& text)
{
    messages_->ShowMessage(kAppCaption, text, MessageIcon::Warning);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    FormCloseQuery();
    event->accept(); // closing is always allowed, also while devices are being worked on
}

void TfrmMain::FormCloseQuery()
{
    Settings::_frmMain& geometry = settings_.frmMain;
    geometry.Maximized = isMaximized();
    if (!geometry.Maximized) {
        // Position of the frame, size of the client area: what FormCreate restores.
        geometry.AppWidth = width();
        geometry.AppHeight = height();
        geometry.AppPositionY = pos().y();
        geometry.AppPositionX = pos().x();
    }
    frmAddDevice->StoreDefaults(settings_.DefaultDevice.IP, settings_.DefaultDevice.Port,
                                settings_.DefaultDevice.Password);
    settings_.Write(settingsFile_);
}

void TfrmMain::FormDestroy()
{
    CLog::DestroyInstance();
}

void TfrmMain::SetAppStatus(const QString& text)
{
    statusPanel1->setText(text);
}

void TfrmMain::SetAppStatus(const std::string& text)
{
    SetAppStatus(QString::fromStdString(text));
}

QString TfrmMain::AppStatus() const
{
    return statusPanel1->text();
}

void TfrmMain::ApplyLogFile()
{
    CLog::Instance()->SetLogFile(settings_.Logging.LogToFile ? GetLogFilePath() : std::string());
}

void TfrmMain::ApplyAlwaysOnTop()
{
    const bool onTop = settings_.frmMain.AlwaysOnTop;
    if (onTop == bool(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop); // hides a visible window
    if (visible)
        show();
}

void TfrmMain::tmrPollTimer()
{
    devicesView->tmrPollTimer();
}

void TfrmMain::miLoadDeviceListClick()
{
    DeviceListFiles::Load(selectedDevs_, *messages_, *openDialog, settings_.DeviceListDir);
}

void TfrmMain::miSaveDeviceListClick()
{
    DeviceListFiles::Save(selectedDevs_, *messages_, *saveDialog, settings_.DeviceListDir);
}

void TfrmMain::actShowLogExecute() {}

void TfrmMain::miPingClick() {}

void TfrmMain::miTcpScannerClick() {}

void TfrmMain::actShowSettingsExecute() {}

void TfrmMain::actShowAboutExecute() {}
