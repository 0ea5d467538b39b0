#include "app/TfrmMain.h"
#include "devices/SelectedDevs.h"
#include "discovery/DiscoveryClient.h"
#include "discovery/TfrmDiscovery.h"
#include "settings/Settings.h"

#include "DevSim.h"
#include "FindControl.h"
#include "RecordingMessageSink.h"
#include "TransferTestDirs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs an action at the first message, as the event loop under a modal message box would.
class ActingMessageSink : public RecordingMessageSink
{
public:
    std::function<void()> atFirstMessage;
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override
    {
        RecordingMessageSink::ShowMessage(caption, text, icon);
        if (auto action = std::exchange(atFirstMessage, nullptr))
            action();
    }
};

// Receives the URLs the screen opens "in the browser".
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList urls;
public slots:
    void open(const QUrl& url) { urls << url.toString(); }
};

class TestFoundDevices : public QObject
{
    Q_OBJECT
private:
    TransferTestDirs dirs;
    DevSim sim;
    UrlRecorder browser;

    static Json::Value Info(const std::string& port)
    {
        Json::Value info(Json::objectValue);
        info["devName"] = "RX-1";
        info["sn"] = 12345;
        info["MAC"] = "00:11:22:33:44:55";
        if (!port.empty())
            info["httpPort"] = std::stoi(port);
        return info;
    }

    void SelectRows(TfrmDiscovery& screen, std::initializer_list<int> rows)
    {
        Control<QTableView>(&screen, "lvDevices")->clearSelection();
        for (int row : rows)
            Control<QTableView>(&screen, "lvDevices")
                ->selectionModel()
                ->select(Control<QTableView>(&screen, "lvDevices")->model()->index(row, 0),
                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dirs.Ok());
        sim.SetDiscoveryPort(0);
        const std::vector<std::pair<std::string, std::string>> devices = {
            {"127.0.0.20", "8080"}, {"127.0.0.100", ""}, {"127.0.0.3", "0"}};
        for (const auto& [ip, port] : devices) {
            SimDeviceConfig cfg;
            cfg.ip = ip;
            if (port.empty())
                cfg.discoveryReply = "{\"devName\": \"RX-1\", \"MAC\": \"aa:bb\"}"; // no "httpPort"
            else
                cfg.discoveryInfo = Info(port);
            sim.AddDevice(cfg);
        }
        QVERIFY2(sim.Start(), sim.LastError().c_str());
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void listsAddsAndActs()
    {
        Settings settings;
        settings.DefaultDevice.Password = "from-settings";
        SelectedDevs devs;
        RecordingMessageSink listMessages, messages;
        devs.SetMessageSink(&listMessages);
        DiscoveryClient client;
        TfrmDiscovery screen(client, devs, settings, &messages);
        screen.discoveryPort = sim.DiscoveryPort();
        QAbstractItemModelTester modelTester(Control<QTableView>(&screen, "lvDevices")->model(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.Search();

        QCOMPARE(screen.Found().size(), size_t(3));
        QCOMPARE(screen.Found()[0].ip, std::string("127.0.0.100"));
        QCOMPARE(screen.Found()[1].ip, std::string("127.0.0.20"));
        QCOMPARE(screen.Found()[2].ip, std::string("127.0.0.3"));
        QCOMPARE(Control<QTableView>(&screen, "lvDevices")->model()->rowCount(), 3);
        QCOMPARE(Control<QTableView>(&screen, "lvDevices")->model()->columnCount(), 9);
        QCOMPARE(Control<QTableView>(&screen, "lvDevices")->model()->headerData(8, Qt::Horizontal).toString(),
                 QStringLiteral("MAC"));
        QCOMPARE(Control<QTableView>(&screen, "lvDevices")->model()->index(1, 2).data().toString(),
                 QStringLiteral("12345"));

        // Ctrl+D on three rows, one of them already selected: its warning, the other two added.
        SelectedDev existing;
        existing.devInfo.ip = "127.0.0.20";
        existing.devInfo.httpPort = "8080";
        QCOMPARE(devs.Add(existing), SelectedDevs::kDevAdded);
        SelectRows(screen, {0, 1, 2});
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        Control<QTableView>(&screen, "lvDevices")->setFocus();
        QTest::keyClick(Control<QTableView>(&screen, "lvDevices"), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(devs.Size(), size_t(3));
        QCOMPARE(listMessages.messages.size(), size_t(1));
        QCOMPARE(listMessages.messages[0].text,
                 std::string("Device 127.0.0.20:8080 is already added to list"));
        QCOMPARE(devs.At(1).devInfo.ip, std::string("127.0.0.100"));
        QCOMPARE(devs.At(1).devInfo.httpPort, std::string("80")); // none reported
        QCOMPARE(devs.At(1).password, std::string("from-settings"));
        QCOMPARE(devs.At(1).user, std::string("admin"));

        // While an operation runs the menu item refuses from the screen; a double-click meets the
        // list's own refusal.
        {
            SelectedDevs::OperationLease lease(devs);
            Control<QAction>(&screen, "miAddToSelected")->trigger();
            // A double-click is a press and release, then the second press that the view takes as
            // a double-click.
            QTableView* list = Control<QTableView>(&screen, "lvDevices");
            const QPoint row0 = list->visualRect(list->model()->index(0, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row0);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row0);
        }
        SelectRows(screen, {0, 1, 2}); // the double-click selected its row only
        QCOMPARE(devs.Size(), size_t(3));
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(listMessages.messages.size(), size_t(2));
        QCOMPARE(listMessages.messages[1].text, std::string("Cannot modify device list while operating."));
        QCOMPARE(messages.messages[0].text, std::string("Cannot modify device list while operating."));
        QCOMPARE(messages.messages[0].caption, std::string("Find devices"));

        browser.urls.clear();
        Control<QAction>(&screen, "miOpenInBrowser")->trigger();
        QCOMPARE(browser.urls,
                 QStringList({QStringLiteral("http://127.0.0.100"), QStringLiteral("http://127.0.0.20:8080"),
                              QStringLiteral("http://127.0.0.3")}));

        SelectRows(screen, {2, 1});
        Control<QAction>(&screen, "miCopyMac")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("00:11:22:33:44:55"));

        // A new search keeps the selection on the same row numbers.
        screen.Search();
        QCOMPARE(screen.SelectedRows(), std::vector<int>({1, 2}));
    }

    // A search that runs while a duplicate's warning is up (a periodic tick under the modal box) and
    // finds fewer devices does not change which devices the loop goes on adding.
    void searchDuringDuplicateWarning()
    {
        Settings settings;
        SelectedDevs devs;
        ActingMessageSink listMessages;
        RecordingMessageSink messages;
        devs.SetMessageSink(&listMessages);
        DiscoveryClient client;
        TfrmDiscovery screen(client, devs, settings, &messages);
        screen.discoveryPort = sim.DiscoveryPort();
        screen.Search();
        QCOMPARE(screen.Found().size(), size_t(3));
        SelectedDev existing;
        existing.devInfo.ip = "127.0.0.100";
        existing.devInfo.httpPort = "80";
        QCOMPARE(devs.Add(existing), SelectedDevs::kDevAdded);

        listMessages.atFirstMessage = [&] {
            sim.Modify(0, [](SimDeviceConfig& c) { c.discoveryFault = SimDiscoveryFault::Silent; });
            screen.Search();
        };
        SelectRows(screen, {0, 1, 2});
        Control<QAction>(&screen, "miAddToSelected")->trigger();
        sim.Modify(0, [](SimDeviceConfig& c) { c.discoveryFault = SimDiscoveryFault::None; });

        QCOMPARE(screen.Found().size(), size_t(2)); // 127.0.0.20 was silent in the search under the box
        QCOMPARE(listMessages.messages.size(), size_t(1));
        std::vector<std::string> ips;
        for (const SelectedDev& dev : devs.Entries())
            ips.push_back(dev.devInfo.ip);
        QCOMPARE(ips, (std::vector<std::string>{"127.0.0.100", "127.0.0.20", "127.0.0.3"}));
    }

    // The filter hides rows without reordering them; "Add all shown" adds what it shows, and the
    // selection names the shown devices, not the rows of the whole list.
    void filterAndAddAllShown()
    {
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink listMessages, messages;
        devs.SetMessageSink(&listMessages);
        DiscoveryClient client;
        TfrmDiscovery screen(client, devs, settings, &messages);
        screen.discoveryPort = sim.DiscoveryPort();
        screen.Search();
        QCOMPARE(screen.Found().size(), size_t(3));
        QAbstractItemModelTester tester(Control<QTableView>(&screen, "lvDevices")->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto shownIps = [&] {
            std::vector<std::string> ips;
            for (int row : screen.ShownRows())
                ips.push_back(screen.Found()[static_cast<size_t>(row)].ip);
            return ips;
        };

        TypeInto(Control<QLineEdit>(&screen, "edFilter"),
                 QStringLiteral("AA:bB")); // the MAC column, case ignored
        QCOMPARE(shownIps(), std::vector<std::string>{"127.0.0.100"});
        std::vector<std::string> foundIps;
        for (const DevInfo& info : screen.Found())
            foundIps.push_back(info.ip);
        TypeInto(Control<QLineEdit>(&screen, "edFilter"),
                 QStringLiteral("127.0.0.")); // every device, in the list's order
        QCOMPARE(shownIps(), foundIps);
        TypeInto(Control<QLineEdit>(&screen, "edFilter"), QStringLiteral("nothing like it"));
        QCOMPARE(Control<QTableView>(&screen, "lvDevices")->model()->rowCount(), 0);
        Control<QAction>(&screen, "miAddAllShown")->trigger(); // nothing shown: nothing added, nothing said
        QVERIFY(devs.Empty());
        QVERIFY(messages.messages.empty());

        // The first shown row is the third device.
        TypeInto(Control<QLineEdit>(&screen, "edFilter"), QStringLiteral("127.0.0.3"));
        SelectRows(screen, {0});
        QCOMPARE(screen.Found()[static_cast<size_t>(screen.SelectedRows().at(0))].ip,
                 std::string("127.0.0.3"));
        Control<QAction>(&screen, "miAddToSelected")->trigger();
        QCOMPARE(devs.Size(), size_t(1));
        QCOMPARE(devs.At(0).devInfo.ip, std::string("127.0.0.3"));

        // A new search keeps the filter and the shown selection.
        screen.Search();
        QCOMPARE(shownIps(), std::vector<std::string>{"127.0.0.3"});
        QCOMPARE(screen.SelectedRows(), screen.ShownRows());

        // Refused while operating, as "Add to selected" is.
        TypeInto(Control<QLineEdit>(&screen, "edFilter"), QStringLiteral("8080")); // the HTTP port column
        QCOMPARE(shownIps(), std::vector<std::string>{"127.0.0.20"});
        {
            SelectedDevs::OperationLease lease(devs);
            Control<QAction>(&screen, "miAddAllShown")->trigger();
        }
        QCOMPARE(devs.Size(), size_t(1));
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, std::string("Cannot modify device list while operating."));

        // Everything shown: the one listed already is refused, the others are added in order.
        TypeInto(Control<QLineEdit>(&screen, "edFilter"), QString());
        Control<QAction>(&screen, "miAddAllShown")->trigger();
        std::vector<std::string> ips;
        for (const SelectedDev& dev : devs.Entries())
            ips.push_back(dev.devInfo.ip);
        std::vector<std::string> expected{"127.0.0.3"};
        for (const std::string& ip : foundIps)
            if (ip != "127.0.0.3")
                expected.push_back(ip);
        QCOMPARE(ips, expected);
        QCOMPARE(listMessages.messages.size(), size_t(1));
        QVERIFY(listMessages.messages[0].text.ends_with(" is already added to list"));
    }

    void outsidePrograms()
    {
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        DiscoveryClient client;
        TfrmDiscovery screen(client, devs, settings, &messages);
        screen.discoveryPort = sim.DiscoveryPort();
        QVERIFY(!Control<QAction>(&screen, "miKitty")->isVisible());

        Control<QAction>(&screen, "miTsipHangup")->trigger(); // needs no selection
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, std::string("tSIP/tSIP not found in application directory."));

        // A stand-in softphone that writes down what it was started with.
        const QString appDir = QString::fromStdString(dirs.AppDir());
        const QString record = appDir + QStringLiteral("tsip-args.txt");
        QVERIFY(QDir(appDir).mkpath(QStringLiteral("tSIP")));
        QFile tsip(appDir + QStringLiteral("tSIP/tSIP"));
        QVERIFY(tsip.open(QIODevice::WriteOnly));
        tsip.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.toUtf8() + "'\n");
        tsip.close();
        tsip.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const auto recorded = [&record] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        screen.Search();
        Control<QAction>(&screen, "miTsipHangup")->trigger();
        // Each start is a process of its own: the first has written before the second starts.
        QTRY_COMPARE(recorded(), QStringLiteral("/tsip=HANGUP\n"));
        SelectRows(screen, {1});
        Control<QAction>(&screen, "miTsipCall")->trigger();
        QTRY_COMPARE(recorded(), QStringLiteral("/tsip=HANGUP\n/tsip=sip:127.0.0.20\n"));
    }

    void periodicSearch()
    {
        Settings settings;
        SelectedDevs devs;
        DiscoveryClient client;
        TfrmDiscovery screen(client, devs, settings, nullptr);
        QVERIFY(!Control<QTimer>(&screen, "tmrSearch")->isActive());
        QTest::keyClick(Control<QCheckBox>(&screen, "chbSearchPeriodically"), Qt::Key_Space);
        QVERIFY(settings.Discovery.SearchPeriodically);
        QVERIFY(Control<QTimer>(&screen, "tmrSearch")->isActive());
        QCOMPARE(Control<QTimer>(&screen, "tmrSearch")->interval(), 4000);
        QTest::keyClick(Control<QCheckBox>(&screen, "chbSearchPeriodically"), Qt::Key_Space);
        QVERIFY(!settings.Discovery.SearchPeriodically);
        QVERIFY(!Control<QTimer>(&screen, "tmrSearch")->isActive());

        settings.Discovery.SearchPeriodically = true;
        TfrmDiscovery periodic(client, devs, settings, nullptr);
        QVERIFY(Control<QCheckBox>(&periodic, "chbSearchPeriodically")->isChecked());
        QVERIFY(Control<QTimer>(&periodic, "tmrSearch")->isActive());
    }

    void mainWindowSearchesOnceAtFirstShowing()
    {
        Settings settings;
        SelectedDevs devs;
        RecordingMessageSink messages;
        const std::string cfg = dirs.AppDir() + "lanscout.cfg";
        TfrmMain w(settings, devs, cfg, &messages);
        w.CreateScreens();
        auto* screen = Child<TfrmDiscovery>(&w);
        screen->discoveryPort = sim.DiscoveryPort();
        const int before = sim.DiscoveryRequestCount();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(screen->Found().size(), size_t(3));
        QCOMPARE(screen->parentWidget(), Control<QWidget>(&w, "pnlFindMain"));
        QCOMPARE(sim.DiscoveryRequestCount(), before + 1);
        w.hide();
        w.show();
        QTest::qWait(50);
        QCOMPARE(w.AppStatus(), QString());
        w.close();
    }
};

QTEST_MAIN(TestFoundDevices)
#include "tst_FoundDevices.moc"
