#include "site/TfrmSite.h"

#include "common/AtomicFile.h"
#include "common/BtnController.h"
#include "common/FontScale.h"
#include "common/MessageSink.h"
#include "common/NamedControl.h"
#include "devices/SelectedDevs.h"
#include "site/SiteBackup.h"
#include "site/SiteTable.h"
#include "site/SiteTableModel.h"
#include "site/TfrmSitePatch.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr const char* kCaption = "Site";

} // namespace

TfrmSite::TfrmSite(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages, QWidget* parent)
    : OperationScreen(kCaption, selectedDevs, queue, messages, parent)
{
    BuildControls();
    ConnectControls();
}

TfrmSite::~TfrmSite()
{
    // The model points into the comparison, which goes before the table does.
    model_->Show(nullptr, {}, {}, false);
}

void TfrmSite::BuildControls()
{
    btnFetchAll = Named(ImageButton("Fetch all", QStyle::SP_BrowserReload), "btnFetchAll");
    btnSaveBackup = Named(ImageButton("Save backup...", QStyle::SP_DialogSaveButton, 130), "btnSaveBackup");
    btnRestoreBackup =
        Named(ImageButton("Restore backup...", QStyle::SP_DialogOpenButton, 140), "btnRestoreBackup");
    btnChangeOnAll =
        Named(ImageButton("Change on all...", QStyle::SP_FileDialogContentsView, 130), "btnChangeOnAll");
    chbShowAll = Named(new QCheckBox(QStringLiteral("Show all"), this), "chbShowAll");
    btnExport = Named(new QPushButton(QStringLiteral("Export table..."), this), "btnExport");
    lblSummary = Named(
        new QLabel(QStringLiteral("Fetch all to compare the configurations of the selected devices."), this),
        "lblSummary");
    lvSite = Named(new QTableView(this), "lvSite");
    model_ = new SiteTableModel(this);
    lvSite->setModel(model_);
    lvSite->setSelectionMode(QAbstractItemView::ContiguousSelection);
    lvSite->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lvSite->horizontalHeader()->setDefaultSectionSize(Scaled(this, 130));
    lvSite->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvSite->verticalHeader()->setDefaultSectionSize(lvSite->fontMetrics().height() + Scaled(this, 6));
    // The paths are the rows' headers: they stay while the device columns scroll.
    lvSite->verticalHeader()->setMaximumWidth(Scaled(this, 320));
    lvSite->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A click on a device's header sorts by its values; the table starts in the comparison's order.
    lvSite->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    lvSite->setSortingEnabled(true);
    // The corner above the paths sorts by path (selecting all stays on Ctrl+A).
    btnSortByPath = lvSite->findChild<QAbstractButton*>();
    if (btnSortByPath) {
        Named(btnSortByPath, "btnSortByPath");
        btnSortByPath->disconnect(lvSite);
        btnSortByPath->setToolTip(QStringLiteral("Sort by path"));
    }

    backupDialog_ =
        Named(new QFileDialog(this, QStringLiteral("Save backup in a new folder")), "backupDialog");
    backupDialog_->setAcceptMode(QFileDialog::AcceptSave);
    backupDialog_->setFileMode(QFileDialog::AnyFile);
    backupDialog_->setOption(QFileDialog::DontConfirmOverwrite, true);
    restoreDialog_ =
        Named(new QFileDialog(this, QStringLiteral("Restore backup from folder")), "restoreDialog");
    restoreDialog_->setFileMode(QFileDialog::Directory);
    restoreDialog_->setOption(QFileDialog::ShowDirsOnly, true);
    exportDialog_ = Named(new QFileDialog(this, QStringLiteral("Export table")), "exportDialog");
    exportDialog_->setAcceptMode(QFileDialog::AcceptSave);
    exportDialog_->setNameFilters(
        {QStringLiteral("CSV files (*.csv)"), QStringLiteral("JSON files (*.json)")});
    exportDialog_->setDefaultSuffix(QStringLiteral("csv"));

    auto* tableBar = new QHBoxLayout;
    tableBar->addWidget(lblSummary, 1);
    tableBar->addWidget(chbShowAll);
    tableBar->addWidget(btnExport);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tableBar);
    layout->addWidget(lvSite, 1);
    layout->addWidget(BottomPanel({btnFetchAll, btnSaveBackup, btnRestoreBackup, btnChangeOnAll}));
}

void TfrmSite::ConnectControls()
{
    connect(btnFetchAll, &QPushButton::clicked, this, &TfrmSite::btnFetchAllClick);
    connect(btnSaveBackup, &QPushButton::clicked, this, &TfrmSite::btnSaveBackupClick);
    connect(btnRestoreBackup, &QPushButton::clicked, this, &TfrmSite::btnRestoreBackupClick);
    connect(btnChangeOnAll, &QPushButton::clicked, this, &TfrmSite::btnChangeOnAllClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmSite::btnExportClick);
    connect(chbShowAll, &QCheckBox::toggled, this, &TfrmSite::ShowTable);
    if (btnSortByPath)
        connect(btnSortByPath, &QAbstractButton::clicked, this, &TfrmSite::btnSortByPathClick);
}

bool TfrmSite::FetchAll()
{
    std::vector<SiteConfig> configs;
    if (!FetchSiteConfigs(selectedDevs_, queue_, configs))
        return false;
    configs_ = std::move(configs);
    Compare();
    return true;
}

void TfrmSite::Compare()
{
    labels_.clear();
    firmware_.clear();
    for (const SelectedDev& dev : selectedDevs_.Entries()) {
        labels_.push_back(dev.devInfo.ip + ":" + dev.devInfo.httpPort);
        firmware_.push_back(dev.devInfo.appVersion);
    }
    std::vector<SiteComparison::DeviceConfig> devices;
    for (size_t i = 0; i < configs_.size(); ++i)
        devices.push_back({firmware_[i], configs_[i].fetched, configs_[i].text});
    model_->Show(nullptr, {}, {}, false); // it points into the comparison that goes now
    comparison_ = std::make_unique<SiteComparison>(devices);
    ShowTable();
}

void TfrmSite::ShowTable()
{
    if (!comparison_)
        return;
    std::vector<bool> tookPart;
    size_t fetched = 0;
    for (const SiteConfig& c : configs_) {
        tookPart.push_back(c.fetched);
        fetched += c.fetched ? 1 : 0;
    }
    model_->Show(comparison_.get(), labels_, tookPart, chbShowAll->isChecked());
    size_t differing = 0;
    for (const SiteComparison::Row& row : comparison_->Rows())
        differing += row.differs && row.path != SiteComparison::kFirmwarePath ? 1 : 0;
    lblSummary->setText(QStringLiteral("%1 of %2 devices fetched; they differ in %3 of %4 paths.")
                            .arg(fetched)
                            .arg(configs_.size())
                            .arg(differing)
                            .arg(comparison_->Rows().size() - 1));
}

void TfrmSite::Say(const std::string& text, bool error)
{
    messages_.ShowMessage(kCaption, text, error ? MessageIcon::Warning : MessageIcon::Information);
}

std::string TfrmSite::AskPath(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

void TfrmSite::btnFetchAllClick()
{
    BtnController btn(btnFetchAll);
    FetchAll();
}

void TfrmSite::btnSortByPathClick()
{
    const Qt::SortOrder order = model_->SortedByPathAscending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    lvSite->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // no device's arrow
    model_->SortByPath(order);
}

void TfrmSite::btnSaveBackupClick()
{
    BtnController btn(btnSaveBackup);
    backupDialog_->selectFile(QString::fromStdString(DefaultSiteBackupName()));
    const std::string dir = AskPath(*backupDialog_);
    if (dir.empty() || !FetchAll())
        return;
    if (const std::string error = SaveSiteBackup(dir, selectedDevs_, configs_); !error.empty())
        Say(error, true);
    else
        Say("Backup saved in " + dir + ".", false);
}

void TfrmSite::btnRestoreBackupClick()
{
    BtnController btn(btnRestoreBackup);
    const std::string dir = AskPath(*restoreDialog_);
    if (dir.empty())
        return;
    std::vector<SiteRestoreItem> plan;
    if (std::string error = PlanSiteRestore(dir, selectedDevs_, plan); !error.empty()) {
        Say(error, true);
        return;
    }
    if (!FetchAll())
        return;
    PreviewSiteRestore(configs_, plan);
    std::string question = "Post each device its configuration from " + dir + "?\n\n";
    for (size_t i = 0; i < plan.size(); ++i) {
        question += plan[i].address + ":" + plan[i].port + ": ";
        if (!plan[i].found)
            question += "nothing in the backup, not posted to\n";
        else if (plan[i].compared)
            question += std::to_string(plan[i].changedPaths) + " path(s) change" +
                        (plan[i].byAddress ? kSiteMatchedByAddressNote : "") + "\n";
        else
            question += "its configuration now is unknown\n";
    }
    if (!messages_.Confirm(kCaption, question))
        return;
    std::string error;
    if (!RestoreSite(selectedDevs_, queue_, plan, error) && !error.empty())
        Say(error, true);
}

void TfrmSite::btnChangeOnAllClick()
{
    BtnController btn(btnChangeOnAll);
    TfrmSitePatch dialog(selectedDevs_, queue_, messages_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The table as the devices are now, without fetching again: that would replace the results
    // the list shows with the fetch's. A device that did not take its configuration is unknown.
    const std::vector<SitePatchPreview>& previews = dialog.Previews();
    configs_.assign(previews.size(), SiteConfig());
    for (size_t i = 0; i < previews.size() && i < selectedDevs_.Size(); ++i) {
        configs_[i].address = previews[i].address;
        configs_[i].port = previews[i].port;
        configs_[i].fetched = previews[i].merged && selectedDevs_.At(i).result == SelectedDev::kResultOk;
        configs_[i].text = previews[i].text;
    }
    Compare();
}

void TfrmSite::btnExportClick()
{
    if (!comparison_) {
        Say("Fetch all first: there is no table to export yet.", false);
        return;
    }
    const std::string path = AskPath(*exportDialog_);
    if (path.empty())
        return;
    const std::string text =
        FormatSiteTable(*comparison_, labels_, chbShowAll->isChecked(), ResultsFormatForPath(path));
    if (!WriteFileAtomically(path, text))
        Say("Cannot write " + path + ".", true);
}
