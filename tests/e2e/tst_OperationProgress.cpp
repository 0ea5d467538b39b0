// An operation over many slow devices: the status line's panel follows it as jobs end, Cancel and Esc
// stop handing out devices, started transfers end as usual, and nothing stays in tmp/.
#include "app/OperationProgressPanel.h"
#include "devices/SelectedDevs.h"
#include "operations/DeviceOperation.h"
#include "operations/TfrmDeviceCommands.h"
#include "transfer/JobQueue.h"

#include "DevSim.h"
#include "FindControl.h"
#include "RecordingMessageSink.h"
#include "TransferTestDirs.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

class TestOperationProgress : public QObject
{
    Q_OBJECT
private slots:
    void progressAndCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc on the tab") << true;
    }
    void progressAndCancel()
    {
        QFETCH(bool, escape);
        constexpr size_t kDevices = 40;
        constexpr size_t kRunning = JobQueue::kWorkerCount;
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        for (size_t i = 0; i < kDevices; ++i) {
            SimDeviceConfig config;
            config.httpFault = SimHttpFault::SlowAnswer;
            config.delayMs = 1500;
            sim.AddDevice(config);
        }
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (size_t i = 0; i < kDevices; ++i) {
            SelectedDev dev;
            dev.devInfo.ip = sim.Ip(i);
            dev.devInfo.httpPort = std::to_string(sim.HttpPort(i));
            dev.password = "sesam";
            QCOMPARE(devs.Add(dev), SelectedDevs::kDevAdded);
        }

        // The tab and the status line's panel in one window, as in the main window.
        JobQueue queue;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        RecordingMessageSink messages;
        TfrmDeviceCommands screen(devs, queue, &messages);
        OperationProgressPanel panel(queue, nullptr);
        layout->addWidget(&screen);
        layout->addWidget(&panel);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(panel.isHidden());

        // What the panel shows while the operation runs; the statuses stay empty until its end.
        QStringList seen;
        QList<int> values;
        bool statusesEmpty = true;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (panel.isHidden())
                return;
            if (seen.isEmpty() || seen.last() != Control<QLabel>(&panel, "lblProgress")->text()) {
                seen << Control<QLabel>(&panel, "lblProgress")->text();
                values << Control<QProgressBar>(&panel, "pbProgress")->value();
            }
            for (const SelectedDev& dev : devs.Entries())
                statusesEmpty = statusesEmpty && dev.status.empty();
        });
        watch.start(20);
        // By then the first 16 devices are running and 24 wait for a worker.
        QTimer::singleShot(400, this, [&] {
            if (escape)
                QTest::keyClick(&screen, Qt::Key_Escape);
            else
                QTest::mouseClick(Control<QPushButton>(&panel, "btnCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(&screen, "btnShutdown"),
                          Qt::LeftButton); // returns when every device has its result
        watch.stop();

        QVERIFY(panel.isHidden());
        QVERIFY(statusesEmpty);
        QVERIFY2(seen.size() >= 2, qPrintable(seen.join(QLatin1Char('|'))));
        QCOMPARE(seen.first(), QStringLiteral("Power off: 0 of 40 devices done"));
        QVERIFY2(seen.contains(QStringLiteral("Power off: 24 of 40 devices done")),
                 qPrintable(seen.join(QLatin1Char('|'))));
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(Control<QProgressBar>(&panel, "pbProgress")->maximum(), 40);
        for (size_t i = 0; i < kDevices; ++i) {
            const SelectedDev& dev = devs.At(i);
            if (i < kRunning) {
                QCOMPARE(dev.result, int(SelectedDev::kResultOk));
                QCOMPARE(dev.status, std::string("OK"));
                QVERIFY(!sim.AuthenticatedRequests(i).empty());
            } else {
                QCOMPARE(dev.result, Job::kCancelled);
                QCOMPARE(dev.status, std::string(kCancelledStatus));
                QVERIFY(sim.Requests(i).empty());
            }
        }
        QVERIFY(messages.messages.empty());
        QVERIFY(!devs.IsOperating());
        const QDir tmp(QString::fromStdString(GetTempDir()));
        QVERIFY(tmp.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());

        // The queue works on: a new press runs on every device again.
        sim.ClearRequests();
        QTimer::singleShot(0, this, [&] { QVERIFY(!panel.isHidden()); });
        QTest::mouseClick(Control<QPushButton>(&screen, "btnShutdown"), Qt::LeftButton);
        for (size_t i = 0; i < kDevices; ++i)
            QCOMPARE(devs.At(i).status, std::string("OK"));
    }
};

QTEST_MAIN(TestOperationProgress)
#include "tst_OperationProgress.moc"
