#include "site/JsonMergePatch.h"

#include <QTest>

namespace {

// The text without the blanks and line breaks between tokens (the cases have none in strings).
QByteArray Tight(const std::string& text)
{
    QByteArray tight;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\r')
            tight += c;
    return tight;
}

} // namespace

class TestJsonMergePatch : public QObject
{
    Q_OBJECT

private slots:
    void merge_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("result");
        // The examples every merge patch must give (RFC 7396, appendix A).
        QTest::newRow("A1") << QByteArray(R"({"a":"b"})") << QByteArray(R"({"a":"c"})")
                            << QByteArray(R"({"a":"c"})");
        QTest::newRow("A2") << QByteArray(R"({"a":"b"})") << QByteArray(R"({"b":"c"})")
                            << QByteArray(R"({"a":"b","b":"c"})");
        QTest::newRow("A3") << QByteArray(R"({"a":"b"})") << QByteArray(R"({"a":null})") << QByteArray("{}");
        QTest::newRow("A4") << QByteArray(R"({"a":"b","b":"c"})") << QByteArray(R"({"a":null})")
                            << QByteArray(R"({"b":"c"})");
        QTest::newRow("A5") << QByteArray(R"({"a":["b"]})") << QByteArray(R"({"a":"c"})")
                            << QByteArray(R"({"a":"c"})");
        QTest::newRow("A6") << QByteArray(R"({"a":"c"})") << QByteArray(R"({"a":["b"]})")
                            << QByteArray(R"({"a":["b"]})");
        QTest::newRow("A7") << QByteArray(R"({"a":{"b":"c"}})") << QByteArray(R"({"a":{"b":"d","c":null}})")
                            << QByteArray(R"({"a":{"b":"d"}})");
        QTest::newRow("A8") << QByteArray(R"({"a":[{"b":"c"}]})") << QByteArray(R"({"a":[1]})")
                            << QByteArray(R"({"a":[1]})");
        QTest::newRow("A9") << QByteArray(R"(["a","b"])") << QByteArray(R"(["c","d"])")
                            << QByteArray(R"(["c","d"])");
        QTest::newRow("A10") << QByteArray(R"({"a":"b"})") << QByteArray(R"(["c"])")
                             << QByteArray(R"(["c"])");
        QTest::newRow("A11") << QByteArray(R"({"a":"foo"})") << QByteArray("null") << QByteArray("null");
        QTest::newRow("A12") << QByteArray(R"({"a":"foo"})") << QByteArray(R"("bar")")
                             << QByteArray(R"("bar")");
        QTest::newRow("A13") << QByteArray(R"({"e":null})") << QByteArray(R"({"a":1})")
                             << QByteArray(R"({"e":null,"a":1})");
        QTest::newRow("A14") << QByteArray("[1,2]") << QByteArray(R"({"a":"b","c":null})")
                             << QByteArray(R"({"a":"b"})");
        QTest::newRow("A15") << QByteArray("{}") << QByteArray(R"({"a":{"bb":{"ccc":null}}})")
                             << QByteArray(R"({"a":{"bb":{}}})");
        // The device's order and texts.
        QTest::newRow("members keep their order, new ones go last")
            << QByteArray(R"({"z":1,"b":{"y":1,"x":2},"a":2})") << QByteArray(R"({"c":3,"a":5,"b":{"w":0}})")
            << QByteArray(R"({"z":1,"b":{"y":1,"x":2,"w":0},"a":5,"c":3})");
        QTest::newRow("untouched values keep their text")
            << QByteArray(R"({"gain":1.50,"name":"caf\u00e9","v":1})") << QByteArray(R"({"v":2})")
            << QByteArray(R"({"gain":1.50,"name":"caf\u00e9","v":2})");
        QTest::newRow("a key written with an escape is the same member")
            << QByteArray(R"({"a":1})") << QByteArray(R"({"\u0061":2})") << QByteArray(R"({"a":2})");
    }
    void merge()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, result);
        std::string merged;
        QCOMPARE(ApplyMergePatch(target.toStdString(), patch.toStdString(), merged),
                 MergePatchResult::Merged);
        QCOMPARE(Tight(merged), result);
    }

    // A patch that changes nothing leaves the device's text as it is, byte for byte.
    void unchangedKeepsTheBytes()
    {
        const std::string device = "{\r\n  \"audio\":{\"volume\":60},\r\n  \"zones\" : [1, 2]\r\n}";
        for (const char* patch :
             {R"({"audio":{"volume":60}})", R"({"gone":null})", R"({"zones":[1,2]})", "{}"}) {
            std::string merged;
            QCOMPARE(ApplyMergePatch(device, patch, merged), MergePatchResult::Merged);
            QCOMPARE(merged, device);
        }
        std::string merged;
        QCOMPARE(ApplyMergePatch(device, R"({"audio":{"volume":61}})", merged), MergePatchResult::Merged);
        QCOMPARE(merged, std::string("{\n   \"audio\" : {\n      \"volume\" : 61\n   },\n"
                                     "   \"zones\" : [\n      1,\n      2\n   ]\n}\n"));
    }

    void refusesWhatIsNotJson()
    {
        std::string merged = "kept";
        QCOMPARE(ApplyMergePatch("<html>Login</html>", "{}", merged), MergePatchResult::TargetNotJson);
        QCOMPARE(ApplyMergePatch(R"({"a":1})", R"({"a":})", merged), MergePatchResult::PatchNotJson);
        QCOMPARE(ApplyMergePatch(R"({"a":1,"a":2})", "{}", merged), MergePatchResult::TargetNotJson);
        QCOMPARE(ApplyMergePatch("{} // note", "{}", merged), MergePatchResult::TargetNotJson);
        QCOMPARE(merged, std::string("kept"));
    }
};

QTEST_GUILESS_MAIN(TestJsonMergePatch)
#include "tst_JsonMergePatch.moc"
