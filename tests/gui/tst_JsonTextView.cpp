#include "common/TextEncoding.h"
#include "jsoneditor/JsonTextView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A stray byte (0xE9, not part of a UTF-8 sequence) as the view holds it.
const QChar kStrayE9(static_cast<char16_t>(kStrayByteBase + 0xE9));

// The view in a window of its own, shown, active and with the keyboard focus, as the editor has it;
// a line edit next to it takes the focus away when clicked.
struct Window
{
    QWidget window;
    JsonTextView* view = nullptr;
    QLineEdit* other = nullptr;
};

std::unique_ptr<Window> Shown(const QString& text)
{
    auto w = std::make_unique<Window>();
    auto* layout = new QVBoxLayout(&w->window);
    w->view = new JsonTextView;
    w->other = new QLineEdit;
    layout->addWidget(w->view);
    layout->addWidget(w->other);
    w->window.resize(420, 320);
    w->view->SetDecodedText(text);
    w->window.show();
    w->window.activateWindow();
    if (!QTest::qWaitForWindowActive(&w->window))
        return nullptr;
    w->view->setFocus();
    if (!QTest::qWaitFor([&] { return w->view->hasFocus(); }))
        return nullptr;
    return w;
}

// Keys as the user presses them: each item a key sequence ("Shift+End"), or, after '=', text typed.
void Press(JsonTextView* view, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (key.startsWith(u'='))
            QTest::keyClicks(view, key.mid(1));
        else
            QTest::keySequence(view, QKeySequence(key));
    }
}

// The rows of the viewport that show `line` (found through LineAt, so no font is assumed).
std::pair<int, int> Band(JsonTextView* view, int line)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < view->viewport()->height(); ++y) {
        if (view->LineAt(QPoint(1, y)) == line) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return {top, bottom};
}

// A point in the middle of the band of `line`; x 1 is before its first character, and the right
// edge after the last one of a short line.
QPoint AtLine(JsonTextView* view, int line, int x = 1)
{
    const auto [top, bottom] = Band(view, line);
    return QPoint(x, (top + bottom) / 2);
}

int RightEdge(JsonTextView* view)
{
    return view->viewport()->width() - 2;
}

// The mouse moved with the left button held (a drag in progress).
void DragTo(JsonTextView* view, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view->viewport()->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

// The pixels of a band of rows of the image close to `colour` (antialiased edges aside).
int PixelsOf(const QImage& image, std::pair<int, int> band, QColor colour, int fromX = 0)
{
    int count = 0;
    for (int y = std::max(0, band.first); y <= band.second && y < image.height(); ++y) {
        for (int x = fromX; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 8 && std::abs(c.green() - colour.green()) <= 8 &&
                std::abs(c.blue() - colour.blue()) <= 8)
                ++count;
        }
    }
    return count;
}

// A band without its two edge rows each side (see selectionStaysInItsLine).
std::pair<int, int> Inner(std::pair<int, int> band)
{
    return {band.first + 2, band.second - 2};
}

QImage Grab(JsonTextView* view)
{
    return view->viewport()->grab().toImage().scaled(view->viewport()->size());
}

// Lines of the same width, so that a position gives its line: "00000" to "49999".
QString NumberedLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
    return lines.join(u'\n');
}

} // namespace

class TestJsonTextView : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void dragSelectsAcrossLines_data();
    void dragSelectsAcrossLines();
    void shiftClickExtends();
    void doubleClickSelectsWord();
    void dragPastEdgeScrolls_data();
    void dragPastEdgeScrolls();

    void caretKeys_data();
    void caretKeys();
    void upDownKeepColumn_data();
    void upDownKeepColumn();
    void editingKeys_data();
    void editingKeys();
    void undoRedo_data();
    void undoRedo();

    void windowShortcuts_data();
    void windowShortcuts();

    void copyPasteKeepsStrayByte();
    void cutPasteKeepsStrayByte();
    void pasteFromElsewhere_data();
    void pasteFromElsewhere();
    void dropFromElsewhere();
    void screenReader();

    void inputMethodCommits();
    void inputMethodPreeditShows();

    void strayByteInLinkColour();
    void selectionHighlightedWithoutFocus();
    void selectionStaysInItsLine();

    void largeText();
};

void TestJsonTextView::init()
{
    QGuiApplication::clipboard()->clear();
}

// ---- Mouse --------------------------------------------------------------------------------------

void TestJsonTextView::dragSelectsAcrossLines_data()
{
    QTest::addColumn<int>("fromLine");
    QTest::addColumn<bool>("fromEnd"); // the press at the line's end, else at its start
    QTest::addColumn<int>("toLine");
    QTest::addColumn<bool>("toEnd");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");

    // "alpha\nbeta\ngamma\ndelta": lines start at 0, 6, 11 and 17.
    QTest::newRow("down") << 0 << false << 2 << true << 0 << 16;
    QTest::newRow("up, the anchor stays where it started") << 3 << true << 1 << false << 22 << 6;
    QTest::newRow("within a line") << 1 << false << 1 << true << 6 << 10;
}

void TestJsonTextView::dragSelectsAcrossLines()
{
    QFETCH(int, fromLine);
    QFETCH(bool, fromEnd);
    QFETCH(int, toLine);
    QFETCH(bool, toEnd);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    const auto w = Shown(u"alpha\nbeta\ngamma\ndelta"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    const QPoint from = AtLine(view, fromLine, fromEnd ? RightEdge(view) : 1);
    const QPoint to = AtLine(view, toLine, toEnd ? RightEdge(view) : 1);

    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Through the line between, as a hand moves.
    DragTo(view, (from + to) / 2);
    DragTo(view, to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);

    QCOMPARE(view->SelectionStart(), std::min(anchor, cursor));
    QCOMPARE(view->SelectionEnd(), std::max(anchor, cursor));
    QCOMPARE(view->CursorPosition(), cursor);

    // A move after the release (no button held) leaves the selection alone.
    QTest::mouseMove(view->viewport(), AtLine(view, 0, 1));
    QCOMPARE(view->CursorPosition(), cursor);
    QCOMPARE(view->SelectionEnd(), std::max(anchor, cursor));
}

void TestJsonTextView::shiftClickExtends()
{
    const auto w = Shown(u"alpha\nbeta\ngamma\ndelta"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, AtLine(view, 1));
    QCOMPARE(view->CursorPosition(), 6);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, AtLine(view, 2, RightEdge(view)));
    QCOMPARE(view->SelectionStart(), 6);
    QCOMPARE(view->SelectionEnd(), 16);
    QCOMPARE(view->SelectedText(), u"beta\u2029gamma"_s);

    // A second Shift+click above the anchor turns the selection round it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, AtLine(view, 0));
    QCOMPARE(view->SelectionStart(), 0);
    QCOMPARE(view->SelectionEnd(), 6);
    QCOMPARE(view->CursorPosition(), 0);

    // Shift+arrows carry on from the same anchor, across it.
    Press(view, {u"Shift+End"_s, u"Shift+Right"_s, u"Shift+Right"_s});
    QCOMPARE(view->SelectionStart(), 6);
    QCOMPARE(view->SelectionEnd(), 7);
    QCOMPARE(view->CursorPosition(), 7);
}

void TestJsonTextView::doubleClickSelectsWord()
{
    const auto w = Shown(u"{ \"name\": \"wonderfulness_of_it\", \"x\": 1 }\nnext"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    // Well inside the long word whatever the font's widths.
    const QFontMetrics metrics(view->font());
    const QPoint inWord = AtLine(view, 0, metrics.horizontalAdvance(u"{ \"name\": \"wonderfuln"_s));

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, inWord);
    QCOMPARE(view->SelectedText(), u"wonderfulness_of_it"_s);
    QCOMPARE(view->SelectionStart(), 11);
    QCOMPARE(view->CursorPosition(), 30);

    // Typing replaces the word.
    QTest::keyClicks(view, u"hall"_s);
    QCOMPARE(view->PlainText(), u"{ \"name\": \"hall\", \"x\": 1 }\nnext"_s);

    // A third click selects the line, its line break included.
    const QPoint onLine = AtLine(view, 0, metrics.horizontalAdvance(u"{ \"na"_s));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLine);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLine);
    QCOMPARE(view->SelectionStart(), 0);
    QCOMPARE(view->SelectionEnd(), 27);

    // A double click never splits a character that takes two UTF-16 units.
    view->SetDecodedText(u"a \U0001F50A b"_s);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       AtLine(view, 0, 4 + metrics.horizontalAdvance(u"a "_s) + 3)); // past the margin
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(view->PlainText(), u"a  b"_s);
}

void TestJsonTextView::dragPastEdgeScrolls_data()
{
    QTest::addColumn<bool>("down");

    QTest::newRow("below the bottom edge") << true;
    QTest::newRow("above the top edge") << false;
}

void TestJsonTextView::dragPastEdgeScrolls()
{
    QFETCH(bool, down);
    const auto w = Shown(NumberedLines(300));
    QVERIFY(w);
    JsonTextView* view = w->view;
    const auto topLine = [&] { return view->LineAt(QPoint(1, 1)); };
    const auto bottomLine = [&] { return view->LineAt(QPoint(1, view->viewport()->height() - 1)); };
    if (!down)
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const int startTop = topLine();
    const int startBottom = bottomLine();
    QVERIFY(startBottom - startTop < 100);

    const int pressed = startTop + 2;
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, AtLine(view, pressed, 1));
    QCOMPARE(view->CursorPosition(), pressed * 6);
    DragTo(view, AtLine(view, pressed + (down ? 1 : -1), 1));
    // Held past the edge, without moving: the view keeps scrolling and the selection follows it.
    const QPoint outside(1, down ? view->viewport()->height() + 10 : -10);
    DragTo(view, outside);
    QTRY_VERIFY(std::abs(topLine() - startTop) >= 20);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, outside);

    QCOMPARE(down ? view->SelectionStart() : view->SelectionEnd(), pressed * 6);
    // The caret is on a line that the drag scrolled into view.
    const int caretLine = static_cast<int>(view->CursorPosition() / 6);
    QVERIFY2(down ? caretLine > startBottom + 10 : caretLine < startTop - 10,
             qPrintable(QString::number(caretLine)));
    QVERIFY(caretLine >= topLine());
    QVERIFY(caretLine <= bottomLine());

    // After the release the view stays where it is.
    const int top = topLine();
    QTest::qWait(300);
    QCOMPARE(topLine(), top);
}

// ---- Keys ---------------------------------------------------------------------------------------

void TestJsonTextView::caretKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");

    // "alpha beta\ngamma\n\ndelta epsilon": lines start at 0, 11, 17 and 18; the text ends at 31.
    QTest::newRow("Right") << QStringList{u"Right"_s} << 1 << 1;
    QTest::newRow("End") << QStringList{u"End"_s} << 10 << 10;
    QTest::newRow("Right at a line's end goes to the next line")
        << QStringList{u"End"_s, u"Right"_s} << 11 << 11;
    QTest::newRow("Left at a line's start goes to the line before")
        << QStringList{u"End"_s, u"Right"_s, u"Left"_s} << 10 << 10;
    QTest::newRow("Home") << QStringList{u"End"_s, u"Home"_s} << 0 << 0;
    QTest::newRow("Ctrl+End") << QStringList{u"Ctrl+End"_s} << 31 << 31;
    QTest::newRow("Ctrl+Home") << QStringList{u"Ctrl+End"_s, u"Ctrl+Home"_s} << 0 << 0;
    QTest::newRow("Home on the last line") << QStringList{u"Ctrl+End"_s, u"Home"_s} << 18 << 18;
    QTest::newRow("Down on the last line goes to its end")
        << QStringList{u"Ctrl+End"_s, u"Home"_s, u"Down"_s} << 31 << 31;
    QTest::newRow("Up on the first line goes to its start") << QStringList{u"End"_s, u"Up"_s} << 0 << 0;
    QTest::newRow("Ctrl+Right") << QStringList{u"Ctrl+Right"_s} << 6 << 6;
    QTest::newRow("Ctrl+Right at a line's end") << QStringList{u"End"_s, u"Ctrl+Right"_s} << 11 << 11;
    QTest::newRow("Ctrl+Left") << QStringList{u"End"_s, u"Ctrl+Left"_s} << 6 << 6;
    QTest::newRow("Shift+Right") << QStringList{u"Shift+Right"_s, u"Shift+Right"_s} << 0 << 2;
    QTest::newRow("Shift+Left") << QStringList{u"End"_s, u"Shift+Left"_s, u"Shift+Left"_s} << 10 << 8;
    QTest::newRow("Shift+Right across a line break")
        << QStringList{u"End"_s, u"Shift+Left"_s, u"Shift+Right"_s, u"Shift+Right"_s} << 10 << 11;
    QTest::newRow("Shift+End") << QStringList{u"Shift+End"_s} << 0 << 10;
    QTest::newRow("Shift+Ctrl+Right") << QStringList{u"Shift+Ctrl+Right"_s} << 0 << 6;
    QTest::newRow("Shift+Ctrl+End") << QStringList{u"End"_s, u"Right"_s, u"Shift+Ctrl+End"_s} << 11 << 31;
    QTest::newRow("Shift+Ctrl+Home") << QStringList{u"End"_s, u"Right"_s, u"Shift+Ctrl+Home"_s} << 11 << 0;
    QTest::newRow("Left leaves a selection at its start")
        << QStringList{u"Right"_s, u"Shift+Right"_s, u"Shift+Right"_s, u"Left"_s} << 1 << 1;
    QTest::newRow("Right leaves a selection at its end")
        << QStringList{u"End"_s, u"Shift+Left"_s, u"Shift+Left"_s, u"Right"_s} << 10 << 10;
    QTest::newRow("Ctrl+A") << QStringList{u"End"_s, u"Ctrl+A"_s} << 0 << 31;
}

void TestJsonTextView::caretKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    const QString text = u"alpha beta\ngamma\n\ndelta epsilon"_s;
    const auto w = Shown(text);
    QVERIFY(w);

    Press(w->view, keys);
    QCOMPARE(w->view->CursorPosition(), cursor);
    QCOMPARE(w->view->SelectionStart(), std::min(anchor, cursor));
    QCOMPARE(w->view->SelectionEnd(), std::max(anchor, cursor));
    QCOMPARE(w->view->PlainText(), text);
}

void TestJsonTextView::upDownKeepColumn_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");

    // "abcdefghijkl\nab\nabcdefghijklmnop\n\nabcdefghijklmn": lines start at 0, 13, 16, 33 and 34.
    const QString right = u"Right"_s;
    const QStringList column6{right, right, right, right, right, right};
    QTest::newRow("Down to a shorter line goes to its end") << column6 + QStringList{u"Down"_s} << 15 << 15;
    QTest::newRow("Down past a shorter line keeps the column")
        << column6 + QStringList{u"Down"_s, u"Down"_s} << 22 << 22;
    QTest::newRow("Down past an empty line keeps the column")
        << column6 + QStringList{u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s} << 40 << 40;
    QTest::newRow("Up back to the column")
        << column6 +
               QStringList{u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Up"_s, u"Up"_s, u"Up"_s, u"Up"_s}
        << 6 << 6;
    QTest::newRow("Down from a line's start") << QStringList{u"Down"_s} << 13 << 13;
    QTest::newRow("Up from a line's start") << QStringList{u"Ctrl+End"_s, u"Home"_s, u"Up"_s} << 33 << 33;
    QTest::newRow("Shift+Down selects to the same column")
        << QStringList{right, right, right, u"Shift+Down"_s, u"Shift+Down"_s} << 3 << 19;
    QTest::newRow("Undo sets a new column")
        << QStringList{right, u"=Z"_s, u"Ctrl+End"_s, u"Up"_s, u"Ctrl+Z"_s, u"Down"_s} << 14 << 14;
    QTest::newRow("a move along the line sets a new column")
        << column6 + QStringList{u"Down"_s, u"Home"_s, u"Down"_s} << 16 << 16;
}

void TestJsonTextView::upDownKeepColumn()
{
    QFETCH(QStringList, keys);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    // The same characters before the column on each line, so that it is at the same x in all of
    // them whatever the font.
    const auto w = Shown(u"abcdefghijkl\nab\nabcdefghijklmnop\n\nabcdefghijklmn"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    // A small font: its characters are narrower than the margin round the text, so that a caret
    // that lands a character off shows with any font.
    QFont small = view->font();
    small.setPixelSize(8);
    view->setFont(small);

    Press(view, keys);
    QCOMPARE(view->CursorPosition(), cursor);
    QCOMPARE(view->SelectionStart(), std::min(anchor, cursor));
}

void TestJsonTextView::editingKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    // From "ab\ncd", the caret at the start.
    QTest::newRow("Backspace at a line's start joins")
        << QStringList{u"End"_s, u"Right"_s, u"Backspace"_s} << u"abcd"_s << 2;
    QTest::newRow("Delete at a line's end joins") << QStringList{u"End"_s, u"Del"_s} << u"abcd"_s << 2;
    QTest::newRow("Backspace at the start does nothing") << QStringList{u"Backspace"_s} << u"ab\ncd"_s << 0;
    QTest::newRow("Delete at the end does nothing")
        << QStringList{u"Ctrl+End"_s, u"Del"_s} << u"ab\ncd"_s << 5;
    QTest::newRow("Backspace") << QStringList{u"End"_s, u"Backspace"_s} << u"a\ncd"_s << 1;
    QTest::newRow("Delete") << QStringList{u"Del"_s} << u"b\ncd"_s << 0;
    QTest::newRow("Ctrl+Delete deletes to the word's end") << QStringList{u"Ctrl+Del"_s} << u"\ncd"_s << 0;
    QTest::newRow("Ctrl+Backspace deletes to the word's start")
        << QStringList{u"Ctrl+End"_s, u"Ctrl+Backspace"_s} << u"ab\n"_s << 3;
    QTest::newRow("Enter splits") << QStringList{u"Right"_s, u"Return"_s} << u"a\nb\ncd"_s << 2;
    QTest::newRow("keypad Enter splits") << QStringList{u"Right"_s, u"Enter"_s} << u"a\nb\ncd"_s << 2;
    QTest::newRow("Tab types a tab") << QStringList{u"Right"_s, u"Tab"_s} << u"a\tb\ncd"_s << 2;
    QTest::newRow("typing") << QStringList{u"End"_s, u"Right"_s, u"=x y"_s} << u"ab\nx ycd"_s << 6;
    QTest::newRow("typing replaces a selection")
        << QStringList{u"Shift+End"_s, u"=xyz"_s} << u"xyz\ncd"_s << 3;
    QTest::newRow("Enter replaces a selection")
        << QStringList{u"Right"_s, u"Shift+End"_s, u"Shift+Right"_s, u"Shift+Right"_s, u"Return"_s}
        << u"a\nd"_s << 2;
    QTest::newRow("Delete takes a selection across lines")
        << QStringList{u"Right"_s, u"Shift+End"_s, u"Shift+Right"_s, u"Shift+Right"_s, u"Del"_s} << u"ad"_s
        << 1;
    QTest::newRow("Backspace takes a selection")
        << QStringList{u"Ctrl+End"_s, u"Shift+Left"_s, u"Shift+Left"_s, u"Backspace"_s} << u"ab\n"_s << 3;
    QTest::newRow("Ctrl+A then typing replaces everything")
        << QStringList{u"Ctrl+A"_s, u"=q"_s} << u"q"_s << 1;
}

void TestJsonTextView::editingKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    const auto w = Shown(u"ab\ncd"_s);
    QVERIFY(w);
    QSignalSpy changed(w->view, &JsonTextView::textChanged);

    Press(w->view, keys);
    QCOMPARE(w->view->PlainText(), text);
    QCOMPARE(w->view->CursorPosition(), cursor);
    QVERIFY(!w->view->HasSelection());
    QCOMPARE(changed.isEmpty(), text == u"ab\ncd"_s);
    // The keys stayed in the view (Tab moves no focus).
    QVERIFY(w->view->hasFocus());
}

void TestJsonTextView::undoRedo_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    // From "ab\ncd", the caret at the start.
    QTest::newRow("typing is one step") << QStringList{u"End"_s, u"=xyz"_s, u"Ctrl+Z"_s} << u"ab\ncd"_s << 2;
    QTest::newRow("Ctrl+Y redoes") << QStringList{u"End"_s, u"=xyz"_s, u"Ctrl+Z"_s, u"Ctrl+Y"_s}
                                   << u"abxyz\ncd"_s << 5;
    QTest::newRow("Ctrl+Shift+Z redoes")
        << QStringList{u"End"_s, u"=xyz"_s, u"Ctrl+Z"_s, u"Ctrl+Shift+Z"_s} << u"abxyz\ncd"_s << 5;
    QTest::newRow("a caret move ends the step")
        << QStringList{u"End"_s, u"=x"_s, u"Right"_s, u"=y"_s, u"Ctrl+Z"_s} << u"abx\ncd"_s << 4;
    QTest::newRow("Enter is a step of its own")
        << QStringList{u"End"_s, u"=x"_s, u"Return"_s, u"=y"_s, u"Ctrl+Z"_s, u"Ctrl+Z"_s} << u"abx\ncd"_s
        << 3;
    QTest::newRow("Backspaces are one step")
        << QStringList{u"Ctrl+End"_s, u"Backspace"_s, u"Backspace"_s, u"Backspace"_s, u"Ctrl+Z"_s}
        << u"ab\ncd"_s << 5;
    QTest::newRow("Deletes are one step")
        << QStringList{u"Del"_s, u"Del"_s, u"Del"_s, u"Ctrl+Z"_s} << u"ab\ncd"_s << 3;
    QTest::newRow("typing over a selection is one step")
        << QStringList{u"Shift+End"_s, u"=xyz"_s, u"Ctrl+Z"_s} << u"ab\ncd"_s << 2;
    QTest::newRow("undo of everything, then redo of everything")
        << QStringList{u"=x"_s,     u"Return"_s, u"Del"_s,    u"Ctrl+Z"_s, u"Ctrl+Z"_s,
                       u"Ctrl+Z"_s, u"Ctrl+Z"_s, u"Ctrl+Y"_s, u"Ctrl+Y"_s, u"Ctrl+Y"_s}
        << u"x\nb\ncd"_s << 2;
    QTest::newRow("new typing drops the redo")
        << QStringList{u"=x"_s, u"Ctrl+Z"_s, u"=y"_s, u"Ctrl+Y"_s} << u"yab\ncd"_s << 1;
}

void TestJsonTextView::undoRedo()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    const auto w = Shown(u"ab\ncd"_s);
    QVERIFY(w);

    Press(w->view, keys);
    QCOMPARE(w->view->PlainText(), text);
    QCOMPARE(w->view->CursorPosition(), cursor);
}

// ---- Window shortcuts ---------------------------------------------------------------------------

void TestJsonTextView::windowShortcuts_data()
{
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("viewTakesIt");
    QTest::addColumn<QString>("text");     // after the key
    QTest::addColumn<int>("selectionEnd"); // after the key

    // From "ab\ncd", the caret at the start.
    QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete) << true << u"b\ncd"_s << 0;
    QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace) << true << u"ab\ncd"_s << 0;
    QTest::newRow("Ctrl+End") << QKeySequence(Qt::CTRL | Qt::Key_End) << true << u"ab\ncd"_s << 5;
    QTest::newRow("Ctrl+A") << QKeySequence(Qt::CTRL | Qt::Key_A) << true << u"ab\ncd"_s << 5;
    QTest::newRow("a letter") << QKeySequence(Qt::Key_Q) << true << u"qab\ncd"_s << 1;
    QTest::newRow("Return") << QKeySequence(Qt::Key_Return) << true << u"\nab\ncd"_s << 1;
    QTest::newRow("Ctrl+Z") << QKeySequence(Qt::CTRL | Qt::Key_Z) << true << u"ab\ncd"_s << 0;
    // Alt and a letter is a window's (a button's or a menu's mnemonic), not typing.
    QTest::newRow("Alt and a letter") << QKeySequence(Qt::ALT | Qt::Key_F) << false << u"ab\ncd"_s << 0;
    QTest::newRow("F3") << QKeySequence(Qt::Key_F3) << false << u"ab\ncd"_s << 0;
    QTest::newRow("Ctrl+F") << QKeySequence(Qt::CTRL | Qt::Key_F) << false << u"ab\ncd"_s << 0;
}

void TestJsonTextView::windowShortcuts()
{
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, viewTakesIt);
    QFETCH(QString, text);
    QFETCH(int, selectionEnd);
    const auto w = Shown(u"ab\ncd"_s);
    QVERIFY(w);
    auto* action = new QAction(&w->window);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    w->window.addAction(action);
    QSignalSpy triggered(action, &QAction::triggered);

    // The key as the keyboard sends it to the focused view, through the window's shortcut handling.
    QTest::keySequence(w->view, shortcut);
    QCOMPARE(triggered.count(), viewTakesIt ? 0 : 1);
    QCOMPARE(w->view->PlainText(), text);
    QCOMPARE(w->view->SelectionEnd(), selectionEnd);
}

// ---- Clipboard ----------------------------------------------------------------------------------

void TestJsonTextView::copyPasteKeepsStrayByte()
{
    const QString text = u"a"_s + kStrayE9 + u"b\nc"_s;
    const auto w = Shown(text);
    QVERIFY(w);
    JsonTextView* view = w->view;

    Press(view, {u"Ctrl+A"_s, u"Ctrl+C"_s});
    // Other programs get the byte's character.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a\u00e9b\nc"_s);
    Press(view, {u"Ctrl+End"_s, u"Return"_s, u"Ctrl+V"_s});
    QCOMPARE(view->PlainText(), text + u'\n' + text);
    QCOMPARE(view->CursorPosition(), 2 * text.size() + 1);
    QCOMPARE(view->StrayByteAt(text.size() + 2), 0xE9);

    // A paste over a selection replaces it.
    Press(view, {u"Ctrl+Home"_s, u"Shift+Right"_s, u"Ctrl+V"_s});
    QCOMPARE(view->PlainText(), text + kStrayE9 + u"b\nc\n"_s + text);
    Press(view, {u"Ctrl+Z"_s});
    QCOMPARE(view->PlainText(), text + u'\n' + text);
}

void TestJsonTextView::cutPasteKeepsStrayByte()
{
    const auto w = Shown(u"a"_s + kStrayE9 + u"b\nc"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;

    Press(view, {u"Shift+Right"_s, u"Shift+Right"_s, u"Ctrl+X"_s});
    QCOMPARE(view->PlainText(), u"b\nc"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a\u00e9"_s);
    Press(view, {u"Ctrl+End"_s, u"Ctrl+V"_s});
    QCOMPARE(view->PlainText(), u"b\nca"_s + kStrayE9);
    QCOMPARE(view->StrayByteAt(4), 0xE9);
    // A cut is a step of its own.
    Press(view, {u"Ctrl+Z"_s, u"Ctrl+Z"_s});
    QCOMPARE(view->PlainText(), u"a"_s + kStrayE9 + u"b\nc"_s);
}

void TestJsonTextView::pasteFromElsewhere_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    // Pasted into "ab\ncd" after "a".
    QTest::newRow("a Latin-1 character is a character, not a stray byte")
        << u"\u00e9"_s << u"a\u00e9b\ncd"_s << 2;
    QTest::newRow("a private-use character stays one")
        << QString(kStrayE9) << u"a"_s + kStrayE9 + u"b\ncd"_s << 2;
    QTest::newRow("CR LF lines") << u"x\r\ny\r\n"_s << u"ax\ny\nb\ncd"_s << 5;
    QTest::newRow("LF lines") << u"x\ny"_s << u"ax\nyb\ncd"_s << 4;
    QTest::newRow("CR lines") << u"x\ry"_s << u"ax\nyb\ncd"_s << 4;
}

void TestJsonTextView::pasteFromElsewhere()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    const auto w = Shown(u"ab\ncd"_s);
    QVERIFY(w);

    QGuiApplication::clipboard()->setText(clipboard);
    Press(w->view, {u"Right"_s, u"Ctrl+V"_s});
    QCOMPARE(w->view->PlainText(), text);
    QCOMPARE(w->view->CursorPosition(), cursor);
    if (text.contains(QChar(0xE9)))
        QCOMPARE(w->view->StrayByteAt(1), 0);
    // One step.
    Press(w->view, {u"Ctrl+Z"_s});
    QCOMPARE(w->view->PlainText(), u"ab\ncd"_s);
}

// Text dragged in from another program: it goes where the pointer lets go, selected, and a
// drag of the view's own bytes keeps a stray byte.
void TestJsonTextView::dropFromElsewhere()
{
    const auto w = Shown(u"ab\ncd"_s);
    QVERIFY(w);
    QWidget* viewport = w->view->viewport();
    const auto drop = [&](QMimeData* mime, QPoint at) {
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        QVERIFY(dropped.isAccepted());
    };
    QMimeData text;
    text.setText(u"xy"_s);
    drop(&text, AtLine(w->view, 1));
    QCOMPARE(w->view->PlainText(), u"ab\nxycd"_s);
    QCOMPARE(w->view->SelectedText(), u"xy"_s);

    std::unique_ptr<QMimeData> bytes(JsonTextView::MimeDataOf("\xe9"));
    drop(bytes.get(), AtLine(w->view, 0));
    QCOMPARE(w->view->StrayByteAt(0), 0xe9);
    Press(w->view, {u"Ctrl+Z"_s, u"Ctrl+Z"_s});
    QCOMPARE(w->view->PlainText(), u"ab\ncd"_s);
}

// What a screen reader sees and does: the text as shown, the caret that keys move, characters'
// places, and selections and edits by offsets (undone like typing). The news of each change goes
// out only while a screen reader is connected, which this platform never has.
void TestJsonTextView::screenReader()
{
    const auto w = Shown(u"ab\n"_s + kStrayE9 + u"c"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(view);
    QVERIFY(reader);
    QCOMPARE(reader->role(), QAccessible::EditableText);
    QVERIFY(reader->state().multiLine && reader->state().editable);
    QAccessibleTextInterface* text = reader->textInterface();
    QVERIFY(text && reader->editableTextInterface());
    QCOMPARE(text->characterCount(), 5);
    QCOMPARE(text->text(0, 5), u"ab\n\u00e9c"_s);
    QCOMPARE(reader->text(QAccessible::Value), u"ab\n\u00e9c"_s);

    Press(view, {u"Down"_s, u"Right"_s});
    QCOMPARE(text->cursorPosition(), 4);
    const QRect box = text->characterRect(1);
    QVERIFY(box.width() > 0 && box.height() > 0);
    QCOMPARE(text->offsetAtPoint(box.center()), 1);

    text->setSelection(0, 1, 2);
    QCOMPARE(view->SelectedText(), u"b"_s);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(QPoint(start, end), QPoint(1, 2));
    reader->editableTextInterface()->replaceText(1, 2, u"XY"_s);
    QCOMPARE(view->PlainText(), u"aXY\n"_s + kStrayE9 + u"c"_s);
    Press(view, {u"Ctrl+Z"_s});
    QCOMPARE(view->PlainText(), u"ab\n"_s + kStrayE9 + u"c"_s);
}

// ---- Input method -------------------------------------------------------------------------------

void TestJsonTextView::inputMethodCommits()
{
    const auto w = Shown(u"ab\ncd"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    QTest::keyClick(view, Qt::Key_Right);

    QInputMethodEvent compose(u"ni"_s, {});
    QApplication::sendEvent(view, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(u"\u65e5\u672c"_s);
    QApplication::sendEvent(view, &commit);
    QCOMPARE(view->PlainText(), u"a\u65e5\u672cb\ncd"_s);
    QCOMPARE(view->CursorPosition(), 3);

    // A commit over a selection replaces it.
    Press(view, {u"Shift+End"_s});
    QInputMethodEvent over;
    over.setCommitString(u"\u00e9"_s);
    QApplication::sendEvent(view, &over);
    QCOMPARE(view->PlainText(), u"a\u65e5\u672c\u00e9\ncd"_s);
    QCOMPARE(view->StrayByteAt(3), 0);

    // A commit that replaces the character before the caret (as an input method corrects what it
    // committed).
    QInputMethodEvent correction;
    correction.setCommitString(u"e"_s, -1, 1);
    QApplication::sendEvent(view, &correction);
    QCOMPARE(view->PlainText(), u"a\u65e5\u672ce\ncd"_s);
}

void TestJsonTextView::inputMethodPreeditShows()
{
    const auto w = Shown(u"ab\n\ncd"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    const QColor text = view->palette().color(QPalette::Text);
    Press(view, {u"End"_s, u"Right"_s});
    // Right of the caret at the start of the empty line.
    const int afterCaret = QFontMetrics(view->font()).horizontalAdvance(u'W') / 2 + 6;
    QCOMPARE(PixelsOf(Grab(view), Inner(Band(view, 1)), text, afterCaret), 0);

    // While the user composes, the text being composed shows at the caret, but is not yet the
    // view's.
    QInputMethodEvent compose(u"WWW"_s, {});
    QApplication::sendEvent(view, &compose);
    QCOMPARE(view->PlainText(), u"ab\n\ncd"_s);
    QVERIFY(PixelsOf(Grab(view), Inner(Band(view, 1)), text, afterCaret) > 0);

    QInputMethodEvent commit;
    commit.setCommitString(u"WWW"_s);
    QApplication::sendEvent(view, &commit);
    QCOMPARE(view->PlainText(), u"ab\nWWW\ncd"_s);
    // As committed text it shows (the caret back at the line's start, out of the way).
    QTest::keyClick(view, Qt::Key_Home);
    QVERIFY(PixelsOf(Grab(view), Inner(Band(view, 1)), text, afterCaret) > 0);
}

// ---- Painting -----------------------------------------------------------------------------------

void TestJsonTextView::strayByteInLinkColour()
{
    const auto w = Shown(u"plain text\nan "_s + kStrayE9 + kStrayE9 + u" byte\n"_s + u"\u00e9\u00e9 typed"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    const QColor link = view->palette().color(QPalette::Link);
    QVERIFY(link != view->palette().color(QPalette::Text));

    const QImage image = Grab(view);
    QVERIFY(PixelsOf(image, Band(view, 1), link) > 0);
    // Ordinary text, and the same characters typed, are not marked.
    QCOMPARE(PixelsOf(image, Band(view, 0), link), 0);
    QCOMPARE(PixelsOf(image, Band(view, 2), link), 0);

    // A stray byte pasted onto another line is marked there too.
    Press(view,
          {u"Down"_s, u"End"_s, u"Shift+Home"_s, u"Ctrl+C"_s, u"Ctrl+Home"_s, u"Ctrl+V"_s, u"Ctrl+Home"_s});
    QTest::qWait(0);
    QVERIFY(PixelsOf(Grab(view), Band(view, 0), link) > 0);
}

void TestJsonTextView::selectionHighlightedWithoutFocus()
{
    const auto w = Shown(u"first line\nsecond line\nthird"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    const QColor highlight = view->palette().color(QPalette::Highlight);

    QCOMPARE(PixelsOf(Grab(view), Band(view, 1), highlight), 0);
    Press(view, {u"End"_s, u"Right"_s, u"Shift+End"_s});
    QVERIFY(PixelsOf(Grab(view), Band(view, 1), highlight) > 0);
    QCOMPARE(PixelsOf(Grab(view), Inner(Band(view, 2)), highlight), 0);

    // The user clicks elsewhere in the window: the selection still shows.
    QTest::mouseClick(w->other, Qt::LeftButton);
    QTRY_VERIFY(!view->hasFocus());
    QCOMPARE(view->SelectionEnd(), 22);
    QVERIFY(PixelsOf(Grab(view), Band(view, 1), view->palette().color(QPalette::Highlight)) > 0);
    QCOMPARE(PixelsOf(Grab(view), Inner(Band(view, 0)), view->palette().color(QPalette::Highlight)), 0);

    // Another window is active: the selection shows in the highlight of an inactive window.
    QWidget another;
    another.resize(100, 100);
    another.show();
    another.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&another));
    QVERIFY(!w->window.isActiveWindow());
    QVERIFY(PixelsOf(Grab(view), Band(view, 1),
                     view->palette().color(QPalette::Inactive, QPalette::Highlight)) > 0);
}

void TestJsonTextView::selectionStaysInItsLine()
{
    const auto w = Shown(u"first line\nsecond line\nthird line"_s);
    QVERIFY(w);
    JsonTextView* view = w->view;
    const QColor highlight = view->palette().color(QPalette::Highlight);
    Press(view, {u"End"_s, u"Right"_s, u"Shift+End"_s});

    // Over a range of sizes, as the fractions of a font's ascent and descent fall differently.
    QStringList bleeding;
    for (int pixels = 8; pixels <= 24; ++pixels) {
        QFont font = view->font();
        font.setPixelSize(pixels);
        view->setFont(font);
        const QImage image = Grab(view);
        const auto [top, bottom] = Band(view, 1);
        if (PixelsOf(image, {bottom + 1, bottom + 3}, highlight) > 0 ||
            PixelsOf(image, {top - 3, top - 1}, highlight) > 0)
            bleeding.append(QString::number(pixels));
    }
    QVERIFY2(bleeding.isEmpty(),
             qPrintable(u"highlight outside the line at pixel sizes "_s + bleeding.join(u", "_s)));
}

// ---- Large texts --------------------------------------------------------------------------------

void TestJsonTextView::largeText()
{
    const int lines = 50000;
    const auto w = Shown(NumberedLines(lines));
    QVERIFY(w);
    JsonTextView* view = w->view;
    const int bottomY = view->viewport()->height() - 3;
    const auto topLine = [&] { return view->LineAt(QPoint(1, 1)); };
    const auto bottomLine = [&] { return view->LineAt(QPoint(1, bottomY)); };
    const auto caretLine = [&] { return static_cast<int>(view->CursorPosition() / 6); };
    QCOMPARE(topLine(), 0);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view->CursorPosition(), lines * 6 - 1);
    QCOMPARE(bottomLine(), lines - 1);
    QVERIFY(topLine() > lines - 100);

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(topLine(), 0);

    // PageDown moves the caret a screenful and keeps it in view; PageUp takes it back.
    const int shown = bottomLine();
    for (int i = 1; i <= 3; ++i) {
        QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY2(caretLine() >= i * (shown - 2), qPrintable(QString::number(caretLine())));
        QVERIFY(caretLine() >= topLine());
        QVERIFY(caretLine() <= bottomLine());
    }
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(view, Qt::Key_PageUp);
        QVERIFY(caretLine() >= topLine());
        QVERIFY(caretLine() <= bottomLine());
    }
    QCOMPARE(caretLine(), 0);
    QCOMPARE(topLine(), 0);

    // The wheel scrolls down and back up; the caret stays where it was.
    const qsizetype caret = view->CursorPosition();
    const QPoint at = view->viewport()->rect().center();
    QWheelEvent down(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    QVERIFY(topLine() > 0);
    QCOMPARE(view->CursorPosition(), caret);
    // A click then lands on the line shown there.
    const int clicked = topLine() + 1;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, AtLine(view, clicked));
    QCOMPARE(view->CursorPosition(), clicked * 6);
    QCOMPARE(topLine(), clicked - 1);
    // Back to the start: a turn of the wheel down and one up bring the view back to the top.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QApplication::sendEvent(view->viewport(), &down);
    QWheelEvent up(QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    QCOMPARE(topLine(), 0);

    // Scrolled away from the caret, typing brings it back into view.
    for (int i = 0; i < 5; ++i)
        QApplication::sendEvent(view->viewport(), &down);
    QVERIFY(topLine() > 10);
    QTest::keyClicks(view, u"x"_s);
    QCOMPARE(view->CursorPosition(), 1);
    QVERIFY(caretLine() >= topLine());
    QVERIFY(caretLine() <= bottomLine());

    // Typing at the end after scrolling there: the view shows the edited last line.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, u"end"_s);
    QCOMPARE(view->LineCount(), lines + 1);
    QCOMPARE(bottomLine(), lines);
    QVERIFY(view->PlainText().endsWith(u"49999\nend"_s));
}

QTEST_MAIN(TestJsonTextView)
#include "tst_JsonTextView.moc"
