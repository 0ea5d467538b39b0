#include "jsondoc/JsonStyledWriter.h"
#include "jsondoc/JsonTree.h"

#include <QTest>

#include <json/reader.h>
#include <json/writer.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>

namespace {

// One line per node, indented by depth: its caption.
QByteArrayList Dump(const JsonTree& tree)
{
    QByteArrayList lines;
    std::vector<std::pair<const JsonTreeNode*, int>> pending;
    for (size_t i = tree.TopLevelCount(); i > 0; --i)
        pending.emplace_back(tree.TopLevel(i - 1), 0);
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        lines << QByteArray(depth * 2, ' ') + QByteArray::fromStdString(node->Caption());
        for (size_t i = node->ChildCount(); i > 0; --i)
            pending.emplace_back(node->Child(i - 1), depth + 1);
    }
    return lines;
}

// Every node by its path of names ("root/a/[0]").
std::map<QByteArray, const JsonTreeNode*> Nodes(const JsonTree& tree)
{
    std::map<QByteArray, const JsonTreeNode*> nodes;
    std::vector<std::pair<const JsonTreeNode*, QByteArray>> pending;
    for (size_t i = 0; i < tree.TopLevelCount(); ++i)
        pending.emplace_back(tree.TopLevel(i), QByteArray());
    while (!pending.empty()) {
        auto [node, prefix] = pending.back();
        pending.pop_back();
        const QByteArray path = prefix + QByteArray::fromStdString(node->Payload().name);
        nodes.emplace(path, node);
        for (size_t i = 0; i < node->ChildCount(); ++i)
            pending.emplace_back(node->Child(i), path + '/');
    }
    return nodes;
}

JsonNode Payload(uint8_t type, const std::string& name)
{
    JsonNode p;
    p.type = type;
    p.name = name;
    return p;
}

} // namespace

class TestJsonDoc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Real captions follow the C locale's decimal separator; the expectations use a point.
        std::setlocale(LC_NUMERIC, "C");
    }

    void reparseUpdatesInPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QByteArrayList>("tree");
        QTest::addColumn<QByteArrayList>("kept");

        QTest::newRow("same keys, new values keep every node")
            << R"({"a": 1, "b": {"c": "x"}, "d": [true, null]})"
            << R"({"a": 2.5, "b": {"c": "y"}, "d": [false, -7]})"
            << QByteArrayList{"root", "  a: 2.5", "  b", "    c: y", "  d", "    [0]: false", "    [1]: -7"}
            << QByteArrayList{"root", "root/a", "root/b", "root/b/c", "root/d", "root/d/[0]", "root/d/[1]"};
        QTest::newRow("new key appended last though it sorts first")
            << R"({"b": 1, "c": {"y": 1}})"
            << R"({"a": 0, "b": 1, "c": {"x": 2, "y": 1}})"
            << QByteArrayList{"root", "  b: 1", "  c", "    y: 1", "    x: 2", "  a: 0"}
            << QByteArrayList{"root", "root/b", "root/c", "root/c/y"};
        QTest::newRow("removed key gone")
            << R"({"a": 1, "b": [1, 2], "c": 3})"
            << R"({"a": 1, "c": 3})" << QByteArrayList{"root", "  a: 1", "  c: 3"}
            << QByteArrayList{"root", "root/a", "root/c"};
        QTest::newRow("array grows at its end")
            << "[1, 2]"
            << "[1, 2, 3]" << QByteArrayList{"root", "  [0]: 1", "  [1]: 2", "  [2]: 3"}
            << QByteArrayList{"root", "root/[0]", "root/[1]"};
        QTest::newRow("array shrinks from its end")
            << "[1, 2, 3]"
            << "[9]" << QByteArrayList{"root", "  [0]: 9"} << QByteArrayList{"root", "root/[0]"};
        QTest::newRow("array elements reused by position, not content")
            << R"(["a", "b"])"
            << R"(["x", "a", "b"])" << QByteArrayList{"root", "  [0]: x", "  [1]: a", "  [2]: b"}
            << QByteArrayList{"root", "root/[0]", "root/[1]"};
        QTest::newRow("container becomes scalar, children go")
            << R"({"a": {"b": 1}})"
            << R"({"a": "s"})" << QByteArrayList{"root", "  a: s"} << QByteArrayList{"root", "root/a"};
        QTest::newRow("duplicate keys in text, later wins")
            << ""
            << R"({"a": 1, "a": 2})" << QByteArrayList{"root", "  a: 2"} << QByteArrayList{};
        QTest::newRow("single number") << R"({"a": 1})"
                                       << "5" << QByteArrayList{"root: 5"} << QByteArrayList{"root"};
        QTest::newRow("comments") << ""
                                  << "// head\n{ /* a */ \"a\": 1, // tail\n \"b\": null }"
                                  << QByteArrayList{"root", "  a: 1", "  b"} << QByteArrayList{};
        QTest::newRow("blanks and comments after the value")
            << ""
            << "{\"a\": 1} // end\r\n/* more */ \t" << QByteArrayList{"root", "  a: 1"} << QByteArrayList{};
        QTest::newRow("empty object") << R"({"a": 1})"
                                      << "{}" << QByteArrayList{"root"} << QByteArrayList{"root"};
    }

    void reparseUpdatesInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QByteArrayList, tree);
        QFETCH(QByteArrayList, kept);

        JsonTree doc;
        std::string errors;
        if (!before.isEmpty())
            QCOMPARE(doc.ParseText(before.toStdString(), errors), JsonTree::ParseResult::Parsed);
        const auto old = Nodes(doc);

        QCOMPARE(doc.ParseText(after.toStdString(), errors), JsonTree::ParseResult::Parsed);
        QCOMPARE(Dump(doc), tree);
        const auto now = Nodes(doc);
        for (const QByteArray& path : kept) {
            QVERIFY2(old.count(path) && now.count(path), path.constData());
            QVERIFY2(old.at(path) == now.at(path), path.constData());
        }
        for (const auto& [path, node] : now) {
            QVERIFY(!node->Payload().stale);
            if (node->Parent())
                QCOMPARE(node->Parent()->Child(node->Row()), node);
        }
    }

    void reparseReusesFirstOfDuplicateNames()
    {
        // a, x, k0 .. k8, x: enough members that the lookup cannot just scan, "a" is gone from the
        // text, and the second x sits right after the last k.
        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(R"({"a": 0})", errors), JsonTree::ParseResult::Parsed);
        JsonNode x = Payload(JsonInt, "x");
        x.intValue = 1;
        JsonTreeNode* first = doc.AppendChild(doc.Root(), x);
        std::string text = "{";
        for (int k = 0; k < 9; ++k) {
            doc.AppendChild(doc.Root(), Payload(JsonNull, "k" + std::to_string(k)));
            text += "\"k" + std::to_string(k) + "\": null, ";
        }
        x.intValue = 2;
        doc.AppendChild(doc.Root(), x);

        QCOMPARE(doc.ParseText(text + "\"x\": 3}", errors), JsonTree::ParseResult::Parsed);
        QCOMPARE(doc.Root()->ChildCount(), size_t(10));
        QCOMPARE(doc.Root()->Child(0), first);
        QCOMPARE(first->Caption(), std::string("x: 3"));
        QCOMPARE(doc.Root()->Child(9)->Caption(), std::string("k8"));
    }

    void parseErrorLeavesTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing value")
            << R"({"a": })"
            << "* Line 1, Column 7\n  Syntax error: value, object or array expected.\n";
        QTest::newRow("unterminated") << "{\n \"a\": [1,\n"
                                      << "* Line 3, Column 1";
        QTest::newRow("empty") << ""
                               << "* Line 1, Column 1";
        QTest::newRow("nesting too deep") << QString(5000, QLatin1Char('[')) << "stackLimit";
        // Only white space and comments may follow the value; anything else is found where it is.
        const auto extra = [](const char* at) {
            return QString::fromLatin1(at) + QStringLiteral("\n  Extra non-whitespace after JSON value.\n");
        };
        QTest::newRow("text after an object") << "{\"a\": \"}\"} x" << extra("* Line 1, Column 12");
        QTest::newRow("a second value after comments")
            << "[\"]\\\"\", /* ] */ 1] // one\r\n/* two */ [2]" << extra("* Line 2, Column 11");
        QTest::newRow("letters after a keyword") << "truex" << extra("* Line 1, Column 5");
        QTest::newRow("a brace after a number") << " -1.5e3}" << extra("* Line 1, Column 8");
        QTest::newRow("a lone slash after a string") << "\"s\" /" << extra("* Line 1, Column 5");
    }

    void parseErrorLeavesTree()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);

        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(R"({"keep": [1]})", errors), JsonTree::ParseResult::Parsed);
        const auto old = Nodes(doc);

        QVERIFY(doc.ParseText(text.toStdString(), errors) != JsonTree::ParseResult::Parsed);
        QVERIFY2(QString::fromStdString(errors).contains(error), errors.c_str());
        QVERIFY(Nodes(doc) == old);
        QCOMPARE(Dump(doc), (QByteArrayList{"root", "  keep", "    [0]: 1"}));
    }

    void captions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("intValue");
        QTest::addColumn<double>("realValue");
        QTest::addColumn<QString>("stringValue");
        QTest::addColumn<QString>("caption");

        QTest::newRow("null") << int(JsonNull) << qint64(7) << 0.0 << "s"
                              << "n";
        QTest::newRow("array") << int(JsonArray) << qint64(7) << 0.0 << ""
                               << "n";
        QTest::newRow("object") << int(JsonObject) << qint64(7) << 0.0 << ""
                                << "n";
        QTest::newRow("negative integer") << int(JsonInt) << qint64(-42) << 0.0 << ""
                                          << "n: -42";
        QTest::newRow("smallest integer") << int(JsonInt) << std::numeric_limits<qint64>::min() << 0.0 << ""
                                          << "n: -9223372036854775808";
        QTest::newRow("unsigned above signed range") << int(JsonUInt) << qint64(-1) << 0.0 << ""
                                                     << "n: 18446744073709551615";
        QTest::newRow("real 15 significant digits") << int(JsonReal) << qint64(0) << 1.0 / 3 << ""
                                                    << "n: 0.333333333333333";
        QTest::newRow("real short") << int(JsonReal) << qint64(0) << 0.1 << ""
                                    << "n: 0.1";
        QTest::newRow("real whole") << int(JsonReal) << qint64(0) << 1234567.0 << ""
                                    << "n: 1234567";
        QTest::newRow("real large") << int(JsonReal) << qint64(0) << 1e21 << ""
                                    << "n: 1e+21";
        QTest::newRow("real rounds to 15 digits") << int(JsonReal) << qint64(0) << 0.1 + 0.2 << ""
                                                  << "n: 0.3";
        QTest::newRow("string without quotes or escapes")
            << int(JsonString) << qint64(0) << 0.0 << "say \"hi\"\\\n"
            << "n: say \"hi\"\\\n";
        QTest::newRow("empty string") << int(JsonString) << qint64(0) << 0.0 << ""
                                      << "n: ";
    }

    void captions()
    {
        QFETCH(int, type);
        QFETCH(qint64, intValue);
        QFETCH(double, realValue);
        QFETCH(QString, stringValue);
        QFETCH(QString, caption);

        JsonNode p = Payload(static_cast<uint8_t>(type), "n");
        p.intValue = intValue;
        p.realValue = realValue;
        p.stringValue = stringValue.toStdString();
        QCOMPARE(QString::fromStdString(NodeCaption(p)), caption);
    }

    void booleanCaptions()
    {
        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(R"({"on": true, "off": false})", errors), JsonTree::ParseResult::Parsed);
        QCOMPARE(Dump(doc), (QByteArrayList{"root", "  off: false", "  on: true"}));
    }

    void captionFollowsPayloadOnlyOnRefresh()
    {
        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(R"({"a": 1})", errors), JsonTree::ParseResult::Parsed);
        JsonTreeNode* a = doc.Root()->Child(0);
        a->EditPayload().type = JsonReal;
        a->EditPayload().realValue = 2.5;
        QCOMPARE(a->Caption(), std::string("a: 1"));
        doc.RefreshCaption(a);
        QCOMPARE(a->Caption(), std::string("a: 2.5"));
    }

    void renumberArray()
    {
        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(R"({"arr": [10, 11, 12], "obj": {"k": 1}})", errors),
                 JsonTree::ParseResult::Parsed);
        JsonTreeNode* arr = doc.Root()->Child(0);
        doc.DeleteNode(arr->Child(0));
        doc.RenumberArray(arr);
        doc.RenumberArray(doc.Root()->Child(1)); // not an array: untouched
        doc.RenumberArray(nullptr);
        QCOMPARE(Dump(doc),
                 (QByteArrayList{"root", "  arr", "    [0]: 11", "    [1]: 12", "  obj", "    k: 1"}));
    }

    void styledText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("styled");
        QTest::newRow("keys in byte order whatever the tree order")
            << R"({"b": 1, "B": 0})"
            << R"({"a": [3, 1], "b": 1, "B": 0, "_": {}})"
            << "{\n   \"B\" : 0,\n   \"_\" : {},\n   \"a\" : [ 3, 1 ],\n   \"b\" : 1\n}\n";
        QTest::newRow("empty object") << ""
                                      << "{}"
                                      << "{}\n";
        QTest::newRow("scalar document") << ""
                                         << "5"
                                         << "5\n";
    }

    void styledText()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, styled);
        JsonTree doc;
        std::string errors;
        if (!before.isEmpty())
            QCOMPARE(doc.ParseText(before.toStdString(), errors), JsonTree::ParseResult::Parsed);
        QCOMPARE(doc.ParseText(after.toStdString(), errors), JsonTree::ParseResult::Parsed);
        QCOMPARE(QString::fromStdString(doc.StyledText()), styled);
    }

    void treeToValueOfEditedTree()
    {
        JsonTree doc;
        QCOMPARE(doc.StyledText(), std::string());

        JsonTreeNode* root = doc.AppendChild(nullptr, Payload(JsonObject, "root"));
        JsonNode x = Payload(JsonInt, "x");
        x.intValue = 1;
        doc.AppendChild(root, x);
        JsonTreeNode* list = doc.AppendChild(root, Payload(JsonArray, "list"));
        doc.AppendChild(list, Payload(JsonString, "zzz"))->EditPayload().stringValue = "first";
        doc.AppendChild(list, Payload(JsonNull, "aaa"));
        x.intValue = 2;
        doc.AppendChild(root, x);
        QCOMPARE(QByteArray::fromStdString(doc.StyledText()),
                 QByteArray("{\n   \"list\" : [ \"first\", null ],\n   \"x\" : 2\n}\n"));

        doc.DeleteNode(root);
        QVERIFY(doc.Empty());
        QCOMPARE(doc.StyledText(), std::string());
    }

    // What the tree writes is what jsoncpp writes for the same document.
    void roundTripMatchesWriter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("all types") << QString::fromUtf8(
            "{\"i\": -3, \"u\": 18446744073709551615, \"big\": 4294967296, \"r\": 0.1, "
            "\"e\": 1e-300, \"w\": 2.0, \"s\": \"tab\\t quote\\\" slash\\\\ \\u00e9 \\u0001\", "
            "\"t\": true, \"f\": false, \"n\": null, \"a\": [[], {}, [1, [2, {\"x\": [3]}]]], "
            "\"o\": {\"\": \"empty key\", \"k\": {\"deep\": [null]}}}");
        QTest::newRow("long array") << QString::fromLatin1("[" + QByteArray("1234567890, ").repeated(20) +
                                                           "0]");
        QTest::newRow("top-level string") << R"("just text")";
        // One line holds at most 73 characters: "[ " + 35 + ", " + 32 + " ]" stays, one more breaks.
        const std::string a33(33, 'a');
        QTest::newRow("flat array of 73 characters")
            << QString::fromStdString("[\"" + a33 + "\", \"" + std::string(30, 'b') + "\"]");
        QTest::newRow("flat array of 74 characters")
            << QString::fromStdString("[\"" + a33 + "\", \"" + std::string(31, 'b') + "\"]");
        QTest::newRow("empty containers stay on the line, filled ones break it")
            << R"({"a": [[], {}, 1], "b": [{}, [0]], "c": [{"k": 1}], "d": [[[]]]})";
        QTest::newRow("NUL in a string and in a key") << R"({"s\u0000t": "x\u0000y", "s": [1, "\u0000"]})";
        QTest::newRow("keys in byte order, non-ASCII last")
            << QString::fromUtf8(R"({"\u00e9": 1, "z": 2, "Z": 3, "": 4, "zz": {"b": [], "a": {}}})");
        QTest::newRow("reals") << R"([0.1, -0.0, 1e300, 123456789012345678, -9223372036854775808, 3.0])";
    }

    void roundTripMatchesWriter()
    {
        QFETCH(QString, text);
        Json::Value value;
        QVERIFY(Json::Reader().parse(text.toStdString(), value, true));
        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(text.toStdString(), errors), JsonTree::ParseResult::Parsed);
        QCOMPARE(doc.StyledText(), Json::StyledWriter().write(value));
        QVERIFY(JsonTree::TreeToValue(*doc.Root()) == value);
    }

    // Texts are bytes: UTF-8 is quoted as jsoncpp quotes it, any other byte goes out unchanged and
    // comes back unchanged; jsoncpp's own writer would garble it and the bytes after it.
    void stringsKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("quoted");
        QTest::newRow("UTF-8, two bytes") << QByteArray("caf\xc3\xa9") << QByteArray("\"caf\\u00e9\"");
        QTest::newRow("UTF-8, four bytes")
            << QByteArray("\xf0\x9f\x94\x8a") << QByteArray("\"\\ud83d\\udd0a\"");
        QTest::newRow("control and DEL")
            << QByteArray("\x01\x1f\x7f") << QByteArray("\"\\u0001\\u001f\x7f\"");
        QTest::newRow("Latin-1 before ASCII") << QByteArray("caf\xe9 k") << QByteArray("\"caf\xe9 k\"");
        QTest::newRow("Latin-1 before a quote") << QByteArray("\xf6\"") << QByteArray("\"\xf6\\\"\"");
        QTest::newRow("Latin-1 at the end") << QByteArray("s\xe9") << QByteArray("\"s\xe9\"");
        QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QByteArray("\"\xc0\xaf\"");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\"\xed\xa0\x80\"");
        QTest::newRow("lone continuation, then UTF-8")
            << QByteArray("\x80\xc3\xa9") << QByteArray("\"\x80\\u00e9\"");
    }

    void stringsKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, quoted);
        const std::string text = bytes.toStdString();
        Json::Value value(Json::objectValue);
        value[text] = text;
        const std::string styled = StyledJsonText(value);
        QCOMPARE(QByteArray::fromStdString(styled),
                 QByteArray("{\n   ") + quoted + QByteArray(" : ") + quoted + QByteArray("\n}\n"));
        Json::Value back;
        std::string errors;
        QCOMPARE(JsonTree::ParseJson(styled, back, errors), JsonTree::ParseResult::Parsed);
        QVERIFY(back == value);
        if (bytes.isValidUtf8())
            QCOMPARE(styled, Json::StyledWriter().write(value));
    }

    void pasteIntoNamedChildUpdatesInPlace()
    {
        // BuildNode under an existing node without marking: members the value does not mention stay.
        JsonTree doc;
        std::string errors;
        QCOMPARE(doc.ParseText(R"({"<add name>": {"keep": 1, "v": [1, 2]}})", errors),
                 JsonTree::ParseResult::Parsed);
        JsonTreeNode* target = doc.Root()->Child(0);
        Json::Value value;
        QVERIFY(Json::Reader().parse(R"({"v": [5], "new": true})", value, true));
        QCOMPARE(doc.BuildNode(doc.Root(), "<add name>", value, JsonTree::Match::ByName, nullptr), target);
        QCOMPARE(Dump(doc), (QByteArrayList{"root", "  <add name>", "    keep: 1", "    v", "      [0]: 5",
                                            "      [1]: 2", "    new: true"}));
    }
};

QTEST_GUILESS_MAIN(TestJsonDoc)
#include "tst_JsonDoc.moc"
