#include "jsondoc/TextBuffer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString Plain(const TextBuffer& buffer)
{
    return buffer.Text(QLatin1Char('\n'));
}

TextPos At(const TextBuffer& buffer, qsizetype offset)
{
    return buffer.PosAt(offset);
}

} // namespace

class TestTextBuffer : public QObject
{
    Q_OBJECT
private slots:
    // Every form of line break in a text makes a line; "\r\n" is one break, as in a text document.
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList{QString()};
        QTest::newRow("LF") << QStringLiteral("a\nb\n") << QStringList{u"a"_s, u"b"_s, u""_s};
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("separators") << QStringLiteral("a\u2028b\u2029c")
                                    << QStringList{u"a"_s, u"b"_s, u"c"_s};
    }
    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        TextBuffer buffer;
        buffer.SetText(text);
        QCOMPARE(buffer.LineCount(), lines.size());
        for (int i = 0; i < buffer.LineCount(); ++i)
            QCOMPARE(buffer.Line(i), lines[i]);
        QCOMPARE(buffer.Text(QChar::ParagraphSeparator), lines.join(QChar::ParagraphSeparator));
    }

    // A text given in parts is the same as given at once, wherever the parts are cut.
    void appendedInParts()
    {
        const QString text = QStringLiteral("{\n   \"a\" : 1,\n\n   \"b\" : [ 2, 3 ]\n}\n");
        TextBuffer whole;
        whole.SetText(text);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            TextBuffer parts;
            parts.Append(QStringView(text).left(cut));
            parts.Append(QStringView(text).mid(cut));
            QCOMPARE(Plain(parts), Plain(whole));
            QVERIFY(!parts.CanUndo());
        }
    }

    // Offsets count one character per line break, both ways, and clamp to the text.
    void offsets()
    {
        TextBuffer buffer;
        buffer.SetText(QStringLiteral("ab\n\ncde"));
        const QList<QPair<qsizetype, TextPos>> cases{
            {0, {0, 0}}, {2, {0, 2}}, {3, {1, 0}}, {4, {2, 0}}, {7, {2, 3}}};
        for (const auto& [offset, pos] : cases) {
            QCOMPARE(At(buffer, offset), pos);
            QCOMPARE(buffer.Offset(pos), offset);
        }
        QCOMPARE(At(buffer, 99), (TextPos{2, 3}));
        QCOMPARE(buffer.Clamp({0, 9}), (TextPos{0, 2}));
        QCOMPARE(buffer.Clamp({5, 0}), (TextPos{2, 3}));
        QCOMPARE(buffer.TextBetween({2, 1}, {0, 1}, QLatin1Char('|')), QStringLiteral("b||c"));
    }

    // Edits within a line, across lines, joining and splitting lines; each undone and redone.
    void replaceUndoRedo_data()
    {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qsizetype>("end");
        QTest::newRow("insert") << qsizetype(1) << qsizetype(1) << u"X"_s << u"aXbc\ndef\nghi"_s
                                << qsizetype(2);
        QTest::newRow("replace in a line")
            << qsizetype(4) << qsizetype(6) << u"XY"_s << u"abc\nXYf\nghi"_s << qsizetype(6);
        QTest::newRow("join lines") << qsizetype(3) << qsizetype(4) << u""_s << u"abcdef\nghi"_s
                                    << qsizetype(3);
        QTest::newRow("split a line")
            << qsizetype(5) << qsizetype(5) << u"\r\n"_s << u"abc\nd\nef\nghi"_s << qsizetype(6);
        QTest::newRow("across three lines")
            << qsizetype(2) << qsizetype(9) << u"1\n2"_s << u"ab1\n2hi"_s << qsizetype(5);
        QTest::newRow("more lines than before")
            << qsizetype(2) << qsizetype(5) << u"1\n2\n3\n4"_s << u"ab1\n2\n3\n4ef\nghi"_s << qsizetype(9);
        QTest::newRow("reversed range")
            << qsizetype(6) << qsizetype(4) << u""_s << u"abc\nf\nghi"_s << qsizetype(4);
        QTest::newRow("all") << qsizetype(0) << qsizetype(11) << u""_s << u""_s << qsizetype(0);
    }
    void replaceUndoRedo()
    {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(qsizetype, end);
        TextBuffer buffer;
        const QString start = QStringLiteral("abc\ndef\nghi");
        buffer.SetText(start);
        const TextPos after = buffer.Replace(At(buffer, from), At(buffer, to), text);
        QCOMPARE(Plain(buffer), expected);
        QCOMPARE(buffer.Offset(after), end);
        QVERIFY(buffer.CanUndo());
        buffer.Undo();
        QCOMPARE(Plain(buffer), start);
        QVERIFY(!buffer.CanUndo());
        QCOMPARE(buffer.Offset(buffer.Redo()), end);
        QCOMPARE(Plain(buffer), expected);
        QVERIFY(!buffer.CanRedo());
    }

    // Typed characters, Deletes and Backspaces in a row are one undo step each; a caret move
    // (CloseUndoStep), another kind of edit or a gap starts a new one. A new edit drops redo.
    void undoSteps()
    {
        TextBuffer buffer;
        buffer.SetText(QStringLiteral("0123456789"));
        using Kind = TextBuffer::EditKind;
        TextPos at{0, 10};
        for (const QChar c : QStringLiteral("abc"))
            at = buffer.Replace(at, at, QString(c), Kind::Typing);
        for (int i = 0; i < 2; ++i) // Backspace twice: "a" is left
            at = buffer.Replace({0, at.column - 1}, at, QString(), Kind::Backspace);
        QCOMPARE(Plain(buffer), QStringLiteral("0123456789a"));
        for (int i = 0; i < 2; ++i) // Delete twice at the start
            buffer.Replace({0, 0}, {0, 1}, QString(), Kind::Deleting);
        buffer.CloseUndoStep();
        buffer.Replace({0, 0}, {0, 1}, QString(), Kind::Deleting);
        buffer.Replace({0, 0}, {0, 0}, QStringLiteral("X"), Kind::Typing);
        buffer.Replace({0, 5}, {0, 5}, QStringLiteral("Y"), Kind::Typing); // not where typing ended
        QCOMPARE(Plain(buffer), QStringLiteral("X3456Y789a"));
        const QStringList steps{u"X3456789a"_s,   u"3456789a"_s,      u"23456789a"_s,
                                u"0123456789a"_s, u"0123456789abc"_s, u"0123456789"_s};
        for (const QString& step : steps) {
            buffer.Undo();
            QCOMPARE(Plain(buffer), step);
        }
        QVERIFY(!buffer.CanUndo());
        buffer.Redo();
        buffer.Replace({0, 0}, {0, 0}, QStringLiteral("Z"), Kind::Typing);
        QVERIFY(!buffer.CanRedo());
        QCOMPARE(Plain(buffer), QStringLiteral("Z0123456789abc"));
    }
};

QTEST_GUILESS_MAIN(TestTextBuffer)
#include "tst_TextBuffer.moc"
