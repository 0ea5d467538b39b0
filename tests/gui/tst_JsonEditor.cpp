#include "common/MessageSink.h"
#include "common/TextEncoding.h"
#include "jsondoc/JsonTree.h"
#include "jsoneditor/CaptionDelegate.h"
#include "jsoneditor/JsonTextView.h"
#include "jsoneditor/JsonTreeModel.h"
#include "jsoneditor/JsonTreeView.h"
#include "jsoneditor/TfrmJsonEditor.h"
#include "jsoneditor/TfrmJsonEditorChangeParentDialog.h"
#include "jsoneditor/TfrmJsonEditorTreeSearchDialog.h"

#include "ContextMenuClick.h"
#include "FindControl.h"
#include "ModalAnswerer.h"

#include <json/writer.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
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

// What GetJson hands to the devices; "<refused>" when it refused the text.
std::string Sent(TfrmJsonEditor& editor)
{
    const std::optional<std::string> text = editor.GetJson();
    return text ? *text : std::string("<refused>");
}

// A decoded text as the views show it: each stray byte as its Latin-1 character.
QString AsShown(QString decoded)
{
    for (QChar& c : decoded)
        if (const unsigned char byte = StrayByteOf(c))
            c = QChar(static_cast<char16_t>(byte));
    return decoded;
}

QString Caption(TfrmJsonEditor& editor, const JsonTreeNode* node)
{
    return editor.Model()->data(editor.Model()->IndexFromNode(node)).toString();
}

QTabWidget* Tabs(const TfrmJsonEditor& editor)
{
    return Control<QTabWidget>(&editor, "pcMain");
}

JsonTextView* TextView(const TfrmJsonEditor& editor)
{
    return Control<JsonTextView>(&editor, "redJson");
}

JsonTreeView* TreeView(const TfrmJsonEditor& editor)
{
    return Control<JsonTreeView>(&editor, "tvJson");
}

QWidget* NodePanel(const TfrmJsonEditor& editor)
{
    return Control<QWidget>(&editor, "pnlNode");
}

// Shows a tab as a click on it does.
void ShowTab(const TfrmJsonEditor& editor, int tab)
{
    QTabBar* bar = Tabs(editor)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    if (Tabs(editor)->currentIndex() != tab)
        qFatal("tab %d not shown", tab);
}

QByteArrayList Utf8(const QStringList& texts)
{
    QByteArrayList bytes;
    for (const QString& text : texts)
        bytes << text.toUtf8();
    return bytes;
}

// The items of the context menu that a right click at `at` opens, " (off)" after those disabled,
// "-" for separators; the menu is closed again with Esc.
QByteArrayList MenuTexts(QAbstractScrollArea* view, QPoint at = QPoint(4, 4))
{
    QMenu* menu = OpenContextMenu(view, at);
    if (!menu)
        return {"<no menu>"};
    const QByteArrayList texts = Utf8(MenuItems(menu));
    QTest::keyClick(menu, Qt::Key_Escape);
    if (!QTest::qWaitFor([menu] { return !menu->isVisible(); }))
        return {"<menu stays open>"};
    return texts;
}

QByteArrayList Disabled(const QByteArrayList& items)
{
    QByteArrayList texts;
    for (const QByteArray& text : items)
        if (text.endsWith(" (off)"))
            texts << text;
    return texts;
}

// A point of the tree view below every row: a right click there selects nothing.
QPoint BelowTheRows(const TfrmJsonEditor& editor)
{
    return QPoint(10, TreeView(editor)->viewport()->height() - 5);
}

// The messages as "caption|text".
QStringList Shown(const std::vector<Message>& messages)
{
    QStringList texts;
    for (const Message& m : messages)
        texts << QString::fromStdString(m.caption + "|" + m.text);
    return texts;
}

// The node at a path of child rows from the root.
JsonTreeNode* At(TfrmJsonEditor& editor, std::initializer_list<size_t> rows)
{
    JsonTreeNode* node = editor.Tree().Root();
    for (size_t row : rows)
        node = node->Child(row);
    return node;
}

QPoint RowCenter(TfrmJsonEditor& editor, const JsonTreeNode* node)
{
    return TreeView(editor)->visualRect(editor.Model()->IndexFromNode(node)).center();
}

// What the window system does when a dialog has gone: the editor's window is active again, so
// that its shortcuts work.
void ActivateAgain(TfrmJsonEditor& editor)
{
    editor.activateWindow();
    if (!QTest::qWaitForWindowActive(&editor))
        qFatal("editor not active");
}

// A left click on the node's row, as the user selects it (scrolled into view, its parents
// expanded, first).
void ClickNode(TfrmJsonEditor& editor, const JsonTreeNode* node)
{
    TreeView(editor)->scrollTo(editor.Model()->IndexFromNode(node));
    QTest::mouseClick(TreeView(editor)->viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(editor, node));
}

// A tree edit as the user makes it: a click on "volume", its value replaced in the node panel.
void EditVolume(TfrmJsonEditor& editor, int64_t volume)
{
    ClickNode(editor, Member(editor, "volume"));
    auto* value = Control<QLineEdit>(&editor, "edValue");
    QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(value, QString::number(volume));
}

// A click on the row of index, scrolled into view (and its parents expanded) first.
void ClickIndex(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

// The tree's context menu, opened with a right click on the node's row (which selects it), and
// the item with this caption clicked.
bool ChooseFromTreeMenu(TfrmJsonEditor& editor, const JsonTreeNode* node, const char* caption)
{
    TreeView(editor)->scrollTo(editor.Model()->IndexFromNode(node));
    return ChooseFromContextMenu(TreeView(editor), RowCenter(editor, node), QString::fromLatin1(caption));
}

// The text view's context menu, opened with a right click in the view, and the item clicked.
bool ChooseFromTextMenu(TfrmJsonEditor& editor, const char* caption)
{
    return ChooseFromContextMenu(TextView(editor), QPoint(4, 4), QString::fromLatin1(caption));
}

// Drags `from` onto `to` with the left button as the user does: press, a move past the drag
// distance, a move over the target and the release there, Shift held throughout when `shift`.
// With `escape`, Esc is pressed before the release. The drag shows its mode by the cursor.
void DragNode(TfrmJsonEditor& editor, const JsonTreeNode* from, const JsonTreeNode* to, bool shift,
              bool escape = false)
{
    QWidget* viewport = TreeView(editor)->viewport();
    const QPoint start = RowCenter(editor, from);
    const QPoint end = RowCenter(editor, to);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, start);
    for (const QPoint at : {start + QPoint(QApplication::startDragDistance() + 1, 0), end}) {
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(viewport, &move);
    }
    const QCursor* cursor = QGuiApplication::overrideCursor();
    QVERIFY(cursor);
    QCOMPARE(cursor->pixmap().toImage(),
             (shift ? JsonTreeView::MoveCursor() : JsonTreeView::CopyCursor()).toImage());
    if (escape)
        QTest::keyClick(TreeView(editor), Qt::Key_Escape);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, end);
    QVERIFY(!QGuiApplication::overrideCursor());
}

// The commands of commandFaults.
enum Command
{
    TypeFloatPoint,    // on the first child of the root: "f" in the type selector
    PasteAsRoot,       // the tree menu's item, `input` on the clipboard
    AppendAndValidate, // `input` typed at the end of the text, then the text menu's validation
    CloneNTimes,       // on the first child of the root, the tree menu's item, `input` answered
};

// An editor on screen with a document, messages recorded.
struct ShownEditor
{
    explicit ShownEditor(const std::string& json)
    {
        editor.SetMessageSink(&sink);
        editor.resize(800, 500);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor) || !editor.SetJson(json))
            qFatal("editor not ready");
    }
    TfrmJsonEditor editor;
    RecordingSink sink;
};

} // namespace

class TestJsonEditor : public QObject
{
    Q_OBJECT
private slots:
    void startsEmptyOnTreeTab()
    {
        TfrmJsonEditor editor;
        QCOMPARE(Tabs(editor)->count(), 2);
        QCOMPARE(Tabs(editor)->tabText(kTextTab), QStringLiteral("Text"));
        QCOMPARE(Tabs(editor)->tabText(kTreeTab), QStringLiteral("Tree"));
        QCOMPARE(Tabs(editor)->tabPosition(), QTabWidget::West);
        QCOMPARE(Tabs(editor)->currentIndex(), kTreeTab);
        QVERIFY(editor.Tree().Empty());
        QCOMPARE(Sent(editor), std::string());
        QVERIFY(!editor.TreeModified() && !editor.TextModified());
        auto* splitter = qobject_cast<QSplitter*>(TreeView(editor)->parentWidget());
        QVERIFY(splitter && NodePanel(editor)->parentWidget() == splitter);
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
            QVERIFY(editor.SetJson(R"({"volume": 1})"));
            editor.SetTreeModified();
        }
        ShowTab(editor, tab);
        QVERIFY(editor.SetJson(kDoc));

        QCOMPARE(editor.TextModified(), textModified);
        QCOMPARE(editor.TreeModified(), treeModified);
        QCOMPARE(QString::fromStdString(editor.TextViewContent()), QString::fromStdString(kDoc));
        QVERIFY(TreeView(editor)->isExpanded(editor.Model()->IndexFromNode(editor.Tree().Root())));
        QCOMPARE(Caption(editor, Member(editor, "volume")), QStringLiteral("volume: 80"));

        QCOMPARE(QString::fromStdString(Sent(editor)), json);
        QVERIFY(!editor.TreeModified());
        QVERIFY(sink.messages.empty());
    }

    // A device's text is UTF-8 with now and then a stray single byte. The text view shows every
    // UTF-8 sequence as its character and each stray byte as one character of its own; bytes go
    // back out as they came, and a character typed there is stored as UTF-8.
    void mixedBytesThroughTheTextView_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("shown");
        const QChar strayFC(0xF7FC);
        QTest::newRow("UTF-8") << QByteArray("{\"room\": \"K\xc3\xbc"
                                             "che S\xc3\xbc"
                                             "d \xe2\x82\xac\"}")
                               << QString::fromUtf8("{\"room\": \"K\u00fcche S\u00fcd \u20ac\"}");
        QTest::newRow("UTF-8 and one Latin-1 byte")
            << QByteArray("{\"a\": \"K\xc3\xbc"
                          "che \xe2\x82\xac\", \"room\": \"K\xfc"
                          "che\"}")
            << QString::fromUtf8("{\"a\": \"K\u00fcche \u20ac\", \"room\": \"K") + strayFC +
                   QStringLiteral("che\"}");
        QTest::newRow("broken sequences")
            << QByteArray("{\"room\": \"\xc3(\xe2\x82\xed\xa0\x80\"}")
            << QStringLiteral("{\"room\": \"") + QChar(0xF7C3) + QStringLiteral("(") + QChar(0xF7E2) +
                   QChar(0xF782) + QChar(0xF7ED) + QChar(0xF7A0) + QChar(0xF780) + QStringLiteral("\"}");
        QTest::newRow("no-break space") << QByteArray("{\"room\": \"a\xc2\xa0"
                                                      "b\"}")
                                        << QString::fromUtf8("{\"room\": \"a\u00a0b\"}");
        // The view's own line ends stay apart from the line separators a text may hold.
        QTest::newRow("separators and CR LF")
            << QByteArray("{\"x\": 1,\r\n\"room\": \"a\xe2\x80\xa8"
                          "b\"}\r\n")
            << QStringLiteral("{\"x\": 1,") + QChar(QChar::ParagraphSeparator) +
                   QStringLiteral("\"room\": \"a") + QChar(0xF7E2) + QChar(0xF780) + QChar(0xF7A8) +
                   QStringLiteral("b\"}") + QChar(QChar::ParagraphSeparator);
    }

    void mixedBytesThroughTheTextView()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, shown);
        const std::string bytes = json.toStdString();
        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        QVERIFY(editor.SetJson(bytes));
        ShowTab(editor, kTextTab);
        QCOMPARE(TextView(editor)->DecodedText(), shown);
        QCOMPARE(TextView(editor)->ShownText(), AsShown(shown));
        QCOMPARE(Sent(editor), bytes);

        // Type at the end of the last string: the typed character goes out as UTF-8.
        TextView(editor)->SetCursorPosition(int(shown.lastIndexOf(QLatin1Char('"'))));
        // As a keyboard types it (QTest::keyClicks knows only ASCII).
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("\u00e4"));
        QApplication::sendEvent(TextView(editor), &press);
        QByteArray typed = json;
        typed.insert(json.lastIndexOf('"'), "\xc3\xa4");
        QCOMPARE(Sent(editor), typed.toStdString());

        // The tree holds the same bytes, and a rewrite from the tree keeps them too.
        ShowTab(editor, kTreeTab);
        QVERIFY(sink.messages.empty());
        JsonTreeNode* room = Member(editor, "room");
        QVERIFY(room);
        const QByteArray value = typed.mid(typed.indexOf("\"room\": \"") + 9);
        QCOMPARE(QByteArray::fromStdString(room->Payload().stringValue), value.left(value.lastIndexOf('"')));
        const qsizetype valueStart = shown.indexOf(QStringLiteral("\"room\": \"")) + 9;
        QCOMPARE(Caption(editor, room),
                 QStringLiteral("room: ") +
                     AsShown(shown.mid(valueStart, shown.lastIndexOf(QLatin1Char('"')) - valueStart)) +
                     QString::fromUtf8("\u00e4"));
        editor.SetTreeModified();
        ShowTab(editor, kTextTab);
        ShowTab(editor, kTreeTab);
        QVERIFY(editor.SetJson(Sent(editor)));
        QCOMPARE(Member(editor, "room")->Payload().stringValue, room->Payload().stringValue);
    }

    // A Latin-1 byte from a device shows as its character, marked, wherever the user sees it, and
    // goes back as the same byte however the text around it is edited; the same character typed by
    // the user goes out as UTF-8.
    void strayByteShownMarkedAndKept()
    {
        ShownEditor e("{\"dev\": \"caf\xe9\"}");
        TfrmJsonEditor& editor = e.editor;
        const QString cafe = QString::fromUtf8("caf\u00e9");
        JsonTreeNode* dev = Member(editor, "dev");
        const QModelIndex index = editor.Model()->IndexFromNode(dev);
        QCOMPARE(index.data().toString(), QStringLiteral("dev: ") + cafe);
        QVERIFY(StrayByteOf(index.data(CaptionDelegate::kDecodedCaptionRole).toString().back()));

        // The node panel: typing after it and before it keeps the byte, a typed é is UTF-8.
        ClickNode(editor, dev);
        QCOMPARE(Control<QLineEdit>(&editor, "edValue")->text(), cafe);
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_End);
        QTest::keyClicks(Control<QLineEdit>(&editor, "edValue"), QStringLiteral("!"));
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_Home);
        QTest::keyClicks(Control<QLineEdit>(&editor, "edValue"), QStringLiteral("le "));
        QCOMPARE(dev->Payload().stringValue, std::string("le caf\xe9!"));
        QCOMPARE(Caption(editor, dev), QStringLiteral("dev: le ") + cafe + QStringLiteral("!"));
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_End);
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_Backspace);
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_Backspace);
        QKeyEvent eacute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\u00e9"));
        QApplication::sendEvent(Control<QLineEdit>(&editor, "edValue"), &eacute);
        QCOMPARE(dev->Payload().stringValue, std::string("le caf\xc3\xa9"));
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_Backspace);
        QApplication::sendEvent(Control<QLineEdit>(&editor, "edValue"),
                                &eacute); // the same again, not the byte
        QCOMPARE(dev->Payload().stringValue, std::string("le caf\xc3\xa9"));

        // The text view, in an editor that has just got the device's text.
        ShownEditor t("{\"dev\": \"caf\xe9\"}");
        ShowTab(t.editor, kTextTab);
        JsonTextView* view = TextView(t.editor);
        const QString shown = QString::fromUtf8("{\"dev\": \"caf\u00e9\"}");
        QCOMPARE(view->ShownText(), shown);
        const int at = int(shown.indexOf(QChar(0xe9)));
        QCOMPARE(view->StrayByteAt(at), (unsigned char)(0xe9));
        QCOMPARE(view->StrayByteAt(at - 1), (unsigned char)(0));
        view->setFocus();
        view->SetCursorPosition(at + 1);
        QTest::keyClicks(view, QStringLiteral("s")); // typed right after it
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier); // select it
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(QChar(0xe9)));
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier); // pasted inside the view: the byte
        QApplication::sendEvent(view, &eacute);                // typed: UTF-8
        QCOMPARE(view->ShownText(), QString::fromUtf8("{\"dev\": \"caf\u00e9s\u00e9\u00e9\"}"));
        QCOMPARE(Sent(t.editor), std::string("{\"dev\": \"caf\xe9s\xe9\xc3\xa9\"}"));
        // Deleted and brought back by Undo, it is the byte again.
        view->Select(at, at + 1);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(Sent(t.editor), std::string("{\"dev\": \"cafs\xe9\xc3\xa9\"}"));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Sent(t.editor), std::string("{\"dev\": \"caf\xe9s\xe9\xc3\xa9\"}"));
        // Through the tree and the clipboard: "Copy node", then "Paste as child" keeps the bytes.
        ShowTab(t.editor, kTreeTab);
        JsonTreeNode* copied = Member(t.editor, "dev");
        QVERIFY(ChooseFromTreeMenu(t.editor, copied, "Copy node"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf8("\"caf\u00e9s\u00e9\\u00e9\"\n")); // the writer escapes UTF-8
        QVERIFY(ChooseFromTreeMenu(t.editor, t.editor.Tree().Root(), "Paste as child from clipboard"));
        QCOMPARE(Member(t.editor, "<add name>")->Payload().stringValue, copied->Payload().stringValue);
        QCOMPARE(copied->Payload().stringValue, std::string("caf\xe9s\xe9\xc3\xa9"));
        QVERIFY(e.sink.messages.empty() && t.sink.messages.empty());

        const QString shot = qEnvironmentVariable("LANSCOUT_EDITOR_SHOT");
        if (!shot.isEmpty()) {
            t.editor.grab().save(shot + QStringLiteral("-text.png"));
            ShowTab(t.editor, kTreeTab);
            ClickNode(t.editor, Member(t.editor, "dev"));
            t.editor.grab().save(shot + QStringLiteral("-tree.png"));
        }
    }

    // A large text goes into the view a slice at a time; meanwhile and afterwards the document is the
    // same bytes, CR LF line ends included, and typing waits for the whole text.
    void largeTextFillsInSlices()
    {
        std::string bytes = "[";
        for (int i = 0; i < 20000; ++i)
            bytes += (i ? ",\r\n" : "\r\n") +
                     std::string("\"K\xc3\xbc"
                                 "che ") +
                     std::to_string(i) + "\"";
        bytes += "\r\n]\r\n";
        ShownEditor e(bytes);
        TfrmJsonEditor& editor = e.editor;
        ShowTab(editor, kTextTab);
        JsonTextView* view = TextView(editor);
        QVERIFY(view->LineCount() < 20000);
        QCOMPARE(Sent(editor), bytes);
        QTRY_COMPARE(view->LineCount(), 20003);
        QCOMPARE(Sent(editor), bytes);
        QVERIFY(!editor.TextModified());

        editor.SetTreeModified();
        ShowTab(editor, kTreeTab);
        ShowTab(editor, kTextTab);
        QVERIFY(view->LineCount() < 20000);
        view->SetCursorPosition(0);
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(view->LineCount() > 20000);
        QCOMPARE(Sent(editor), " " + editor.Tree().StyledText());
        QVERIFY(TextView(editor)->CanUndo());
    }

    // A large text goes in slice by slice with every byte as it was, whatever stands at the ends of
    // the slices (which end at line breaks); once it is in, the scroll bar reaches its last line.
    void largeTextKeepsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("UTF-8 of four bytes before CR LF")
            << QByteArray("\"\xf0\x9f\x94\x8a %1\", // \xf0\x9f\x94\x8a") << QByteArray("\r\n");
        QTest::newRow("stray bytes before LF") << QByteArray("\"K\xfc"
                                                             "che %1\", // \xfc")
                                               << QByteArray("\n");
        QTest::newRow("stray bytes before CR LF")
            << QByteArray("\"\xe9t\xe9 %1\", // \xe2\x82") << QByteArray("\r\n");
    }

    void largeTextKeepsItsBytes()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, lineEnd);
        const int lines = 20000;
        QByteArray json = "[" + lineEnd;
        for (int i = 0; i < lines - 3; ++i)
            json += QString::fromLatin1(line).arg(i).toLatin1() + lineEnd;
        json += "\"end\"" + lineEnd + "]" + lineEnd;
        const std::string bytes = json.toStdString();
        ShownEditor e(bytes);
        TfrmJsonEditor& editor = e.editor;
        ShowTab(editor, kTextTab);
        JsonTextView* view = TextView(editor);
        QVERIFY(view->LineCount() < lines);
        QCOMPARE(Sent(editor), bytes);
        QTRY_COMPARE(view->LineCount(), lines + 1);
        QCOMPARE(Sent(editor), bytes);
        QString decoded = DecodeText(bytes);
        decoded.replace(QStringLiteral("\r\n"), QChar(QChar::ParagraphSeparator));
        decoded.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
        QCOMPARE(view->DecodedText(), decoded);
        QVERIFY(e.sink.messages.empty());

        QTest::keyClick(view->verticalScrollBar(), Qt::Key_End);
        const QPoint bottomLeft(5, view->viewport()->height() - 1);
        QCOMPARE(view->LineAt(bottomLeft), lines);
    }

    // Enter and Shift+Enter both give a plain line break in the text handed out.
    void typedLineBreaks()
    {
        for (const auto modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
            TfrmJsonEditor editor;
            QVERIFY(editor.SetJson(R"({"a":1,"b":2})"));
            ShowTab(editor, kTextTab);
            TextView(editor)->SetCursorPosition(7);
            QTest::keyClick(TextView(editor), Qt::Key_Return, modifier);
            QCOMPARE(Sent(editor), std::string("{\"a\":1,\n\"b\":2}"));
            ShowTab(editor, kTreeTab);
            QCOMPARE(Caption(editor, Member(editor, "b")), QStringLiteral("b: 2"));
        }
    }

    void treeEditShowsInGetJsonStyled()
    {
        ShownEditor e(kDoc);
        TfrmJsonEditor& editor = e.editor;
        EditVolume(editor, 5);
        QVERIFY(editor.TreeModified());
        QCOMPARE(Caption(editor, editor.Tree().Root()->Child(1)), QStringLiteral("volume: 5"));
        QCOMPARE(Sent(editor),
                 std::string("{\n   \"name\" : \"Hall\",\n   \"volume\" : 5,\n   \"zones\" : [ 1, 2 ]\n}\n"));
        QVERIFY(!editor.TreeModified() && !editor.TextModified());
    }

    void tabSwitches()
    {
        ShownEditor e(kDoc);
        TfrmJsonEditor& editor = e.editor;
        const std::vector<Message>& messages = e.sink.messages;
        JsonTreeNode* volume = editor.Tree().Root()->Child(1);

        // To Text with nothing changed: the handed-over text stays as it was.
        ShowTab(editor, kTextTab);
        QCOMPARE(TextView(editor)->PlainText(), QString::fromStdString(kDoc));
        QVERIFY(!editor.TextModified());

        // Back to Tree with nothing typed: no parse, nothing changes.
        ShowTab(editor, kTreeTab);
        QCOMPARE(editor.Tree().Root()->Child(1), volume);

        // A tree edit rewrites the text on the way to Text.
        EditVolume(editor, 7);
        ShowTab(editor, kTextTab);
        QVERIFY(!editor.TreeModified() && !editor.TextModified());
        QVERIFY(TextView(editor)->PlainText().contains(QStringLiteral("\"volume\" : 7,")));

        // Typing on Text is parsed into the same nodes on the way to Tree, and every later switch
        // parses again until the text is rewritten from the tree.
        TextView(editor)->SetCursorPosition(TextView(editor)->PlainText().indexOf(QStringLiteral("7,")));
        QTest::keyClick(TextView(editor), Qt::Key_Delete);
        QTest::keyClicks(TextView(editor), QStringLiteral("9"));
        QVERIFY(editor.TextModified());
        ShowTab(editor, kTreeTab);
        QCOMPARE(editor.Tree().Root()->Child(1), volume);
        QCOMPARE(Caption(editor, volume), QStringLiteral("volume: 9"));
        QVERIFY(editor.TextModified());
        QVERIFY(TreeView(editor)->isExpanded(editor.Model()->IndexFromNode(editor.Tree().Root())));

        ShowTab(editor, kTextTab);
        QTest::keyClick(TextView(editor), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(TextView(editor), QStringLiteral("{ \"volume\": "));
        ShowTab(editor, kTreeTab);
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].caption, std::string("JSON Editor"));
        QVERIFY(messages[0].text.starts_with("Failed to parse configuration.\n* Line 1, Column 13\n"));
        QCOMPARE(messages[0].icon, MessageIcon::Warning);
        QCOMPARE(Caption(editor, volume), QStringLiteral("volume: 9"));
        QCOMPARE(Sent(editor), std::string("{ \"volume\": "));
    }

    void deletedRootGivesEmptyText()
    {
        TfrmJsonEditor editor;
        RecordingSink sink;
        editor.SetMessageSink(&sink);
        QVERIFY(editor.SetJson(kDoc));
        editor.Tree().DeleteNode(editor.Tree().Root());
        editor.SetTreeModified();
        QCOMPARE(editor.Model()->rowCount(), 0);

        ShowTab(editor, kTextTab);
        QCOMPARE(TextView(editor)->PlainText(), QString());
        ShowTab(editor, kTreeTab);
        QVERIFY(editor.Tree().Empty());
        QVERIFY(sink.messages.empty());
        QCOMPARE(Sent(editor), std::string());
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
        QVERIFY(editor.SetJson(kDoc));
        JsonTreeNode* root = editor.Tree().Root();

        QVERIFY(!editor.SetJson(text.toStdString()));
        QCOMPARE(sink.messages.size(), size_t(1));
        QCOMPARE(sink.messages[0].caption, std::string("JSON Editor"));
        QCOMPARE(QString::fromStdString(sink.messages[0].text),
                 QStringLiteral("Failed to parse configuration.\n") + error);
        QCOMPARE(sink.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(editor.Tree().Root(), root);
        QCOMPARE(Caption(editor, root->Child(1)), QStringLiteral("volume: 80"));
        QCOMPARE(QString::fromStdString(Sent(editor)), text);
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
        QTest::newRow("comments before, inside and after") << "/* cfg */ [ true, // on\n null ] // end\n\t"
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
        QVERIFY(editor.SetJson(text.toStdString()));
        QVERIFY(sink.messages.empty());
        QCOMPARE(editor.Model()->rowCount(), 1);
        const QModelIndex root = editor.Model()->index(0, 0);
        QCOMPARE(root.data().toString(), rootCaption);
        QVERIFY(!root.flags().testFlag(Qt::ItemIsEditable));
        QCOMPARE(editor.Model()->rowCount(root), children);
        QCOMPARE(QString::fromStdString(Sent(editor)), text);

        editor.SetTreeModified();
        QCOMPARE(QString::fromStdString(Sent(editor)), styled);
    }

    void reparseKeepsExpansionAndSelection()
    {
        TfrmJsonEditor editor;
        editor.resize(600, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QAbstractItemModelTester tester(editor.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        QVERIFY(editor.SetJson(R"({"b": {"x": [1, 2], "y": 2}, "c": [{"k": 1}, {"k": 2}]})"));
        JsonTreeModel* model = editor.Model();
        const QModelIndex root = model->index(0, 0);
        const QPersistentModelIndex b = model->index(0, 0, root);
        const QPersistentModelIndex bx = model->index(0, 0, b);
        const QPersistentModelIndex c1 = model->index(1, 0, model->index(1, 0, root));
        TreeView(editor)->expand(b);
        TreeView(editor)->expand(bx);
        ClickIndex(TreeView(editor), c1);

        // New values, an added key, an element gone, an element added.
        QVERIFY(editor.SetJson(R"({"a": 0, "b": {"x": [1, 2, 3], "y": "two"}, "c": [{"k": 9}]})"));
        QVERIFY(b.isValid() && bx.isValid());
        QVERIFY(TreeView(editor)->isExpanded(b));
        QVERIFY(TreeView(editor)->isExpanded(bx));
        QCOMPARE(model->rowCount(bx), 3);
        QCOMPARE(model->index(2, 0, bx).data().toString(), QStringLiteral("[2]: 3"));
        QCOMPARE(model->index(1, 0, b).data().toString(), QStringLiteral("y: two"));
        QCOMPARE(model->index(2, 0, root).data().toString(), QStringLiteral("a: 0"));
        QVERIFY(!c1.isValid()); // its element is gone

        const QPersistentModelIndex c0k = model->index(0, 0, model->index(0, 0, model->index(1, 0, root)));
        ClickIndex(TreeView(editor), c0k);
        QVERIFY(editor.SetJson(R"({"b": {}, "c": [{"k": 10}]})"));
        QCOMPARE(TreeView(editor)->currentIndex(), QModelIndex(c0k));
        QVERIFY(TreeView(editor)->selectionModel()->isSelected(c0k));
        QCOMPARE(c0k.data().toString(), QStringLiteral("k: 10"));
        QVERIFY(!bx.isValid());

        // Tree edits and deleting the root under the tester's eye.
        editor.Tree().RenumberArray(editor.Tree().Root()->Child(1));
        editor.Tree().DeleteNode(editor.Tree().Root());
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(editor.SetJson(R"([1, [2, 3]])"));
        QCOMPARE(model->rowCount(model->index(0, 0)), 2);
    }
    void nodePanel()
    {
        ShownEditor e(R"({"n": 5, "b": true, "list": ["x"], "o": {}})");
        TfrmJsonEditor& editor = e.editor;
        QCOMPARE(Control<QComboBox>(&editor, "cmbType")->count(), 8);
        QCOMPARE(Control<QComboBox>(&editor, "cmbType")->itemText(2), QStringLiteral("unsigned int"));
        QCOMPARE(Control<QComboBox>(&editor, "cmbType")->itemText(3), QStringLiteral("float point"));
        QCOMPARE(Control<QComboBox>(&editor, "cmbType")->currentIndex(), -1);

        // Selecting fills the panel and changes nothing.
        ClickNode(editor, Member(editor, "n"));
        QCOMPARE(Control<QComboBox>(&editor, "cmbType")->currentText(), QStringLiteral("integer"));
        QCOMPARE(Control<QLineEdit>(&editor, "edName")->text(), QStringLiteral("n"));
        QCOMPARE(Control<QLineEdit>(&editor, "edValue")->text(), QStringLiteral("5"));
        QVERIFY(Control<QLineEdit>(&editor, "edValue")->isVisibleTo(NodePanel(editor)) &&
                !Control<QComboBox>(&editor, "cmbBool")->isVisibleTo(NodePanel(editor)));
        QVERIFY(Control<QLineEdit>(&editor, "edName")->isEnabled() &&
                Control<QComboBox>(&editor, "cmbType")->isEnabled());
        QVERIFY(!editor.TreeModified());

        // Every change applies at once.
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Control<QLineEdit>(&editor, "edValue"), Qt::Key_Backspace);
        QTest::keyClicks(Control<QLineEdit>(&editor, "edValue"), QStringLiteral("0x1F"));
        QCOMPARE(Caption(editor, Member(editor, "n")), QStringLiteral("n: 31"));
        QVERIFY(editor.TreeModified());
        QTest::keyClicks(Control<QLineEdit>(&editor, "edName"), QStringLiteral("um"));
        QCOMPARE(Caption(editor, Member(editor, "num")), QStringLiteral("num: 31"));

        ClickNode(editor, Member(editor, "b"));
        QVERIFY(Control<QComboBox>(&editor, "cmbBool")->isVisibleTo(NodePanel(editor)) &&
                !Control<QLineEdit>(&editor, "edValue")->isVisibleTo(NodePanel(editor)));
        QCOMPARE(Control<QComboBox>(&editor, "cmbBool")->currentText(), QStringLiteral("true"));
        QTest::keyClick(Control<QComboBox>(&editor, "cmbBool"), Qt::Key_Up);
        QCOMPARE(Caption(editor, Member(editor, "b")), QStringLiteral("b: false"));
        QTest::keyClick(Control<QComboBox>(&editor, "cmbType"), Qt::Key_Up); // boolean to string
        QVERIFY(Control<QLineEdit>(&editor, "edValue")->isVisibleTo(NodePanel(editor)) &&
                Control<QLabel>(&editor, "lblValue")->isVisibleTo(NodePanel(editor)));
        QCOMPARE(Caption(editor, Member(editor, "b")), QStringLiteral("b: "));

        // Elements are named by position; the root keeps name and type.
        ClickNode(editor, Member(editor, "list")->Child(0));
        QVERIFY(!Control<QLineEdit>(&editor, "edName")->isEnabled() &&
                Control<QComboBox>(&editor, "cmbType")->isEnabled());
        ClickNode(editor, editor.Tree().Root());
        QVERIFY(!Control<QLineEdit>(&editor, "edName")->isEnabled() &&
                !Control<QComboBox>(&editor, "cmbType")->isEnabled());
        QVERIFY(!Control<QLabel>(&editor, "lblValue")->isVisibleTo(NodePanel(editor)));
        QVERIFY(e.sink.messages.empty());
    }

    void treeMenu()
    {
        ShownEditor e(R"({"s": "t", "list": [1, 2, 3]})");
        TfrmJsonEditor& editor = e.editor;
        QGuiApplication::clipboard()->clear();
        QCOMPARE(MenuTexts(TreeView(editor), BelowTheRows(editor)),
                 (QByteArrayList{"Add sibling (off)",
                                 "Add child (off)",
                                 "-",
                                 "Copy node (off)",
                                 "Paste as root from clipboard (off)",
                                 "Paste as sibling from clipboard (off)",
                                 "Paste as child from clipboard (off)",
                                 "-",
                                 "Clone N times",
                                 "-",
                                 "Find...",
                                 "Find Next (off)",
                                 "-",
                                 "Expand all (off)",
                                 "Collapse all (off)",
                                 "-",
                                 "Node statistics",
                                 "-",
                                 "Delete selected node (off)",
                                 "Delete all siblings after node (off)"}));
        QCOMPARE(Control<QAction>(&editor, "actFind")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(Control<QAction>(&editor, "actFindNext")->shortcut(), QKeySequence(Qt::Key_F3));

        // A right click selects the node under it before the menu opens.
        QGuiApplication::clipboard()->setText(QStringLiteral("[true]"));
        QCOMPARE(Disabled(MenuTexts(TreeView(editor), RowCenter(editor, Member(editor, "s")))),
                 QByteArrayList{"Find Next (off)"});
        QCOMPARE(editor.SelectedNode(), Member(editor, "s"));

        // Copy node and the pastes go through the clipboard.
        QVERIFY(ChooseFromTreeMenu(editor, Member(editor, "list"), "Copy node"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[ 1, 2, 3 ]\n"));
        QVERIFY(
            ChooseFromTreeMenu(editor, Member(editor, "list")->Child(0), "Paste as sibling from clipboard"));
        QCOMPARE(Caption(editor, editor.SelectedNode()), QStringLiteral("[3]"));
        QCOMPARE(editor.SelectedNode()->ChildCount(), size_t(3));
        QVERIFY(editor.TreeModified());

        // Clone asks how many.
        ModalAnswerer answer([](QWidget* box) {
            auto* field = box->findChild<QLineEdit*>();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("2"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QVERIFY(ChooseFromTreeMenu(editor, Member(editor, "list")->Child(1), "Clone N times"));
        QVERIFY(answer.answered());
        QCOMPARE(Member(editor, "list")->ChildCount(), size_t(6));
        QCOMPARE(Caption(editor, Member(editor, "list")->Child(5)), QStringLiteral("[5]: 2"));

        QVERIFY(ChooseFromTreeMenu(editor, Member(editor, "s"), "Node statistics"));
        QCOMPARE(e.sink.messages.size(), size_t(1));
        QCOMPARE(e.sink.messages[0].caption, std::string("LANSCOUT")); // a plain box
        QCOMPARE(e.sink.messages[0].icon, MessageIcon::None);
        QVERIFY(e.sink.messages[0].text.starts_with(
            "Node statistics (node + recursive subnodes):\nnodes:\t\t\t"));

        // The Delete key deletes the selected node in the tree.
        TreeView(editor)->setFocus();
        QTest::keyClick(TreeView(editor), Qt::Key_Delete);
        QVERIFY(!Member(editor, "s"));
        QVERIFY(ChooseFromTreeMenu(editor, Member(editor, "list"), "Expand all"));
        QVERIFY(
            TreeView(editor)->isExpanded(editor.Model()->IndexFromNode(Member(editor, "list")->Child(0))));
        QVERIFY(ChooseFromTreeMenu(editor, Member(editor, "list"), "Collapse all"));
        QVERIFY(!TreeView(editor)->isExpanded(editor.Model()->IndexFromNode(Member(editor, "list"))));
    }

    void changeParentDialog()
    {
        ShownEditor e(R"({"s": "t"})");
        TfrmJsonEditor& editor = e.editor;
        TfrmJsonEditorChangeParentDialog& dialog = TfrmJsonEditorChangeParentDialog::Instance();
        QCOMPARE(&dialog, &TfrmJsonEditorChangeParentDialog::Instance());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Changing parent type required"));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        Control<QRadioButton>(&dialog, "rbObject")->setChecked(true); // as a choice made before

        ModalAnswerer answer([](QWidget* box) {
            QVERIFY(qobject_cast<TfrmJsonEditorChangeParentDialog*>(box));
            auto* array = Control<QRadioButton>(box, "rbArray");
            QTest::mouseClick(array, Qt::LeftButton, Qt::NoModifier, QPoint(8, array->height() / 2));
            QTest::mouseClick(Control<QPushButton>(box, "btnOk"), Qt::LeftButton);
        });
        QVERIFY(ChooseFromTreeMenu(editor, Member(editor, "s"), "Add child"));
        QVERIFY(answer.answered());
        QCOMPARE(Caption(editor, Member(editor, "s")), QStringLiteral("s"));
        QCOMPARE(Caption(editor, editor.SelectedNode()), QStringLiteral("[0]"));
        QCOMPARE(Sent(editor), std::string("{\n   \"s\" : [ null ]\n}\n"));
        // The choice is kept for the next time.
        QVERIFY(Control<QRadioButton>(&dialog, "rbArray")->isChecked());
    }

    // The mouse drags a node onto another: a copy, or with Shift a move; the panel shows the dropped
    // node as it now is.
    void dragWithTheMouse_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("selectedName");
        QTest::newRow("copy") << false << R"({"a":[0,1,1],"o":{"m":1}})"
                              << "a";
        QTest::newRow("move with Shift") << true << R"({"a":[0,1,1],"o":{}})"
                                         << "[2]";
    }

    void dragWithTheMouse()
    {
        QFETCH(bool, shift);
        QFETCH(QString, tree);
        QFETCH(QString, selectedName);
        ShownEditor e(R"({"a": [0, 1], "o": {"m": 1}})");
        TfrmJsonEditor& editor = e.editor;
        QVERIFY(ChooseFromTreeMenu(editor, editor.Tree().Root(), "Expand all"));
        JsonTreeNode* m = At(editor, {1, 0});
        JsonTreeNode* a = At(editor, {0});
        // Copy first refuses its own parent; a move of an object member into its parent too.
        DragNode(editor, m, Member(editor, "o"), shift);
        QCOMPARE(Shown(e.sink.messages),
                 QStringList{QStringLiteral("JSON Editor|Target already has subnode with same name")});
        QVERIFY(!editor.TreeModified());

        // Esc cancels the drag: nothing happens.
        DragNode(editor, m, a, shift, true);
        QVERIFY(!editor.TreeModified());

        DragNode(editor, m, a, shift);
        QCOMPARE(e.sink.messages.size(), size_t(1));
        QVERIFY(editor.TreeModified());
        Json::Value value;
        std::string errors;
        QVERIFY(JsonTree::ParseJson(tree.toStdString(), value, errors) == JsonTree::ParseResult::Parsed);
        QCOMPARE(editor.Tree().StyledText(), Json::StyledWriter().write(value));
        QCOMPARE(QString::fromStdString(editor.SelectedNode()->Payload().name), selectedName);
        // The panel shows the name the node has now, and editing its value keeps that name.
        QCOMPARE(Control<QLineEdit>(&editor, "edName")->text(), selectedName);
        if (shift) {
            QTest::keyClicks(Control<QLineEdit>(&editor, "edValue"), QStringLiteral("5"));
            QCOMPARE(Caption(editor, At(editor, {0, 2})), QStringLiteral("[2]: 15"));
            QCOMPARE(At(editor, {0})->ChildCount(), size_t(3));
        }
    }

    // The Delete key deletes the selected node also after the menu was opened without a selection.
    void deleteKeyAfterMenuWithoutSelection()
    {
        ShownEditor e(R"({"a": 1, "b": 2})");
        TfrmJsonEditor& editor = e.editor;
        QVERIFY(!editor.SelectedNode());
        QVERIFY(MenuTexts(TreeView(editor), BelowTheRows(editor)).contains("Delete selected node (off)"));

        ClickNode(editor, Member(editor, "a"));
        QCOMPARE(editor.SelectedNode(), Member(editor, "a"));
        QTest::keyClick(TreeView(editor), Qt::Key_Delete);
        QVERIFY(!Member(editor, "a"));
        QVERIFY(editor.TreeModified());
        QCOMPARE(Sent(editor), std::string("{\n   \"b\" : 2\n}\n"));
    }

    // Faults a user met in the tree and text commands, each as the user meets it.
    void commandFaults_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("tree");
        const auto parseError = [](const char* error) {
            return QStringLiteral("JSON Editor|Failed to parse configuration.\n") +
                   QString::fromLatin1(error);
        };
        const QString tooMany =
            QStringLiteral("Error|%1 copies of this node would exceed 100000 nodes or 64 MiB "
                           "of text.");
        const QString strings = QStringLiteral("[\"%1\"]").arg(QString(1 << 20, QLatin1Char('s')));

        // The value is read before the members go: nothing changes, nothing is marked.
        QTest::newRow("object to float point, no value")
            << R"({"o": {"a": 1}})" << int(TypeFloatPoint) << QString()
            << QStringList{QStringLiteral("Error|'' is not a valid floating point value")}
            << R"({"o": {"a": 1}})"
            << R"({"o": {"a": 1}})";
        QTest::newRow("paste as root replaces the text")
            << R"({"old": 1})" << int(PasteAsRoot) << R"({"new": 2})" << QStringList() << R"({"new": 2})"
            << R"({"new": 2})";
        QTest::newRow("paste as root, not JSON")
            << R"({"old": 1})" << int(PasteAsRoot) << R"({"new": )"
            << QStringList{parseError(
                   "* Line 1, Column 9\n  Syntax error: value, object or array expected.\n")}
            << R"({"new": )"
            << R"({"old": 1})";
        // Trailing text is an error with its place, both when validated and when the text is taken.
        QTest::newRow("text after the value")
            << "[1]" << int(AppendAndValidate) << "\n x"
            << QStringList{parseError("* Line 2, Column 2\n  Extra non-whitespace after JSON value.\n"),
                           parseError("* Line 2, Column 2\n  Extra non-whitespace after JSON value.\n")}
            << "<refused>"
            << "[1]";
        QTest::newRow("blanks and a comment after the value")
            << "[1]" << int(AppendAndValidate) << " /* end */\n "
            << QStringList{QStringLiteral("JSON Editor|Parsing successfull")} << "[1] /* end */\n "
            << "[1]";
        // Clone N times refuses counts beyond its bounds before copying anything.
        QTest::newRow("clone beyond the node bound") << R"([[1, 2]])" << int(CloneNTimes) << "33334"
                                                     << QStringList{tooMany.arg(33334)} << R"([[1, 2]])"
                                                     << R"([[1, 2]])";
        QTest::newRow("clone beyond the text bound")
            << strings << int(CloneNTimes) << "64" << QStringList{tooMany.arg(64)} << strings << strings;
        QTest::newRow("clone within the bounds") << R"([[1, 2]])" << int(CloneNTimes) << " 2" << QStringList()
                                                 << "[\n   [ 1, 2 ],\n   [ 1, 2 ],\n   [ 1, 2 ]\n]\n"
                                                 << R"([[1, 2], [1, 2], [1, 2]])";
    }

    void commandFaults()
    {
        QFETCH(QString, json);
        QFETCH(int, command);
        QFETCH(QString, input);
        QFETCH(QStringList, messages);
        QFETCH(QString, sent);
        QFETCH(QString, tree);

        ShownEditor e(json.toStdString());
        TfrmJsonEditor& editor = e.editor;
        switch (command) {
        case TypeFloatPoint:
            ClickNode(editor, At(editor, {0}));
            QTest::keyClick(Control<QComboBox>(&editor, "cmbType"), Qt::Key_F);
            QCOMPARE(Control<QComboBox>(&editor, "cmbType")->currentText(), QStringLiteral("float point"));
            break;
        case PasteAsRoot:
            QGuiApplication::clipboard()->setText(input);
            QVERIFY(ChooseFromTreeMenu(editor, editor.Tree().Root(), "Paste as root from clipboard"));
            break;
        case AppendAndValidate: {
            ShowTab(editor, kTextTab);
            QTest::keyClick(TextView(editor), Qt::Key_End, Qt::ControlModifier);
            const QStringList lines = input.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(TextView(editor), Qt::Key_Return);
                QTest::keyClicks(TextView(editor), lines[i]);
            }
            break;
        }
        case CloneNTimes: {
            ModalAnswerer answer([&](QWidget* box) {
                auto* field = box->findChild<QLineEdit*>();
                field->selectAll();
                QTest::keyClicks(field, input);
                QTest::keyClick(field, Qt::Key_Return);
            });
            ClickNode(editor, At(editor, {0}));
            QVERIFY(ChooseFromTreeMenu(editor, At(editor, {0}), "Clone N times"));
            QVERIFY(answer.answered());
            break;
        }
        default:
            QFAIL("no such command");
        }
        if (command == AppendAndValidate)
            QVERIFY(ChooseFromTextMenu(editor, "Validate (only) text"));
        QCOMPARE(QString::fromStdString(Sent(editor)), sent);
        QCOMPARE(Shown(e.sink.messages), messages);
        Json::Value value;
        std::string errors;
        QVERIFY(JsonTree::ParseJson(tree.toStdString(), value, errors) == JsonTree::ParseResult::Parsed);
        QCOMPARE(editor.Tree().StyledText(), Json::StyledWriter().write(value));
    }

    // One drop of each kind: a copy, a refused move and a move.
    void drops()
    {
        ShownEditor e(R"({"a": [0, 1], "o": {"m": 1}})");
        TfrmJsonEditor& editor = e.editor;
        QVERIFY(ChooseFromTreeMenu(editor, editor.Tree().Root(), "Expand all"));
        DragNode(editor, Member(editor, "a")->Child(0), Member(editor, "o"), false);
        QCOMPARE(Caption(editor, Member(editor, "o")->Child(1)), QStringLiteral("[0]: 0"));
        QCOMPARE(Member(editor, "a")->ChildCount(), size_t(2));
        DragNode(editor, Member(editor, "a")->Child(0), Member(editor, "o"), true);
        QCOMPARE(e.sink.messages.size(), size_t(1));
        QCOMPARE(e.sink.messages[0].text, std::string("Target already has subnode with same name"));
        DragNode(editor, Member(editor, "o")->Child(0), Member(editor, "a"), true);
        QCOMPARE(Member(editor, "o")->ChildCount(), size_t(1));
        QCOMPARE(Caption(editor, Member(editor, "a")->Child(2)), QStringLiteral("[2]: 1"));
        QCOMPARE(editor.SelectedNode(), Member(editor, "a")->Child(2));
        QVERIFY(editor.TreeModified());
    }

    void textMenuAndValidation()
    {
        ShownEditor e("[1] // tail");
        TfrmJsonEditor& editor = e.editor;
        ShowTab(editor, kTextTab);
        QGuiApplication::clipboard()->clear();
        QCOMPARE(MenuTexts(TextView(editor)),
                 (QByteArrayList{"Undo (off)", "-", "Cut (off)", "Copy (off)", "Paste (off)", "Delete (off)",
                                 "-", "Select All", "-", "Find...", "Find Next (off)", "-",
                                 "Validate (only) text", "Parse and update"}));
        QVERIFY(ChooseFromTextMenu(editor, "Validate (only) text"));
        QCOMPARE(e.sink.messages.back().text, std::string("Parsing successfull"));
        QCOMPARE(e.sink.messages.back().icon, MessageIcon::Information);

        QVERIFY(ChooseFromTextMenu(editor, "Select All"));
        QCOMPARE(Disabled(MenuTexts(TextView(editor))),
                 (QByteArrayList{"Undo (off)", "Paste (off)", "Find Next (off)"}));
        QVERIFY(ChooseFromTextMenu(editor, "Delete"));
        QVERIFY(editor.TextModified());
        QVERIFY(Disabled(MenuTexts(TextView(editor))).indexOf("Undo (off)") < 0);
        QVERIFY(ChooseFromTextMenu(editor, "Undo"));
        QCOMPARE(QString::fromStdString(Sent(editor)), QStringLiteral("[1] // tail"));
        TextView(editor)->SetCursorPosition(0);
        QTest::keyClicks(TextView(editor), QStringLiteral("["));
        QVERIFY(ChooseFromTextMenu(editor, "Validate (only) text"));
        QVERIFY(e.sink.messages.back().text.starts_with("Failed to parse configuration.\n"));
        QVERIFY(ChooseFromTextMenu(editor, "Parse and update"));
        QCOMPARE(e.sink.messages.size(), size_t(3));
        QCOMPARE(Caption(editor, editor.Tree().Root()->Child(0)), QStringLiteral("[0]: 1"));
    }

    void findDialogAndFindNext()
    {
        ShownEditor e(R"({"volume2": 1, "x": {"volume": 3}, "y": [2.02]})");
        TfrmJsonEditor& editor = e.editor;
        auto* dialog = editor.findChild<TfrmJsonEditorTreeSearchDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Find"));
        QAction* findNext = Control<QAction>(&editor, "actFindNext");
        QVERIFY(!findNext->isEnabled());

        // From the tree: "Search for" shows, each "Find next" moves on, the dialog stays open.
        QList<JsonTreeNode*> found;
        ModalAnswerer answer([&](QWidget*) {
            QVERIFY(Control<QWidget>(dialog, "pnlSearchFor")->isVisible());
            auto* text = Control<QLineEdit>(dialog, "edText");
            text->selectAll();
            QTest::keyClicks(text, QStringLiteral("volume"));
            QTest::mouseClick(Control<QCheckBox>(dialog, "chbWholeWords"), Qt::LeftButton);
            QTest::keyClick(text, Qt::Key_Return);
            found << editor.SelectedNode();
            QTest::keyClick(dialog, Qt::Key_F3);
            found << editor.SelectedNode();
            QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        });
        TreeView(editor)->setFocus();
        QTest::keyClick(TreeView(editor), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(answer.answered());
        JsonTreeNode* volume = Member(editor, "x")->Child(0);
        QCOMPARE(found, (QList<JsonTreeNode*>{volume, volume}));
        QVERIFY(findNext->isEnabled());
        QVERIFY(TreeView(editor)->isExpanded(editor.Model()->IndexFromNode(Member(editor, "x"))));

        // "2" finds the real within 1 %; no match leaves the selection and shows nothing.
        ModalAnswerer values([&](QWidget*) {
            auto* text = Control<QLineEdit>(dialog, "edText");
            QTest::keyClicks(text, QStringLiteral("2")); // over the selected text
            QTest::mouseClick(Control<QCheckBox>(dialog, "chbWholeWords"), Qt::LeftButton);
            QTest::keyClick(Control<QComboBox>(dialog, "cmbSearchFor"), Qt::Key_End); // node values only
            QTest::keyClick(text, Qt::Key_Return);
            found << editor.SelectedNode();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        ActivateAgain(editor);
        QTest::keyClick(TreeView(editor), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(values.answered());
        QCOMPARE(found.last(), Member(editor, "y")->Child(0));
        ActivateAgain(editor);
        QTest::keyClick(TreeView(editor), Qt::Key_F3);
        QCOMPARE(editor.SelectedNode(), Member(editor, "y")->Child(0));

        // On the Text tab: no "Search for", and whole words stop at digits and letters.
        ShowTab(editor, kTextTab);
        ModalAnswerer again([&](QWidget*) {
            QVERIFY(!Control<QWidget>(dialog, "pnlSearchFor")->isVisible());
            auto* text = Control<QLineEdit>(dialog, "edText");
            QCOMPARE(text->text(), QStringLiteral("2"));
            text->selectAll();
            QTest::keyClicks(text, QStringLiteral("volume"));
            QTest::mouseClick(Control<QCheckBox>(dialog, "chbWholeWords"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnFindNext"), Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        TextView(editor)->setFocus();
        QTest::keyClick(TextView(editor), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(again.answered());
        QCOMPARE(TextView(editor)->SelectionStart(), 22);
        QCOMPARE(TextView(editor)->SelectedText(), QStringLiteral("volume"));
        QTest::keyClick(TextView(editor), Qt::Key_F3);
        QCOMPARE(TextView(editor)->SelectionStart(), 22);
        QVERIFY(e.sink.messages.empty());
    }
};

QTEST_MAIN(TestJsonEditor)
#include "tst_JsonEditor.moc"
