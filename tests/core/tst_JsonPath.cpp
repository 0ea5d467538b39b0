#include "jsondoc/JsonPath.h"

#include <json/reader.h>
#include <json/writer.h>

#include <QTest>

#include <memory>

namespace {

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

QByteArray Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return QByteArray::fromStdString(Json::writeString(builder, value));
}

} // namespace

class TestJsonPath : public QObject
{
    Q_OBJECT

private slots:
    void write()
    {
        QCOMPARE(JsonPathElement(JsonPathMember(JsonPathMember("", "audio"), "zones"), 2), "audio.zones[2]");
        QCOMPARE(JsonPathMember("audio.zones[2]", "volume"), "audio.zones[2].volume");
        QCOMPARE(JsonPathElement("", 0), "[0]");
        QCOMPARE(JsonPathMember("a", "b.c"), "a[\"b.c\"]");
        QCOMPARE(JsonPathMember("", ""), "[\"\"]");
        QCOMPARE(JsonPathMember("a", "say \"hi\""), "a[\"say \\\"hi\\\"\"]");
        QCOMPARE(JsonPathMember("a", "Größe"), "a.Größe");
    }

    void set_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("after");
        const int set = int(JsonPathSet::Set);
        QTest::newRow("member") << QByteArray(R"({"audio":{"volume":60}})") << QByteArray("audio.volume")
                                << set << QByteArray(R"({"audio":{"volume":7}})");
        QTest::newRow("element's member") << QByteArray(R"({"z":[{"v":1},{"v":2}]})") << QByteArray("z[1].v")
                                          << set << QByteArray(R"({"z":[{"v":1},{"v":7}]})");
        QTest::newRow("missing members are made")
            << QByteArray("{}") << QByteArray("a.b") << set << QByteArray(R"({"a":{"b":7}})");
        QTest::newRow("null root becomes an object")
            << QByteArray("null") << QByteArray("a") << set << QByteArray(R"({"a":7})");
        QTest::newRow("element past the last")
            << QByteArray("[1]") << QByteArray("[1]") << set << QByteArray("[1,7]");
        QTest::newRow("quoted name") << QByteArray(R"({"b.c":1})") << QByteArray(R"(["b.c"])") << set
                                     << QByteArray(R"({"b.c":7})");
        QTest::newRow("two past the last") << QByteArray("[1]") << QByteArray("[2]")
                                           << int(JsonPathSet::IndexOutOfRange) << QByteArray("[1]");
        QTest::newRow("member of a number") << QByteArray(R"({"a":1})") << QByteArray("a.b")
                                            << int(JsonPathSet::NotContainer) << QByteArray(R"({"a":1})");
        QTest::newRow("element of an object") << QByteArray(R"({"a":{}})") << QByteArray("a[0]")
                                              << int(JsonPathSet::NotContainer) << QByteArray(R"({"a":{}})");
        for (const char* bad : {"", "a..b", ".a", "a.", "a[", "a[x]", "a[1", "a[\"x]", "a]b"})
            QTest::newRow(qPrintable(QStringLiteral("bad: ") + QString::fromLatin1(bad)))
                << QByteArray("{}") << QByteArray(bad) << int(JsonPathSet::BadPath) << QByteArray("{}");
    }
    void set()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, path);
        QFETCH(int, result);
        QFETCH(QByteArray, after);
        Json::Value root = Parse(document.toStdString());
        QCOMPARE(int(SetJsonPath(root, path.toStdString(), Json::Value(7))), result);
        QCOMPARE(Compact(root), after);
    }
};

QTEST_GUILESS_MAIN(TestJsonPath)
#include "tst_JsonPath.moc"
