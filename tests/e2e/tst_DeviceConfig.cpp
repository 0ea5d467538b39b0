#include "devices/SelectedDevs.h"
#include "devices/SelectedDevsModel.h"
#include "jsoneditor/TfrmJsonEditor.h"
#include "operations/TfrmDeviceConfig.h"
#include "transfer/JobQueue.h"

#include "CapturedLog.h"
#include "DevSim.h"
#include "FindControl.h"
#include "RecordingMessageSink.h"
#include "SetOutcome.h"
#include "TransferTestDirs.h"

#include <QColor>
#include <QPushButton>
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

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class TestDeviceConfig : public QObject
{
    Q_OBJECT
private:
    TransferTestDirs dirs;
    std::unique_ptr<JobQueue> queue;

private slots:
    void initTestCase()
    {
        QVERIFY(dirs.Ok());
        queue = std::make_unique<JobQueue>();
    }
    void cleanupTestCase() { queue.reset(); }

    void fetchFromFirstOfThree()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        for (int i = 0; i < 3; ++i) {
            SimDeviceConfig cfg;
            cfg.configJson = "{\"device\": " + std::to_string(i) + ", \"volume\": 7}";
            sim.AddDevice(cfg);
        }
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (size_t i = 0; i < 3; ++i)
            QCOMPARE(devs.Add(Entry(sim, i)), SelectedDevs::kDevAdded);
        SetOutcome(devs, 1, devs.At(1).result, "kept");
        SetOutcome(devs, 2, 7, devs.At(2).status);

        RecordingMessageSink messages;
        TfrmDeviceConfig screen(devs, *queue, &messages);
        RecordingMessageSink editorMessages;
        Control<TfrmJsonEditor>(&screen, "jsonEditor")->SetMessageSink(&editorMessages);
        QTest::mouseClick(Control<QPushButton>(&screen, "btnFetch"), Qt::LeftButton);

        QVERIFY(messages.messages.empty());
        QCOMPARE(devs.At(0).result, 0);
        QCOMPARE(devs.At(0).status, std::string("OK"));
        QCOMPARE(devs.At(1).status, std::string("kept"));
        QCOMPARE(devs.At(2).result, 7);
        QCOMPARE(sim.AuthenticatedRequests(0).size(), size_t(1));
        QVERIFY(sim.Requests(1).empty() && sim.Requests(2).empty());
        QCOMPARE(Control<TfrmJsonEditor>(&screen, "jsonEditor")->GetJson().value_or(""),
                 std::string("{\"device\": 0, \"volume\": 7}\r\n"));
        QVERIFY(!devs.IsOperating());
        QVERIFY(Control<QPushButton>(&screen, "btnFetch")->isEnabled());
    }

    void fetchWithWrongPassword()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig cfg;
        cfg.httpFault = SimHttpFault::RefuseCredentials;
        sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        SelectedDevs devs;
        devs.Add(Entry(sim, 0, "wrong"));
        RecordingMessageSink messages;
        bool operatingWhileShown = false;
        messages.onShow = [&] { operatingWhileShown = devs.IsOperating(); };
        TfrmDeviceConfig screen(devs, *queue, &messages);
        Control<TfrmJsonEditor>(&screen, "jsonEditor")->SetJson("{\"untouched\": true}");
        QTest::mouseClick(Control<QPushButton>(&screen, "btnFetch"), Qt::LeftButton);
        // The list could not be changed while the failure box was open, and can be after it.
        QVERIFY(operatingWhileShown);
        QVERIFY(!devs.IsOperating());
        QCOMPARE(devs.At(0).result, -5);
        QCOMPARE(devs.At(0).status, std::string("ERROR"));
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, std::string("Failed to fetch config.php"));
        QCOMPARE(messages.messages[0].caption, std::string("LANSCOUT"));
        QVERIFY(Control<TfrmJsonEditor>(&screen, "jsonEditor")->GetJson().value_or("").find("untouched") !=
                std::string::npos);
    }

    void updateMixedDevices()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig good, refusing, html, status3;
        refusing.httpFault = SimHttpFault::RefuseCredentials;
        html.httpFault = SimHttpFault::NotFound404;
        status3.configUpdateReply = "{\"status\":3}";
        for (const SimDeviceConfig& cfg : {good, refusing, html, status3})
            sim.AddDevice(cfg);
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (size_t i = 0; i < 4; ++i)
            devs.Add(Entry(sim, i));

        RecordingMessageSink messages;
        TfrmDeviceConfig screen(devs, *queue, &messages);
        RecordingMessageSink editorMessages;
        Control<TfrmJsonEditor>(&screen, "jsonEditor")->SetMessageSink(&editorMessages);
        Control<TfrmJsonEditor>(&screen, "jsonEditor")->SetJson("{\"volume\": 3}");
        CapturedLog log;
        QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);

        const std::vector<std::pair<int, std::string>> expected = {
            {0, "OK"},
            {-1, "ERROR - empty/no response"},
            {-1, "ERROR - could not parse JSON"},
            {-1, "ERROR - error status in JSON"},
        };
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(devs.At(i).result, expected[i].first);
            QCOMPARE(devs.At(i).status, expected[i].second);
        }
        // Failed devices are painted red, the good one normally.
        SelectedDevsModel model(devs);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(model.index(row, 0).data(Qt::BackgroundRole).isValid(), row != 0);
        QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 34, 34));

        const auto port = [&](size_t i) { return sim.Ip(i) + ":" + std::to_string(sim.HttpPort(i)); };
        const std::vector<std::string> lines = log.Lines();
        QVERIFY(Contains(lines, "Empty/no response from " + port(1)));
        QVERIFY(Contains(lines, "Failed to parse response (JSON) from " + port(2)));
        QVERIFY(Contains(lines, "JSON status in response from " + port(3) + " = 3"));
        QVERIFY(messages.messages.empty());
        // The good device stored what the editor held, with CR LF line ends.
        QCOMPARE(sim.Config(0).configJson, std::string("{\"volume\": 3}\r\n"));
    }

    void updateTwentyDevicesSixteenAtOnce()
    {
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        SimDeviceConfig slow;
        slow.httpFault = SimHttpFault::Slow;
        slow.delayMs = 150;
        for (int i = 0; i < 20; ++i)
            sim.AddDevice(slow);
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (size_t i = 0; i < 20; ++i) {
            devs.Add(Entry(sim, i));
            SetOutcome(devs, i, devs.At(i).result, "old");
        }
        RecordingMessageSink messages;
        TfrmDeviceConfig screen(devs, *queue, &messages);
        Control<TfrmJsonEditor>(&screen, "jsonEditor")->SetJson("{}");

        // Sampled from inside the operation's wait, as the user would see the list.
        bool sampled = false, allEmpty = true, operating = true, buttonDisabled = true;
        int nestedResult = 0;
        bool operatingAfterNested = false;
        QTimer probe;
        probe.setInterval(20);
        connect(&probe, &QTimer::timeout, [&] {
            sampled = true;
            for (const SelectedDev& d : devs.Entries())
                allEmpty = allEmpty && d.status.empty();
            operating = operating && devs.IsOperating();
            buttonDisabled = buttonDisabled && !Control<QPushButton>(&screen, "btnUpdate")->isEnabled();
            if (nestedResult == 0) {
                // A second operation inside the first one's wait.
                nestedResult = 1;
                QTest::mouseClick(Control<QPushButton>(&screen, "btnFetch"), Qt::LeftButton);
                operatingAfterNested = devs.IsOperating();
                nestedResult = 2;
            }
        });
        probe.start();
        QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);
        probe.stop();

        QVERIFY(sampled);
        QVERIFY(operating);
        QVERIFY(buttonDisabled);
        QCOMPARE(nestedResult, 2);
        QVERIFY(operatingAfterNested); // the outer update still runs
        QVERIFY(!devs.IsOperating());
        QVERIFY(Control<QPushButton>(&screen, "btnUpdate")->isEnabled());
        for (const SelectedDev& d : devs.Entries())
            QCOMPARE(d.status, std::string("OK"));
        QVERIFY(sim.MaxConcurrentRequests() <= JobQueue::kWorkerCount);
        QVERIFY(sim.MaxConcurrentRequests() >= 2);
    }

    void refusesEmptyList()
    {
        SelectedDevs devs;
        RecordingMessageSink listMessages;
        devs.SetMessageSink(&listMessages);
        TfrmDeviceConfig screen(devs, *queue, nullptr);
        QTest::mouseClick(Control<QPushButton>(&screen, "btnUpdate"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(&screen, "btnFetch"), Qt::LeftButton);
        QCOMPARE(listMessages.messages.size(), size_t(2));
        QCOMPARE(listMessages.messages[0].caption, std::string("Selected devices"));
        QVERIFY(!devs.IsOperating());
    }
};

QTEST_MAIN(TestDeviceConfig)
#include "tst_DeviceConfig.moc"
