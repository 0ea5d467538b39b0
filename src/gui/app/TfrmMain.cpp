#include "app/TfrmMain.h"

#include "app/OperationProgressPanel.h"
#include "app/TabManager.h"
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
#include "discovery/TfrmDiscovery.h"
#include "log/CLog.h"
#include "log/TfrmLog.h"
#include "paths/Paths.h"
#include "settings/Settings.h"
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

    controls.openDialog = new QFileDialog(this);
    controls.saveDialog = new QFileDialog(this);
    controls.exportDialog = new QFileDialog(this);
    DeviceListFiles::SetUpExportDialog(*controls.exportDialog);
    controls.frmAddDevice = new TfrmAddDevice(this);
    controls.frmPassword = new TfrmPassword(this);
    controls.frmPing = new TfrmPing(nullptr, this);
    controls.frmTcpScanner = new TfrmTcpScanner(nullptr, this);
    controls.devicesView = new SelectedDevicesView(controls.lvDevices, selectedDevs_, *messages_,
                                                   *controls.frmAddDevice, *controls.frmPassword, this);
    controls.SplitterHorizontal->setSizes({DevicesPaneWidth(), Scaled(this, 640)});
    controls.frmSettings = new TfrmSettings(this);
    controls.frmAbout = new TfrmAbout(this);
    logWindow_ = std::make_unique<TfrmLog>();
    controls.frmLog = logWindow_.get();

    jobQueue_ = std::make_unique<JobQueue>();
    controls.progressPanel = new OperationProgressPanel(*jobQueue_, this);
    statusBar()->addPermanentWidget(controls.progressPanel);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    delete controls.progressPanel; // it follows the queue's progress
    controls.progressPanel = nullptr;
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

    controls.SplitterVertical = GreySplitter(Qt::Vertical, central);
    controls.SplitterVertical->setObjectName(QStringLiteral("SplitterVertical"));

    controls.pnlFind = new QWidget(controls.SplitterVertical);
    controls.pnlFind->setObjectName(QStringLiteral("pnlFind"));
    controls.pnlFind->setMinimumHeight(100);
    auto* findLayout = new QVBoxLayout(controls.pnlFind);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->setSpacing(0);
    controls.lblFoundDevices =
        new ElidingLabel(QStringLiteral("Found devices (double-click to add to selected list):"));
    controls.lblFoundDevices->setObjectName(QStringLiteral("lblFoundDevices"));
    controls.pnlFindTop = HeaderStrip(controls.pnlFind, 22, controls.lblFoundDevices);
    controls.pnlFindTop->setObjectName(QStringLiteral("pnlFindTop"));
    findLayout->addWidget(controls.pnlFindTop);
    controls.pnlFindMain = new QWidget(controls.pnlFind);
    controls.pnlFindMain->setObjectName(QStringLiteral("pnlFindMain"));
    auto* findMainLayout = new QVBoxLayout(controls.pnlFindMain);
    findMainLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(controls.pnlFindMain, 1);

    controls.pnlMain = new QWidget(controls.SplitterVertical);
    controls.pnlMain->setObjectName(QStringLiteral("pnlMain"));
    controls.pnlMain->setMinimumHeight(100);
    auto* mainLayout = new QVBoxLayout(controls.pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    controls.SplitterHorizontal = GreySplitter(Qt::Horizontal, controls.pnlMain);
    controls.SplitterHorizontal->setObjectName(QStringLiteral("SplitterHorizontal"));
    mainLayout->addWidget(controls.SplitterHorizontal);

    controls.pnlDevices = new QWidget(controls.SplitterHorizontal);
    controls.pnlDevices->setObjectName(QStringLiteral("pnlDevices"));
    controls.pnlDevices->setMinimumWidth(Scaled(this, 100));
    auto* devicesLayout = new QVBoxLayout(controls.pnlDevices);
    devicesLayout->setContentsMargins(0, 0, 0, 0);
    devicesLayout->setSpacing(0);
    controls.lblDevices = new ElidingLabel(QStringLiteral("Selected devices (right-click to add manually):"));
    controls.lblDevices->setObjectName(QStringLiteral("lblDevices"));
    controls.pnlDevicesTop = HeaderStrip(controls.pnlDevices, 21, controls.lblDevices);
    controls.pnlDevicesTop->setObjectName(QStringLiteral("pnlDevicesTop"));
    devicesLayout->addWidget(controls.pnlDevicesTop);
    controls.lvDevices = new QTableView(controls.pnlDevices);
    controls.lvDevices->setObjectName(QStringLiteral("lvDevices"));
    devicesLayout->addWidget(controls.lvDevices, 1);

    controls.pages = new QTabWidget(controls.SplitterHorizontal);
    controls.pages->setObjectName(QStringLiteral("pages"));
    tabManager.SetPages(controls.pages);

    controls.SplitterHorizontal->setStretchFactor(0, 0);
    controls.SplitterHorizontal->setStretchFactor(1, 1);
    controls.SplitterVertical->setStretchFactor(0, 0);
    controls.SplitterVertical->setStretchFactor(1, 1);
    controls.SplitterVertical->setSizes({177, 400});
    outer->addWidget(controls.SplitterVertical);
    setCentralWidget(central);

    controls.statusPanel0 = new QLabel(this);
    controls.statusPanel0->setMinimumWidth(Scaled(this, 60));
    controls.statusPanel1 = new QLabel(this);
    controls.statusPanel1->setMinimumWidth(Scaled(this, 50));
    statusBar()->addWidget(controls.statusPanel0);
    statusBar()->addWidget(controls.statusPanel1, 1);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

void TfrmMain::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    controls.miLoadDeviceList =
        file->addAction(QStringLiteral("Load device list"), this, &TfrmMain::miLoadDeviceListClick);
    controls.miSaveDeviceList =
        file->addAction(QStringLiteral("Save device list"), this, &TfrmMain::miSaveDeviceListClick);
    controls.miExportResults =
        file->addAction(QStringLiteral("Export results..."), this, &TfrmMain::miExportResultsClick);
    file->addSeparator();
    controls.actFileExit =
        file->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("E&xit"));
    controls.actFileExit->setToolTip(QStringLiteral("Exit"));
    controls.actFileExit->setStatusTip(QStringLiteral("Quits the application"));
    connect(controls.actFileExit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    controls.actShowLog = view->addAction(QStringLiteral("Log"), this, &TfrmMain::actShowLogExecute);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    controls.miPing = tools->addAction(QStringLiteral("Ping"), this, &TfrmMain::miPingClick);
    controls.miTcpScanner =
        tools->addAction(QStringLiteral("TCP scanner"), this, &TfrmMain::miTcpScannerClick);

    QMenu* configuration = menuBar()->addMenu(QStringLiteral("Configuration"));
    controls.actShowSettings =
        configuration->addAction(QStringLiteral("Settings"), this, &TfrmMain::actShowSettingsExecute);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    controls.actShowAbout = help->addAction(QStringLiteral("About"), this, &TfrmMain::actShowAboutExecute);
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
    controls.frmLog->SetMaxLines(settings_.Logging.MaxUiLogLines);
    CLog::Instance()->SetCallback(&TfrmLog::Entry, controls.frmLog);
    LOG("Application started");
    LOG("%s", DescribeFileLocations(kLineAllFiles).c_str());
    if (foundDevicesScreen_) {
        controls.pnlFindMain->layout()->addWidget(foundDevicesScreen_);
        // The pane's first height was chosen for the list and its buttons: what the screen puts
        // above its list comes on top, so the list keeps its rows.
        const int above = foundDevicesScreen_->HeightAboveList();
        const QList<int> sizes = controls.SplitterVertical->sizes();
        controls.SplitterVertical->setSizes({sizes[0] + above, sizes[1] - above});
        foundDevicesScreen_->show(); // its first search starts
    }
    FitWidthToContent();
    controls.frmAddDevice->LoadDefaults(settings_.DefaultDevice.IP, settings_.DefaultDevice.Port,
                                        settings_.DefaultDevice.Password);
    CheckOutsidePrograms();
}

int TfrmMain::DevicesPaneWidth() const
{
    return std::max(Scaled(this, 285), controls.devicesView->WidthForColumns());
}

void TfrmMain::FitWidthToContent()
{
    // Wide enough for the selected devices' columns beside every tab caption, as far as the screen
    // allows; the pane then gets that width back.
    const QTabWidget* pages = controls.pages;
    const int tabsWidth = std::max(pages->minimumSizeHint().width(),
                                   pages->tabBar()->sizeHint().width() +
                                       2 * pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    int needed = DevicesPaneWidth() + controls.SplitterHorizontal->handleWidth() + tabsWidth +
                 (width() - centralWidget()->width());
    if (const QScreen* shownOn = screen())
        needed = std::min(needed, shownOn->availableGeometry().width());
    if (needed <= width())
        return;
    setMinimumWidth(std::max(minimumWidth(), needed));
    resize(needed, height());
    controls.SplitterHorizontal->setSizes({DevicesPaneWidth(), tabsWidth});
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
    controls.frmAddDevice->StoreDefaults(settings_.DefaultDevice.IP, settings_.DefaultDevice.Port,
                                         settings_.DefaultDevice.Password);
    settings_.Write(settingsFile_);
}

void TfrmMain::FormDestroy()
{
    CLog::DestroyInstance();
}

void TfrmMain::SetAppStatus(const QString& text)
{
    controls.statusPanel1->setText(text);
}

void TfrmMain::SetAppStatus(const std::string& text)
{
    SetAppStatus(QString::fromStdString(text));
}

QString TfrmMain::AppStatus() const
{
    return controls.statusPanel1->text();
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
    DeviceListFiles::Load(selectedDevs_, *messages_, *controls.openDialog, settings_.DeviceListDir);
}

void TfrmMain::miSaveDeviceListClick()
{
    DeviceListFiles::Save(selectedDevs_, *messages_, *controls.saveDialog, settings_.DeviceListDir);
}

void TfrmMain::miExportResultsClick()
{
    DeviceListFiles::ExportResults(selectedDevs_, *messages_, *controls.exportDialog,
                                   settings_.DeviceListDir);
}

void TfrmMain::actShowLogExecute()
{
    controls.frmLog->ShowAndRaise();
}

void TfrmMain::miPingClick()
{
    ShowToolWindow(controls.frmPing);
}

void TfrmMain::miTcpScannerClick()
{
    ShowToolWindow(controls.frmTcpScanner);
}

void TfrmMain::actShowSettingsExecute()
{
    controls.frmSettings->SetSettings(&settings_);
    controls.frmSettings->exec();
    // Whatever closed the dialog, the values now current take effect.
    ApplyAlwaysOnTop();
    ApplyLogFile();
    controls.frmLog->SetMaxLines(settings_.Logging.MaxUiLogLines);
}

void TfrmMain::actShowAboutExecute()
{
    controls.frmAbout->exec();
}
