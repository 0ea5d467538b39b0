#include "site/SiteComparison.h"

#include <QTest>

namespace {

using Config = SiteComparison::DeviceConfig;

// One line per shown row: the path, then each cell ("-" missing, "*" after an uncommon one).
QByteArrayList Describe(const SiteComparison& comparison, bool all)
{
    QByteArrayList lines;
    for (const SiteComparison::Row* row : comparison.Shown(all)) {
        std::string line = row->path + ":";
        for (const SiteComparison::Cell& cell : row->cells)
            line += " " + (cell.present ? cell.value : std::string("-")) + (cell.uncommon ? "*" : "");
        lines << QByteArray::fromStdString(line);
    }
    return lines;
}

Config Fetched(const char* text, const char* firmware = "2.1")
{
    return {firmware, true, text};
}

} // namespace

class TestSiteComparison : public QObject
{
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<QList<Config>>("devices");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QByteArrayList>("rows");
        const QList<Config> three = {Fetched(R"({"audio":{"volume":60},"name":"a"})"),
                                     Fetched(R"({"audio":{"volume":60},"name":"b"})"),
                                     Fetched(R"({"audio":{"volume":40},"name":"c"})", "2.2")};
        // A cell stands out where it differs from a value more common than every other; each device
        // with its own name, or two devices that differ, have no such value.
        QTest::newRow("only where devices differ; the most common value is not marked")
            << three << false
            << QByteArrayList{"FW: 2.1 2.1 2.2*", "audio.volume: 60 60 40*", R"(name: "a" "b" "c")"};
        QTest::newRow("show all") << three << true
                                  << QByteArrayList{"FW: 2.1 2.1 2.2*", "audio.volume: 60 60 40*",
                                                    R"(name: "a" "b" "c")"};
        QTest::newRow("equal devices show only the firmware row")
            << QList<Config>{Fetched(R"({"a":[1,2]})"), Fetched(R"({"a":[1,2]})")} << false
            << QByteArrayList{"FW: 2.1 2.1"};
        QTest::newRow("every leaf with show all, empty containers are leaves")
            << QList<Config>{Fetched(R"({"a":[1,{}],"b":{"c":null,"d":[]}})")} << true
            << QByteArrayList{"FW: 2.1", "a[0]: 1", "a[1]: {}", "b.c: null", "b.d: []"};
        QTest::newRow("a key one device lacks")
            << QList<Config>{Fetched(R"({"a":1,"b":2})"), Fetched(R"({"a":1})")} << false
            << QByteArrayList{"FW: 2.1 2.1", "b: 2 -"};
        QTest::newRow("a type difference is a difference")
            << QList<Config>{Fetched(R"({"v":60})"), Fetched(R"({"v":"60"})"), Fetched(R"({"v":{"x":1}})")}
            << false << QByteArrayList{"FW: 2.1 2.1 2.1", R"(v: 60 "60" {...})", "v.x: - - 1*"};
        QTest::newRow("arrays of different length")
            << QList<Config>{Fetched(R"({"z":[1,2,3]})"), Fetched(R"({"z":[1,2]})"),
                             Fetched(R"({"z":[1,5]})")}
            << false << QByteArrayList{"FW: 2.1 2.1 2.1", "z[1]: 2 2 5*", "z[2]: 3* - -"};
        QTest::newRow("a device that failed takes no part")
            << QList<Config>{Fetched(R"({"a":1})"), Config{"", false, ""}, Fetched(R"({"a":2})", "")} << false
            << QByteArrayList{"FW: 2.1 - -", "a: 1 - 2"};
        QTest::newRow("two values as common as each other")
            << QList<Config>{Fetched(R"({"a":1})"), Fetched(R"({"a":2})"), Fetched(R"({"a":2})"),
                             Fetched(R"({"a":1})")}
            << false << QByteArrayList{"FW: 2.1 2.1 2.1 2.1", "a: 1 2 2 1"};
        QTest::newRow("values as compact JSON, however the text writes them")
            << QList<Config>{Fetched(
                                 R"({"s":"a\u00e9\/\n\u0001","r":1.10,"z":-0,"e":100.0,"b":[ ],"o":{ }})"),
                             Fetched("{\"s\":\"a\xc3\xa9/\\n\\u0001\", \"r\":1.1, \"z\":0, \"e\":1e2, "
                                     "\"b\":[], \"o\":{}}\n"
                                     "// a comment, as hand-edited files have")}
            << true
            << QByteArrayList{"FW: 2.1 2.1",
                              "b: [] []",
                              "e: 100.0 100.0",
                              "o: {} {}",
                              "r: 1.1000000000000001 1.1000000000000001",
                              "s: \"a\xc3\xa9/\\n\\u0001\" \"a\xc3\xa9/\\n\\u0001\"",
                              "z: 0 0"};
        QTest::newRow("names that need quoting")
            << QList<Config>{Fetched(R"({"a.b":1,"":2})"), Fetched(R"({"a.b":3,"":2})")} << false
            << QByteArrayList{"FW: 2.1 2.1", R"(["a.b"]: 1 3)"};
    }
    void compare()
    {
        QFETCH(QList<Config>, devices);
        QFETCH(bool, all);
        QFETCH(QByteArrayList, rows);
        const SiteComparison comparison(std::vector<Config>(devices.begin(), devices.end()));
        QCOMPARE(Describe(comparison, all), rows);
        QCOMPARE(comparison.DeviceCount(), size_t(devices.size()));
    }

    void textThatIsNotJson()
    {
        const SiteComparison comparison({Fetched(R"({"a":1})"), Fetched("<html>401</html>")});
        QCOMPARE(comparison.Unreadable(), std::vector<size_t>{1});
        QCOMPARE(Describe(comparison, true), (QByteArrayList{"FW: 2.1 2.1", "a: 1 -"}));
    }
};

QTEST_GUILESS_MAIN(TestSiteComparison)
#include "tst_SiteComparison.moc"
