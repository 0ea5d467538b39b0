#include "devices/ResultsExport.h"
#include "devices/SelectedDevs.h"

#include <QStringDecoder>
#include <QTest>

#include <json/json.h>

namespace {

SelectedDev Dev(const std::string& ip, const std::string& port, const std::string& serial,
                const std::string& name, int result, const std::string& status)
{
    SelectedDev d;
    d.devInfo.ip = ip;
    d.devInfo.httpPort = port;
    d.devInfo.serialNumber = serial;
    d.devInfo.devName = name;
    d.result = result;
    d.status = status;
    return d;
}

bool IsUtf8(const std::string& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !utf8.hasError();
}

} // namespace

class TestResultsExport : public QObject
{
    Q_OBJECT
private:
    // What devices report: texts with the characters CSV must quote, UTF-8 and a stray Latin-1 byte,
    // control characters, an upload's reply as status, a device never asked (empty status).
    SelectedDevs list;

private slots:
    void initTestCase()
    {
        for (const SelectedDev& dev : {
                 Dev("192.168.1.250", "80", "SN1", "Hall, left", 0, "OK"),
                 Dev("192.168.1.251", "8080", "SN\"2\"", "Gr\xc3\xbc\xc3\x9f Gott \xe2\x82\xac", -1,
                     "ERROR - error status in JSON, line one\nline two"),
                 Dev("192.168.1.252", "80", "", "Caf\xe9 Bar", 0, "OK\r\n"),
                 Dev("192.168.1.253", "65535", "SN\t4", "\x1b]0;x\x07", 7, ""),
             })
            list.Add(dev);
    }

    void csv()
    {
        const std::string expected =
            "ip,httpPort,serialNumber,devName,result,status\r\n"
            "192.168.1.250,80,SN1,\"Hall, left\",0,OK\r\n"
            "192.168.1.251,8080,\"SN\"\"2\"\"\",Gr\xc3\xbc\xc3\x9f Gott \xe2\x82\xac,-1,"
            "\"ERROR - error status in JSON, line one\\x0aline two\"\r\n"
            "192.168.1.252,80,,Caf\xc3\xa9 Bar,0,OK\r\n"
            "192.168.1.253,65535,SN\\x094,\\x1b]0;x\\x07,7,\r\n";
        const std::string csv = FormatResults(list, ResultsFormat::Csv);
        QCOMPARE(QByteArray::fromStdString(csv), QByteArray::fromStdString(expected));
        QVERIFY(IsUtf8(csv));

        SelectedDevs none;
        QCOMPARE(FormatResults(none, ResultsFormat::Csv),
                 std::string("ip,httpPort,serialNumber,devName,result,status\r\n"));
    }

    void json()
    {
        const std::string text = FormatResults(list, ResultsFormat::Json);
        QVERIFY(IsUtf8(text));
        Json::Value parsed;
        Json::CharReaderBuilder builder;
        builder["failIfExtra"] = true;
        builder["rejectDupKeys"] = true;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        QVERIFY2(reader->parse(text.data(), text.data() + text.size(), &parsed, &errors), errors.c_str());
        QVERIFY(parsed.isArray());
        QCOMPARE(parsed.size(), Json::ArrayIndex{4});
        const char* const names[] = {"Hall, left", "Gr\xc3\xbc\xc3\x9f Gott \xe2\x82\xac", "Caf\xc3\xa9 Bar",
                                     "\x1b]0;x\x07"};
        const char* const statuses[] = {"OK", "ERROR - error status in JSON, line one\nline two", "OK", ""};
        for (Json::ArrayIndex i = 0; i < parsed.size(); ++i) {
            const SelectedDev& dev = list.At(i);
            const Json::Value& object = parsed[i];
            QCOMPARE(object.getMemberNames(), (std::vector<std::string>{"devName", "httpPort", "ip", "result",
                                                                        "serialNumber", "status"}));
            QCOMPARE(object["ip"].asString(), dev.devInfo.ip);
            QCOMPARE(object["httpPort"].asString(), dev.devInfo.httpPort);
            QCOMPARE(object["serialNumber"].asString(), dev.devInfo.serialNumber);
            QCOMPARE(object["devName"].asString(), std::string(names[i]));
            QVERIFY(object["result"].isInt());
            QCOMPARE(object["result"].asInt(), dev.result);
            QCOMPARE(object["status"].asString(), std::string(statuses[i]));
        }

        SelectedDevs none;
        QCOMPARE(FormatResults(none, ResultsFormat::Json), std::string("[]\n"));
    }

    void formatForPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("json");
        QTest::newRow("csv") << QStringLiteral("/home/me/site a.csv") << false;
        QTest::newRow("json") << QStringLiteral("results.json") << true;
        QTest::newRow("upper case") << QStringLiteral("RESULTS.JSON") << true;
        QTest::newRow("mixed case") << QStringLiteral("r.Json") << true;
        QTest::newRow("no extension") << QStringLiteral("results") << false;
        QTest::newRow("json inside") << QStringLiteral("results.json.txt") << false;
        QTest::newRow("only the extension") << QStringLiteral(".json") << true;
        QTest::newRow("shorter than it") << QStringLiteral("json") << false;
    }

    void formatForPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, json);
        QCOMPARE(ResultsFormatForPath(path.toStdString()), json ? ResultsFormat::Json : ResultsFormat::Csv);
    }
};

QTEST_GUILESS_MAIN(TestResultsExport)
#include "tst_ResultsExport.moc"
