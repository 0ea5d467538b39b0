#include "settings/Settings.h"

#include <json/json.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// "group.key" -> value text, for comparing just the fields a case is about.
QMap<QString, QString> Flatten(const Settings& s)
{
    Json::Value root;
    Json::Reader().parse(s.ToStyledText(), root);
    QMap<QString, QString> out;
    for (const auto& group : root.getMemberNames()) {
        const Json::Value& g = root[group];
        if (g.isObject()) {
            for (const auto& key : g.getMemberNames())
                out[QString::fromStdString(group + "." + key)] =
                    QString::fromStdString(Json::FastWriter().write(g[key])).trimmed();
        } else {
            out[QString::fromStdString(group)] =
                QString::fromStdString(Json::FastWriter().write(g)).trimmed();
        }
    }
    return out;
}

const char* kDefaultFile = R"({
   "DefaultDevice" : {
      "IP" : "192.168.1.250",
      "Password" : "sesam",
      "Port" : 80
   },
   "DeviceListDir" : "",
   "Discovery" : {
      "SearchPeriodically" : false
   },
   "GongFile" : "",
   "Logging" : {
      "Flush" : false,
      "LogToFile" : false,
      "MaxFileSize" : 10485760,
      "MaxUiLogLines" : 5000
   },
   "Network" : {
      "BindAddress" : ""
   },
   "SelectedDevs" : [],
   "UpgradeFile" : "",
   "frmMain" : {
      "AlwaysOnTop" : false,
      "AppHeight" : 600,
      "AppPositionX" : 30,
      "AppPositionY" : 30,
      "AppWidth" : 800,
      "Maximized" : false
   }
}
)";

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<int>("expectedResult");
        QTest::addColumn<QByteArrayList>("expected"); // "key=value" pairs that differ from the defaults

        QTest::newRow("no file") << QByteArray() << 2 << QByteArrayList();
        QTest::newRow("not json") << QByteArray("{ nope") << 2 << QByteArrayList();
        QTest::newRow("empty object") << QByteArray("{}") << 0 << QByteArrayList();
        QTest::newRow("null top level") << QByteArray("null") << 0 << QByteArrayList();
        QTest::newRow("only LogToFile") << QByteArray(R"({"Logging": {"LogToFile": true}})") << 0
                                        << QByteArrayList{"Logging.LogToFile=true"};
        QTest::newRow("width too small")
            << QByteArray(R"({"frmMain": {"AppWidth": 100}})") << 0 << QByteArrayList();
        QTest::newRow("height too large")
            << QByteArray(R"({"frmMain": {"AppHeight": 5000}})") << 0 << QByteArrayList();
        QTest::newRow("width 20 over screen is kept, position may go to -20")
            << QByteArray(R"({"frmMain": {"AppWidth": 1940, "AppPositionX": 0}})") << 0
            << QByteArrayList{"frmMain.AppWidth=1940", "frmMain.AppPositionX=-20"};
        QTest::newRow("position pulled onto the screen")
            << QByteArray(R"({"frmMain": {"AppPositionX": 1800, "AppPositionY": 900}})") << 0
            << QByteArrayList{"frmMain.AppPositionX=1120", "frmMain.AppPositionY=448"};
        QTest::newRow("position at the int limit")
            << QByteArray(R"({"frmMain": {"AppPositionX": 2147483647, "AppPositionY": 2147483647}})") << 0
            << QByteArrayList{"frmMain.AppPositionX=1120", "frmMain.AppPositionY=448"};
        QTest::newRow("negative position")
            << QByteArray(R"({"frmMain": {"AppPositionX": -5, "AppPositionY": -7}})") << 0
            << QByteArrayList{"frmMain.AppPositionX=0", "frmMain.AppPositionY=0"};
        QTest::newRow("real width truncates then fails range")
            << QByteArray(R"({"frmMain": {"AppWidth": 1.5, "Maximized": 1}})") << 0
            << QByteArrayList{"frmMain.Maximized=true"};
        QTest::newRow("port 0") << QByteArray(R"({"DefaultDevice": {"Port": 0}})") << 0 << QByteArrayList();
        QTest::newRow("port 65536") << QByteArray(R"({"DefaultDevice": {"Port": 65536}})") << 0
                                    << QByteArrayList();
        QTest::newRow("port 65535") << QByteArray(R"({"DefaultDevice": {"Port": 65535}})") << 0
                                    << QByteArrayList{"DefaultDevice.Port=65535"};
        QTest::newRow("MaxFileSize -5")
            << QByteArray(R"({"Logging": {"MaxFileSize": -5}})") << 0 << QByteArrayList();
        QTest::newRow("MaxFileSize 0") << QByteArray(R"({"Logging": {"MaxFileSize": 0}})") << 0
                                       << QByteArrayList{"Logging.MaxFileSize=0"};
        QTest::newRow("texts and list length")
            << QByteArray("{\"Network\": {\"BindAddress\": \"127.0.0.1\"}, \"SelectedDevs\": [1, {}, null],"
                          " \"GongFile\": \"/x/g.wav\", \"DeviceListDir\": \"/d\", /"
                          "* comment *"
                          "/"
                          " \"DefaultDevice\": {\"IP\": \"10.1.2.3\", \"Password\": \"p\\\"w\"}}")
            << 0
            << QByteArrayList{"Network.BindAddress=\"127.0.0.1\"",
                              "SelectedDevs=[null,null,null]",
                              "GongFile=\"/x/g.wav\"",
                              "DeviceListDir=\"/d\"",
                              "DefaultDevice.IP=\"10.1.2.3\"",
                              "DefaultDevice.Password=\"p\\\"w\""};
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, expectedResult);
        QFETCH(QByteArrayList, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lanscout.cfg"));
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Settings s;
        QCOMPARE(s.Read(path.toStdString(), 1920, 1080), expectedResult);

        QMap<QString, QString> want = Flatten(Settings());
        for (const QByteArray& pair : expected) {
            const qsizetype eq = pair.indexOf('=');
            want[QString::fromUtf8(pair.left(eq))] = QString::fromUtf8(pair.mid(eq + 1));
        }
        QCOMPARE(Flatten(s), want);
    }

    void wrongTypeThrows_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("string width") << QByteArray(R"({"frmMain": {"AppWidth": "wide"}})");
        QTest::newRow("object as text") << QByteArray(R"({"Network": {"BindAddress": {}}})");
        QTest::newRow("array top level") << QByteArray("[1, 2]");
        QTest::newRow("group not an object") << QByteArray(R"({"Logging": 5})");
    }

    void wrongTypeThrows()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.cfg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        Settings s;
        bool threw = false;
        try {
            s.Read(path.toStdString(), 1920, 1080);
        } catch (const Json::Exception& e) {
            threw = std::string(e.what()).size() > 0;
        }
        QVERIFY(threw);
    }

    void writesExactDefaultText()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("lanscout.cfg")).toStdString();
        QCOMPARE(Settings().Write(path), 0);
        QFile f(QString::fromStdString(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(kDefaultFile));
        struct stat st
        {
        };
        QCOMPARE(stat(path.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);                          // it holds the default device password
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
    }

    void roundTripWithNonAsciiPaths()
    {
        QTemporaryDir dir;
        const QString sub = dir.filePath(QStringLiteral("Gerät Ordner"));
        QVERIFY(QDir().mkpath(sub));
        const std::string path = (sub + QStringLiteral("/lanscout.cfg")).toStdString();

        Settings out;
        out.frmMain = {100, 120, 500, 700, true, true};
        out.Logging = {true, true, 0, 12};
        out.Network.BindAddress = "127.0.0.1";
        out.Discovery.SearchPeriodically = true;
        out.DefaultDevice = {"10.0.0.9", 8080, "pässwörd \"x\"\\"};
        out.SelectedDevs.resize(2);
        out.GongFile = "/home/ü/gong é.wav";
        out.UpgradeFile = "/tmp/fw 日本.7z";
        out.DeviceListDir = sub.toStdString() + "/caf\xe9"; // single-byte text stays as it is
        QCOMPARE(out.Write(path), 0);

        Settings in;
        QCOMPARE(in.Read(path, 1920, 1080), 0);
        QCOMPARE(in.ToStyledText(), out.ToStyledText());
        QCOMPARE(in.GongFile, out.GongFile);
        QCOMPARE(in.DeviceListDir, out.DeviceListDir);
    }

    void unwritableFileFails()
    {
        Settings s;
        QCOMPARE(s.Write("/nonexistent-dir/lanscout.cfg"), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_Settings.moc"
