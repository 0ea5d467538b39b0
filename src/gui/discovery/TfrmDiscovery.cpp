#include "discovery/TfrmDiscovery.h"

#include "common/AppTexts.h"
#include "common/BtnController.h"
#include "common/FontScale.h"
#include "common/NamedControl.h"
#include "common/QtMessageSink.h"
#include "common/ScopedBool.h"
#include "devices/SelectedDevs.h"
#include "discovery/DiscoveryClient.h"
#include "discovery/FoundDevicesModel.h"
#include "paths/Paths.h"
#include "settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QAction* MenuItem(QWidget* owner, QMenu* menu, const char* caption, const QKeySequence& shortcut)
{
    auto* action = new QAction(QString::fromLatin1(caption), owner);
    action->setShortcut(shortcut);
    // The shortcuts belong to the list: Ctrl+C elsewhere must still copy text.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    menu->addAction(action);
    return action;
}

} // namespace

TfrmDiscovery::TfrmDiscovery(DiscoveryClient& client, SelectedDevs& selectedDevs, Settings& settings,
                             MessageSink* messages, QWidget* parent)
    : QWidget(parent), client_(client), selectedDevs_(selectedDevs), settings_(settings), messages_(messages)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    messages_ = SinkOrOwnBoxes(messages_, ownMessages_, this);

    model_ = new FoundDevicesModel(found_, this);
    // The filter hides rows of the list as it is; it never sorts them.
    shown_ = new QSortFilterProxyModel(this);
    shown_->setSourceModel(model_);
    shown_->setFilterKeyColumn(-1);
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    edFilter = new QLineEdit(this);
    edFilter->setPlaceholderText(QStringLiteral("Filter: text in any column"));
    edFilter->setClearButtonEnabled(true);
    BuildList();

    btnDiscovery = new QPushButton(QStringLiteral("Search for devices"), this);
    chbSearchPeriodically = new QCheckBox(QStringLiteral("Search periodically"), this);
    lblKnownSerials = new QLabel(QStringLiteral("Known WORKBENCH-SCAN serials:   0"), this);
    lblKnownSerials->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDiscovery);
    buttons->addWidget(chbSearchPeriodically);
    buttons->addWidget(lblKnownSerials);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edFilter);
    layout->addWidget(lvDevices, 1);
    layout->addLayout(buttons);

    BuildMenu();
    tmrSearch = new QTimer(this);
    tmrSearch->setInterval(4000);
    Named(edFilter, "edFilter");
    Named(lvDevices, "lvDevices");
    Named(btnDiscovery, "btnDiscovery");
    Named(chbSearchPeriodically, "chbSearchPeriodically");
    Named(tmrSearch, "tmrSearch");
    ConnectControls();
    chbSearchPeriodically->setChecked(settings_.Discovery.SearchPeriodically);
    if (chbSearchPeriodically->isChecked())
        tmrSearch->start();
}

void TfrmDiscovery::BuildList()
{
    lvDevices = new QTableView(this);
    lvDevices->setModel(shown_);
    lvDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDevices->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDevices->setWordWrap(false);
    lvDevices->setShowGrid(false);
    lvDevices->verticalHeader()->hide();
    lvDevices->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvDevices->verticalHeader()->setDefaultSectionSize(lvDevices->fontMetrics().height() + 6); // compact rows
    for (int c = 0; c < FoundDevicesModel::ColumnCount; ++c) {
        const QString caption = model_->headerData(c, Qt::Horizontal).toString();
        lvDevices->setColumnWidth(c, std::max({Scaled(lvDevices, FoundDevicesModel::ColumnWidth(c)),
                                               ColumnWidthFor(lvDevices->horizontalHeader(), caption),
                                               ColumnWidthFor(lvDevices, FoundDevicesModel::WidestText(c))}));
    }
    lvDevices->horizontalHeader()->setStretchLastSection(true);
    // The selection stays visible when the list loses the focus.
    QPalette palette = lvDevices->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    lvDevices->setPalette(palette);
}

void TfrmDiscovery::BuildMenu()
{
    popupDevices = new QMenu(this);
    miAddToSelected = MenuItem(lvDevices, popupDevices, "Add to selected devices list", Qt::CTRL | Qt::Key_D);
    miAddAllShown = MenuItem(lvDevices, popupDevices, "Add all shown", {});
    miOpenInBrowser = MenuItem(lvDevices, popupDevices, "Open in browser", Qt::CTRL | Qt::Key_B);
    miCopyMac = MenuItem(lvDevices, popupDevices, "Copy MAC", Qt::CTRL | Qt::Key_C);
    miKitty = MenuItem(lvDevices, popupDevices, "KiTTY", Qt::CTRL | Qt::Key_K);
    miTsipCall = MenuItem(lvDevices, popupDevices, "tSIP: call", Qt::CTRL | Qt::Key_T);
    miTsipHangup = MenuItem(lvDevices, popupDevices, "tSIP: hangup", Qt::CTRL | Qt::Key_H);
    miKitty->setVisible(false);
    Named(popupDevices, "popupDevices");
    Named(miAddToSelected, "miAddToSelected");
    Named(miAddAllShown, "miAddAllShown");
    Named(miOpenInBrowser, "miOpenInBrowser");
    Named(miCopyMac, "miCopyMac");
    Named(miKitty, "miKitty");
    Named(miTsipCall, "miTsipCall");
    Named(miTsipHangup, "miTsipHangup");
    lvDevices->addActions(popupDevices->actions());
    lvDevices->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvDevices, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupDevices->popup(lvDevices->viewport()->mapToGlobal(pos)); });
}

void TfrmDiscovery::ConnectControls()
{
    connect(miAddToSelected, &QAction::triggered, this, &TfrmDiscovery::miAddToSelectedClick);
    connect(miAddAllShown, &QAction::triggered, this, &TfrmDiscovery::miAddAllShownClick);
    connect(miOpenInBrowser, &QAction::triggered, this, &TfrmDiscovery::miOpenInBrowserClick);
    connect(edFilter, &QLineEdit::textChanged, shown_, &QSortFilterProxyModel::setFilterFixedString);
    connect(miCopyMac, &QAction::triggered, this, &TfrmDiscovery::miCopyMacClick);
    connect(miKitty, &QAction::triggered, this, &TfrmDiscovery::miKittyClick);
    connect(miTsipCall, &QAction::triggered, this, &TfrmDiscovery::miTsipCallClick);
    connect(miTsipHangup, &QAction::triggered, this, &TfrmDiscovery::miTsipHangupClick);
    connect(lvDevices, &QAbstractItemView::doubleClicked, this, &TfrmDiscovery::lvDevicesDblClick);
    connect(btnDiscovery, &QPushButton::clicked, this, &TfrmDiscovery::btnDiscoveryClick);
    connect(chbSearchPeriodically, &QCheckBox::clicked, this, &TfrmDiscovery::chbSearchPeriodicallyClick);
    connect(tmrSearch, &QTimer::timeout, this, &TfrmDiscovery::tmrSearchTimer);
}

TfrmDiscovery::~TfrmDiscovery() = default;

void TfrmDiscovery::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the showing has finished, so the window is drawn while the search listens.
    QTimer::singleShot(0, this, &TfrmDiscovery::Search);
}

void TfrmDiscovery::Search()
{
    // A tick or a click that comes while a search listens is skipped.
    if (searching_)
        return;
    ScopedBool searching(searching_);
    BtnController btn(btnDiscovery);

    const DiscoveryClient::RunResult rc =
        client_.Run(settings_.Network.BindAddress, discoveryGroup, discoveryPort);
    if (rc != DiscoveryClient::kSearchDone && rc != DiscoveryClient::kBindFailed)
        return; // the search itself failed: keep what is shown

    // The selection stays on the same row numbers; it is not matched to devices.
    const std::vector<int> rows = SelectedRows();
    model_->BeginReplace();
    found_ = client_.devices;
    model_->EndReplace();
    QItemSelection selection;
    for (int row : rows) {
        if (row >= static_cast<int>(found_.size()))
            continue;
        const QModelIndex shown = shown_->mapFromSource(model_->index(row, 0));
        if (shown.isValid()) // not hidden by the filter
            selection.select(shown, shown.siblingAtColumn(FoundDevicesModel::ColumnCount - 1));
    }
    lvDevices->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> TfrmDiscovery::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : lvDevices->selectionModel()->selectedRows()) {
        const int row = shown_->mapToSource(index).row();
        if (row >= 0 && row < static_cast<int>(found_.size()))
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> TfrmDiscovery::ShownRows() const
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(shown_->rowCount()));
    for (int i = 0; i < shown_->rowCount(); ++i)
        rows.push_back(shown_->mapToSource(shown_->index(i, 0)).row());
    return rows;
}

int TfrmDiscovery::HeightAboveList() const
{
    return edFilter->isHidden() ? 0 : edFilter->sizeHint().height() + layout()->spacing();
}

void TfrmDiscovery::btnDiscoveryClick()
{
    Search();
}

void TfrmDiscovery::chbSearchPeriodicallyClick()
{
    settings_.Discovery.SearchPeriodically = chbSearchPeriodically->isChecked();
    if (chbSearchPeriodically->isChecked())
        tmrSearch->start(); // a new 4000 ms interval
    else
        tmrSearch->stop();
}

void TfrmDiscovery::tmrSearchTimer()
{
    if (chbSearchPeriodically->isChecked())
        Search();
    else
        tmrSearch->stop();
}

SelectedDevs::AddResult TfrmDiscovery::AddFound(const DevInfo& info)
{
    return selectedDevs_.Add(SelectedDev::FromFound(info, settings_.DefaultDevice.Password));
}

void TfrmDiscovery::miAddToSelectedClick()
{
    AddRows(SelectedRows());
}

void TfrmDiscovery::miAddAllShownClick()
{
    AddRows(ShownRows());
}

void TfrmDiscovery::AddRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // Asked before anything is added, so the refusal shows once, from this screen.
    if (selectedDevs_.IsOperating()) {
        Show(kRefusedWhileOperating);
        return;
    }
    // The devices are taken before the first one is added: a duplicate's warning box runs the event
    // loop, and a periodic search may replace the result meanwhile.
    std::vector<DevInfo> chosen;
    chosen.reserve(rows.size());
    for (int row : rows)
        chosen.push_back(found_[static_cast<size_t>(row)]);
    for (const DevInfo& info : chosen) {
        // A refused duplicate does not stop the loop; an operation started meanwhile does.
        if (AddFound(info) == SelectedDevs::kDevRefused)
            break;
    }
}

void TfrmDiscovery::lvDevicesDblClick()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // While an operation runs the list itself refuses, with its own message.
    AddFound(found_[static_cast<size_t>(rows.front())]);
}

void TfrmDiscovery::miOpenInBrowserClick()
{
    for (int row : SelectedRows()) {
        const DevInfo& info = found_[static_cast<size_t>(row)];
        std::string url = "http://" + info.ip;
        if (!info.httpPort.empty() && info.httpPort != "0")
            url += ":" + info.httpPort;
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
}

void TfrmDiscovery::miCopyMacClick()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(found_[static_cast<size_t>(rows.front())].MAC));
}

void TfrmDiscovery::miKittyClick()
{
    const std::vector<int> rows = SelectedRows();
    if (!rows.empty())
        StartProgram(GetKittyPath(), "kitty", found_[static_cast<size_t>(rows.front())].ip);
}

void TfrmDiscovery::miTsipCallClick()
{
    const std::vector<int> rows = SelectedRows();
    if (!rows.empty())
        StartProgram(GetTsipPath(), "tSIP/tSIP", "/tsip=sip:" + found_[static_cast<size_t>(rows.front())].ip);
}

void TfrmDiscovery::miTsipHangupClick()
{
    StartProgram(GetTsipPath(), "tSIP/tSIP", "/tsip=HANGUP");
}

void TfrmDiscovery::StartProgram(const std::string& path, const char* name, const std::string& parameter)
{
    if (!FileExists(path)) {
        Show(std::string(name) + " not found in application directory.");
        return;
    }
    // The parameter is one argument of its own: no shell sees the device's address.
    QProcess::startDetached(QString::fromStdString(path), {QString::fromStdString(parameter)});
}

void TfrmDiscovery::Show(const std::string& text)
{
    messages_->ShowMessage(kCaption, text, MessageIcon::Information);
}
