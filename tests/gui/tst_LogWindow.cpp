#include "app/LanscoutApplication.h"
#include "app/TfrmMain.h"
#include "devices/SelectedDevs.h"
#include "log/CLog.h"
#include "log/TfrmLog.h"
#include "paths/Paths.h"
#include "settings/Settings.h"

#include "CapturedLog.h"
#include "FindControl.h"
#include "RecordingMessageSink.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

void Log(TfrmLog& window, int from, int to)
{
    for (int i = from; i < to; ++i)
        TfrmLog::Entry(&window, ("line " + std::to_string(i) + "\n").c_str());
}

QStringList ViewLines(const TfrmLog& window)
{
    QString text = Control<QPlainTextEdit>(&window, "redMain")->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList Numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i < to; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

int FirstVisibleBlock(const TfrmLog& window)
{
    return Control<QPlainTextEdit>(&window, "redMain")->cursorForPosition(QPoint(2, 2)).blockNumber();
}

void ShowExposed(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

class TestLogWindow : public QObject
{
    Q_OBJECT
private slots:
    // The view ends with the newest lines, at most the maximum of them, however they arrived.
    void viewKeepsNewestLines_data()
    {
        QTest::addColumn<unsigned>("maxLines");
        QTest::addColumn<bool>("hiddenWhileLogging");
        QTest::addColumn<QList<int>>("batches"); // lines logged before each tick
        QTest::addColumn<int>("firstShown");
        QTest::addColumn<int>("lastShown");

        QTest::newRow("12000 while hidden, 5000 at most")
            << 5000u << true << QList<int>{12000} << 7000 << 12000;
        QTest::newRow("150 in one tick, 100 at most") << 100u << false << QList<int>{150} << 50 << 150;
        QTest::newRow("three ticks, 100 at most") << 100u << false << QList<int>{60, 60, 60} << 80 << 180;
        QTest::newRow("fewer than the maximum") << 1000u << false << QList<int>{3, 4} << 0 << 7;
    }
    void viewKeepsNewestLines()
    {
        QFETCH(unsigned, maxLines);
        QFETCH(bool, hiddenWhileLogging);
        QFETCH(QList<int>, batches);
        QFETCH(int, firstShown);
        QFETCH(int, lastShown);

        TfrmLog window;
        Control<QTimer>(&window, "tmrUpdate")->stop(); // the test ticks by hand
        window.SetMaxLines(maxLines);
        if (!hiddenWhileLogging)
            ShowExposed(window);
        int logged = 0;
        for (int count : batches) {
            Log(window, logged, logged + count);
            logged += count;
            window.ShowWaitingLines();
        }
        if (hiddenWhileLogging) {
            QVERIFY(Control<QPlainTextEdit>(&window, "redMain")
                        ->document()
                        ->isEmpty()); // a hidden window takes nothing
            ShowExposed(window);
            QTRY_VERIFY(!Control<QPlainTextEdit>(&window, "redMain")
                             ->document()
                             ->isEmpty()); // shown at once, not at the next tick
        }
        QCOMPARE(ViewLines(window), Numbered(firstShown, lastShown));
        QCOMPARE(Control<QPlainTextEdit>(&window, "redMain")->document()->blockCount(),
                 lastShown - firstShown);
    }

    // Checked, the newest line comes into view; unchecked, the first visible line stays where the
    // user scrolled to, also while lines at the top are dropped, and so does the selection.
    void autoScroll_data()
    {
        QTest::addColumn<bool>("autoScroll");
        QTest::addColumn<unsigned>("maxLines");
        QTest::newRow("on") << true << 1000u;
        QTest::newRow("off") << false << 1000u;
        QTest::newRow("off, top lines dropped") << false << 300u;
    }
    void autoScroll()
    {
        QFETCH(bool, autoScroll);
        QFETCH(unsigned, maxLines);
        TfrmLog window;
        Control<QTimer>(&window, "tmrUpdate")->stop();
        window.SetMaxLines(maxLines);
        ShowExposed(window);
        QVERIFY(Control<QCheckBox>(&window, "chbAutoScroll")->isChecked()); // checked when made
        Log(window, 0, 300);
        window.ShowWaitingLines();
        QScrollBar* bar = Control<QPlainTextEdit>(&window, "redMain")->verticalScrollBar();
        QVERIFY(bar->maximum() > 100);
        QCOMPARE(bar->value(), bar->maximum());

        if (!autoScroll)
            QTest::keyClick(Control<QCheckBox>(&window, "chbAutoScroll"), Qt::Key_Space);
        bar->setValue(40);
        QTextCursor selection = Control<QPlainTextEdit>(&window, "redMain")->textCursor();
        selection.setPosition(20);
        selection.setPosition(35, QTextCursor::KeepAnchor);
        Control<QPlainTextEdit>(&window, "redMain")->setTextCursor(selection);
        bar->setValue(40);
        const int firstVisible = FirstVisibleBlock(window);

        Log(window, 300, 400);
        window.ShowWaitingLines();
        if (autoScroll) {
            QCOMPARE(bar->value(), bar->maximum());
            QVERIFY(Control<QPlainTextEdit>(&window, "redMain")
                        ->cursorForPosition(
                            QPoint(2, Control<QPlainTextEdit>(&window, "redMain")->viewport()->height() - 4))
                        .block()
                        .text() == QStringLiteral("line 399"));
        } else {
            QCOMPARE(bar->value(), 40);
            QCOMPARE(FirstVisibleBlock(window), firstVisible);
            QCOMPARE(Control<QPlainTextEdit>(&window, "redMain")->textCursor().selectionStart(), 20);
            QCOMPARE(Control<QPlainTextEdit>(&window, "redMain")->textCursor().selectionEnd(), 35);
        }
    }

    void clearThenNewLinesArrive()
    {
        TfrmLog window;
        Control<QTimer>(&window, "tmrUpdate")->stop();
        ShowExposed(window);
        Log(window, 0, 5);
        window.ShowWaitingLines();
        Log(window, 5, 7); // queued, not yet shown
        QTest::mouseClick(Control<QPushButton>(&window, "btnClear"), Qt::LeftButton);
        QVERIFY(Control<QPlainTextEdit>(&window, "redMain")->document()->isEmpty());
        window.ShowWaitingLines();
        QCOMPARE(ViewLines(window), Numbered(5, 7));
    }

    // Closing only hides; the lines logged meanwhile show when it opens again.
    void reopenKeepsContent()
    {
        TfrmLog window;
        Control<QTimer>(&window, "tmrUpdate")->stop();
        ShowExposed(window);
        Log(window, 0, 5);
        window.ShowWaitingLines();
        QVERIFY(window.close());
        QVERIFY(window.isHidden());
        Log(window, 5, 9);
        window.ShowWaitingLines();
        QCOMPARE(ViewLines(window), Numbered(0, 5));
        ShowExposed(window);
        QTRY_COMPARE(ViewLines(window), Numbered(0, 9));
    }

    // Also after a tick that replaced every line of the view.
    void fixedWidthFontInWindowTextColour()
    {
        TfrmLog window;
        window.SetMaxLines(2);
        ShowExposed(window);
        Log(window, 0, 2);
        window.ShowWaitingLines();
        Log(window, 2, 5);
        window.ShowWaitingLines();
        QCOMPARE(ViewLines(window), Numbered(3, 5));
        QTextCursor at(Control<QPlainTextEdit>(&window, "redMain")->document());
        at.setPosition(3);
        QCOMPARE(at.charFormat().foreground().color(),
                 Control<QPlainTextEdit>(&window, "redMain")->palette().color(QPalette::Text));
        // Fixed width as the user sees it: narrow and wide letters take the same room. (Some
        // monospaced fonts are not flagged fixed-pitch by the font database.)
        const QFontMetricsF metrics(Control<QPlainTextEdit>(&window, "redMain")->font());
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iii")),
                 metrics.horizontalAdvance(QStringLiteral("MMM")));
        QCOMPARE(Control<QPlainTextEdit>(&window, "redMain")->document()->defaultFont(),
                 Control<QPlainTextEdit>(&window, "redMain")->font());
    }

    // Device texts in a line may be UTF-8 or single-byte; each line shows decoded on its own, and a
    // message's own line breaks stay.
    void linesShowDecoded()
    {
        TfrmLog window;
        ShowExposed(window);
        TfrmLog::Entry(&window, "caf\xc3\xa9\n");
        TfrmLog::Entry(&window, "caf\xe9\n");
        TfrmLog::Entry(&window, "two\nparts\n");
        TfrmLog::Entry(&window, "\n");
        TfrmLog::Entry(&window, "last\n");
        window.ShowWaitingLines();
        const QString cafe = QStringLiteral("caf") + QChar(0xE9);
        QCOMPARE(ViewLines(window), (QStringList{cafe, cafe, QStringLiteral("two"), QStringLiteral("parts"),
                                                 QString(), QStringLiteral("last")}));
    }

    void copyPutsSelectionOnClipboard()
    {
        TfrmLog window;
        ShowExposed(window);
        Log(window, 10, 12);
        window.ShowWaitingLines();
        QCOMPARE(Control<QAction>(&window, "miCopy")->text(), QStringLiteral("&Copy"));
        QTextCursor selection = Control<QPlainTextEdit>(&window, "redMain")->textCursor();
        selection.setPosition(5);
        selection.setPosition(12, QTextCursor::KeepAnchor);
        Control<QPlainTextEdit>(&window, "redMain")->setTextCursor(selection);
        Control<QAction>(&window, "miCopy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10\nline"));

        selection.clearSelection();
        Control<QPlainTextEdit>(&window, "redMain")->setTextCursor(selection);
        Control<QAction>(&window, "miCopy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // A window that goes while threads log takes its callback with it: the loggers that are
    // inside it finish first, and no later line reaches it.
    void windowDestroyedWhileThreadsLog()
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        threads.reserve(4);
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&stop] {
                while (!stop) {
                    LOG("worker line");
                    std::this_thread::yield(); // the GUI thread gets its turn on a small machine
                }
            });
        for (int round = 0; round < 10; ++round) {
            auto window = std::make_unique<TfrmLog>();
            CLog::Instance()->SetCallback(&TfrmLog::Entry, window.get());
            window->show();
            QTRY_VERIFY(!Control<QPlainTextEdit>(window.get(), "redMain")->document()->isEmpty());
        }
        stop = true;
        for (auto& thread : threads)
            thread.join();
        CapturedLog captured;
        LOG("still logging");
        QCOMPARE(captured.Lines(), std::vector<std::string>{"still logging"});
    }

    // Through the main window: the callback is in place before "Application started", "View" /
    // "Log" opens the window, and lines from the log land in it with the setting's capacity.
    void mainWindowConnectsTheLog()
    {
        QTemporaryDir dir;
        InitPaths((dir.path() + QStringLiteral("/lanscout")).toStdString());
        CreateTempDirectory();
        Settings settings;
        settings.Logging.MaxUiLogLines = 200;
        SelectedDevs devs;
        RecordingMessageSink messages;
        TfrmMain main(settings, devs, GetExeSiblingPath(".cfg"), &messages);
        LOG("before the first showing");
        ShowExposed(main);
        QCOMPARE(TopLevelWindow<TfrmLog>("frmLog")->MaxLines(), 200u);
        for (int i = 0; i < 250; ++i)
            LOG("worker line %d", i);
        QVERIFY(TopLevelWindow<TfrmLog>("frmLog")->isHidden());
        Control<QAction>(&main, "actShowLog")->trigger();
        QVERIFY(TopLevelWindow<TfrmLog>("frmLog")->isVisible());
        QTRY_COMPARE(
            Control<QPlainTextEdit>(TopLevelWindow<TfrmLog>("frmLog"), "redMain")->document()->blockCount(),
            200);
        const QStringList lines = ViewLines(*TopLevelWindow<TfrmLog>("frmLog"));
        QVERIFY(lines.first().endsWith(QStringLiteral("  worker line 50")));
        QVERIFY(lines.last().endsWith(QStringLiteral("  worker line 249")));

        // Opened again while open: still one window, brought to the front.
        Control<QAction>(&main, "actShowLog")->trigger();
        QVERIFY(TopLevelWindow<TfrmLog>("frmLog")->isVisible());
        main.close();
    }

    void startedLineReachesTheWindow()
    {
        QTemporaryDir dir;
        InitPaths((dir.path() + QStringLiteral("/lanscout")).toStdString());
        CreateTempDirectory();
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        TfrmMain main(settings, devs, GetExeSiblingPath(".cfg"), &messages);
        LOG("before the first showing");
        ShowExposed(main);
        Control<QAction>(&main, "actShowLog")->trigger();
        QTRY_VERIFY(
            !Control<QPlainTextEdit>(TopLevelWindow<TfrmLog>("frmLog"), "redMain")->document()->isEmpty());
        const QStringList lines = ViewLines(*TopLevelWindow<TfrmLog>("frmLog"));
        QVERIFY(lines.first().endsWith(QStringLiteral("  Application started")));
        QVERIFY(!Control<QPlainTextEdit>(TopLevelWindow<TfrmLog>("frmLog"), "redMain")
                     ->toPlainText()
                     .contains(QStringLiteral("before the first showing")));
        main.close();
    }
};

int main(int argc, char** argv)
{
    LanscoutApplication app(argc, argv);
    TestLogWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_LogWindow.moc"
