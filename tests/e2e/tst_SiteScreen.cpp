// The Site tab as a user works it: Fetch all against simulated devices that differ, the table, Show
// all, and a change on all through its dialog (typed patch, Preview, Apply).
#include "app/TfrmMain.h"
#include "devices/SelectedDevs.h"
#include "discovery/TfrmDiscovery.h"
#include "paths/Paths.h"
#include "settings/Settings.h"
#include "site/TfrmSite.h"
#include "transfer/JobQueue.h"

#include "DevSim.h"
#include "FindControl.h"
#include "ModalAnswerer.h"
#include "RecordingMessageSink.h"
#include "TransferTestDirs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The table as the user reads it: each row's header (its path), then its cells ("!" after a cell
// that stands out).
QStringList Table(const QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QString row = model->headerData(r, Qt::Vertical).toString() + QLatin1Char(':');
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex cell = model->index(r, c);
            row += QLatin1Char(' ') + cell.data().toString() +
                   (cell.data(Qt::BackgroundRole).isValid() ? QStringLiteral("!") : QString());
        }
        rows << row;
    }
    return rows;
}

// Simulated devices that serve `configs`, each selected with the firmware version `firmware(i)`.
bool SelectSimulated(DevSim& sim, SelectedDevs& devs, const std::vector<std::string>& configs,
                     const std::function<std::string(size_t)>& firmware)
{
    sim.SetDiscoveryEnabled(false);
    for (const std::string& config : configs) {
        SimDeviceConfig cfg;
        cfg.configJson = config;
        sim.AddDevice(cfg);
    }
    if (!sim.Start())
        return false;
    for (size_t i = 0; i < configs.size(); ++i) {
        SelectedDev dev;
        dev.devInfo.ip = sim.Ip(i);
        dev.devInfo.httpPort = std::to_string(sim.HttpPort(i));
        dev.devInfo.appVersion = firmware(i);
        dev.password = "sesam";
        if (devs.Add(dev) != SelectedDevs::kDevAdded)
            return false;
    }
    return true;
}

// The rows' paths from the top, separated by spaces.
QString Paths(const QTableView* view)
{
    QStringList paths;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        paths << view->model()->headerData(r, Qt::Vertical).toString();
    return paths.join(QLatin1Char(' '));
}

} // namespace

class TestSiteScreen : public QObject
{
    Q_OBJECT

private slots:
    void compareAndChangeOnAll()
    {
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        DevSim sim;
        SelectedDevs devs;
        QVERIFY(SelectSimulated(sim, devs,
                                {R"({"name":"hall","volume":60})", R"({"name":"desk","volume":60})",
                                 R"({"name":"bar","volume":40})"},
                                [](size_t i) { return i == 2 ? "2.2" : "2.1"; }));
        JobQueue queue;
        RecordingMessageSink messages;
        TfrmSite screen(devs, queue, &messages);
        screen.resize(900, 500);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        QTest::mouseClick(Control<QPushButton>(&screen, "btnFetchAll"), Qt::LeftButton);
        const auto* table = Control<QTableView>(&screen, "lvSite");
        QCOMPARE(Table(table), (QStringList{QStringLiteral("FW: 2.1 2.1 2.2!"),
                                            QStringLiteral("name: \"hall\" \"desk\" \"bar\""),
                                            QStringLiteral("volume: 60 60 40!")}));
        QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromStdString(sim.Ip(0) + ":" + std::to_string(sim.HttpPort(0))));
        QCOMPARE(Control<QLabel>(&screen, "lblSummary")->text(),
                 QStringLiteral("3 of 3 devices fetched; they differ in 2 of 2 paths."));

        // Change on all: the preview fetches and tells, Apply posts each device its own configuration.
        bool previewed = false;
        ModalAnswerer change([&](QWidget* dialog) {
            QTest::keyClicks(Control<QPlainTextEdit>(dialog, "edPatch"), QStringLiteral("{\"volume\": 40}"));
            auto* apply = Control<QPushButton>(dialog, "btnApply");
            QVERIFY(!apply->isEnabled());
            QTest::mouseClick(Control<QPushButton>(dialog, "btnPreview"), Qt::LeftButton);
            const QString preview = Control<QPlainTextEdit>(dialog, "redPreview")->toPlainText();
            previewed = preview.contains(QStringLiteral("1 path(s) change\n    volume: 60 -> 40")) &&
                        preview.contains(QStringLiteral("unchanged, nothing is posted"));
            QVERIFY2(previewed, qPrintable(preview));
            QTest::mouseClick(apply, Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(&screen, "btnChangeOnAll"), Qt::LeftButton);
        QVERIFY(change.answered());
        QVERIFY(previewed);
        QCOMPARE(QString::fromStdString(devs.At(0).status), QStringLiteral("OK"));
        QCOMPARE(QString::fromStdString(devs.At(2).status), QStringLiteral("OK - unchanged"));
        QVERIFY(sim.Config(0).configJson.find("\"volume\" : 40") != std::string::npos);
        QVERIFY(sim.Config(0).configJson.find("\"hall\"") != std::string::npos); // its own name kept
        // The table follows: the volumes agree now; Show all brings the paths where all agree.
        QCOMPARE(Table(table), (QStringList{QStringLiteral("FW: 2.1 2.1 2.2!"),
                                            QStringLiteral("name: \"hall\" \"desk\" \"bar\"")}));
        QTest::mouseClick(Control<QCheckBox>(&screen, "chbShowAll"), Qt::LeftButton);
        QCOMPARE(Table(table).size(), 3);
        QVERIFY(messages.messages.empty());
    }

    // A click on a device's header sorts by its values (a missing value first, numbers by value),
    // the next one the other way; the corner above the paths sorts by path. FW stays on top.
    void sortsByHeaderClicks()
    {
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        DevSim sim;
        SelectedDevs devs;
        QVERIFY(SelectSimulated(sim, devs,
                                {R"({"alpha":10,"beta":2,"gamma":"b"})", R"({"alpha":9,"beta":3,"delta":1})",
                                 R"({"alpha":1,"beta":2,"gamma":"a"})"},
                                [](size_t) { return "2.1"; }));
        JobQueue queue;
        RecordingMessageSink messages;
        TfrmSite screen(devs, queue, &messages);
        screen.resize(900, 500);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::mouseClick(Control<QPushButton>(&screen, "btnFetchAll"), Qt::LeftButton);
        auto* table = Control<QTableView>(&screen, "lvSite");
        QCOMPARE(Paths(table), QStringLiteral("FW alpha beta gamma delta"));

        QHeaderView* header = table->horizontalHeader();
        const auto clickHeader = [header](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        auto* corner = Control<QAbstractButton>(&screen, "btnSortByPath");
        const std::vector<std::pair<std::function<void()>, QString>> steps = {
            {[&] { clickHeader(0); }, QStringLiteral("FW delta beta alpha gamma")},
            {[&] { clickHeader(0); }, QStringLiteral("FW gamma alpha beta delta")},
            {[&] { clickHeader(1); }, QStringLiteral("FW gamma delta beta alpha")},
            {[&] { QTest::mouseClick(corner, Qt::LeftButton); }, QStringLiteral("FW alpha beta delta gamma")},
            {[&] { QTest::mouseClick(corner, Qt::LeftButton); }, QStringLiteral("FW gamma delta beta alpha")},
        };
        for (const auto& [click, paths] : steps) {
            click();
            QCOMPARE(Paths(table), paths);
        }
        // The cells go with their paths.
        QCOMPARE(Table(table).at(1), QStringLiteral("gamma: \"b\" - \"a\""));
        QVERIFY(messages.messages.empty());
    }

    // A site of 100 devices in the main window at the size of a first start: the device columns
    // scroll while the paths stay in view, whole; each device's header shows whole. With
    // LANSCOUT_SITE_SHOT set, the tab is saved there as a picture to look at.
    void hundredDevicesAtDefaultSize()
    {
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        constexpr size_t kDevices = 100;
        std::vector<std::string> configs;
        for (size_t i = 0; i < kDevices; ++i) {
            const std::string volume = i % 7 == 3 ? "40" : "60";
            configs.push_back("{\"audio\":{\"zones\":[{\"name\":\"hall\",\"volume\":" + volume +
                              "}]},\"network\":{\"hostname\":\"receiver-" + std::to_string(i) + "\"}}");
        }
        DevSim sim;
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        devs.SetMessageSink(&messages);
        QVERIFY(SelectSimulated(sim, devs, configs, [](size_t) { return "2.1"; }));
        TfrmMain w(settings, devs, GetExeSiblingPath(".cfg"), &messages);
        w.CreateScreens();
        Child<TfrmDiscovery>(&w)->discoveryPort = 9; // nothing answers in the test's namespace
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* pages = Control<QTabWidget>(&w, "pages");
        auto* site = Child<TfrmSite>(&w);
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(site) || pages->widget(i) == site)
                pages->setCurrentIndex(i);
        QVERIFY(site->isVisible());
        QTest::mouseClick(Control<QPushButton>(site, "btnFetchAll"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>(site, "lblSummary")->text(),
                                  QStringLiteral("100 of 100 devices fetched; they differ in 2 of 3 paths."),
                                  60000);

        auto* table = Control<QTableView>(site, "lvSite");
        const QHeaderView* paths = table->verticalHeader();
        const QString widest = QStringLiteral("audio.zones[0].volume");
        QCOMPARE(table->model()->headerData(1, Qt::Vertical).toString(), widest);
        QVERIFY(paths->isVisible());
        QVERIFY(paths->fontMetrics().horizontalAdvance(widest) < paths->width());
        const QHeaderView* devices = table->horizontalHeader();
        const QString label = table->model()->headerData(kDevices - 1, Qt::Horizontal).toString();
        QVERIFY(devices->fontMetrics().horizontalAdvance(label) < devices->sectionSize(kDevices - 1));
        // Scrolled to the last device, the paths are still where they were.
        QScrollBar* across = table->horizontalScrollBar();
        QVERIFY(across->maximum() > 0);
        const QPoint pathsAt = paths->mapTo(site, QPoint(0, 0));
        // As a user gets there: a click on the first device's cell, then End.
        const QRect first = table->visualRect(table->model()->index(0, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QTest::keyClick(table, Qt::Key_End);
        QCOMPARE(across->value(), across->maximum());
        QCOMPARE(paths->mapTo(site, QPoint(0, 0)), pathsAt);
        QVERIFY(devices->visualIndexAt(table->viewport()->width() - 1) == int(kDevices) - 1);
        const QString shot = qEnvironmentVariable("LANSCOUT_SITE_SHOT");
        if (!shot.isEmpty())
            w.grab().save(shot);
        QVERIFY(messages.messages.empty());
    }
};

QTEST_MAIN(TestSiteScreen)
#include "tst_SiteScreen.moc"
