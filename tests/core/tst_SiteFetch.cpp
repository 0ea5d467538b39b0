#include "devices/SelectedDevs.h"
#include "site/SiteComparison.h"
#include "site/SiteFetch.h"
#include "site/SitePatch.h"
#include "transfer/Device.h"
#include "transfer/JobQueue.h"

#include "DevSim.h"
#include "TransferTestDirs.h"

#include <QTest>

#include <algorithm>

class TestSiteFetch : public QObject
{
    Q_OBJECT

private slots:
    // Every device's configuration as it sent it, and for the others the reason, side by side.
    void fetchesEveryDevice()
    {
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        const std::string own =
            "{\r\n  \"audio\": {\"volume\": 40},\r\n  \"network\": {\"hostname\": \"hall\"}\r\n}";
        for (int i = 0; i < 4; ++i) {
            SimDeviceConfig cfg;
            if (i == 1)
                cfg.configJson = own;
            if (i == 2)
                cfg.pageReplies["config.php"] = "<html><body>Login</body></html>";
            if (i == 3)
                cfg.password = "other";
            sim.AddDevice(cfg);
        }
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (int i = 0; i < 5; ++i) {
            SelectedDev dev;
            dev.devInfo.ip = sim.Ip(i < 4 ? i : 0);
            dev.devInfo.httpPort = i < 4 ? std::to_string(sim.HttpPort(i)) : "1"; // nothing listens on 1
            dev.password = "sesam";
            QCOMPARE(devs.Add(dev), SelectedDevs::kDevAdded);
        }
        JobQueue queue;
        std::vector<SiteConfig> configs;
        QVERIFY(FetchSiteConfigs(devs, queue, configs));
        QCOMPARE(configs.size(), size_t(5));

        const std::vector<std::pair<int, std::string>> outcomes = {{0, "OK"},
                                                                   {0, "OK"},
                                                                   {-1, kSiteReplyNotJsonStatus},
                                                                   {kTransferEmptyReply, "ERROR"},
                                                                   {kTransferRefused, "ERROR"}};
        for (size_t i = 0; i < 5; ++i) {
            QCOMPARE(devs.At(i).result, outcomes[i].first);
            QCOMPARE(devs.At(i).status, outcomes[i].second);
            QCOMPARE(configs[i].fetched, i < 2);
            QCOMPARE(configs[i].fetchedAt.size(), size_t(20)); // 2026-12-13T19:58:00Z
        }
        QCOMPARE(configs[0].text, SimDeviceConfig::DefaultConfigJson());
        QCOMPARE(configs[1].text, own); // its bytes, CR LF kept
        QVERIFY(!devs.IsOperating());

        std::vector<SiteComparison::DeviceConfig> compared;
        for (const SiteConfig& c : configs)
            compared.push_back({"", c.fetched, c.text});
        const SiteComparison comparison(compared);
        QVERIFY(!comparison.Shown(false).empty());
        const auto volume =
            std::find_if(comparison.Rows().begin(), comparison.Rows().end(),
                         [](const SiteComparison::Row& r) { return r.path == "audio.volume"; });
        QVERIFY(volume != comparison.Rows().end());
        QVERIFY(volume->differs);
    }
    // One setting changed on all: each device gets its own configuration with the change, a device
    // that already has it is not posted to, a device that was not fetched keeps its status.
    void changesOneSettingOnAll()
    {
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        const std::string hall = R"({"audio":{"volume":60},"name":"hall"})";
        const std::string desk = R"({"audio":{"volume":40},"name":"desk"})";
        for (const std::string& config : {hall, desk}) {
            SimDeviceConfig cfg;
            cfg.configJson = config;
            sim.AddDevice(cfg);
        }
        QVERIFY(sim.Start());
        SelectedDevs devs;
        for (int i = 0; i < 3; ++i) {
            SelectedDev dev;
            dev.devInfo.ip = sim.Ip(i < 2 ? i : 0);
            dev.devInfo.httpPort = i < 2 ? std::to_string(sim.HttpPort(i)) : "1";
            dev.password = "sesam";
            QCOMPARE(devs.Add(dev), SelectedDevs::kDevAdded);
        }
        JobQueue queue;
        std::vector<SiteConfig> configs;
        QVERIFY(FetchSiteConfigs(devs, queue, configs));

        std::vector<SitePatchPreview> previews;
        QCOMPARE(PreviewSitePatch(configs, "{\"audio\":", previews), MergePatchResult::PatchNotJson);
        QCOMPARE(PreviewSitePatch(configs, R"({"audio":{"volume":40}})", previews), MergePatchResult::Merged);
        QCOMPARE(previews.size(), size_t(3));
        QCOMPARE(previews[0].changes.size(), size_t(1));
        QCOMPARE(previews[0].changes[0].path, std::string("audio.volume"));
        QCOMPARE(previews[0].changes[0].before, std::string("60"));
        QCOMPARE(previews[0].changes[0].after, std::string("40"));
        QVERIFY(previews[1].merged && previews[1].changes.empty());
        QVERIFY(!previews[2].merged);

        std::string error;
        QVERIFY(ApplySitePatch(devs, queue, previews, error));
        QCOMPARE(devs.At(0).result, 0);
        QCOMPARE(devs.At(0).status, std::string("OK"));
        QCOMPARE(devs.At(1).result, 0);
        QCOMPARE(devs.At(1).status, std::string(kSiteUnchangedStatus));
        QCOMPARE(devs.At(2).result, int(kTransferRefused)); // from the fetch
        QCOMPARE(sim.Config(0).configJson, previews[0].text);
        QCOMPARE(sim.Config(1).configJson, desk);
        for (const SimRequest& r : sim.AuthenticatedRequests(1))
            QVERIFY(r.page != "config_update.php");

        // A list that changed since the fetch is refused.
        devs.Remove({2});
        QVERIFY(!ApplySitePatch(devs, queue, previews, error));
        QCOMPARE(error, std::string(kSiteListChangedText));
    }
};

QTEST_GUILESS_MAIN(TestSiteFetch)
#include "tst_SiteFetch.moc"
