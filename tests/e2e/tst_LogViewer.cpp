#include "devices/SelectedDevs.h"
#include "logviewer/LogEntriesModel.h"
#include "logviewer/TfrmLogViewer.h"
#include "transfer/JobQueue.h"

#include "DevSim.h"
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
#include <QTableView>
#include <QTest>
#include <QTimer>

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

void SelectRows(TfrmLogViewer& screen, std::initializer_list<int> rows)
{
    QItemSelectionModel* selection = screen.lvEntries->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(screen.Model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(screen.Model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
}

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
        TfrmLogViewer screen(devs, *queue, &messages);
        QCOMPARE(screen.lblVisibleCount->text(), QStringLiteral("---"));
        QCOMPARE(screen.lblTotalCount->text(), QStringLiteral("---"));
        screen.btnFetch->click();

        QVERIFY(messages.messages.empty());
        QCOMPARE(devs.At(0).result, 0);
        QCOMPARE(devs.At(0).status, std::string("OK"));
        QCOMPARE(devs.At(1).status, std::string("kept"));
        QCOMPARE(sim.AuthenticatedRequests(0).size(), size_t(1));
        QCOMPARE(sim.AuthenticatedRequests(0)[0].page, std::string("log_raw.php"));
        QVERIFY(sim.Requests(1).empty());
        QVERIFY(!devs.IsOperating());
        QVERIFY(screen.btnFetch->isEnabled());

        // CR LF from the device gives the entries an LF log gives; the junk line is dropped.
        QCOMPARE(screen.Log().Size(), size_t(20));
        QCOMPARE(screen.lblTotalCount->text(), QStringLiteral("20"));
        QCOMPARE(screen.lblVisibleCount->text(), QStringLiteral("20"));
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
        TfrmLogViewer screen(devs, *queue, &messages);
        screen.LoadLog(MakeLog(3), false);
        screen.btnFetch->click();
        QCOMPARE(devs.At(0).result, result);
        QCOMPARE(devs.At(0).status, std::string("ERROR"));
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, std::string("Failed to fetch log_raw.php"));
        QCOMPARE(messages.messages[0].icon, MessageIcon::None);
        QCOMPARE(screen.Log().Size(), size_t(3));
        QVERIFY(screen.btnFetch->isEnabled());
    }

    void scrollPositionAfterReload()
    {
        TfrmLogViewer screen(noDevs, *queue, nullptr);
        screen.resize(800, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // From no rows: the list shows its first rows.
        screen.LoadLog(MakeLog(1000), true);
        QCOMPARE(screen.lvEntries->rowAt(0), 0);

        screen.lvEntries->scrollTo(screen.Model()->index(300, 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(screen.lvEntries->rowAt(0), 300);
        screen.LoadLog(MakeLog(2000), true);
        QCOMPARE(screen.lvEntries->rowAt(0), 300);
        // Near the end: row 300 is still in view.
        screen.LoadLog(MakeLog(310), true);
        QVERIFY(screen.lvEntries->viewport()->rect().contains(
            screen.lvEntries->visualRect(screen.Model()->index(300, 0))));
        // Fewer rows than the old top row: the last row shows.
        screen.lvEntries->scrollTo(screen.Model()->index(300, 0), QAbstractItemView::PositionAtTop);
        screen.LoadLog(MakeLog(100), true);
        const QRect last = screen.lvEntries->visualRect(screen.Model()->index(99, 0));
        QVERIFY(screen.lvEntries->viewport()->rect().contains(last));
        // Without keepPosition the list starts at the top.
        screen.LoadLog(MakeLog(100), false);
        QCOMPARE(screen.lvEntries->rowAt(0), 0);
    }

    void filterControls()
    {
        TfrmLogViewer screen(noDevs, *queue, nullptr);
        screen.LoadLog(MakeLog(60) + "7 01 00:00:00.000   unknown level\n", false);
        QCOMPARE(screen.lblTotalCount->text(), QStringLiteral("61"));
        QCOMPARE(screen.lblVisibleCount->text(), QStringLiteral("60"));

        for (int level = 0; level <= 5; ++level)
            screen.chlboxFilterLevels->item(level)->setCheckState(Qt::Unchecked);
        QCOMPARE(screen.lblVisibleCount->text(), QStringLiteral("0"));
        QCOMPARE(screen.Model()->rowCount(), 0);
        screen.chlboxFilterLevels->item(2)->setCheckState(Qt::Checked);
        QCOMPARE(screen.Visible().size(), size_t(10));

        screen.edTextSearch->setText(QStringLiteral("detail of 14")); // a continuation line
        QCOMPARE(screen.Visible(), std::vector<uint32_t>{14});
        screen.btnFullTextSearchClear->click();
        QVERIFY(screen.edTextSearch->text().isEmpty());
        QCOMPARE(screen.Visible().size(), size_t(10));

        // A bookmark on entry 2; "filtered + bookmarked" with level 1, then "bookmarked only".
        SelectRows(screen, {0});
        screen.miSetBookmark->trigger();
        QVERIFY(!screen.Model()->index(0, LogEntriesModel::ColBookmark).data(Qt::DecorationRole).isNull());
        QVERIFY(screen.Model()->index(1, LogEntriesModel::ColBookmark).data(Qt::DecorationRole).isNull());
        for (int level = 0; level <= 5; ++level)
            screen.chlboxFilterLevels->item(level)->setCheckState(level == 1 ? Qt::Checked : Qt::Unchecked);
        screen.chbBookmarkFilter->setChecked(true);
        QCOMPARE(screen.Visible().size(), size_t(10 + 1));
        screen.cbBookmarkFilterType->setCurrentIndex(1);
        QCOMPARE(screen.Visible(), (std::vector<uint32_t>{2}));
        QCOMPARE(screen.Model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(180, 163, 255));
        QCOMPARE(LogEntriesModel::LevelColour(7), QColor(255, 0, 0));
        QCOMPARE(LogEntriesModel::LevelColour(-1), QColor(255, 0, 0));
        QCOMPARE(LogEntriesModel::LevelColour(5), LogEntriesModel::LevelColour(4));
        // A cleared bookmark stays listed until the filters run again.
        SelectRows(screen, {0});
        screen.miClearBookmark->trigger();
        QCOMPARE(screen.Visible().size(), size_t(1));
        screen.cbBookmarkFilterType->setCurrentIndex(0);
        screen.cbBookmarkFilterType->setCurrentIndex(1);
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
        TfrmLogViewer screen(noDevs, *queue, nullptr);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.LoadLog("0 01 00:00:00.000   T\xc3\xb6ne UTF-8\n"
                       "0 01 00:00:01.000   T\xf6ne Latin-1\n"
                       "0 01 00:00:02.000   T\xc3\x96NE\n"
                       "0 01 00:00:03.000   none\n",
                       false);
        const QString shown = QStringLiteral("Töne");
        QVERIFY(Cell(screen, 0, LogEntriesModel::ColMessage).startsWith(shown));
        QVERIFY(Cell(screen, 1, LogEntriesModel::ColMessage).startsWith(shown));
        screen.edTextSearch->setFocus();
        TypeText(screen.edTextSearch, typed);
        QCOMPARE(screen.edTextSearch->text(), typed);
        QCOMPARE(screen.Visible(), visible);
        QCOMPARE(screen.lblVisibleCount->text(), QString::number(visible.size()));
    }

    void textViewFollowsSelection()
    {
        TfrmLogViewer screen(noDevs, *queue, nullptr);
        screen.LoadLog(MakeLog(30), false);
        QTRY_VERIFY(!screen.timerUpdateTextView->isActive());
        QSignalSpy refreshed(screen.memo, &QPlainTextEdit::textChanged);
        SelectRows(screen, {14});
        SelectRows(screen, {8, 7});
        QVERIFY(screen.memo->toPlainText().isEmpty());
        QTRY_COMPARE(refreshed.count(), 1);
        QCOMPARE(screen.memo->toPlainText(), QStringLiteral("1 07 10:00:07.007   entry 7\n   detail of 7\n"
                                                            "2 08 10:00:08.008   entry 8\n"));
        QTest::qWait(80);
        QCOMPARE(refreshed.count(), 1);
    }

    void bookmarkNavigationAndCentring()
    {
        TfrmLogViewer screen(noDevs, *queue, nullptr);
        screen.resize(800, 500);
        screen.show();
        screen.LoadLog(MakeLog(600), false);
        SelectRows(screen, {10, 400, 590});
        screen.miSetBookmark->trigger();
        SelectRows(screen, {5});
        screen.btnBookmarkNext->click();
        QCOMPARE(screen.lvEntries->currentIndex().row(), 10);
        screen.btnBookmarkNext->click();
        QCOMPARE(screen.lvEntries->currentIndex().row(), 400);
        QVERIFY(screen.lvEntries->viewport()->rect().contains(
            screen.lvEntries->visualRect(screen.lvEntries->currentIndex())));
        screen.btnBookmarkPrev->click();
        QCOMPARE(screen.lvEntries->currentIndex().row(), 10);
        screen.btnBookmarkPrev->click(); // nothing before
        QCOMPARE(screen.lvEntries->currentIndex().row(), 10);
        QCOMPARE(screen.lvEntries->selectionModel()->selectedRows().size(), 1); // row 5, unchanged
        QCOMPARE(screen.lvEntries->selectionModel()->selectedRows()[0].row(), 5);

        // With level 1 off and a text filter, entry 30 is row 0; without the text filter it is row 25.
        screen.chlboxFilterLevels->item(1)->setCheckState(Qt::Unchecked);
        screen.edTextSearch->setText(QStringLiteral("entry 30"));
        SelectRows(screen, {0});
        QCOMPARE(screen.Visible()[0], 30u);
        screen.miClearFilterAndCenterOnSelected->trigger();
        QVERIFY(screen.edTextSearch->text().isEmpty());
        QCOMPARE(screen.chlboxFilterLevels->item(1)->checkState(), Qt::Unchecked);
        const QModelIndex current = screen.lvEntries->currentIndex();
        QCOMPARE(current.row(), 25);
        QVERIFY(screen.lvEntries->selectionModel()->isRowSelected(current.row()));

        screen.chbBookmarkFilter->setChecked(true);
        screen.miClearAllFiltersCenter->trigger();
        QCOMPARE(screen.chlboxFilterLevels->item(1)->checkState(), Qt::Checked);
        QVERIFY(!screen.chbBookmarkFilter->isChecked());
        QCOMPARE(screen.lvEntries->currentIndex().row(), 30);
        QVERIFY(screen.lvEntries->selectionModel()->isRowSelected(30));
        // With an empty text field the text command does nothing.
        SelectRows(screen, {3});
        screen.miClearFilterAndCenterOnSelected->trigger();
        QCOMPARE(screen.lvEntries->currentIndex().row(), 3);
    }

    void contextMenuAndRetransmissions()
    {
        TfrmLogViewer screen(noDevs, *queue, nullptr);
        QStringList captions;
        for (QAction* action : screen.pmEntries->actions())
            captions << action->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("Set bookmark"), QStringLiteral("Clear bookmark"),
                                        QStringLiteral("Toggle bookmark"),
                                        QStringLiteral("Clear text filter and center on selected"),
                                        QStringLiteral("Clear all filters and center on selected"),
                                        QStringLiteral("Find retransmissions")}));

        screen.LoadLog("0 01 00:00:00.000   a\nX\n1 01 00:00:00.000   b\nX\n0 02 00:00:00.000   c\nX\n",
                       false);
        screen.chbBookmarkFilter->setChecked(true);
        screen.cbBookmarkFilterType->setCurrentIndex(1);
        QCOMPARE(screen.Visible().size(), size_t(0));
        screen.miFindRetransmissions->trigger();
        QCOMPARE(screen.Visible(), (std::vector<uint32_t>{0, 2}));
    }
};

QTEST_MAIN(TestLogViewer)
#include "tst_LogViewer.moc"
