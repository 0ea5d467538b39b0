#include "app/OperationProgressPanel.h"
#include "devices/SelectedDevs.h"
#include "logviewer/LogEntriesModel.h"
#include "logviewer/TfrmLogViewer.h"
#include "operations/DeviceOperation.h"
#include "transfer/JobQueue.h"
#include "transfer/JobWaiter.h"

#include "ContextMenuClick.h"
#include "DevSim.h"
#include "FindControl.h"
#include "RecordingMessageSink.h"
#include "SetOutcome.h"
#include "TransferTestDirs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

SelectedDev Entry(const DevSim& sim, size_t device, const std::string& password = "sesam")
{
    SelectedDev dev;
    dev.devInfo.ip = sim.Ip(device);
    dev.devInfo.httpPort = std::to_string(sim.HttpPort(device));
    dev.password = password;
    return dev;
}

// count entries, entry n of level n % 6 with message "entry n"; every seventh has a continuation.
std::string MakeLog(int count, const char* lineBreak = "\n")
{
    std::string text;
    char line[80];
    for (int n = 0; n < count; ++n) {
        std::snprintf(line, sizeof line, "%d %02d 10:%02d:%02d.%03d   entry %d%s", n % 6, n % 100,
                      n / 60 % 60, n % 60, n % 1000, n, lineBreak);
        text += line;
        if (n % 7 == 0)
            text += std::string("   detail of ") + std::to_string(n) + lineBreak;
    }
    return text;
}

QString Cell(const TfrmLogViewer& screen, int row, int column)
{
    return screen.Model()->index(row, column).data().toString();
}

QTableView* List(const TfrmLogViewer& screen)
{
    return Control<QTableView>(&screen, "lvEntries");
}

QString LabelText(const TfrmLogViewer& screen, const char* name)
{
    return Control<QLabel>(&screen, name)->text();
}

void Click(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton);
}

void Press(const TfrmLogViewer& screen, const char* button)
{
    Click(Control<QWidget>(&screen, button));
}

// A click on the check box of a level in the level list.
void ClickLevel(const TfrmLogViewer& screen, int level)
{
    auto* levels = Control<QListWidget>(&screen, "chlboxFilterLevels");
    const QListWidgetItem* item = levels->item(level);
    QStyleOptionViewItem option;
    option.initFrom(levels->viewport());
    option.rect = levels->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.checkState = item->checkState();
    const QRect box = levels->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, levels);
    QTest::mouseClick(levels->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Selects rows as the user does: a click on the first, Ctrl+click on the others, each scrolled
// into view first.
void SelectRows(const TfrmLogViewer& screen, std::initializer_list<int> rows)
{
    QTableView* list = List(screen);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (int row : rows) {
        const QModelIndex index = screen.Model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
        modifiers = Qt::ControlModifier;
    }
}

// The list's context menu, opened with a right click on the current row (on the empty list
// without one), and the item with this caption clicked.
bool ChooseFromEntryMenu(const TfrmLogViewer& screen, const char* caption)
{
    QTableView* list = List(screen);
    const QModelIndex current = list->currentIndex();
    const QPoint at = current.isValid() ? list->visualRect(current).center() : QPoint(4, 4);
    return ChooseFromContextMenu(list, at, QString::fromLatin1(caption));
}

// Another operation that holds every worker of a queue with slow transfers: as many slow devices
// as there are workers, added to the simulator here, and one job for each.
struct BusyWorkers
{
    explicit BusyWorkers(DevSim& sim) : first(sim.DeviceCount())
    {
        for (size_t i = 0; i < JobQueue::kWorkerCount; ++i) {
            SimDeviceConfig slow;
            slow.httpFault = SimHttpFault::SlowAnswer;
            slow.delayMs = 1500;
            sim.AddDevice(slow);
        }
    }
    // After the simulator has started: the jobs go into the queue, ahead of what comes later.
    void Start(const DevSim& sim, JobQueue& queue)
    {
        for (size_t i = 0; i < JobQueue::kWorkerCount; ++i) {
            PrepareDevice(Entry(sim, first + i), devices[i]);
            owned[i] = std::make_unique<Job>(&FetchLogJob, &devices[i], &replies[i]);
            jobs.push_back(owned[i].get());
            queue.Add(owned[i].get());
        }
    }

    size_t first;
    std::array<Device, JobQueue::kWorkerCount> devices;
    std::array<std::string, JobQueue::kWorkerCount> replies;
    std::array<std::unique_ptr<Job>, JobQueue::kWorkerCount> owned;
    std::vector<Job*> jobs;
};

// A screen on screen.
struct ShownScreen
{
    ShownScreen(SelectedDevs& devs, JobQueue& queue, MessageSink* messages = nullptr, QSize size = {800, 600})
        : screen(devs, queue, messages)
    {
        screen.resize(size);
        screen.show();
        if (!QTest::qWaitForWindowExposed(&screen))
            qFatal("screen not shown");
    }
    TfrmLogViewer screen;
};

// Types text as a keyboard does: one key press per character, carrying the character (keys like
// ö have a code of their own, the character's upper case).
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

} // namespace

class TestLogViewer : public QObject
{
    Q_OBJECT
private:
    TransferTestDirs dirs;
    std::unique_ptr<JobQueue> queue;
    SelectedDevs noDevs;

private slots:
    void initTestCase()
    {
        QVERIFY(dirs.Ok());
        queue = std::make_unique<JobQueue>();
    }
    void cleanupTestCase() { queue.reset(); }

    void fetchFromFirstOfTwo()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig first, second;
        first.rawLog = "junk\r\n" + MakeLog(20, "\r\n");
        second.rawLog = MakeLog(5);
        sim.AddDevice(first);
        sim.AddDevice(second);
        QVERIFY(sim.Start());
        SelectedDevs devs;
        QCOMPARE(devs.Add(Entry(sim, 0)), SelectedDevs::kDevAdded);
        QCOMPARE(devs.Add(Entry(sim, 1)), SelectedDevs::kDevAdded);
        SetOutcome(devs, 1, devs.At(1).result, "kept");

        RecordingMessageSink messages;
        ShownScreen onScreen(devs, *queue, &messages);
        TfrmLogViewer& screen = onScreen.screen;
        QCOMPARE(LabelText(screen, "lblVisibleCount"), QStringLiteral("---"));
        QCOMPARE(LabelText(screen, "lblTotalCount"), QStringLiteral("---"));
        Press(screen, "btnFetch");

        QVERIFY(messages.messages.empty());
        QCOMPARE(devs.At(0).result, 0);
        QCOMPARE(devs.At(0).status, std::string("OK"));
        QCOMPARE(devs.At(1).status, std::string("kept"));
        QCOMPARE(sim.AuthenticatedRequests(0).size(), size_t(1));
        QCOMPARE(sim.AuthenticatedRequests(0)[0].page, std::string("log_raw.php"));
        QVERIFY(sim.Requests(1).empty());
        QVERIFY(!devs.IsOperating());
        QVERIFY(Control<QPushButton>(&screen, "btnFetch")->isEnabled());

        // CR LF from the device gives the entries an LF log gives; the junk line is dropped.
        QCOMPARE(screen.Log().Size(), size_t(20));
        QCOMPARE(LabelText(screen, "lblTotalCount"), QStringLiteral("20"));
        QCOMPARE(LabelText(screen, "lblVisibleCount"), QStringLiteral("20"));
        QCOMPARE(screen.Model()->rowCount(), 20);
        QCOMPARE(Cell(screen, 7, LogEntriesModel::ColTimestamp), QStringLiteral("10:00:07.007"));
        QCOMPARE(Cell(screen, 7, LogEntriesModel::ColLevel), QStringLiteral("1"));
        QCOMPARE(Cell(screen, 7, LogEntriesModel::ColMessage), QStringLiteral("entry 7"));
        QCOMPARE(screen.Log().FullText(7), std::string_view("entry 7\n   detail of 7"));
    }

    // An error page (HTTP status 400 to 599, curl's 22) is no log, and neither is an empty reply.
    void fetchFailureKeepsEntries_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("result");
        QTest::newRow("refused credentials") << int(SimHttpFault::RefuseCredentials) << 22;
        QTest::newRow("404 page") << int(SimHttpFault::NotFound404) << 22;
        QTest::newRow("500 page") << int(SimHttpFault::ServerError500) << 22;
        QTest::newRow("empty log") << int(SimHttpFault::None) << -5;
    }
    void fetchFailureKeepsEntries()
    {
        QFETCH(int, fault);
        QFETCH(int, result);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.rawLog = "";
        cfg.httpFault = SimHttpFault(fault);
        sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        SelectedDevs devs;
        devs.Add(Entry(sim, 0));
        RecordingMessageSink messages;
        ShownScreen onScreen(devs, *queue, &messages);
        TfrmLogViewer& screen = onScreen.screen;
        screen.LoadLog(MakeLog(3), false);
        Press(screen, "btnFetch");
        QCOMPARE(devs.At(0).result, result);
        QCOMPARE(devs.At(0).status, std::string("ERROR"));
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, std::string("Failed to fetch log_raw.php"));
        QCOMPARE(messages.messages[0].icon, MessageIcon::None);
        QCOMPARE(screen.Log().Size(), size_t(3));
        QVERIFY(Control<QPushButton>(&screen, "btnFetch")->isEnabled());
    }

    // Esc on the tab and the status line's Cancel end a fetch that waits for a worker, as on every
    // operation tab: the device is not asked, its status says why, the entries stay; the transfers
    // that hold the workers end on their own, and the next fetch works.
    void cancelWaitingFetch_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc on the tab") << true;
        QTest::newRow("Cancel button") << false;
    }
    void cancelWaitingFetch()
    {
        QFETCH(bool, escape);
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig logDevice;
        logDevice.rawLog = MakeLog(4);
        sim.AddDevice(logDevice);
        BusyWorkers busy(sim); // declared before the queue, whose workers finish its jobs on every way out
        QVERIFY(sim.Start());
        SelectedDevs devs;
        QCOMPARE(devs.Add(Entry(sim, 0)), SelectedDevs::kDevAdded);
        JobQueue busyQueue;
        busy.Start(sim, busyQueue);

        // The tab and the status line's panel in one window, as in the main window.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        RecordingMessageSink messages;
        auto* screen = new TfrmLogViewer(devs, busyQueue, &messages);
        auto* panel = new OperationProgressPanel(busyQueue, nullptr);
        layout->addWidget(screen);
        layout->addWidget(panel);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        screen->LoadLog(MakeLog(3), false);
        auto* fetch = Control<QPushButton>(screen, "btnFetch");

        QString shown;
        QTimer::singleShot(300, this, [&] {
            shown = panel->findChild<QLabel*>()->text();
            if (escape)
                QTest::keyClick(screen, Qt::Key_Escape);
            else
                QTest::mouseClick(panel->findChild<QPushButton*>(), Qt::LeftButton);
        });
        QTest::mouseClick(fetch, Qt::LeftButton); // returns when the fetch has ended

        QCOMPARE(shown, QStringLiteral("Log fetch: 0 of 1 device done"));
        QCOMPARE(devs.At(0).result, Job::kCancelled);
        QCOMPARE(devs.At(0).status, std::string(kCancelledStatus));
        QVERIFY(sim.Requests(0).empty());
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, std::string("Failed to fetch log_raw.php"));
        QCOMPARE(screen->Log().Size(), size_t(3));
        QVERIFY(!devs.IsOperating());
        QVERIFY(fetch->isEnabled());

        WaitForJobs(busy.jobs, busyQueue);
        for (const Job* job : busy.jobs)
            QVERIFY(!job->WasCancelled() && job->result == kTransferOk);

        QTest::mouseClick(fetch, Qt::LeftButton);
        QCOMPARE(devs.At(0).status, std::string("OK"));
        QCOMPARE(screen->Log().Size(), size_t(4));
        QCOMPARE(messages.messages.size(), size_t(1));
    }

    void scrollPositionAfterReload()
    {
        ShownScreen onScreen(noDevs, *queue);
        TfrmLogViewer& screen = onScreen.screen;
        QTableView* list = List(screen);
        // From no rows: the list shows its first rows.
        screen.LoadLog(MakeLog(1000), true);
        QCOMPARE(list->rowAt(0), 0);

        list->scrollTo(screen.Model()->index(300, 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(list->rowAt(0), 300);
        screen.LoadLog(MakeLog(2000), true);
        QCOMPARE(list->rowAt(0), 300);
        // Near the end: row 300 is still in view.
        screen.LoadLog(MakeLog(310), true);
        QVERIFY(list->viewport()->rect().contains(list->visualRect(screen.Model()->index(300, 0))));
        // Fewer rows than the old top row: the last row shows.
        list->scrollTo(screen.Model()->index(300, 0), QAbstractItemView::PositionAtTop);
        screen.LoadLog(MakeLog(100), true);
        const QRect last = list->visualRect(screen.Model()->index(99, 0));
        QVERIFY(list->viewport()->rect().contains(last));
        // Without keepPosition the list starts at the top.
        screen.LoadLog(MakeLog(100), false);
        QCOMPARE(list->rowAt(0), 0);
    }

    void filterControls()
    {
        ShownScreen onScreen(noDevs, *queue);
        TfrmLogViewer& screen = onScreen.screen;
        screen.LoadLog(MakeLog(60) + "7 01 00:00:00.000   unknown level\n", false);
        QCOMPARE(LabelText(screen, "lblTotalCount"), QStringLiteral("61"));
        QCOMPARE(LabelText(screen, "lblVisibleCount"), QStringLiteral("60"));

        for (int level = 0; level <= 5; ++level)
            ClickLevel(screen, level);
        QCOMPARE(LabelText(screen, "lblVisibleCount"), QStringLiteral("0"));
        QCOMPARE(screen.Model()->rowCount(), 0);
        ClickLevel(screen, 2);
        QCOMPARE(screen.Visible().size(), size_t(10));

        auto* search = Control<QLineEdit>(&screen, "edTextSearch");
        QTest::keyClicks(search, QStringLiteral("detail of 14")); // a continuation line
        QCOMPARE(screen.Visible(), std::vector<uint32_t>{14});
        Press(screen, "btnFullTextSearchClear");
        QVERIFY(search->text().isEmpty());
        QCOMPARE(screen.Visible().size(), size_t(10));

        // A bookmark on entry 2; "filtered + bookmarked" with level 1, then "bookmarked only".
        SelectRows(screen, {0});
        QVERIFY(ChooseFromEntryMenu(screen, "Set bookmark"));
        QVERIFY(!screen.Model()->index(0, LogEntriesModel::ColBookmark).data(Qt::DecorationRole).isNull());
        QVERIFY(screen.Model()->index(1, LogEntriesModel::ColBookmark).data(Qt::DecorationRole).isNull());
        ClickLevel(screen, 1);
        ClickLevel(screen, 2);
        Press(screen, "chbBookmarkFilter");
        QCOMPARE(screen.Visible().size(), size_t(10 + 1));
        auto* filterType = Control<QComboBox>(&screen, "cbBookmarkFilterType");
        QTest::keyClick(filterType, Qt::Key_Down);
        QCOMPARE(filterType->currentText(), QStringLiteral("bookmarked only"));
        QCOMPARE(screen.Visible(), (std::vector<uint32_t>{2}));
        QCOMPARE(screen.Model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(180, 163, 255));
        QCOMPARE(LogEntriesModel::LevelColour(7), QColor(255, 0, 0));
        QCOMPARE(LogEntriesModel::LevelColour(-1), QColor(255, 0, 0));
        QCOMPARE(LogEntriesModel::LevelColour(5), LogEntriesModel::LevelColour(4));
        // A cleared bookmark stays listed until the filters run again.
        SelectRows(screen, {0});
        QVERIFY(ChooseFromEntryMenu(screen, "Clear bookmark"));
        QCOMPARE(screen.Visible().size(), size_t(1));
        QTest::keyClick(filterType, Qt::Key_Up);
        QTest::keyClick(filterType, Qt::Key_Down);
        QCOMPARE(screen.Visible().size(), size_t(0));
    }

    // A character typed into the search field finds every line that shows it, whether the device
    // wrote it as UTF-8 or as a single (Latin-1) byte; case counts.
    void searchFindsWhatTheListShows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::vector<uint32_t>>("visible");
        QTest::newRow("ö") << QStringLiteral("ö") << std::vector<uint32_t>{0, 1};
        QTest::newRow("Ö") << QStringLiteral("Ö") << std::vector<uint32_t>{2};
        QTest::newRow("word") << QStringLiteral("Töne") << std::vector<uint32_t>{0, 1};
        QTest::newRow("ASCII") << QStringLiteral("ne") << std::vector<uint32_t>{0, 1, 3};
    }
    void searchFindsWhatTheListShows()
    {
        QFETCH(QString, typed);
        QFETCH(std::vector<uint32_t>, visible);
        ShownScreen onScreen(noDevs, *queue);
        TfrmLogViewer& screen = onScreen.screen;
        screen.LoadLog("0 01 00:00:00.000   T\xc3\xb6ne UTF-8\n"
                       "0 01 00:00:01.000   T\xf6ne Latin-1\n"
                       "0 01 00:00:02.000   T\xc3\x96NE\n"
                       "0 01 00:00:03.000   none\n",
                       false);
        const QString shown = QStringLiteral("Töne");
        QVERIFY(Cell(screen, 0, LogEntriesModel::ColMessage).startsWith(shown));
        QVERIFY(Cell(screen, 1, LogEntriesModel::ColMessage).startsWith(shown));
        auto* search = Control<QLineEdit>(&screen, "edTextSearch");
        search->setFocus();
        TypeText(search, typed);
        QCOMPARE(search->text(), typed);
        QCOMPARE(screen.Visible(), visible);
        QCOMPARE(LabelText(screen, "lblVisibleCount"), QString::number(visible.size()));
    }

    void textViewFollowsSelection()
    {
        ShownScreen onScreen(noDevs, *queue);
        TfrmLogViewer& screen = onScreen.screen;
        screen.LoadLog(MakeLog(30), false);
        QTRY_VERIFY(!Control<QTimer>(&screen, "timerUpdateTextView")->isActive());
        auto* memo = Control<QPlainTextEdit>(&screen, "memo");
        QSignalSpy refreshed(memo, &QPlainTextEdit::textChanged);
        SelectRows(screen, {14});
        SelectRows(screen, {8, 7});
        QVERIFY(memo->toPlainText().isEmpty());
        QTRY_COMPARE(refreshed.count(), 1);
        QCOMPARE(memo->toPlainText(), QStringLiteral("1 07 10:00:07.007   entry 7\n   detail of 7\n"
                                                     "2 08 10:00:08.008   entry 8\n"));
        QTest::qWait(80);
        QCOMPARE(refreshed.count(), 1);
    }

    void bookmarkNavigationAndCentring()
    {
        ShownScreen onScreen(noDevs, *queue, nullptr, QSize(800, 500));
        TfrmLogViewer& screen = onScreen.screen;
        QTableView* list = List(screen);
        screen.LoadLog(MakeLog(600), false);
        SelectRows(screen, {10, 400, 590});
        QVERIFY(ChooseFromEntryMenu(screen, "Set bookmark"));
        SelectRows(screen, {5});
        Press(screen, "btnBookmarkNext");
        QCOMPARE(list->currentIndex().row(), 10);
        Press(screen, "btnBookmarkNext");
        QCOMPARE(list->currentIndex().row(), 400);
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
        Press(screen, "btnBookmarkPrev");
        QCOMPARE(list->currentIndex().row(), 10);
        Press(screen, "btnBookmarkPrev"); // nothing before
        QCOMPARE(list->currentIndex().row(), 10);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1); // row 5, unchanged
        QCOMPARE(list->selectionModel()->selectedRows()[0].row(), 5);

        // With level 1 off and a text filter, entry 30 is row 0; without the text filter it is row 25.
        auto* levels = Control<QListWidget>(&screen, "chlboxFilterLevels");
        auto* search = Control<QLineEdit>(&screen, "edTextSearch");
        ClickLevel(screen, 1);
        QTest::keyClicks(search, QStringLiteral("entry 30"));
        SelectRows(screen, {0});
        QCOMPARE(screen.Visible()[0], 30u);
        QVERIFY(ChooseFromEntryMenu(screen, "Clear text filter and center on selected"));
        QVERIFY(search->text().isEmpty());
        QCOMPARE(levels->item(1)->checkState(), Qt::Unchecked);
        const QModelIndex current = list->currentIndex();
        QCOMPARE(current.row(), 25);
        QVERIFY(list->selectionModel()->isRowSelected(current.row()));

        auto* bookmarkFilter = Control<QCheckBox>(&screen, "chbBookmarkFilter");
        Click(bookmarkFilter);
        QVERIFY(bookmarkFilter->isChecked());
        QVERIFY(ChooseFromEntryMenu(screen, "Clear all filters and center on selected"));
        QCOMPARE(levels->item(1)->checkState(), Qt::Checked);
        QVERIFY(!bookmarkFilter->isChecked());
        QCOMPARE(list->currentIndex().row(), 30);
        QVERIFY(list->selectionModel()->isRowSelected(30));
        // With an empty text field the text command does nothing.
        SelectRows(screen, {3});
        QVERIFY(ChooseFromEntryMenu(screen, "Clear text filter and center on selected"));
        QCOMPARE(list->currentIndex().row(), 3);
    }

    void contextMenuAndRetransmissions()
    {
        ShownScreen onScreen(noDevs, *queue);
        TfrmLogViewer& screen = onScreen.screen;
        QMenu* menu = OpenContextMenu(List(screen), QPoint(4, 4));
        QVERIFY(menu);
        QCOMPARE(MenuItems(menu),
                 (QStringList{QStringLiteral("Set bookmark"), QStringLiteral("Clear bookmark"),
                              QStringLiteral("Toggle bookmark"),
                              QStringLiteral("Clear text filter and center on selected"),
                              QStringLiteral("Clear all filters and center on selected"),
                              QStringLiteral("Find retransmissions")}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        screen.LoadLog("0 01 00:00:00.000   a\nX\n1 01 00:00:00.000   b\nX\n0 02 00:00:00.000   c\nX\n",
                       false);
        Press(screen, "chbBookmarkFilter");
        QTest::keyClick(Control<QComboBox>(&screen, "cbBookmarkFilterType"), Qt::Key_Down);
        QCOMPARE(screen.Visible().size(), size_t(0));
        QVERIFY(ChooseFromEntryMenu(screen, "Find retransmissions"));
        QCOMPARE(screen.Visible(), (std::vector<uint32_t>{0, 2}));
    }
};

QTEST_MAIN(TestLogViewer)
#include "tst_LogViewer.moc"
