#include "logviewer/TfrmLogViewer.h"

#include "common/FontScale.h"
#include "common/NamedControl.h"
#include "common/TextEncoding.h"
#include "devicelog/LogBookmarks.h"
#include "devicelog/LogFilter.h"
#include "devicelog/RetransmissionFinder.h"
#include "logviewer/LogEntriesModel.h"
#include "operations/LogFetch.h"
#include "operations/ScreenFetch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNoCount = QStringLiteral("---");

} // namespace

TfrmLogViewer::TfrmLogViewer(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages,
                             QWidget* parent)
    : OperationScreen("Log viewer", selectedDevs, queue, messages, parent)
{
    // As a tab page it gets the height the main window leaves it: the lists give way, not the controls.
    setMinimumWidth(550);
    model_ = new LogEntriesModel(log_, visible_, this);
    BuildControls();
}

TfrmLogViewer::~TfrmLogViewer() = default;

void TfrmLogViewer::BuildControls()
{
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    BuildEntryList();
    BuildTextView();
    splitter->addWidget(lvEntries);
    splitter->addWidget(memo);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    BuildControlPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(pnlControls);

    BuildEntryMenu();
    timerUpdateTextView = Named(new QTimer(this), "timerUpdateTextView");
    timerUpdateTextView->setSingleShot(true);
    timerUpdateTextView->setInterval(50);
    ConnectControls();
}

void TfrmLogViewer::BuildEntryList()
{
    lvEntries = Named(new QTableView(splitter), "lvEntries");
    lvEntries->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lvEntries->setModel(model_);
    lvEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvEntries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvEntries->setWordWrap(false);
    lvEntries->setShowGrid(false);
    lvEntries->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lvEntries->verticalHeader()->hide();
    // Fixed row heights keep a list of millions of rows as cheap as one of a hundred.
    lvEntries->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvEntries->verticalHeader()->setDefaultSectionSize(lvEntries->fontMetrics().height() + 2);
    lvEntries->horizontalHeader()->setHighlightSections(false);
    lvEntries->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics fm = lvEntries->fontMetrics();
    lvEntries->setColumnWidth(LogEntriesModel::ColBookmark, std::max(Scaled(this, 20), 22));
    lvEntries->setColumnWidth(
        LogEntriesModel::ColTimestamp,
        std::max(Scaled(this, 100), fm.horizontalAdvance(QStringLiteral("00:00:00.000")) + 12));
    lvEntries->setColumnWidth(LogEntriesModel::ColLevel,
                              std::max(Scaled(this, 20), fm.horizontalAdvance(QStringLiteral("00")) + 8));
    // The selection stays drawn as selected while another control has the focus.
    QPalette palette = lvEntries->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    lvEntries->setPalette(palette);
}

void TfrmLogViewer::BuildTextView()
{
    memo = Named(new QPlainTextEdit(splitter), "memo");
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QWidget* TfrmLogViewer::BuildLevelFilter()
{
    auto* levels = new QGroupBox(QStringLiteral("by level"), pnlControls);
    chlboxFilterLevels = Named(new QListWidget(levels), "chlboxFilterLevels");
    chlboxFilterLevels->setFlow(QListView::TopToBottom);
    chlboxFilterLevels->setWrapping(true);
    chlboxFilterLevels->setUniformItemSizes(true);
    chlboxFilterLevels->setSelectionMode(QAbstractItemView::NoSelection);
    chlboxFilterLevels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chlboxFilterLevels->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int level = 0; level <= 5; ++level) {
        auto* item = new QListWidgetItem(QString::number(level), chlboxFilterLevels);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    const int itemHeight = chlboxFilterLevels->sizeHintForRow(0);
    const int itemWidth = chlboxFilterLevels->sizeHintForColumn(0) + 12;
    chlboxFilterLevels->setGridSize(QSize(itemWidth, itemHeight));
    const int frame = 2 * chlboxFilterLevels->frameWidth();
    chlboxFilterLevels->setFixedSize(2 * itemWidth + frame + 2, 3 * itemHeight + frame + 2);
    auto* levelsLayout = new QVBoxLayout(levels);
    levelsLayout->setContentsMargins(6, 2, 6, 4);
    levelsLayout->addWidget(chlboxFilterLevels);
    return levels;
}

void TfrmLogViewer::BuildControlPanel()
{
    pnlControls = new QWidget(this);
    btnFetch = Named(ImageButton("Fetch", QStyle::SP_ArrowDown), "btnFetch");
    QWidget* levels = BuildLevelFilter();
    edTextSearch = Named(new QLineEdit(pnlControls), "edTextSearch");
    edTextSearch->setMinimumWidth(Scaled(this, 80));
    btnFullTextSearchClear =
        Named(new QPushButton(QStringLiteral("Clear"), pnlControls), "btnFullTextSearchClear");
    chbBookmarkFilter =
        Named(new QCheckBox(QStringLiteral("Filter by bookmark"), pnlControls), "chbBookmarkFilter");
    cbBookmarkFilterType = Named(new QComboBox(pnlControls), "cbBookmarkFilterType");
    cbBookmarkFilterType->addItem(QStringLiteral("filtered + bookmarked"));
    cbBookmarkFilterType->addItem(QStringLiteral("bookmarked only"));
    cbBookmarkFilterType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblVisibleCount = Named(new QLabel(kNoCount, pnlControls), "lblVisibleCount");
    lblTotalCount = Named(new QLabel(kNoCount, pnlControls), "lblTotalCount");
    btnBookmarkPrev = Named(new QPushButton(QStringLiteral("<"), pnlControls), "btnBookmarkPrev");
    btnBookmarkNext = Named(new QPushButton(QStringLiteral(">"), pnlControls), "btnBookmarkNext");
    btnBookmarkPrev->setToolTip(QStringLiteral("Previous bookmark"));
    btnBookmarkNext->setToolTip(QStringLiteral("Next bookmark"));
    for (QPushButton* b : {btnBookmarkPrev, btnBookmarkNext})
        b->setFixedWidth(Scaled(this, 28));
    // Three rows beside the level list: text filter, bookmark filter, counts and bookmark navigation.
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Full-text search"), pnlControls));
    search->addWidget(edTextSearch, 1);
    search->addWidget(btnFullTextSearchClear);
    auto* bookmarkFilter = new QHBoxLayout;
    bookmarkFilter->addWidget(chbBookmarkFilter);
    bookmarkFilter->addWidget(cbBookmarkFilterType);
    bookmarkFilter->addStretch();
    auto* countsAndNavigation = new QHBoxLayout;
    countsAndNavigation->addWidget(new QLabel(QStringLiteral("Filter"), pnlControls));
    countsAndNavigation->addSpacing(6);
    countsAndNavigation->addWidget(lblVisibleCount);
    countsAndNavigation->addWidget(new QLabel(QStringLiteral("of"), pnlControls));
    countsAndNavigation->addWidget(lblTotalCount);
    countsAndNavigation->addStretch();
    countsAndNavigation->addWidget(new QLabel(QStringLiteral("Bookmarks"), pnlControls));
    countsAndNavigation->addWidget(btnBookmarkPrev);
    countsAndNavigation->addWidget(btnBookmarkNext);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    rows->addLayout(search);
    rows->addLayout(bookmarkFilter);
    rows->addLayout(countsAndNavigation);

    auto* controls = new QHBoxLayout(pnlControls);
    controls->setContentsMargins(4, 2, 4, 2);
    controls->addWidget(btnFetch, 0, Qt::AlignVCenter);
    controls->addWidget(levels);
    controls->addLayout(rows, 1);
}

void TfrmLogViewer::BuildEntryMenu()
{
    pmEntries = Named(new QMenu(lvEntries), "pmEntries");
    const struct
    {
        const char* name;
        const char* caption;
        void (TfrmLogViewer::*handler)();
    } items[] = {
        {"miSetBookmark", "Set bookmark", &TfrmLogViewer::miSetBookmarkClick},
        {"miClearBookmark", "Clear bookmark", &TfrmLogViewer::miClearBookmarkClick},
        {"miToggleBookmark", "Toggle bookmark", &TfrmLogViewer::miToggleBookmarkClick},
        {"miClearFilterAndCenterOnSelected", "Clear text filter and center on selected",
         &TfrmLogViewer::miClearFilterAndCenterOnSelectedClick},
        {"miClearAllFiltersCenter", "Clear all filters and center on selected",
         &TfrmLogViewer::miClearAllFiltersCenterClick},
        {"miFindRetransmissions", "Find retransmissions", &TfrmLogViewer::miFindRetransmissionsClick},
    };
    for (const auto& item : items)
        Named(pmEntries->addAction(QString::fromLatin1(item.caption), this, item.handler), item.name);
    lvEntries->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvEntries, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmEntries->popup(lvEntries->viewport()->mapToGlobal(pos)); });
}

void TfrmLogViewer::ConnectControls()
{
    connect(timerUpdateTextView, &QTimer::timeout, this, &TfrmLogViewer::timerUpdateTextViewTimer);
    connect(btnFetch, &QPushButton::clicked, this, &TfrmLogViewer::btnFetchClick);
    connect(chlboxFilterLevels, &QListWidget::itemChanged, this,
            &TfrmLogViewer::chlboxFilterLevelsClickCheck);
    connect(edTextSearch, &QLineEdit::textChanged, this, &TfrmLogViewer::edTextSearchChange);
    connect(btnFullTextSearchClear, &QPushButton::clicked, this, &TfrmLogViewer::btnFullTextSearchClearClick);
    connect(chbBookmarkFilter, &QCheckBox::toggled, this, &TfrmLogViewer::chbBookmarkFilterClick);
    connect(cbBookmarkFilterType, &QComboBox::currentIndexChanged, this,
            &TfrmLogViewer::cbBookmarkFilterTypeChange);
    connect(lvEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmLogViewer::lvEntriesSelectItem);
    connect(btnBookmarkPrev, &QPushButton::clicked, this, &TfrmLogViewer::btnBookmarkPrevClick);
    connect(btnBookmarkNext, &QPushButton::clicked, this, &TfrmLogViewer::btnBookmarkNextClick);
}

void TfrmLogViewer::btnFetchClick()
{
    FetchForScreen(btnFetch, selectedDevs_, queue_, messages_, &FetchLog, kFetchLogFailedText,
                   [this](std::string&& reply) { LoadLog(std::move(reply), true); });
}

int TfrmLogViewer::RowsPerPage() const
{
    const int rowHeight = lvEntries->verticalHeader()->defaultSectionSize();
    return rowHeight > 0 ? std::max(1, lvEntries->viewport()->height() / rowHeight) : 1;
}

void TfrmLogViewer::LoadLog(std::string text, bool keepPosition)
{
    const int top = visible_.empty() ? -1 : lvEntries->rowAt(0);

    // The list must never draw a row of entries that are gone.
    model_->BeginReset();
    visible_.clear();
    log_.Clear();
    model_->EndReset();
    ApplyFilters();

    log_.Load(std::move(text));
    ApplyFilters();

    lvEntries->doItemsLayout(); // the scroll range follows the new row count now, not later
    lvEntries->scrollToTop();
    const int rows = static_cast<int>(visible_.size());
    if (!keepPosition || top < 0 || rows == 0)
        return;
    if (top < rows) {
        const int page = RowsPerPage();
        if (top + page < rows)
            lvEntries->scrollTo(model_->index(top + page, 0));
        else if (top + page - 1 < rows)
            lvEntries->scrollTo(model_->index(top + page - 1, 0));
        lvEntries->scrollTo(model_->index(top, 0));
    } else {
        lvEntries->scrollTo(model_->index(rows - 1, 0));
    }
}

void TfrmLogViewer::ApplyFilters()
{
    LogFilter filter;
    for (int level = 0; level <= 5; ++level)
        filter.levelOn[size_t(level)] = chlboxFilterLevels->item(level)->checkState() == Qt::Checked;
    const QByteArray search = edTextSearch->text().toUtf8();
    filter.search.assign(search.constData(), size_t(search.size()));
    filter.bookmarkFilter = chbBookmarkFilter->isChecked();
    filter.bookmarkMode = cbBookmarkFilterType->currentIndex() == 1
                              ? BookmarkFilterMode::BookmarkedOnly
                              : BookmarkFilterMode::FilteredPlusBookmarked;
    std::vector<uint32_t> visible = ApplyLogFilter(log_, filter);

    const std::vector<uint32_t> selected = SelectedEntries();
    const QModelIndex current = lvEntries->currentIndex();
    const int64_t currentEntry = current.isValid() && size_t(current.row()) < visible_.size()
                                     ? int64_t{visible_[size_t(current.row())]}
                                     : -1;
    model_->BeginReset();
    visible_.swap(visible);
    model_->EndReset();
    std::vector<uint32_t>().swap(visible); // the old list goes now, not at the end of the handler
    RestoreSelection(selected, currentEntry);

    lblTotalCount->setText(QString::number(log_.Size()));
    lblVisibleCount->setText(QString::number(visible_.size()));
    // A reset drops the selection without telling: the text view follows it.
    lvEntriesSelectItem();
}

int TfrmLogViewer::RowOfEntry(int64_t entry) const
{
    // The visible list is in log order: an entry's row is found by bisection.
    const auto it = std::lower_bound(visible_.begin(), visible_.end(), uint32_t(entry));
    return entry >= 0 && it != visible_.end() && *it == uint32_t(entry) ? int(it - visible_.begin()) : -1;
}

void TfrmLogViewer::RestoreSelection(const std::vector<uint32_t>& entries, int64_t currentEntry)
{
    QItemSelection selection;
    int first = -1, last = -1;
    const auto flush = [&] {
        if (first >= 0)
            selection.select(model_->index(first, 0), model_->index(last, LogEntriesModel::ColumnCount - 1));
    };
    for (uint32_t entry : entries) {
        const int row = RowOfEntry(entry);
        if (row < 0)
            continue;
        if (first >= 0 && row == last + 1) {
            last = row;
            continue;
        }
        flush();
        first = last = row;
    }
    flush();
    if (!selection.isEmpty())
        lvEntries->selectionModel()->select(selection, QItemSelectionModel::Select);
    const int currentRow = RowOfEntry(currentEntry);
    if (currentRow >= 0)
        lvEntries->selectionModel()->setCurrentIndex(model_->index(currentRow, 0),
                                                     QItemSelectionModel::NoUpdate);
}

void TfrmLogViewer::chlboxFilterLevelsClickCheck()
{
    ApplyFilters();
}

void TfrmLogViewer::edTextSearchChange()
{
    ApplyFilters();
}

void TfrmLogViewer::btnFullTextSearchClearClick()
{
    edTextSearch->clear();
}

void TfrmLogViewer::chbBookmarkFilterClick()
{
    ApplyFilters();
}

void TfrmLogViewer::cbBookmarkFilterTypeChange()
{
    ApplyFilters();
}

void TfrmLogViewer::lvEntriesSelectItem()
{
    if (!timerUpdateTextView->isActive())
        timerUpdateTextView->start();
}

std::vector<uint32_t> TfrmLogViewer::SelectedEntries() const
{
    // Ranges come in the order they were selected and may overlap: merge them into rows in order.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : lvEntries->selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<uint32_t> entries;
    int next = 0;
    for (const auto& [first, last] : ranges) {
        for (int row = std::max(first, next); row <= last && row < int(visible_.size()); ++row)
            entries.push_back(visible_[size_t(row)]);
        next = std::max(next, last + 1);
    }
    return entries;
}

int64_t TfrmLogViewer::FirstSelectedEntry() const
{
    int first = -1;
    for (const QItemSelectionRange& range : lvEntries->selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first >= 0 && first < int(visible_.size()) ? int64_t{visible_[size_t(first)]} : -1;
}

void TfrmLogViewer::timerUpdateTextViewTimer()
{
    UpdateTextView();
}

void TfrmLogViewer::UpdateTextView()
{
    timerUpdateTextView->stop();
    memo->setPlainText(DisplayText(EntriesText(log_, SelectedEntries())));
}

void TfrmLogViewer::miSetBookmarkClick()
{
    ChangeBookmarks(log_, SelectedEntries(), BookmarkChange::Set);
    model_->RowsChanged();
}

void TfrmLogViewer::miClearBookmarkClick()
{
    ChangeBookmarks(log_, SelectedEntries(), BookmarkChange::Clear);
    model_->RowsChanged();
}

void TfrmLogViewer::miToggleBookmarkClick()
{
    ChangeBookmarks(log_, SelectedEntries(), BookmarkChange::Toggle);
    model_->RowsChanged();
}

void TfrmLogViewer::FocusRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    lvEntries->scrollTo(index);
    lvEntries->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TfrmLogViewer::btnBookmarkPrevClick()
{
    const QModelIndex current = lvEntries->currentIndex();
    const int row = PreviousBookmarkedRow(log_, visible_, current.isValid() ? current.row() : -1);
    if (row >= 0)
        FocusRow(row);
}

void TfrmLogViewer::btnBookmarkNextClick()
{
    const QModelIndex current = lvEntries->currentIndex();
    const int row = NextBookmarkedRow(log_, visible_, current.isValid() ? current.row() : -1);
    if (row >= 0)
        FocusRow(row);
}

void TfrmLogViewer::CenterOnEntry(int64_t entry)
{
    const int row = RowOfEntry(entry);
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row, 0);
    lvEntries->scrollTo(index, QAbstractItemView::PositionAtCenter);
    lvEntries->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TfrmLogViewer::miClearFilterAndCenterOnSelectedClick()
{
    if (edTextSearch->text().isEmpty())
        return;
    const int64_t entry = FirstSelectedEntry();
    {
        const QSignalBlocker quiet(edTextSearch);
        edTextSearch->clear();
    }
    ApplyFilters();
    CenterOnEntry(entry);
}

void TfrmLogViewer::miClearAllFiltersCenterClick()
{
    const int64_t entry = FirstSelectedEntry();
    {
        const QSignalBlocker quietText(edTextSearch);
        const QSignalBlocker quietLevels(chlboxFilterLevels);
        const QSignalBlocker quietBookmarks(chbBookmarkFilter);
        edTextSearch->clear();
        for (int level = 0; level <= 5; ++level)
            chlboxFilterLevels->item(level)->setCheckState(Qt::Checked);
        chbBookmarkFilter->setChecked(false);
    }
    ApplyFilters();
    CenterOnEntry(entry);
}

void TfrmLogViewer::miFindRetransmissionsClick()
{
    FindRetransmissions(log_);
    ApplyFilters();
}
