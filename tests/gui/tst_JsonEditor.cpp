#include "common/MessageSink.h"
#include "jsondoc/JsonTree.h"
#include "jsoneditor/JsonTreeModel.h"
#include "jsoneditor/TfrmJsonEditor.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {

struct Message
{
    std::string caption;
    std::string text;
    MessageIcon icon;
};

class RecordingSink : public MessageSink
{
public:
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override
    {
        messages.push_back({caption, text, icon});
    }
    std::vector<Message> messages;
};

const int kTextTab = 0;
const int kTreeTab = 1;

const std::string kDoc = R"({ "name": "Hall", "volume": 80, "zones": [ 1, 2 ] })";
const std::string kDocStyled =
    "{\n   \"name\" : \"Hall\",\n   \"volume\" : 80,\n   \"zones\" : [ 1, 2 ]\n}\n";

JsonTreeNode* Member(TfrmJsonEditor& editor, const std::string& name)
{
    JsonTreeNode* root = editor.Tree().Root();
    for (size_t i = 0; i < root->ChildCount(); ++i)
        if (root->Child(i)->Payload().name == name)
            return root->Child(i);
    return nullptr;
}

QString Caption(TfrmJsonEditor& editor, const JsonTreeNode* node)
{
    return editor.Model()->data(editor.Model()->IndexFromNode(node)).toString();
}

// What a tree command does: change a node, show it, mark the tree ahead of the text.
void EditVolume(TfrmJsonEditor& editor, int64_t volume)
{
    JsonTreeNode* node = Member(editor, "volume");
    node->EditPayload().intValue = volume;
    editor.Tree().RefreshCaption(node);
    editor.SetTreeModified();
}

} // namespace

class TestJsonEditor : public QObject
{
    Q_OBJECT
private slots:
    void startsEmptyOnTreeTab()
    {
        TfrmJsonEditor editor;
        QCOMPARE(editor.Tabs()->count(), 2);
        QCOMPARE(editor.Tabs()->tabText(kTextTab), QStringLiteral("Text"));
        QCOMPARE(editor.Tabs()->tabText(kTreeTab), QStringLiteral("Tree"));
        QCOMPARE(editor.Tabs()->tabPosition(), QTabWidget::West);
        QCOMPARE(editor.Tabs()->currentIndex(), kTreeTab);
        QVERIFY(editor.Tree().Empty());
        QCOMPARE(editor.GetJson(), std::string());
        QVERIFY(!editor.TreeModified() && !editor.TextModified());
        auto* splitter = qobject_cast<QSplitter*>(editor.TreeView()->parentWidget());
        QVERIFY(splitter && editor.NodePanel()->parentWidget() == splitter);
    }

    void setJsonThenGetJson_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("treeEditedBefore");
        QTest::addColumn<bool>("textModified");
        QTest::addColumn<bool>("treeModified");
        QTest::addColumn<QString>("json");

        // GetJson gives the text as it was handed over unless the tree is ahead; SetJson leaves the
        // flags alone, so a tree edit made earlier makes GetJson rewrite the new document styled.
        QTest::newRow("tree tab, in step")
            << kTreeTab << false << false << false << QString::fromStdString(kDoc);
        QTest::newRow("text tab marks the text changed")
            << kTextTab << false << true << false << QString::fromStdString(kDoc);
        QTest::newRow("tree ahead before SetJson stays ahead")
            << kTreeTab << true << false << true << QString::fromStdString(kDocStyled);
    }

    void setJsonThenGetJson()
    {
        QFETCH(int, tab);
        QFETCH(bool, treeEditedBefore);
        QFETCH(bool, textModified);
        QFETCH(bool, treeModified);
        QFETCH(QString, json);

        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        if (treeEditedBefore) {
            QCOMPARE(editor.SetJson(R"({"volume": 1})"), 0);
            editor.SetTreeModified();
        }
        editor.Tabs()->setCurrentIndex(tab);
        QCOMPARE(editor.SetJson(kDoc), 0);

        QCOMPARE(editor.TextModified(), textModified);
        QCOMPARE(editor.TreeModified(), treeModified);
        QCOMPARE(editor.TextView()->toPlainText(), QString::fromStdString(kDoc));
        QVERIFY(editor.TreeView()->isExpanded(editor.Model()->IndexFromNode(editor.Tree().Root())));
        QCOMPARE(Caption(editor, Member(editor, "volume")), QStringLiteral("volume: 80"));

        QCOMPARE(QString::fromStdString(editor.GetJson()), json);
        QVERIFY(!editor.TreeModified());
        QVERIFY(sink.messages.empty());
    }

    // The bytes handed over come back unchanged whichever tab showed them, also when they are not
    // UTF-8; the tree shows the same characters as the text view.
    void bytesSurviveTheTextView_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("caption");
        QTest::newRow("UTF-8") << QByteArray("{\"room\": \"K\xc3\xbc"
                                             "che \xe2\x82\xac\"}")
                               << QString::fromUtf8("room: K\u00fcche \u20ac");
        QTest::newRow("Latin-1") << QByteArray("{\"room\": \"K\xfc"
                                               "che\"}")
                                 << QString::fromUtf8("room: K\u00fcche");
        QTest::newRow("broken UTF-8 sequence")
            << QByteArray("{\"room\": \"\xc3(\xe2\x82\"}") << QString::fromLatin1("room: \xc3(\xe2\x82");
        QTest::newRow("no-break space") << QByteArray("{\"room\": \"a\xc2\xa0"
                                                      "b\"}")
                                        << QString::fromUtf8("room: a\u00a0b");
    }

    void bytesSurviveTheTextView()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, caption);
        const std::string bytes = json.toStdString();
        for (const int tab : {kTextTab, kTreeTab}) {
            TfrmJsonEditor editor;
            QCOMPARE(editor.SetJson(bytes), 0);
            editor.Tabs()->setCurrentIndex(tab);
            editor.Tabs()->setCurrentIndex(kTextTab);
            QCOMPARE(editor.GetJson(), bytes);
            editor.Tabs()->setCurrentIndex(kTreeTab);
            QCOMPARE(editor.GetJson(), bytes);
            QCOMPARE(Caption(editor, editor.Tree().Root()->Child(0)), caption);
        }
    }

    // Enter and Shift+Enter both give a plain line break in the text handed out.
    void typedLineBreaks()
    {
        for (const auto modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
            TfrmJsonEditor editor;
            QCOMPARE(editor.SetJson(R"({"a":1,"b":2})"), 0);
            editor.Tabs()->setCurrentIndex(kTextTab);
            QTextCursor cursor = editor.TextView()->textCursor();
            cursor.setPosition(7);
            editor.TextView()->setTextCursor(cursor);
            QTest::keyClick(editor.TextView(), Qt::Key_Return, modifier);
            QCOMPARE(editor.GetJson(), std::string("{\"a\":1,\n\"b\":2}"));
            editor.Tabs()->setCurrentIndex(kTreeTab);
            QCOMPARE(Caption(editor, Member(editor, "b")), QStringLiteral("b: 2"));
        }
    }

    void treeEditShowsInGetJsonStyled()
    {
        TfrmJsonEditor editor;
        QCOMPARE(editor.SetJson(kDoc), 0);
        EditVolume(editor, 5);
        QVERIFY(editor.TreeModified());
        QCOMPARE(Caption(editor, editor.Tree().Root()->Child(1)), QStringLiteral("volume: 5"));
        QCOMPARE(editor.GetJson(),
                 std::string("{\n   \"name\" : \"Hall\",\n   \"volume\" : 5,\n   \"zones\" : [ 1, 2 ]\n}\n"));
        QVERIFY(!editor.TreeModified() && !editor.TextModified());
    }

    void tabSwitches()
    {
        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        QCOMPARE(editor.SetJson(kDoc), 0);
        JsonTreeNode* volume = editor.Tree().Root()->Child(1);

        // To Text with nothing changed: the handed-over text stays as it was.
        editor.Tabs()->setCurrentIndex(kTextTab);
        QCOMPARE(editor.TextView()->toPlainText(), QString::fromStdString(kDoc));
        QVERIFY(!editor.TextModified());

        // Back to Tree with nothing typed: no parse, nothing changes.
        editor.Tabs()->setCurrentIndex(kTreeTab);
        QCOMPARE(editor.Tree().Root()->Child(1), volume);

        // A tree edit rewrites the text on the way to Text.
        EditVolume(editor, 7);
        editor.Tabs()->setCurrentIndex(kTextTab);
        QVERIFY(!editor.TreeModified() && !editor.TextModified());
        QVERIFY(editor.TextView()->toPlainText().contains(QStringLiteral("\"volume\" : 7,")));

        // Typing on Text is parsed into the same nodes on the way to Tree, and every later switch
        // parses again until the text is rewritten from the tree.
        QTextCursor cursor = editor.TextView()->textCursor();
        cursor.setPosition(editor.TextView()->toPlainText().indexOf(QStringLiteral("7,")));
        cursor.deleteChar();
        cursor.insertText(QStringLiteral("9"));
        QVERIFY(editor.TextModified());
        editor.Tabs()->setCurrentIndex(kTreeTab);
        QCOMPARE(editor.Tree().Root()->Child(1), volume);
        QCOMPARE(Caption(editor, volume), QStringLiteral("volume: 9"));
        QVERIFY(editor.TextModified());
        QVERIFY(editor.TreeView()->isExpanded(editor.Model()->IndexFromNode(editor.Tree().Root())));

        editor.Tabs()->setCurrentIndex(kTextTab);
        editor.TextView()->selectAll();
        editor.TextView()->insertPlainText(QStringLiteral("{ \"volume\": "));
        editor.Tabs()->setCurrentIndex(kTreeTab);
        QCOMPARE(sink.messages.size(), size_t(1));
        QCOMPARE(sink.messages[0].caption, std::string("JSON Editor"));
        QVERIFY(sink.messages[0].text.starts_with("Failed to parse configuration.\n* Line 1, Column 13\n"));
        QCOMPARE(sink.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(Caption(editor, volume), QStringLiteral("volume: 9"));
        QCOMPARE(editor.GetJson(), std::string("{ \"volume\": "));
    }

    void deletedRootGivesEmptyText()
    {
        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        QCOMPARE(editor.SetJson(kDoc), 0);
        editor.Tree().DeleteNode(editor.Tree().Root());
        editor.SetTreeModified();
        QCOMPARE(editor.Model()->rowCount(), 0);

        editor.Tabs()->setCurrentIndex(kTextTab);
        QCOMPARE(editor.TextView()->toPlainText(), QString());
        editor.Tabs()->setCurrentIndex(kTreeTab);
        QVERIFY(editor.Tree().Empty());
        QVERIFY(sink.messages.empty());
        QCOMPARE(editor.GetJson(), std::string());
    }

    void invalidTextKeepsTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("syntax") << "{ \"volume\": 80,, }"
                                << "* Line 1, Column 16\n  Missing '}' or object member name\n";
        QTest::newRow("empty") << ""
                               << "* Line 1, Column 1\n  Syntax error: value, object or array expected.\n";
        QTest::newRow("too deep") << QString(3000, QLatin1Char('[')) << "Exceeded stackLimit in readValue().";
    }

    void invalidTextKeepsTree()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);

        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        QCOMPARE(editor.SetJson(kDoc), 0);
        JsonTreeNode* root = editor.Tree().Root();

        QCOMPARE(editor.SetJson(text.toStdString()), -1);
        QCOMPARE(sink.messages.size(), size_t(1));
        QCOMPARE(sink.messages[0].caption, std::string("JSON Editor"));
        QCOMPARE(QString::fromStdString(sink.messages[0].text),
                 QStringLiteral("Failed to parse configuration.\n") + error);
        QCOMPARE(sink.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(editor.Tree().Root(), root);
        QCOMPARE(Caption(editor, root->Child(1)), QStringLiteral("volume: 80"));
        QCOMPARE(QString::fromStdString(editor.GetJson()), text);
    }

    void documentShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rootCaption");
        QTest::addColumn<int>("children");
        QTest::addColumn<QString>("styled");
        QTest::newRow("empty object") << "{}"
                                      << "root" << 0 << "{}\n";
        QTest::newRow("single number") << "5"
                                       << "root: 5" << 0 << "5\n";
        QTest::newRow("comments and trailing text") << "/* cfg */ [ true, // on\n null ] tail"
                                                    << "root" << 2 << "[ true, null ]\n";
    }

    void documentShapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, rootCaption);
        QFETCH(int, children);
        QFETCH(QString, styled);

        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        QCOMPARE(editor.SetJson(text.toStdString()), 0);
        QVERIFY(sink.messages.empty());
        QCOMPARE(editor.Model()->rowCount(), 1);
        const QModelIndex root = editor.Model()->index(0, 0);
        QCOMPARE(root.data().toString(), rootCaption);
        QVERIFY(!root.flags().testFlag(Qt::ItemIsEditable));
        QCOMPARE(editor.Model()->rowCount(root), children);
        QCOMPARE(QString::fromStdString(editor.GetJson()), text);

        editor.SetTreeModified();
        QCOMPARE(QString::fromStdString(editor.GetJson()), styled);
    }

    void reparseKeepsExpansionAndSelection()
    {
        TfrmJsonEditor editor;
        editor.resize(600, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QAbstractItemModelTester tester(editor.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(editor.SetJson(R"({"b": {"x": [1, 2], "y": 2}, "c": [{"k": 1}, {"k": 2}]})"), 0);
        JsonTreeModel* model = editor.Model();
        const QModelIndex root = model->index(0, 0);
        const QPersistentModelIndex b = model->index(0, 0, root);
        const QPersistentModelIndex bx = model->index(0, 0, b);
        const QPersistentModelIndex c1 = model->index(1, 0, model->index(1, 0, root));
        editor.TreeView()->expand(b);
        editor.TreeView()->expand(bx);
        editor.TreeView()->setCurrentIndex(c1);

        // New values, an added key, an element gone, an element added.
        QCOMPARE(editor.SetJson(R"({"a": 0, "b": {"x": [1, 2, 3], "y": "two"}, "c": [{"k": 9}]})"), 0);
        QVERIFY(b.isValid() && bx.isValid());
        QVERIFY(editor.TreeView()->isExpanded(b));
        QVERIFY(editor.TreeView()->isExpanded(bx));
        QCOMPARE(model->rowCount(bx), 3);
        QCOMPARE(model->index(2, 0, bx).data().toString(), QStringLiteral("[2]: 3"));
        QCOMPARE(model->index(1, 0, b).data().toString(), QStringLiteral("y: two"));
        QCOMPARE(model->index(2, 0, root).data().toString(), QStringLiteral("a: 0"));
        QVERIFY(!c1.isValid()); // its element is gone

        const QPersistentModelIndex c0k = model->index(0, 0, model->index(0, 0, model->index(1, 0, root)));
        editor.TreeView()->setCurrentIndex(c0k);
        QCOMPARE(editor.SetJson(R"({"b": {}, "c": [{"k": 10}]})"), 0);
        QCOMPARE(editor.TreeView()->currentIndex(), QModelIndex(c0k));
        QVERIFY(editor.TreeView()->selectionModel()->isSelected(c0k));
        QCOMPARE(c0k.data().toString(), QStringLiteral("k: 10"));
        QVERIFY(!bx.isValid());

        // Tree edits and deleting the root under the tester's eye.
        editor.Tree().RenumberArray(editor.Tree().Root()->Child(1));
        editor.Tree().DeleteNode(editor.Tree().Root());
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(editor.SetJson(R"([1, [2, 3]])"), 0);
        QCOMPARE(model->rowCount(model->index(0, 0)), 2);
    }
};

QTEST_MAIN(TestJsonEditor)
#include "tst_JsonEditor.moc"
