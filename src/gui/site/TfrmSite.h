#pragma once

#include "operations/OperationScreen.h"
#include "site/SiteComparison.h"
#include "site/SiteFetch.h"

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QFileDialog;
class QLabel;
class QTableView;
class SiteTableModel;

// The "Site" tab: every selected device's configuration side by side (where they differ, or every
// path), a backup of all of them in a new folder, a restore that gives each device its own
// configuration back, and one change made on every device's own configuration.
class TfrmSite final : public OperationScreen
{
    Q_OBJECT
public:
    TfrmSite(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages = nullptr,
             QWidget* parent = nullptr);
    ~TfrmSite() override;

private:
    void BuildControls();
    void ConnectControls();
    // Fetches every configuration and shows the table; false when the fetch did not start.
    bool FetchAll();
    // The table of configs_ as they are now, with the devices' labels and firmware from the list.
    void Compare();
    void ShowTable();
    void Say(const std::string& text, bool error);
    // The folder or file the dialog was left with; empty when cancelled.
    static std::string AskPath(QFileDialog& dialog);

    void btnFetchAllClick();
    void btnSaveBackupClick();
    void btnRestoreBackupClick();
    void btnChangeOnAllClick();
    void btnExportClick();
    void btnSortByPathClick();

    QPushButton* btnFetchAll;
    QPushButton* btnSaveBackup;
    QPushButton* btnRestoreBackup;
    QPushButton* btnChangeOnAll;
    QPushButton* btnExport;
    QCheckBox* chbShowAll;
    QLabel* lblSummary;
    QTableView* lvSite;
    QAbstractButton* btnSortByPath; // the table's corner
    QFileDialog* backupDialog_;
    QFileDialog* restoreDialog_;
    QFileDialog* exportDialog_;
    SiteTableModel* model_;

    std::vector<SiteConfig> configs_;
    std::vector<std::string> labels_; // ADDR:PORT of each device of the last fetch
    std::vector<std::string> firmware_;
    std::unique_ptr<SiteComparison> comparison_;
};
