#include "jsondoc/JsonTree.h"
#include "jsondoc/JsonTreeSearch.h"

#include <QTest>

#include <algorithm>

namespace {

// Names and values that the search rules tell apart.
const char* const kFixture = R"({
    "list": ["x", "y"],
    "int1": 1, "real": 1.005, "near2": 1.98, "over2": 2.02, "far2": 1.97, "zero": 0.0, "small": 0.001,
    "str": "a1b", "flag": true, "off": false, "nothing": null, "hex": 16,
    "Volume": "quiet", "volume2": "loud", "words": "trueish", "big": 18446744073709551615
})";

// The names of the nodes a search finds, in the order it finds them, from nothing selected on.
QByteArrayList FindAll(const JsonTree& tree, const JsonTreeSearch& search)
{
    QByteArrayList found;
    const JsonTreeNode* node = nullptr;
    while ((node = search.FindNext(tree, node)))
        found << QByteArray::fromStdString(node->Payload().name);
    return found;
}

} // namespace

class TestJsonDocSearch : public QObject
{
    Q_OBJECT
private slots:
    void matching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("searchFor");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QByteArrayList>("found");
        using S = JsonTreeSearch;
        // Object members come in byte order of their keys: Volume, big, far2, flag, hex, int1, list, near2,
        // nothing, off, over2, real, small, str, volume2, words, zero.
        QTest::newRow("1, names and values") << "1" << int(S::NamesAndValues) << false << false
                                             << QByteArrayList{"int1", "[1]", "real", "str"};
        QTest::newRow("1, values only")
            << "1" << int(S::ValuesOnly) << false << false << QByteArrayList{"int1", "real", "str"};
        QTest::newRow("2 finds reals within 1 %")
            << "2" << int(S::ValuesOnly) << false << false << QByteArrayList{"near2", "over2"};
        QTest::newRow("0 finds only an exact zero")
            << "0" << int(S::ValuesOnly) << false << false << QByteArrayList{"zero"};
        QTest::newRow("true") << "true" << int(S::NamesAndValues) << false << false
                              << QByteArrayList{"flag", "words"};
        QTest::newRow("True, case-insensitive: no boolean")
            << "True" << int(S::NamesAndValues) << false << false << QByteArrayList{"words"};
        QTest::newRow("null") << "null" << int(S::ValuesOnly) << false << false << QByteArrayList{"nothing"};
        QTest::newRow("abc finds no number")
            << "abc" << int(S::ValuesOnly) << false << false << QByteArrayList{};
        QTest::newRow("0x10") << "0x10" << int(S::ValuesOnly) << false << false << QByteArrayList{"hex"};
        QTest::newRow("-1 is the unsigned maximum")
            << "-1" << int(S::ValuesOnly) << false << false << QByteArrayList{"big"};
        QTest::newRow("whole name") << "volume" << int(S::NamesOnly) << true << false
                                    << QByteArrayList{"Volume"};
        QTest::newRow("whole name, case-sensitive")
            << "volume" << int(S::NamesOnly) << true << true << QByteArrayList{};
        QTest::newRow("part of a name")
            << "volume" << int(S::NamesOnly) << false << false << QByteArrayList{"Volume", "volume2"};
        QTest::newRow("names only skip values")
            << "quiet" << int(S::NamesOnly) << false << false << QByteArrayList{};
    }

    void matching()
    {
        QFETCH(QString, text);
        QFETCH(int, searchFor);
        QFETCH(bool, wholeWords);
        QFETCH(bool, caseSensitive);
        QFETCH(QByteArrayList, found);

        JsonTree tree;
        std::string errors;
        QCOMPARE(tree.ParseText(kFixture, errors), JsonTree::ParseResult::Parsed);
        JsonTreeSearch search;
        JsonTreeSearch::Params p;
        p.text = text;
        p.searchFor = searchFor;
        p.wholeWords = wholeWords;
        p.caseSensitive = caseSensitive;
        search.SetParams(p);
        QCOMPARE(FindAll(tree, search), found);

        // Backwards from past the last match gives the same nodes in reverse.
        p.backwards = true;
        search.SetParams(p);
        QByteArrayList back;
        const JsonTreeNode* last = tree.Root();
        while (JsonTreeSearch::NextInPreOrder(last))
            last = JsonTreeSearch::NextInPreOrder(last);
        const JsonTreeNode* node = last;
        if (search.Matches(*node))
            back << QByteArray::fromStdString(node->Payload().name);
        while ((node = search.FindNext(tree, node)))
            back << QByteArray::fromStdString(node->Payload().name);
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, found);
    }

    // Pre-order and its exact reverse visit every node once; nothing selected starts at the root.
    void order()
    {
        JsonTree tree;
        std::string errors;
        QCOMPARE(tree.ParseText(R"({"a": [1, [2, 3]], "b": {"c": {}}, "d": 4})", errors),
                 JsonTree::ParseResult::Parsed);
        QByteArrayList forwards;
        for (const JsonTreeNode* n = tree.Root(); n; n = JsonTreeSearch::NextInPreOrder(n))
            forwards << QByteArray::fromStdString(n->Caption());
        QCOMPARE(forwards,
                 (QByteArrayList{"root", "a", "[0]: 1", "[1]", "[0]: 2", "[1]: 3", "b", "c", "d: 4"}));
        QByteArrayList backwards;
        const JsonTreeNode* n = tree.Root()->Child(2);
        for (; n; n = JsonTreeSearch::PreviousInPreOrder(n))
            backwards.prepend(QByteArray::fromStdString(n->Caption()));
        QCOMPARE(backwards, forwards);

        JsonTreeSearch search;
        JsonTreeSearch::Params p;
        p.text = QStringLiteral("root");
        p.backwards = true;
        search.SetParams(p);
        QCOMPARE(search.FindNext(tree, nullptr), tree.Root()); // only the root is tested
        p.text = QStringLiteral("d");
        search.SetParams(p);
        QCOMPARE(search.FindNext(tree, nullptr), nullptr);
        p.text.clear();
        search.SetParams(p);
        QCOMPARE(search.FindNext(tree, nullptr), nullptr);
    }

    // Text, selection, parameters, where the match starts (-1 none).
    void findInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("at");
        const QString doc = QStringLiteral(R"({"volume2": 1, "Volume": 2, "volume": 3})");
        QTest::newRow("forwards from the caret") << doc << 0 << 0 << "volume" << false << true << false << 2;
        QTest::newRow("after the selection") << doc << 2 << 8 << "volume" << false << false << false << 16;
        QTest::newRow("case-sensitive") << doc << 2 << 8 << "volume" << false << true << false << 29;
        QTest::newRow("whole word between quotes")
            << doc << 0 << 0 << "volume" << true << true << false << 29;
        QTest::newRow("none after the last") << doc << 29 << 35 << "volume" << false << false << false << -1;
        QTest::newRow("backwards ends before the selection")
            << doc << 29 << 35 << "volume" << false << false << true << 16;
        QTest::newRow("backwards overlapping the selection start is no match")
            << doc << 20 << 20 << "volume" << false << false << true << 2;
        QTest::newRow("backwards none") << doc << 2 << 8 << "volume" << false << false << true << -1;
        QTest::newRow("digits bound words")
            << QStringLiteral("a1 1 b") << 0 << 0 << "1" << true << false << false << 3;
    }

    void findInText()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, find);
        QFETCH(bool, wholeWords);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, backwards);
        QFETCH(int, at);
        JsonTreeSearch search;
        JsonTreeSearch::Params p;
        p.text = find;
        p.wholeWords = wholeWords;
        p.caseSensitive = caseSensitive;
        p.backwards = backwards;
        search.SetParams(p);
        QCOMPARE(search.FindInText(text, selStart, selEnd).value_or(-1), qsizetype(at)); // -1: none
    }
};

QTEST_GUILESS_MAIN(TestJsonDocSearch)
#include "tst_JsonDocSearch.moc"
