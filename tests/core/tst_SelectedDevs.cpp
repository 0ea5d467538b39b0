#include "RecordingMessageSink.h"
#include "SetOutcome.h"
#include "devices/SelectedDevs.h"
#include "devices/SelectedDevsListener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

SelectedDev Dev(const std::string& ip, const std::string& port, const std::string& password = "sesam")
{
    SelectedDev d;
    d.devInfo.ip = ip;
    d.devInfo.httpPort = port;
    d.password = password;
    return d;
}

// "ip:port user/password" per entry, enough to tell entries and their order apart.
QStringList Describe(const SelectedDevs& list)
{
    QStringList out;
    for (const SelectedDev& d : list.Entries())
        out << QString::fromStdString(d.devInfo.ip + ":" + d.devInfo.httpPort + " " + d.user + "/" +
                                      d.password);
    return out;
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EventLog : public SelectedDevsListener
{
public:
    void DevsAboutToBeReset() override { events << QStringLiteral("reset?"); }
    void DevsReset() override { events << QStringLiteral("reset"); }
    void DevsAboutToBeInserted(int first, int last) override
    {
        events << QStringLiteral("insert? %1-%2").arg(first).arg(last);
    }
    void DevsInserted() override { events << QStringLiteral("insert"); }
    void DevsAboutToBeRemoved(int first, int last) override
    {
        events << QStringLiteral("remove? %1-%2").arg(first).arg(last);
    }
    void DevsRemoved() override { events << QStringLiteral("remove"); }
    void DevsChanged(int first, int last) override
    {
        events << QStringLiteral("changed %1-%2").arg(first).arg(last);
    }
    QStringList events;
};

const char* const kNoDevice =
    "No device is selected.\nAdd device(s) from list of found devices\nor use IP/port entered manually";

} // namespace

class TestSelectedDevs : public QObject
{
    Q_OBJECT
private slots:
    void validate_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");

        QTest::newRow("empty list") << QStringList() << -1 << QString::fromLatin1(kNoDevice) << false;
        QTest::newRow("abc second") << QStringList{QStringLiteral("80"), QStringLiteral("abc"),
                                                   QStringLiteral("0")}
                                    << -2 << QStringLiteral("Invalid port (abc) for selected device #2")
                                    << true;
        QTest::newRow("0") << QStringList{QStringLiteral("0")} << -2
                           << QStringLiteral("Invalid port (0) for selected device #1") << true;
        QTest::newRow("65536") << QStringList{QStringLiteral("65536")} << -2
                               << QStringLiteral("Invalid port (65536) for selected device #1") << true;
        QTest::newRow("empty text") << QStringList{QStringLiteral("")} << -2
                                    << QStringLiteral("Invalid port () for selected device #1") << true;
        QTest::newRow("spaces") << QStringList{QStringLiteral(" 80")} << -2
                                << QStringLiteral("Invalid port ( 80) for selected device #1") << true;
        QTest::newRow("beyond int") << QStringList{QStringLiteral("4294967376")} << -2
                                    << QStringLiteral("Invalid port (4294967376) for selected device #1")
                                    << true;
        QTest::newRow("65535 and 080")
            << QStringList{QStringLiteral("65535"), QStringLiteral("080"), QStringLiteral("1")} << 0
            << QString() << false;
    }
    void validate()
    {
        QFETCH(QStringList, ports);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(bool, warning);

        RecordingMessageSink sink;
        SelectedDevs list(&sink);
        for (int i = 0; i < ports.size(); ++i)
            list.Add(Dev("192.168.1." + std::to_string(i + 1), ports[i].toStdString()));

        QCOMPARE(list.Validate(), result);
        if (message.isEmpty()) {
            QVERIFY(sink.messages.empty());
            return;
        }
        QCOMPARE(sink.messages.size(), size_t(1));
        QCOMPARE(sink.messages[0].caption, std::string("Selected devices"));
        QCOMPARE(sink.messages[0].text, message.toStdString());
        QCOMPARE(sink.messages[0].icon, warning ? MessageIcon::Warning : MessageIcon::Information);
    }

    void addRefusesSameAddressAndPort()
    {
        RecordingMessageSink sink;
        SelectedDevs list(&sink);
        EventLog log;
        list.AddListener(&log);

        QCOMPARE(list.Add(Dev("192.168.1.5", "80")), 0);
        QCOMPARE(list.Add(Dev("192.168.1.5", "80", "other")), -1);
        QCOMPARE(list.Add(Dev("192.168.1.5", "8080")), 0);
        QCOMPARE(list.Add(Dev("192.168.1.5", "080")), 0);
        QCOMPARE(list.Add(Dev("192.168.001.5", "80")), 0);

        QCOMPARE(Describe(list), (QStringList{QStringLiteral("192.168.1.5:80 admin/sesam"),
                                              QStringLiteral("192.168.1.5:8080 admin/sesam"),
                                              QStringLiteral("192.168.1.5:080 admin/sesam"),
                                              QStringLiteral("192.168.001.5:80 admin/sesam")}));
        QCOMPARE(sink.messages.size(), size_t(1));
        QCOMPARE(sink.messages[0].caption, std::string("Selected devices"));
        QCOMPARE(sink.messages[0].text, std::string("Device 192.168.1.5:80 is already added to list"));
        QCOMPARE(sink.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(log.events.first(), QStringLiteral("insert? 0-0"));
        QCOMPARE(log.events.last(), QStringLiteral("insert"));
        QCOMPARE(log.events.size(), 8);
        list.RemoveListener(&log);
    }

    void foundDeviceGetsPortAndPassword_data()
    {
        QTest::addColumn<QString>("reportedPort");
        QTest::addColumn<QString>("port");
        QTest::newRow("no port") << QString() << QStringLiteral("80");
        QTest::newRow("8080") << QStringLiteral("8080") << QStringLiteral("8080");
    }
    void foundDeviceGetsPortAndPassword()
    {
        QFETCH(QString, reportedPort);
        QFETCH(QString, port);
        DevInfo info;
        info.ip = "10.0.0.7";
        info.serialNumber = "S1";
        info.cpuSerial = "C1";
        info.httpPort = reportedPort.toStdString();

        const SelectedDev dev = SelectedDev::FromFound(info, "site-secret");
        QCOMPARE(dev.devInfo.httpPort, port.toStdString());
        QCOMPARE(dev.devInfo.serialNumber, std::string("S1"));
        QCOMPARE(dev.devInfo.cpuSerial, std::string("C1"));
        QCOMPARE(dev.user, std::string("admin"));
        QCOMPARE(dev.password, std::string("site-secret"));
    }

    void removeWalksFromTheEnd()
    {
        SelectedDevs list;
        for (int i = 1; i <= 5; ++i)
            list.Add(Dev("10.0.0." + std::to_string(i), "80"));
        EventLog log;
        list.AddListener(&log);

        list.Remove({0, 3, 2, 3, 7, -1});

        QCOMPARE(Describe(list), (QStringList{QStringLiteral("10.0.0.2:80 admin/sesam"),
                                              QStringLiteral("10.0.0.5:80 admin/sesam")}));
        QCOMPARE(log.events, (QStringList{QStringLiteral("remove? 3-3"), QStringLiteral("remove"),
                                          QStringLiteral("remove? 2-2"), QStringLiteral("remove"),
                                          QStringLiteral("remove? 0-0"), QStringLiteral("remove")}));

        list.Clear();
        QVERIFY(list.Empty());
        QCOMPARE(log.events.mid(6), (QStringList{QStringLiteral("reset?"), QStringLiteral("reset")}));
        list.RemoveListener(&log);
    }

    // The list's entries compared with the device list file last loaded or saved.
    void unsavedChanges()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath(QStringLiteral("list.json")).toStdString();
        SelectedDevs list;
        QVERIFY(!list.HasUnsavedChanges()); // an empty list loses nothing
        list.Add(Dev("10.0.0.1", "80"));
        QVERIFY(list.HasUnsavedChanges());
        QCOMPARE(list.SaveToFile(file), SelectedDevs::kListSaved);
        QVERIFY(!list.HasUnsavedChanges());
        SetOutcome(list, 0, SelectedDev::kResultOk, "OK"); // results are no part of the file
        QVERIFY(!list.HasUnsavedChanges());
        QCOMPARE(list.SetPassword({0}, "other"), SelectedDevs::kListChanged);
        QVERIFY(list.HasUnsavedChanges());
        QCOMPARE(list.LoadFromFile(file), SelectedDevs::kListLoaded);
        QVERIFY(!list.HasUnsavedChanges());
        SetOutcome(list, 0, SelectedDev::kResultOk, "OK");
        QCOMPARE(list.RemoveSucceeded(), size_t(1));
        QVERIFY(list.HasUnsavedChanges());
        QVERIFY(list.Empty());
    }

    void writtenFile_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty list") << false << QByteArray("{\n   \"Devs\" : null\n}\n");
        QTest::newRow("one device") << true
                                    << QByteArray("{\n"
                                                  "   \"Devs\" : [\n"
                                                  "      {\n"
                                                  "         \"DevInfo\" : {\n"
                                                  "            \"MAC\" : \"00:11:22:33:44:55\",\n"
                                                  "            \"appVersion\" : \"2.1\",\n"
                                                  "            \"buildTimestamp\" : \"2024-01-02\",\n"
                                                  "            \"buildType\" : \"release\",\n"
                                                  "            \"description\" : \"Hall \\\"A\\\"\",\n"
                                                  "            \"devName\" : \"Speaker\",\n"
                                                  "            \"httpPort\" : \"8080\",\n"
                                                  "            \"ip\" : \"10.0.0.7\",\n"
                                                  "            \"serialNumber\" : \"SN1\"\n"
                                                  "         },\n"
                                                  "         \"Password\" : \"pw\",\n"
                                                  "         \"User\" : \"root\"\n"
                                                  "      }\n"
                                                  "   ]\n"
                                                  "}\n");
    }
    void writtenFile()
    {
        QFETCH(bool, withDevice);
        QFETCH(QByteArray, text);
        SelectedDevs list;
        if (withDevice) {
            SelectedDev d = Dev("10.0.0.7", "8080", "pw");
            d.user = "root";
            d.devInfo.MAC = "00:11:22:33:44:55";
            d.devInfo.appVersion = "2.1";
            d.devInfo.buildTimestamp = "2024-01-02";
            d.devInfo.buildType = "release";
            d.devInfo.description = "Hall \"A\"";
            d.devInfo.devName = "Speaker";
            d.devInfo.serialNumber = "SN1";
            d.devInfo.cpuSerial = "not kept";
            d.result = -1;
            d.status = "ERROR";
            list.Add(d);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.json"));
        // An earlier, world-readable file is replaced by one only the owner can read.
        WriteFile(path, "old");
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

        QCOMPARE(list.SaveToFile(path.toStdString()), 0);
        QCOMPARE(ReadFile(path), text);
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("list.json")});
    }

    void unwritableFileFails()
    {
        SelectedDevs list;
        list.Add(Dev("10.0.0.1", "80"));
        QTemporaryDir dir;
        QCOMPARE(list.SaveToFile(dir.filePath(QStringLiteral("missing/list.json")).toStdString()), 1);
        QCOMPARE(list.SaveToFile(dir.path().toStdString()), 1);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("entries");

        const QStringList before{QStringLiteral("1.1.1.1:80 admin/sesam"),
                                 QStringLiteral("1.1.1.2:80 admin/sesam"),
                                 QStringLiteral("1.1.1.3:80 admin/sesam")};

        QTest::newRow("defaults for User and Password")
            << QByteArray(R"({"Devs": [{"DevInfo": {"ip": "10.0.0.1", "httpPort": "80"}}]})") << 0
            << QStringList{QStringLiteral("10.0.0.1:80 admin/sesam")};
        QTest::newRow("number port, comment")
            << QByteArray(
                   "// saved by hand\n"
                   R"({"Devs": [{"DevInfo": {"ip": "10.0.0.1", "httpPort": 8080}, "User": "u", "Password": "p"}]})")
            << 0 << QStringList{QStringLiteral("10.0.0.1:8080 u/p")};
        QTest::newRow("duplicates kept")
            << QByteArray(R"({"Devs": [{"DevInfo": {"ip": "10.0.0.1", "httpPort": "80"}},
                                       {"DevInfo": {"ip": "10.0.0.1", "httpPort": "80"}}]})")
            << 0
            << QStringList{QStringLiteral("10.0.0.1:80 admin/sesam"),
                           QStringLiteral("10.0.0.1:80 admin/sesam")};
        QTest::newRow("empty array") << QByteArray(R"({"Devs": []})") << 0 << QStringList();

        QTest::newRow("missing file") << QByteArray() << 2 << before;
        QTest::newRow("not JSON") << QByteArray("{\"Devs\": [") << 2 << before;
        QTest::newRow("Devs null, as saved for an empty list")
            << QByteArray("{\"Devs\": null}") << 2 << before;
        QTest::newRow("no Devs") << QByteArray("{\"devs\": []}") << 2 << before;
        QTest::newRow("top level array") << QByteArray("[{\"Devs\": []}]") << 2 << before;
        QTest::newRow("element a string")
            << QByteArray(R"({"Devs": [{"DevInfo": {"ip": "10.0.0.1"}}, "10.0.0.2"]})") << 2 << before;
        QTest::newRow("DevInfo a string")
            << QByteArray(R"({"Devs": [{"DevInfo": "10.0.0.1"}]})") << 2 << before;
        QTest::newRow("ip an object") << QByteArray(R"({"Devs": [{"DevInfo": {"ip": {}}}]})") << 2 << before;
        QTest::newRow("nested deeper than the reader allows")
            << "{\"Devs\": [" + QByteArray(5000, '[') + QByteArray(5000, ']') + "]}" << 2 << before;
        QTest::newRow("Password an array")
            << QByteArray(R"({"Devs": [{"DevInfo": {"ip": "10.0.0.1"}}, {"Password": ["x"]}]})") << 2
            << before;
    }
    void load()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(QStringList, entries);

        SelectedDevs list;
        for (int i = 1; i <= 3; ++i)
            list.Add(Dev("1.1.1." + std::to_string(i), "80"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.json"));
        if (!text.isEmpty())
            WriteFile(path, text);
        EventLog log;
        list.AddListener(&log);

        QCOMPARE(list.LoadFromFile(path.toStdString()), result);
        QCOMPARE(Describe(list), entries);
        QCOMPARE(log.events, result == 0 ? (QStringList{QStringLiteral("reset?"), QStringLiteral("reset")})
                                         : QStringList());
        list.RemoveListener(&log);
    }

    // An operation's results are the only field changes besides passwords; each is announced with
    // its rows, and nothing else of the list is touched.
    void fieldChangesAnnounceTheirRows()
    {
        SelectedDevs list;
        for (int i = 1; i <= 3; ++i)
            list.Add(Dev("10.0.0." + std::to_string(i), "80"));
        EventLog log;
        list.AddListener(&log);
        {
            SelectedDevs::OperationLease lease(list);
            lease.ClearStatuses(0, 2);
            lease.SetOutcome(1, SelectedDev::kResultFailed, "ERROR - timeout");
            lease.SetOutcome(7, 0, "beyond the end");
        }
        QCOMPARE(list.SetPassword({2, 9}, "new"), SelectedDevs::kListChanged);
        QCOMPARE(log.events, (QStringList{QStringLiteral("changed 0-2"), QStringLiteral("changed 1-1"),
                                          QStringLiteral("changed 2-2")}));
        QCOMPARE(list.At(1).result, int(SelectedDev::kResultFailed));
        QCOMPARE(list.At(1).status, std::string("ERROR - timeout"));
        QCOMPARE(list.At(2).password, std::string("new"));
        list.RemoveListener(&log);
    }

    // While an operation holds the list, every way to change its entries is refused with the one
    // message, nested leases included; after the last lease ends they work again.
    void leaseRefusesEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"Add", "Remove", "Clear", "SetPassword", "RemoveSucceeded", "LoadFromText", "LoadFromFile"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void leaseRefusesEveryChange()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const std::string file = dir.filePath(QStringLiteral("list.json")).toStdString();
        RecordingMessageSink sink;
        SelectedDevs list(&sink);
        list.Add(Dev("10.0.0.1", "80"));
        list.Add(Dev("10.0.0.2", "80"));
        SetOutcome(list, 0, SelectedDev::kResultOk, "OK");
        {
            SelectedDevs other;
            other.Add(Dev("10.0.0.9", "80"));
            QCOMPARE(other.SaveToFile(file), SelectedDevs::kListSaved);
        }
        const auto tryChange = [&]() -> bool {
            if (change == QStringLiteral("Add"))
                return list.Add(Dev("10.0.0.3", "80")) == SelectedDevs::kDevAdded;
            if (change == QStringLiteral("Remove"))
                return list.Remove({1}) == SelectedDevs::kListChanged;
            if (change == QStringLiteral("Clear"))
                return list.Clear() == SelectedDevs::kListChanged;
            if (change == QStringLiteral("SetPassword"))
                return list.SetPassword({0, 1}, "new") == SelectedDevs::kListChanged;
            if (change == QStringLiteral("RemoveSucceeded"))
                return list.RemoveSucceeded() == 1;
            if (change == QStringLiteral("LoadFromText"))
                return list.LoadFromText(R"({"Devs": []})") == SelectedDevs::kListLoaded;
            return list.LoadFromFile(file) == SelectedDevs::kListLoaded;
        };
        const QStringList before = Describe(list);
        EventLog log;
        list.AddListener(&log);
        {
            SelectedDevs::OperationLease outer(list);
            {
                SelectedDevs::OperationLease inner(list);
            }
            QVERIFY(list.IsOperating());
            QVERIFY(!tryChange());
        }
        QCOMPARE(Describe(list), before);
        QVERIFY(log.events.isEmpty());
        QCOMPARE(sink.messages.size(), size_t(1));
        QCOMPARE(sink.messages[0].caption, std::string("LANSCOUT"));
        QCOMPARE(sink.messages[0].text, std::string("Cannot modify device list while operating."));
        QCOMPARE(sink.messages[0].icon, MessageIcon::Information);

        QVERIFY(!list.IsOperating());
        QVERIFY(tryChange());
        QVERIFY(Describe(list) != before);
        list.RemoveListener(&log);
    }

    void roundTrip()
    {
        SelectedDevs list;
        SelectedDev a = Dev("10.0.0.1", "80", "p\"w\\1\n s\xe9same"); // the last is single-byte
        a.devInfo.devName = "K\xc3\xbc"
                            "che";
        a.devInfo.serialNumber = "SN-1";
        a.devInfo.appVersion = "1.0";
        a.devInfo.buildTimestamp = "ts";
        a.devInfo.buildType = "debug";
        a.devInfo.description = "tab\there, caf\xe9 k";
        a.devInfo.MAC = "aa:bb";
        a.user = "service";
        a.devInfo.cpuSerial = "dropped";
        a.result = 3;
        a.status = "ERROR";
        list.Add(a);
        list.Add(Dev("10.0.0.2", "abc", ""));

        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("list.json")).toStdString();
        QCOMPARE(list.SaveToFile(path), 0);
        SelectedDevs loaded;
        QCOMPARE(loaded.LoadFromFile(path), 0);

        QCOMPARE(loaded.Size(), size_t(2));
        a.devInfo.cpuSerial.clear();
        a.result = 0;
        a.status.clear();
        const SelectedDev& b = loaded.At(0);
        QCOMPARE(b.devInfo.ip, a.devInfo.ip);
        QCOMPARE(b.devInfo.devName, a.devInfo.devName);
        QCOMPARE(b.devInfo.serialNumber, a.devInfo.serialNumber);
        QCOMPARE(b.devInfo.appVersion, a.devInfo.appVersion);
        QCOMPARE(b.devInfo.buildTimestamp, a.devInfo.buildTimestamp);
        QCOMPARE(b.devInfo.buildType, a.devInfo.buildType);
        QCOMPARE(b.devInfo.description, a.devInfo.description);
        QCOMPARE(b.devInfo.httpPort, a.devInfo.httpPort);
        QCOMPARE(b.devInfo.cpuSerial, a.devInfo.cpuSerial);
        QCOMPARE(b.devInfo.MAC, a.devInfo.MAC);
        QCOMPARE(b.user, a.user);
        QCOMPARE(b.password, a.password);
        QCOMPARE(b.result, 0);
        QCOMPARE(b.status, std::string());
        QCOMPARE(Describe(loaded).at(1), QStringLiteral("10.0.0.2:abc admin/"));
    }
};

QTEST_GUILESS_MAIN(TestSelectedDevs)
#include "tst_SelectedDevs.moc"
