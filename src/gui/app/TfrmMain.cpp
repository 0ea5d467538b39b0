#include "app/TfrmMain.h"

#include "app/OperationProgressPanel.h"
#include "app/TfrmAbout.h"
#include "app/TfrmSettings.h"
#include "common/AppTexts.h"
#include "common/ElidingLabel.h"
#include "common/FontScale.h"
#include "common/QtMessageSink.h"
#include "devices/DeviceListFiles.h"
#include "devices/SelectedDevicesView.h"
#include "devices/SelectedDevs.h"
#include "devices/TfrmAddDevice.h"
#include "devices/TfrmPassword.h"
#include "discovery/DiscoveryClient.h"
#include "discovery/TfrmDiscovery.h"
#include "log/CLog.h"
#include "log/TfrmLog.h"
#include "logviewer/TfrmLogViewer.h"
#include "operations/TfrmDeviceCommands.h"
#include "operations/TfrmDeviceConfig.h"
#include "operations/TfrmDeviceGong.h"
#include "operations/TfrmDeviceUpgrade.h"
#include "operations/TfrmWwwPassword.h"
#include "paths/Paths.h"
#include "settings/Settings.h"
#include "site/TfrmSite.h"
#include "tools/TfrmPing.h"
#include "tools/TfrmTcpScanner.h"
#include "tools/ToolWindow.h"
#include "transfer/JobQueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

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
    layout->addWidget(label, 1);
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

// Menu items carry their names, so that they are found as a user finds them in the menu.
QAction* Named(QAction* action, const char* name)
{
    action->setObjectName(QString::fromLatin1(name));
    return action;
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
    messages_ = SinkOrOwnBoxes(messages_, ownMessages_, this);
    setWindowTitle(QString::fromLatin1(kAppCaption));
    setMinimumSize(700, 480);
    resize(929, 594);
    BuildLayout();
    BuildMenu();

    controls_.openDialog = new QFileDialog(this);
    controls_.saveDialog = new QFileDialog(this);
    controls_.exportDialog = new QFileDialog(this);
    DeviceListFiles::SetUpExportDialog(*controls_.exportDialog);
    controls_.frmAddDevice = new TfrmAddDevice(this);
    controls_.frmPassword = new TfrmPassword(this);
    controls_.frmPing = new TfrmPing(nullptr, this);
    controls_.frmTcpScanner = new TfrmTcpScanner(nullptr, this);
    controls_.devicesView = new SelectedDevicesView(controls_.lvDevices, selectedDevs_, *messages_,
                                                    *controls_.frmAddDevice, *controls_.frmPassword, this);
    controls_.SplitterHorizontal->setSizes({DevicesPaneWidth(), Scaled(this, 640)});
    controls_.frmSettings = new TfrmSettings(this);
    controls_.frmAbout = new TfrmAbout(this);
    logWindow_ = std::make_unique<TfrmLog>();
    controls_.frmLog = logWindow_.get();

    jobQueue_ = std::make_unique<JobQueue>();
    controls_.progressPanel = new OperationProgressPanel(*jobQueue_, this);
    statusBar()->addPermanentWidget(controls_.progressPanel);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    delete foundDevicesScreen_; // before the client it searches with
    foundDevicesScreen_ = nullptr;
    delete controls_.progressPanel; // it follows the queue's progress
    controls_.progressPanel = nullptr;
    jobQueue_.reset(); // waits for running jobs; waiting ones are dropped
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void TfrmMain::CreateScreens()
{
    discoveryClient_ = std::make_unique<DiscoveryClient>(this);
    foundDevicesScreen_ = new TfrmDiscovery(*discoveryClient_, selectedDevs_, settings_, messages_, this);
    foundDevicesScreen_->hide(); // until FormShow puts it into its pane
    AddPage(new TfrmDeviceConfig(selectedDevs_, *jobQueue_, messages_, this));
    AddPage(new TfrmDeviceGong(selectedDevs_, *jobQueue_, settings_.GongFile, messages_, this));
    AddPage(new TfrmDeviceUpgrade(selectedDevs_, *jobQueue_, settings_.UpgradeFile, messages_, this));
    AddPage(new TfrmDeviceCommands(selectedDevs_, *jobQueue_, messages_, this));
    AddPage(new TfrmWwwPassword(selectedDevs_, *jobQueue_, messages_, this));
    AddPage(new TfrmLogViewer(selectedDevs_, *jobQueue_, messages_, this));
    AddPage(new TfrmSite(selectedDevs_, *jobQueue_, messages_, this));
}

void TfrmMain::AddPage(QWidget* screen)
{
    QTabWidget* pages = controls_.pages;
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setWindowFlags(Qt::Widget); // no border of its own
    layout->addWidget(screen);          // the page owns the screen from here on
    pages->addTab(page, screen->windowTitle());
    screen->show();
}

void TfrmMain::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    controls_.SplitterVertical = GreySplitter(Qt::Vertical, central);
    controls_.SplitterVertical->setObjectName(QStringLiteral("SplitterVertical"));
    BuildFindPane(controls_.SplitterVertical);

    controls_.pnlMain = new QWidget(controls_.SplitterVertical);
    controls_.pnlMain->setObjectName(QStringLiteral("pnlMain"));
    controls_.pnlMain->setMinimumHeight(100);
    auto* mainLayout = new QVBoxLayout(controls_.pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    controls_.SplitterHorizontal = GreySplitter(Qt::Horizontal, controls_.pnlMain);
    controls_.SplitterHorizontal->setObjectName(QStringLiteral("SplitterHorizontal"));
    mainLayout->addWidget(controls_.SplitterHorizontal);
    BuildDevicesPane(controls_.SplitterHorizontal);
    controls_.pages = new QTabWidget(controls_.SplitterHorizontal);
    controls_.pages->setObjectName(QStringLiteral("pages"));

    controls_.SplitterHorizontal->setStretchFactor(0, 0);
    controls_.SplitterHorizontal->setStretchFactor(1, 1);
    controls_.SplitterVertical->setStretchFactor(0, 0);
    controls_.SplitterVertical->setStretchFactor(1, 1);
    controls_.SplitterVertical->setSizes({177, 400});
    outer->addWidget(controls_.SplitterVertical);
    setCentralWidget(central);
    BuildStatusLine();
}

void TfrmMain::BuildFindPane(QWidget* parent)
{
    controls_.pnlFind = new QWidget(parent);
    controls_.pnlFind->setObjectName(QStringLiteral("pnlFind"));
    controls_.pnlFind->setMinimumHeight(100);
    auto* findLayout = new QVBoxLayout(controls_.pnlFind);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->setSpacing(0);
    controls_.lblFoundDevices =
        new ElidingLabel(QStringLiteral("Found devices (double-click to add to selected list):"));
    controls_.lblFoundDevices->setObjectName(QStringLiteral("lblFoundDevices"));
    controls_.pnlFindTop = HeaderStrip(controls_.pnlFind, 22, controls_.lblFoundDevices);
    controls_.pnlFindTop->setObjectName(QStringLiteral("pnlFindTop"));
    findLayout->addWidget(controls_.pnlFindTop);
    controls_.pnlFindMain = new QWidget(controls_.pnlFind);
    controls_.pnlFindMain->setObjectName(QStringLiteral("pnlFindMain"));
    auto* findMainLayout = new QVBoxLayout(controls_.pnlFindMain);
    findMainLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(controls_.pnlFindMain, 1);
}

void TfrmMain::BuildDevicesPane(QWidget* parent)
{
    controls_.pnlDevices = new QWidget(parent);
    controls_.pnlDevices->setObjectName(QStringLiteral("pnlDevices"));
    controls_.pnlDevices->setMinimumWidth(Scaled(this, 100));
    auto* devicesLayout = new QVBoxLayout(controls_.pnlDevices);
    devicesLayout->setContentsMargins(0, 0, 0, 0);
    devicesLayout->setSpacing(0);
    controls_.lblDevices =
        new ElidingLabel(QStringLiteral("Selected devices (right-click to add manually):"));
    controls_.lblDevices->setObjectName(QStringLiteral("lblDevices"));
    controls_.pnlDevicesTop = HeaderStrip(controls_.pnlDevices, 21, controls_.lblDevices);
    controls_.pnlDevicesTop->setObjectName(QStringLiteral("pnlDevicesTop"));
    devicesLayout->addWidget(controls_.pnlDevicesTop);
    controls_.lvDevices = new QTableView(controls_.pnlDevices);
    controls_.lvDevices->setObjectName(QStringLiteral("lvDevices"));
    devicesLayout->addWidget(controls_.lvDevices, 1);
}

void TfrmMain::BuildStatusLine()
{
    controls_.statusPanel0 = new QLabel(this);
    controls_.statusPanel0->setObjectName(QStringLiteral("statusPanel0"));
    controls_.statusPanel0->setMinimumWidth(Scaled(this, 60));
    controls_.statusPanel1 = new QLabel(this);
    controls_.statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    controls_.statusPanel1->setMinimumWidth(Scaled(this, 50));
    statusBar()->addWidget(controls_.statusPanel0);
    statusBar()->addWidget(controls_.statusPanel1, 1);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

void TfrmMain::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    controls_.miLoadDeviceList =
        Named(file->addAction(QStringLiteral("Load device list"), this, &TfrmMain::miLoadDeviceListClick),
              "miLoadDeviceList");
    controls_.miSaveDeviceList =
        Named(file->addAction(QStringLiteral("Save device list"), this, &TfrmMain::miSaveDeviceListClick),
              "miSaveDeviceList");
    controls_.miExportResults =
        Named(file->addAction(QStringLiteral("Export results..."), this, &TfrmMain::miExportResultsClick),
              "miExportResults");
    file->addSeparator();
    controls_.actFileExit =
        Named(file->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("E&xit")),
              "actFileExit");
    controls_.actFileExit->setToolTip(QStringLiteral("Exit"));
    controls_.actFileExit->setStatusTip(QStringLiteral("Quits the application"));
    connect(controls_.actFileExit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    controls_.actShowLog =
        Named(view->addAction(QStringLiteral("Log"), this, &TfrmMain::actShowLogExecute), "actShowLog");

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    controls_.miPing =
        Named(tools->addAction(QStringLiteral("Ping"), this, &TfrmMain::miPingClick), "miPing");
    controls_.miTcpScanner = Named(
        tools->addAction(QStringLiteral("TCP scanner"), this, &TfrmMain::miTcpScannerClick), "miTcpScanner");

    QMenu* configuration = menuBar()->addMenu(QStringLiteral("Configuration"));
    controls_.actShowSettings =
        Named(configuration->addAction(QStringLiteral("Settings"), this, &TfrmMain::actShowSettingsExecute),
              "actShowSettings");

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    controls_.actShowAbout =
        Named(help->addAction(QStringLiteral("About"), this, &TfrmMain::actShowAboutExecute), "actShowAbout");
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
    controls_.frmLog->SetMaxLines(settings_.Logging.MaxUiLogLines);
    CLog::Instance()->SetCallback(&TfrmLog::Entry, controls_.frmLog);
    LOG("Application started");
    LOG("%s", DescribeFileLocations(kLineAllFiles).c_str());
    if (foundDevicesScreen_) {
        controls_.pnlFindMain->layout()->addWidget(foundDevicesScreen_);
        // The pane's first height was chosen for the list and its buttons: what the screen puts
        // above its list comes on top, so the list keeps its rows.
        const int above = foundDevicesScreen_->HeightAboveList();
        const QList<int> sizes = controls_.SplitterVertical->sizes();
        controls_.SplitterVertical->setSizes({sizes[0] + above, sizes[1] - above});
        foundDevicesScreen_->show(); // its first search starts
    }
    FitWidthToContent();
    controls_.frmAddDevice->LoadDefaults(settings_.DefaultDevice.IP, settings_.DefaultDevice.Port,
                                         settings_.DefaultDevice.Password);
    CheckOutsidePrograms();
}

int TfrmMain::DevicesPaneWidth() const
{
    return std::max(Scaled(this, 285), controls_.devicesView->WidthForColumns());
}

void TfrmMain::FitWidthToContent()
{
    // Wide enough for the selected devices' columns beside every tab caption, as far as the screen
    // allows; the pane then gets that width back.
    const QTabWidget* pages = controls_.pages;
    const int tabsWidth = std::max(pages->minimumSizeHint().width(),
                                   pages->tabBar()->sizeHint().width() +
                                       2 * pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    int needed = DevicesPaneWidth() + controls_.SplitterHorizontal->handleWidth() + tabsWidth +
                 (width() - centralWidget()->width());
    if (const QScreen* shownOn = screen())
        needed = std::min(needed, shownOn->availableGeometry().width());
    if (needed <= width())
        return;
    setMinimumWidth(std::max(minimumWidth(), needed));
    resize(needed, height());
    controls_.SplitterHorizontal->setSizes({DevicesPaneWidth(), tabsWidth});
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
    Settings::MainWindowSettings& geometry = settings_.frmMain;
    geometry.Maximized = isMaximized();
    if (!geometry.Maximized) {
        // Position of the frame, size of the client area: what FormCreate restores.
        geometry.AppWidth = width();
        geometry.AppHeight = height();
        geometry.AppPositionY = pos().y();
        geometry.AppPositionX = pos().x();
    }
    controls_.frmAddDevice->StoreDefaults(settings_.DefaultDevice.IP, settings_.DefaultDevice.Port,
                                          settings_.DefaultDevice.Password);
    settings_.Write(settingsFile_);
}

void TfrmMain::FormDestroy()
{
    CLog::DestroyInstance();
}

void TfrmMain::SetAppStatus(const QString& text)
{
    controls_.statusPanel1->setText(text);
}

void TfrmMain::SetAppStatus(const std::string& text)
{
    SetAppStatus(QString::fromStdString(text));
}

QString TfrmMain::AppStatus() const
{
    return controls_.statusPanel1->text();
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

void TfrmMain::miLoadDeviceListClick()
{
    DeviceListFiles::Load(selectedDevs_, *messages_, *controls_.openDialog, settings_.DeviceListDir);
}

void TfrmMain::miSaveDeviceListClick()
{
    DeviceListFiles::Save(selectedDevs_, *messages_, *controls_.saveDialog, settings_.DeviceListDir);
}

void TfrmMain::miExportResultsClick()
{
    DeviceListFiles::ExportResults(selectedDevs_, *messages_, *controls_.exportDialog,
                                   settings_.DeviceListDir);
}

void TfrmMain::actShowLogExecute()
{
    controls_.frmLog->ShowAndRaise();
}

void TfrmMain::miPingClick()
{
    ShowToolWindow(controls_.frmPing);
}

void TfrmMain::miTcpScannerClick()
{
    ShowToolWindow(controls_.frmTcpScanner);
}

void TfrmMain::actShowSettingsExecute()
{
    controls_.frmSettings->SetSettings(&settings_);
    controls_.frmSettings->exec();
    // Whatever closed the dialog, the values now current take effect.
    ApplyAlwaysOnTop();
    ApplyLogFile();
    controls_.frmLog->SetMaxLines(settings_.Logging.MaxUiLogLines);
}

void TfrmMain::actShowAboutExecute()
{
    controls_.frmAbout->exec();
}
