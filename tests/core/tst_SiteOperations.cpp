#include "devices/SelectedDevs.h"
#include "site/SiteBackup.h"
#include "site/SiteComparison.h"
#include "site/SiteFetch.h"
#include "site/SitePatch.h"
#include "transfer/Device.h"
#include "transfer/JobQueue.h"

#include "DevSim.h"
#include "TransferTestDirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

namespace {

// A selected entry for a simulated device, with a serial number (none when empty); refused: at a
// port where nothing listens.
SelectedDev Entry(const DevSim& sim, const char* serial, size_t device, bool refused = false)
{
    SelectedDev dev;
    dev.devInfo.serialNumber = serial;
    dev.devInfo.ip = sim.Ip(device);
    dev.devInfo.httpPort = refused ? "1" : std::to_string(sim.HttpPort(device));
    dev.devInfo.appVersion = "2.1";
    dev.password = "sesam";
    return dev;
}

} // namespace

class TestSiteOperations : public QObject
{
    Q_OBJECT

private:
    // The device S1 is now where the third was; the second kept its address; S9 is new.
    static void RestoreAfterTheDevicesMoved(DevSim& sim, JobQueue& queue, const std::string& dir,
                                            const std::string& hall, const std::string& desk)
    {
        SelectedDevs moved;
        for (const SelectedDev& dev : {Entry(sim, "S1/..", 2), Entry(sim, "", 1), Entry(sim, "S9", 0)})
            QCOMPARE(moved.Add(dev), SelectedDevs::kDevAdded);
        std::vector<SiteRestoreItem> plan;
        QCOMPARE(PlanSiteRestore(dir, moved, plan), std::string());
        std::vector<SiteConfig> now;
        QVERIFY(FetchSiteConfigs(moved, queue, now));
        PreviewSiteRestore(now, plan);
        QVERIFY(plan[0].found && !plan[0].byAddress && plan[0].changedPaths == 2);
        QVERIFY(plan[1].found && plan[1].byAddress && plan[1].changedPaths == 0);
        QVERIFY(!plan[2].found);

        std::string error;
        QVERIFY(RestoreSite(moved, queue, plan, error));
        QCOMPARE(moved.At(0).status, std::string("OK"));
        QCOMPARE(moved.At(1).status, std::string("OK") + kSiteMatchedByAddressNote);
        QCOMPARE(moved.At(2).result, -1);
        QCOMPARE(moved.At(2).status, std::string(kSiteNoBackupStatus));
        QCOMPARE(sim.Config(2).configJson, hall); // the bytes as they were fetched
        QCOMPARE(sim.Config(1).configJson, desk);
        for (const SimRequest& r : sim.AuthenticatedRequests(0))
            QVERIFY(r.page != "config_update.php");
    }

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
        compared.reserve(configs.size());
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
    // A backup of the site, then a restore after the devices moved: by serial number where the
    // backup has one, else by address and port; a device the backup lacks is not posted to.
    void backupThenRestore()
    {
        TransferTestDirs dirs;
        QVERIFY(dirs.Ok());
        DevSim sim;
        sim.SetDiscoveryEnabled(false);
        const std::string hall = "{\r\n\"name\":\"hall\",\"volume\":60}";
        const std::string desk = R"({"name":"desk","volume":40})";
        for (const std::string& config : {hall, desk, std::string(R"({"name":"new"})")}) {
            SimDeviceConfig cfg;
            cfg.configJson = config;
            sim.AddDevice(cfg);
        }
        QVERIFY(sim.Start());
        const auto entry = [&](const char* serial, size_t device, bool refused = false) {
            return Entry(sim, serial, device, refused);
        };
        SelectedDevs site;
        for (const SelectedDev& dev : {entry("S1/..", 0), entry("", 1), entry("S2", 2, true)})
            QCOMPARE(site.Add(dev), SelectedDevs::kDevAdded);
        JobQueue queue;
        std::vector<SiteConfig> configs;
        QVERIFY(FetchSiteConfigs(site, queue, configs));

        QTemporaryDir out;
        const std::string dir = out.filePath(QStringLiteral("backups/site-1")).toStdString();
        QCOMPARE(SaveSiteBackup(dir, site, configs), std::string());
        const auto mode = [](const std::string& path) {
            struct stat st
            {
            };
            return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
        };
        QCOMPARE(mode(dir), 0700u);
        QCOMPARE(mode(dir + "/site.json"), 0600u);
        const QStringList files = QDir(QString::fromStdString(dir)).entryList(QDir::Files, QDir::Name);
        const QString byAddress =
            QString::fromStdString(sim.Ip(1) + "_" + std::to_string(sim.HttpPort(1)) + ".json");
        QCOMPARE(files, (QStringList{byAddress, QStringLiteral("S1_...json"), QStringLiteral("site.json")}));
        std::vector<SiteBackupEntry> entries;
        QCOMPARE(ReadSiteBackup(dir, entries), std::string());
        QCOMPARE(entries.size(), size_t(3));
        QCOMPARE(entries[0].file, std::string("S1_...json"));
        QCOMPARE(entries[2].file, std::string()); // its fetch failed
        QCOMPARE(entries[2].result, int(kTransferRefused));
        QCOMPARE(entries[0].firmware, std::string("2.1"));
        QCOMPARE(entries[0].fetchedAt, configs[0].fetchedAt);
        QVERIFY(SaveSiteBackup(dir, site, configs).find("exists already") != std::string::npos);

        RestoreAfterTheDevicesMoved(sim, queue, dir, hall, desk);
    }

    // A listing that names a file outside its folder is refused.
    void refusesListingsThatLeaveTheFolder()
    {
        QTemporaryDir dir;
        QFile listing(dir.filePath(QStringLiteral("site.json")));
        QVERIFY(listing.open(QIODevice::WriteOnly));
        listing.write(R"({"devices":[{"serialNumber":"S1","file":"../secret.json"}]})");
        listing.close();
        std::vector<SiteBackupEntry> entries;
        QVERIFY(ReadSiteBackup(dir.path().toStdString(), entries).find("outside the folder") !=
                std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestSiteOperations)
#include "tst_SiteOperations.moc"
