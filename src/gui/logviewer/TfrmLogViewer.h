#pragma once

#include "devicelog/DeviceLog.h"
#include "operations/OperationScreen.h"

#include <string>
#include <vector>

class LogEntriesModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;

// The "Log viewer" tab: fetches the raw log of the first selected device and shows its entries in a
// virtual list, with level, text and bookmark filters, bookmark navigation, the text view of the
// selected entries and the retransmission finder.
class TfrmLogViewer final : public OperationScreen
{
    Q_OBJECT
public:
    // messages: where the screen's boxes go (message boxes when null).
    TfrmLogViewer(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages = nullptr,
                  QWidget* parent = nullptr);
    ~TfrmLogViewer() override;

    // Replaces every entry by those of text and applies the filters. keepPosition: the row that was
    // topmost stays topmost (or the last row shows when there are fewer rows now).
    void LoadLog(std::string text, bool keepPosition);
    // Shows the text of the selected entries now, as the tick of the text view's timer after a
    // selection change does.
    void UpdateTextView();

    const DeviceLog& Log() const { return log_; }
    const std::vector<uint32_t>& Visible() const { return visible_; }
    LogEntriesModel* Model() const { return model_; }

private:
    void btnFetchClick();
    void chlboxFilterLevelsClickCheck();
    void edTextSearchChange();
    void btnFullTextSearchClearClick();
    void chbBookmarkFilterClick();
    void cbBookmarkFilterTypeChange();
    void lvEntriesSelectItem();
    void timerUpdateTextViewTimer();
    void miSetBookmarkClick();
    void miClearBookmarkClick();
    void miToggleBookmarkClick();
    void btnBookmarkPrevClick();
    void btnBookmarkNextClick();
    void miClearFilterAndCenterOnSelectedClick();
    void miClearAllFiltersCenterClick();
    void miFindRetransmissionsClick();

    void BuildControls();
    void BuildEntryList();
    void BuildTextView();
    QWidget* BuildLevelFilter();
    void BuildControlPanel();
    void BuildEntryMenu();
    void ConnectControls();
    // Rebuilds the visible list from the entries and the filter controls.
    void ApplyFilters();
    // Entry indexes of the selected rows, in list order.
    std::vector<uint32_t> SelectedEntries() const;
    // The entry of the first selected row, or -1.
    int64_t FirstSelectedEntry() const;
    void CenterOnEntry(int64_t entry);
    // The row that shows entry, or -1.
    int RowOfEntry(int64_t entry) const;
    // After the visible list was rebuilt: the entries that were selected and focused and still
    // pass the filters are again.
    void RestoreSelection(const std::vector<uint32_t>& entries, int64_t currentEntry);
    void FocusRow(int row);
    int RowsPerPage() const;

    DeviceLog log_;
    std::vector<uint32_t> visible_;
    LogEntriesModel* model_;

    QTableView* lvEntries;
    QSplitter* splitter;
    QPlainTextEdit* memo;
    QWidget* pnlControls;
    QPushButton* btnFetch;
    QListWidget* chlboxFilterLevels;
    QLineEdit* edTextSearch;
    QPushButton* btnFullTextSearchClear;
    QCheckBox* chbBookmarkFilter;
    QComboBox* cbBookmarkFilterType;
    QLabel* lblVisibleCount;
    QLabel* lblTotalCount;
    QPushButton* btnBookmarkPrev;
    QPushButton* btnBookmarkNext;
    QTimer* timerUpdateTextView;
    QMenu* pmEntries;
};
