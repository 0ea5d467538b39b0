#include "jsondoc/JsonTree.h"
#include "jsondoc/JsonTreeCommands.h"

#include "RecordingMessageSink.h"

#include <QTest>

#include <clocale>

namespace {

QByteArrayList Dump(const JsonTreeNode* node, int depth = 0)
{
    QByteArrayList lines{QByteArray(depth * 2, ' ') + QByteArray::fromStdString(node->Caption())};
    for (size_t i = 0; i < node->ChildCount(); ++i)
        lines += Dump(node->Child(i), depth + 1);
    return lines;
}

// Answers the parent-type question with a fixed choice, or cancels; counts the questions.
class FixedChooser : public ContainerTypeChooser
{
public:
    bool ChooseContainerType(JsonNodeType& type) override
    {
        ++asked;
        if (cancel)
            return false;
        type = answer;
        return true;
    }
    bool cancel = false;
    JsonNodeType answer = JsonObject;
    int asked = 0;
};

// A tree, its commands and what they told the user.
struct Doc
{
    explicit Doc(const char* text)
    {
        std::string errors;
        if (tree.ParseText(text, errors) != JsonTree::ParseResult::Parsed)
            qFatal("fixture does not parse: %s", errors.c_str());
    }
    // A node by its path of child rows from the root.
    JsonTreeNode* At(std::initializer_list<size_t> rows)
    {
        JsonTreeNode* node = tree.Root();
        for (size_t row : rows)
            node = node->Child(row);
        return node;
    }
    QByteArrayList Messages() const
    {
        QByteArrayList texts;
        for (const auto& m : sink.messages)
            texts << QByteArray::fromStdString(m.caption + "|" + m.text);
        return texts;
    }

    JsonTree tree;
    RecordingMessageSink sink;
    FixedChooser chooser;
    JsonTreeCommands commands{tree, sink, chooser};
};

} // namespace

class TestJsonDocCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    // type, text typed into the value field (or the change of the type selector), what the node
    // then shows, whether the tree changed, the message.
    void applyPanel_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QByteArray>("message");
        const int fromValue = int(NodePanelSource::Value);
        const int fromType = int(NodePanelSource::Type);
        QTest::newRow("octal") << QByteArray("0") << int(JsonInt) << QByteArray("010") << fromValue
                               << QByteArray("n: 8") << true << QByteArray();
        QTest::newRow("hex") << QByteArray("0") << int(JsonInt) << QByteArray("0x1F") << fromValue
                             << QByteArray("n: 31") << true << QByteArray();
        QTest::newRow("trailing letters") << QByteArray("0") << int(JsonInt) << QByteArray("12abc")
                                          << fromValue << QByteArray("n: 12") << true << QByteArray();
        QTest::newRow("negative") << QByteArray("0") << int(JsonInt) << QByteArray(" -5") << fromValue
                                  << QByteArray("n: -5") << true << QByteArray();
        QTest::newRow("a lone minus waits") << QByteArray("3") << int(JsonInt) << QByteArray("-") << fromValue
                                            << QByteArray("n: 3") << false << QByteArray();
        QTest::newRow("empty waits") << QByteArray("3") << int(JsonInt) << QByteArray("  ") << fromValue
                                     << QByteArray("n: 3") << false << QByteArray();
        QTest::newRow("unreadable keeps the value")
            << QByteArray("3") << int(JsonInt) << QByteArray("abc") << fromValue << QByteArray("n: 3") << true
            << QByteArray("Error|Could not convert string to number.");
        QTest::newRow("null to integer with an empty field")
            << QByteArray("null") << int(JsonInt) << QByteArray() << fromType << QByteArray("n: 0") << true
            << QByteArray("Error|Could not convert string to number.");
        QTest::newRow("unsigned wraps") << QByteArray("0") << int(JsonUInt) << QByteArray("-1") << fromValue
                                        << QByteArray("n: 18446744073709551615") << true << QByteArray();
        QTest::newRow("unsigned is decimal") << QByteArray("0") << int(JsonUInt) << QByteArray("010")
                                             << fromValue << QByteArray("n: 10") << true << QByteArray();
        QTest::newRow("real") << QByteArray("0") << int(JsonReal) << QByteArray("2.5") << fromValue
                              << QByteArray("n: 2.5") << true << QByteArray();
        QTest::newRow("real not a number")
            << QByteArray("1.5") << int(JsonReal) << QByteArray("2,5x") << fromValue << QByteArray("n: 1.5")
            << false << QByteArray("Error|'2,5x' is not a valid floating point value");
        QTest::newRow("string") << QByteArray("0") << int(JsonString) << QByteArray("K\xc3\xbc") << fromValue
                                << QByteArray("n: K\xc3\xbc") << true << QByteArray();
        QTest::newRow("array to null drops the elements")
            << QByteArray("[1, 2]") << int(JsonNull) << QByteArray() << fromType << QByteArray("n") << true
            << QByteArray();
    }

    void applyPanel()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(int, source);
        QFETCH(QByteArray, caption);
        QFETCH(bool, changed);
        QFETCH(QByteArray, message);

        Doc doc(("{\"n\": " + start + "}").constData());
        JsonTreeNode* node = doc.At({0});
        NodePanelValues values;
        values.type = type;
        values.name = "n";
        values.value = value.toStdString();
        QCOMPARE(doc.commands.ApplyPanel(node, values, NodePanelSource(source), QLocale::c()), changed);
        QCOMPARE(QByteArray::fromStdString(node->Caption()), caption);
        QCOMPARE(int(node->Payload().type), type); // the type changes in every case
        QCOMPARE(doc.Messages(), message.isEmpty() ? QByteArrayList() : QByteArrayList{message});
        if (type == JsonNull)
            QCOMPARE(node->ChildCount(), size_t(0));
    }

    void panelUsesTheLocaleAndRenames()
    {
        Doc doc(R"({"o": {"a": 1, "b": 2}})");
        JsonTreeNode* o = doc.At({0});
        NodePanelValues values;
        values.type = JsonArray; // object to array keeps the members and their names
        values.name = "list";
        QVERIFY(doc.commands.ApplyPanel(o, values, NodePanelSource::Type));
        QCOMPARE(Dump(o), (QByteArrayList{"list", "  a: 1", "  b: 2"}));
        QVERIFY(doc.commands.AddChild(o));
        QCOMPARE(Dump(o), (QByteArrayList{"list", "  [0]: 1", "  [1]: 2", "  [2]"}));

        JsonTreeNode* element = doc.At({0, 0});
        values.type = JsonReal;
        values.name = "[0]";
        values.value = "2,75";
        QVERIFY(doc.commands.ApplyPanel(element, values, NodePanelSource::Value, QLocale(QLocale::German)));
        QCOMPARE(element->Payload().realValue, 2.75);
    }

    void addAndContainers()
    {
        Doc doc(R"({"a": {}, "s": "text"})");
        // The root has no parent.
        QVERIFY(!doc.commands.AddSibling(doc.tree.Root()));
        QCOMPARE(doc.Messages(), QByteArrayList{"Error|Selected node has no parent."});

        // A string asks for the new type; cancelled, nothing changes.
        doc.chooser.cancel = true;
        QVERIFY(!doc.commands.AddChild(doc.At({1})));
        QCOMPARE(doc.chooser.asked, 1);
        QCOMPARE(Dump(doc.At({1})), QByteArrayList{"s: text"});

        doc.chooser.cancel = false;
        doc.chooser.answer = JsonArray;
        JsonTreeNode* added = doc.commands.AddChild(doc.At({1}));
        QVERIFY(added);
        QCOMPARE(Dump(doc.At({1})), (QByteArrayList{"s", "  [0]"}));

        // Two children of one object have the same name; the written document holds one member.
        QVERIFY(doc.commands.AddChild(doc.At({0})));
        QCOMPARE(QByteArray::fromStdString(doc.commands.AddSibling(doc.At({0, 0}))->Caption()), "<add name>");
        QCOMPARE(doc.At({0})->ChildCount(), size_t(2));
        QCOMPARE(doc.commands.CopyText(doc.At({0})), std::string("{\n   \"<add name>\" : null\n}\n"));
        QCOMPARE(doc.chooser.asked, 2);
    }

    void deleteCommands()
    {
        Doc doc(R"([0, 1, 2, 3])");
        QVERIFY(doc.commands.DeleteNode(doc.At({1})));
        QCOMPARE(Dump(doc.tree.Root()), (QByteArrayList{"root", "  [0]: 0", "  [1]: 2", "  [2]: 3"}));
        QVERIFY(doc.commands.DeleteSiblingsAfter(doc.At({0})));
        QCOMPARE(Dump(doc.tree.Root()), (QByteArrayList{"root", "  [0]: 0"}));
        // The last child: nothing to delete, still a change.
        QVERIFY(doc.commands.DeleteSiblingsAfter(doc.At({0})));
        QVERIFY(doc.commands.DeleteNode(doc.tree.Root()));
        QVERIFY(doc.tree.Empty());
    }

    void paste()
    {
        Doc doc(R"({"a": {"<add name>": {"keep": 1, "v": [1, 2]}}, "list": [true]})");
        JsonTreeNode* a = doc.At({0});
        JsonTreeNode* existing = doc.At({0, 0});
        // Into an existing "<add name>": matched by name, elements by position, the rest stays.
        QCOMPARE(doc.commands.PasteAsChild(a, R"({"v": [5], "new": true})"), existing);
        QCOMPARE(Dump(existing), (QByteArrayList{"<add name>", "  keep: 1", "  v", "    [0]: 5", "    [1]: 2",
                                                 "  new: true"}));

        // Under an array the pasted node is renumbered by its position.
        JsonTreeNode* pasted = doc.commands.PasteAsSibling(doc.At({1, 0}), "/* c */ 7");
        QVERIFY(pasted);
        QCOMPARE(QByteArray::fromStdString(pasted->Caption()), "[1]: 7");

        QVERIFY(!doc.commands.PasteAsChild(a, "{ nope"));
        QVERIFY(!doc.commands.PasteAsSibling(doc.tree.Root(), "1"));
        QCOMPARE(doc.Messages(), (QByteArrayList{"Error|Could not parse text from clipboard as JSON.",
                                                 "Error|Selected node has no parent."}));
    }

    void cloneNTimes()
    {
        Doc doc(R"({"list": [{"x": 1}, {"x": 2}, {"x": 3}], "o": {"m": 1}})");
        JsonTreeNode* second = doc.At({0, 1});
        QVERIFY(doc.commands.CanClone(second));
        QVERIFY(doc.commands.Clone(second, 3));
        QCOMPARE(Dump(doc.At({0})),
                 (QByteArrayList{"list", "  [0]", "    x: 1", "  [1]", "    x: 2", "  [2]", "    x: 3",
                                 "  [3]", "    x: 2", "  [4]", "    x: 2", "  [5]", "    x: 2"}));
        QVERIFY(!doc.commands.Clone(second, 0));
        QVERIFY(!doc.commands.CanClone(doc.tree.Root()));
        QVERIFY(!doc.commands.CanClone(doc.At({1, 0})));
        QCOMPARE(doc.Messages(),
                 (QByteArrayList{"Error|Node must have a parent", "Error|Node parent must be an array"}));
        QCOMPARE(doc.sink.messages[0].icon, MessageIcon::Information);
    }

    void parseCount_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<long long>("count");
        QTest::newRow("plain") << QByteArray("3") << 3LL;
        QTest::newRow("blanks and a sign") << QByteArray("  +12") << 12LL;
        QTest::newRow("digits then text") << QByteArray("4x") << 4LL;
        QTest::newRow("no digits") << QByteArray("x4") << 0LL;
        QTest::newRow("negative") << QByteArray("-2") << -2LL;
        QTest::newRow("not octal") << QByteArray("010") << 10LL;
    }

    void parseCount()
    {
        QFETCH(QByteArray, text);
        QFETCH(long long, count);
        QCOMPARE(JsonTreeCommands::ParseCount(text.toStdString()), count);
    }

    void statistics()
    {
        Doc doc(
            R"({"name5": "7 bytes", "list": [1, 2.5, null, true, "ab", {"k": -1}], "u": 18446744073709551615})");
        const NodeStatistics leaf = NodeStatistics::Of(*doc.At({1}));
        QCOMPARE(leaf.nodes, 1);
        QCOMPARE(leaf.named, 1);
        QCOMPARE(leaf.nameBytes, 5LL);
        QCOMPARE(leaf.stringBytes, 7LL);
        // Array elements are not named; members of objects and the node itself are.
        const NodeStatistics all = NodeStatistics::Of(*doc.tree.Root());
        const auto n = [](int v) { return QByteArray::number(v).rightJustified(12, ' '); };
        QCOMPARE(QByteArray::fromStdString(all.Text()),
                 "Node statistics (node + recursive subnodes):\nnodes:\t\t\t" + n(11) + "\nnull nodes:\t\t" +
                     n(1) + "\nint + uint nodes:\t\t" + n(3) + "\nreal nodes:\t\t" + n(1) +
                     "\nstring nodes:\t" + n(2) + "\nbool nodes:\t\t" + n(1) + "\narray nodes:\t" + n(1) +
                     "\nobject nodes:\t" + n(2) + "\nnamed nodes (map keys):\t" + n(5) +
                     "\nnode names total length:\t" + n(15) + " B\nstring values total length:\t" + n(9) +
                     " B\n");
    }

    // dragged path, target path, move, the document afterwards (captions), the message.
    void drop_data()
    {
        QTest::addColumn<QByteArray>("dragged");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QByteArrayList>("tree");
        QTest::addColumn<QByteArray>("message");
        const QByteArrayList unchanged{"root",       "  a", "    [0]: 0", "    [1]: 1", "    [2]",
                                       "      x: 1", "  o", "    m: 1",   "  s: t"};
        QTest::newRow("copy onto own parent object")
            << QByteArray("1.0") << QByteArray("1") << false << unchanged
            << QByteArray("JSON Editor|Target already has subnode with same name");
        QTest::newRow("copy onto own parent array")
            << QByteArray("0.0") << QByteArray("0") << false
            << QByteArrayList{"root",       "  a",        "    [0]: 0", "    [1]: 1", "    [2]",
                              "      x: 1", "    [3]: 0", "  o",        "    m: 1",   "  s: t"}
            << QByteArray();
        QTest::newRow("copy into own subtree")
            << QByteArray("0") << QByteArray("0.2") << false << unchanged
            << QByteArray("JSON Editor|Cannot copy node to one of its subnodes");
        QTest::newRow("copy onto itself") << QByteArray("0") << QByteArray("0") << false << unchanged
                                          << QByteArray("JSON Editor|Cannot copy node to itself");
        QTest::newRow("move to the end of own array")
            << QByteArray("0.0") << QByteArray("0") << true
            << QByteArrayList{"root",       "  a", "    [0]: 1", "    [1]", "      x: 1",
                              "    [2]: 0", "  o", "    m: 1",   "  s: t"}
            << QByteArray();
        QTest::newRow("move onto own parent object")
            << QByteArray("1.0") << QByteArray("1") << true << unchanged
            << QByteArray("JSON Editor|Target already has subnode with same name");
        QTest::newRow("move into own subtree")
            << QByteArray("0") << QByteArray("0.2") << true << unchanged << QByteArray();
        QTest::newRow("move an element onto an object keeps its name")
            << QByteArray("0.1") << QByteArray("1") << true
            << QByteArrayList{"root", "  a",      "    [0]: 0", "    [1]", "      x: 1",
                              "  o",  "    m: 1", "    [1]: 1", "  s: t"}
            << QByteArray();
        QTest::newRow("copy onto a string makes it a container")
            << QByteArray("1.0") << QByteArray("2") << false
            << QByteArrayList{"root",       "  a", "    [0]: 0", "    [1]: 1", "    [2]",
                              "      x: 1", "  o", "    m: 1",   "  s",        "    m: 1"}
            << QByteArray();
    }

    void drop()
    {
        QFETCH(QByteArray, dragged);
        QFETCH(QByteArray, target);
        QFETCH(bool, move);
        QFETCH(QByteArrayList, tree);
        QFETCH(QByteArray, message);

        Doc doc(R"({"a": [0, 1, {"x": 1}], "o": {"m": 1}, "s": "t"})");
        const auto at = [&](const QByteArray& path) {
            JsonTreeNode* node = doc.tree.Root();
            for (const QByteArray& row : path.split('.'))
                node = node->Child(row.toUInt());
            return node;
        };
        const bool changed = doc.commands.Drop(at(dragged), at(target), move);
        QCOMPARE(Dump(doc.tree.Root()), tree);
        QCOMPARE(changed,
                 tree != Dump(Doc(R"({"a": [0, 1, {"x": 1}], "o": {"m": 1}, "s": "t"})").tree.Root()));
        QCOMPARE(doc.Messages(), message.isEmpty() ? QByteArrayList() : QByteArrayList{message});
    }
};

QTEST_GUILESS_MAIN(TestJsonDocCommands)
#include "tst_JsonDocCommands.moc"
