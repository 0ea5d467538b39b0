#include "app/LanscoutApplication.h"
#include "app/TfrmMain.h"
#include "common/ElidingLabel.h"
#include "devices/SelectedDevs.h"
#include "devices/TfrmAddDevice.h"
#include "discovery/TfrmDiscovery.h"
#include "paths/Paths.h"
#include "settings/Settings.h"

#include "FindControl.h"
#include "RecordingMessageSink.h"
#include "TransferTestDirs.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

namespace {

// Whether a cell of column in view shows text whole: item views draw the text inside a margin of
// the style's focus-frame margin plus one on each side, and cut it with "..." when it is wider.
bool CellFits(const QTableView* view, int column, const QString& text)
{
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text) + 2 * margin <= view->columnWidth(column);
}

bool HeaderFits(const QTableView* view, int column)
{
    const QHeaderView* header = view->horizontalHeader();
    const QString caption = view->model()->headerData(column, Qt::Horizontal).toString();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return header->fontMetrics().horizontalAdvance(caption) + 2 * margin <= header->sectionSize(column);
}

// The last column ends at the right edge of the list, and nothing needs a horizontal scroll.
bool LastColumnStretches(const QTableView* view)
{
    const QHeaderView* header = view->horizontalHeader();
    const int last = header->count() - 1;
    return header->sectionViewportPosition(last) + header->sectionSize(last) == view->viewport()->width() &&
           view->horizontalScrollBar()->maximum() == 0;
}

// Whole rows that fit into a list's viewport.
int RowsShown(const QTableView* view)
{
    return view->viewport()->height() / view->verticalHeader()->defaultSectionSize();
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private:
    TransferTestDirs dirs;

    // The main window as the program puts it together, at the size of a first start.
    struct MainWindow
    {
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        std::unique_ptr<TfrmMain> w;
        TfrmDiscovery* discovery = nullptr;

        MainWindow()
        {
            devs.SetMessageSink(&messages);
            w = std::make_unique<TfrmMain>(settings, devs, GetExeSiblingPath(".cfg"), &messages);
            w->CreateScreens();
            discovery = Child<TfrmDiscovery>(w.get());
            discovery->discoveryPort = 9; // nothing answers in the test's namespace
        }
        // The selected devices' list, not the found devices' one of the same name.
        const QTableView* SelectedList() const
        {
            return Control<QTableView>(Control<QWidget>(w.get(), "pnlDevices"), "lvDevices");
        }
        const QTableView* FoundList() const { return Control<QTableView>(discovery, "lvDevices"); }
        ~MainWindow() { w.reset(); }
    };

private slots:
    void initTestCase() { QVERIFY(dirs.Ok()); }

    void selectedDevicesShowWidestTexts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("address and longest port") << 0 << QStringLiteral("192.168.100.200:65535");
        QTest::newRow("12-digit serial number") << 1 << QStringLiteral("123456789012");
        QTest::newRow("failed POST") << 2 << QStringLiteral("ERROR - failed to POST");
        QTest::newRow("no response") << 2 << QStringLiteral("ERROR - empty/no response");
        QTest::newRow("bad JSON") << 2 << QStringLiteral("ERROR - could not parse JSON");
        QTest::newRow("error status") << 2 << QStringLiteral("ERROR - error status in JSON");
    }

    void selectedDevicesShowWidestTexts()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        MainWindow m;
        m.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.w.get()));
        // A first start widens the window for the columns and the tabs, as far as the screen allows.
        QVERIFY(m.w->width() >= m.settings.frmMain.AppWidth);
        QCOMPARE(m.w->height(), m.settings.frmMain.AppHeight);
        const QTableView* list = m.SelectedList();
        QVERIFY2(CellFits(list, column, text),
                 qPrintable(QStringLiteral("%1 px for %2 px")
                                .arg(list->columnWidth(column))
                                .arg(list->fontMetrics().horizontalAdvance(text))));
        QVERIFY(HeaderFits(list, column));
        QVERIFY(LastColumnStretches(list));
        // The pane's header shows whole at the default size and is cut with its tool tip when the
        // pane is made narrow.
        auto* label = qobject_cast<ElidingLabel*>(Control<QLabel>(m.w.get(), "lblDevices"));
        QVERIFY(label);
        QVERIFY(!label->IsElided());
        QVERIFY(label->toolTip().isEmpty());
        auto* splitter = Control<QSplitter>(m.w.get(), "SplitterHorizontal");
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({120, sizes[0] + sizes[1] - 120});
        QTRY_VERIFY(label->IsElided());
        QCOMPARE(label->toolTip(), QStringLiteral("Selected devices (right-click to add manually):"));
    }

    void foundDevicesShowWidestTexts()
    {
        MainWindow m;
        m.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.w.get()));
        const QTableView* list = m.FoundList();
        for (int c = 0; c < list->model()->columnCount(); ++c)
            QVERIFY2(HeaderFits(list, c),
                     qPrintable(list->model()->headerData(c, Qt::Horizontal).toString()));
        QVERIFY(CellFits(list, 0, QStringLiteral("192.168.100.200")));
        QVERIFY(CellFits(list, 2, QStringLiteral("123456789012")));
        QVERIFY(CellFits(list, 7, QStringLiteral("65535")));
        QVERIFY(CellFits(list, 8, QStringLiteral("00:11:22:33:44:55")));
        // The last column reaches the right edge when the window is wide enough for all columns.
        m.w->resize(2400, m.w->height());
        QTRY_VERIFY(LastColumnStretches(list));
    }

    // The filter field above the found devices takes no rows from the list: at the size of a first
    // start it shows at least as many as it did before the field was there.
    void foundDevicesKeepTheirRows()
    {
        MainWindow withoutField;
        Control<QLineEdit>(withoutField.discovery, "edFilter")->hide();
        withoutField.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(withoutField.w.get()));
        const int before = RowsShown(withoutField.FoundList());
        QVERIFY(before >= 3);

        MainWindow m;
        m.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.w.get()));
        QCOMPARE(m.w->height(), withoutField.w->height());
        QVERIFY(Control<QLineEdit>(m.discovery, "edFilter")->isVisible());
        const int rows = RowsShown(m.FoundList());
        QVERIFY2(rows >= before, qPrintable(QStringLiteral("%1 rows, %2 before").arg(rows).arg(before)));
    }

    void tabsShowWithoutScrolling()
    {
        MainWindow m;
        m.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.w.get()));
        const QTabBar* tabs = Control<QTabWidget>(m.w.get(), "pages")->tabBar();
        QCOMPARE(tabs->count(), 7);
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            QVERIFY2(r.left() >= 0 && r.right() < tabs->width(), qPrintable(tabs->tabText(i)));
        }
    }

    // At the size of a first start every tab shows its controls whole: none reaches past the page.
    void tabPagesShowTheirControlsWhole()
    {
        MainWindow m;
        m.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.w.get()));
        QTabWidget* pages = Control<QTabWidget>(m.w.get(), "pages");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QWidget* page = pages->currentWidget();
            QCoreApplication::processEvents();
            for (const QAbstractButton* control : page->findChildren<QAbstractButton*>()) {
                if (!control->isVisible() || control->inherits("QToolButton") || control->size().isEmpty())
                    continue; // the scroll buttons of views and tab bars, a table's empty corner
                const QRect r(control->mapTo(page, QPoint(0, 0)), control->size());
                QVERIFY2(page->rect().contains(r),
                         qPrintable(pages->tabText(i) + QStringLiteral(": ") + control->text() +
                                    QStringLiteral(" at %1,%2 %3x%4 in %5x%6")
                                        .arg(r.x())
                                        .arg(r.y())
                                        .arg(r.width())
                                        .arg(r.height())
                                        .arg(page->width())
                                        .arg(page->height())));
            }
        }
    }

    void addDeviceShowsWholeAddress()
    {
        MainWindow m;
        TfrmAddDevice* dialog = Child<TfrmAddDevice>(m.w.get());
        Control<QLineEdit>(dialog, "edIp")->setText(QStringLiteral("192.168.100.200"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QLineEdit* field = Control<QLineEdit>(dialog, "edIp");
        // A line edit draws its text inside its frame and a 2-pixel margin on each side.
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) <= field->width() - 2 * (frame + 2));
        dialog->reject();
    }
};

int main(int argc, char** argv)
{
    // The offscreen screen is 800 x 600 unless told otherwise; a service laptop's is larger.
    QTemporaryFile screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 900,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    LanscoutApplication app(argc, argv);
    TestLayout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Layout.moc"
