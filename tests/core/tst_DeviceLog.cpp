#include "devicelog/DeviceLog.h"
#include "devicelog/LogBookmarks.h"
#include "devicelog/LogFilter.h"
#include "devicelog/RetransmissionFinder.h"

#include <QTest>

#include <algorithm>
#include <map>

#include <string>
#include <vector>

using Rows = QList<int>;

namespace {

// One line per entry: the six numbers, then text and fullText in brackets (line feeds as "|").
QByteArrayList Describe(const DeviceLog& log)
{
    QByteArrayList lines;
    for (size_t i = 0; i < log.Size(); ++i) {
        const DeviceLogEntry e = log.Entry(i);
        std::string full(e.fullText);
        std::replace(full.begin(), full.end(), '\n', '|');
        lines << QByteArray::fromStdString(
            std::to_string(e.level) + " " + std::to_string(e.secondField) + " " + std::to_string(e.hour) +
            ":" + std::to_string(e.minute) + ":" + std::to_string(e.second) + "." +
            std::to_string(e.millisecond) + " [" + std::string(e.text) + "] [" + full + "]");
    }
    return lines;
}

Rows ToRows(const std::vector<uint32_t>& indexes)
{
    Rows rows;
    for (uint32_t i : indexes)
        rows << int(i);
    return rows;
}

Rows Bookmarked(const DeviceLog& log)
{
    Rows rows;
    for (size_t i = 0; i < log.Size(); ++i)
        if (log.Bookmarked(i))
            rows << int(i);
    return rows;
}

std::string Header(int level, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d %02d 10:%02d:%02d.%03d   message %d\n", level, n % 100, n / 60 % 60,
                  n % 60, n % 1000, n);
    return text;
}

// A header line as ParseLine takes it: without its line break.
QByteArray Line(const std::string& header)
{
    return QByteArray::fromStdString(header.substr(0, header.size() - 1));
}

// The first entry in which a and b differ (fields, texts and bookmarks), or -1 when they hold the
// same entries.
long long FirstDifference(const DeviceLog& a, const DeviceLog& b)
{
    const size_t n = std::max(a.Size(), b.Size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= a.Size() || i >= b.Size())
            return static_cast<long long>(i);
        const DeviceLogEntry x = a.Entry(i), y = b.Entry(i);
        if (x.level != y.level || x.secondField != y.secondField || x.hour != y.hour ||
            x.millisecond != y.millisecond || x.text != y.text || x.fullText != y.fullText ||
            x.bookmarked != y.bookmarked)
            return static_cast<long long>(i);
    }
    return -1;
}

} // namespace

class TestDeviceLog : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArrayList>("entries");

        QTest::newRow("header") << QByteArray("3 07 12:34:56.789   Link up")
                                << QByteArrayList{"3 7 12:34:56.789 [Link up] [Link up]"};
        QTest::newRow("header ends after the time")
            << QByteArray("3 07 12:34:56.789") << QByteArrayList{"3 7 12:34:56.789 [] []"};
        QTest::newRow("short header with continuation")
            << QByteArray("3 07 12:34:56.789\nmore") << QByteArrayList{"3 7 12:34:56.789 [] [|more]"};
        QTest::newRow("message from column 21, wider numbers")
            << QByteArray("3 007 12:34:56.789   Link up")
            << QByteArrayList{"3 7 12:34:56.789 [ Link up] [ Link up]"};
        QTest::newRow("message from column 21, narrower numbers")
            << QByteArray("3 7 1:2:3.4   message text") << QByteArrayList{"3 7 1:2:3.4 [e text] [e text]"};
        QTest::newRow("blank runs, signs and blanks after separators")
            << QByteArray("1 -2  +3: 4:\t5. 6") << QByteArrayList{"1 -2 3:4:5.6 [] []"};
        QTest::newRow("no blank between the first numbers is a blank run of none")
            << QByteArray("1+2 3:4:5.6") << QByteArrayList{"1 2 3:4:5.6 [] []"};
        QTest::newRow("continuation lines")
            << QByteArray("2 01 08:00:01.250   SIP sent\n   To: <sip:100>\n   Call-ID: 1a")
            << QByteArrayList{"2 1 8:0:1.250 [SIP sent] [SIP sent|   To: <sip:100>|   Call-ID: 1a]"};
        QTest::newRow("empty line after a header")
            << QByteArray("4 03 08:00:02.000   Audio\n\n3 04 08:00:03.750   Link down")
            << QByteArrayList{"4 3 8:0:2.0 [Audio] [Audio|]", "3 4 8:0:3.750 [Link down] [Link down]"};
        QTest::newRow("hex bytes continue the entry")
            << QByteArray("4 03 08:00:02.000   Audio\n0A 1B 2C 3D\n12 34 56")
            << QByteArrayList{"4 3 8:0:2.0 [Audio] [Audio|0A 1B 2C 3D|12 34 56]"};
        QTest::newRow("not quite a header: blank before a colon, no point, leading blank")
            << QByteArray("4 03 08:00:02.000   A\n1 2 3 :4:5.6\n1 2 3:4:5\n 1 2 3:4:5.6")
            << QByteArrayList{"4 3 8:0:2.0 [A] [A|1 2 3 :4:5.6|1 2 3:4:5| 1 2 3:4:5.6]"};
        QTest::newRow("lines before the first header are dropped")
            << QByteArray("garbage\n\n0A\n1 01 00:00:00.000   first")
            << QByteArrayList{"1 1 0:0:0.0 [first] [first]"};
        QTest::newRow("32-bit limits are headers")
            << QByteArray("2147483647 -2147483648 0:0:0.0")
            << QByteArrayList{"2147483647 -2147483648 0:0:0.0 [48 0:0:0.0] [48 0:0:0.0]"};
        QTest::newRow("a number over 32 bits makes a continuation line")
            << QByteArray("1 01 00:00:00.000   a\n1 01 00:00:00.2147483648   b\n1 -2147483649 0:0:0.0\n"
                          "99999999999999999999 1 0:0:0.0")
            << QByteArrayList{"1 1 0:0:0.0 [a] [a|1 01 00:00:00.2147483648   b|1 -2147483649 0:0:0.0|"
                              "99999999999999999999 1 0:0:0.0]"};
        QTest::newRow("a break at the end makes no empty line")
            << QByteArray("1 01 00:00:00.000   a\r\n") << QByteArrayList{"1 1 0:0:0.0 [a] [a]"};
        QTest::newRow("empty") << QByteArray() << QByteArrayList{};
    }
    void parse()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArrayList, entries);
        DeviceLog log;
        log.Load(raw.toStdString());
        QCOMPARE(Describe(log), entries);

        // Line by line gives the same entries.
        if (!raw.isEmpty() && !raw.contains('\r') && !raw.endsWith('\n')) {
            DeviceLog byLine;
            for (const QByteArray& line : raw.split('\n'))
                byLine.ParseLine(line.toStdString());
            QCOMPARE(Describe(byLine), entries);
        }
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void lineBreaks()
    {
        QFETCH(QByteArray, lineBreak);
        const QList<QByteArray> lines = {"x", "3 07 12:34:56.789   Link up", "",    "0A 1B", "",
                                         "",  "2 01 08:00:00.000   next",    "tail"};
        const QByteArrayList expected = {"3 7 12:34:56.789 [Link up] [Link up||0A 1B||]",
                                         "2 1 8:0:0.0 [next] [next|tail]"};
        DeviceLog log;
        log.Load((lines.join(lineBreak) + lineBreak).toStdString());
        QCOMPARE(Describe(log), expected);
        // Mixed breaks in one text, a CR LF split by nothing else.
        DeviceLog mixed;
        QByteArray text;
        for (int i = 0; i < lines.size(); ++i)
            text += lines[i] + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        mixed.Load(text.toStdString());
        QCOMPARE(Describe(mixed), expected);
    }

    void textView()
    {
        DeviceLog log;
        log.Load("3 7 1:2:3.4   message text\ncont\n-");
        log.Load("1 02 03:04:05.006   A\n0A\n-1 2 3:4:5.6\n4 05 06:07:08.009   B");
        QCOMPARE(EntriesText(log, {0, 1}), std::string("1 02 03:04:05.006   A\n0A\n-1 2 3:4:5.6\n"
                                                       "4 05 06:07:08.009   B\n"));
        QCOMPARE(FormatLogTime(log.Entry(1)), std::string("06:07:08.009"));
    }

    void filter_data()
    {
        QTest::addColumn<int>("levels"); // bit n: level n ticked
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<int>("bookmarkFilter"); // 0 off, 1 filtered + bookmarked, 2 bookmarked only
        QTest::addColumn<Rows>("visible");

        QTest::newRow("everything of levels 0 to 5") << 0x3f << QByteArray() << 0 << Rows{0, 1, 2, 3, 5, 6};
        QTest::newRow("no level") << 0 << QByteArray() << 0 << Rows{};
        QTest::newRow("some levels") << 0x0b << QByteArray() << 0 << Rows{0, 1, 5};
        QTest::newRow("text in message and continuation") << 0x3f << QByteArray("alpha") << 0 << Rows{0, 2};
        QTest::newRow("case-sensitive") << 0x3f << QByteArray("Alpha") << 0 << Rows{1};
        QTest::newRow("text and level") << 0x04 << QByteArray("alpha") << 0 << Rows{2};
        QTest::newRow("a line feed matches only inside an entry")
            << 0x3f << QByteArray("al\npha") << 0 << Rows{6};
        QTest::newRow("not in the header") << 0x3f << QByteArray("000   alpha") << 0 << Rows{};
        QTest::newRow("not across two entries") << 0x3f << QByteArray("line\n1 01") << 0 << Rows{};
        QTest::newRow("last byte of the log") << 0x3f << QByteArray("pha") << 0 << Rows{0, 1, 2, 6};
        QTest::newRow("filtered + bookmarked adds bookmarks of any level")
            << 0x02 << QByteArray() << 1 << Rows{1, 4, 5};
        QTest::newRow("filtered + bookmarked with text") << 0x3f << QByteArray("Alpha") << 1 << Rows{1, 4, 5};
        QTest::newRow("bookmarked only ignores levels and text")
            << 0 << QByteArray("nothing") << 2 << Rows{4, 5};
    }
    void filter()
    {
        QFETCH(int, levels);
        QFETCH(QByteArray, search);
        QFETCH(int, bookmarkFilter);
        QFETCH(Rows, visible);
        DeviceLog log;
        log.Load("0 01 00:00:00.000   alpha\nbeta line\n"
                 "1 01 00:00:01.000   Alpha\n"
                 "2 01 00:00:02.000   gamma\nalpha\n"
                 "5 01 00:00:03.000   delta\n"
                 "6 01 00:00:04.000   alpha\n"
                 "3 01 00:00:05.000   epsilon\n"
                 "4 01 00:00:06.000   al\npha");
        log.SetBookmarked(4, true);
        log.SetBookmarked(5, true);
        LogFilter filter;
        for (int level = 0; level < 6; ++level)
            filter.levelOn[size_t(level)] = (levels >> level) & 1;
        filter.search = search.toStdString();
        filter.bookmarkFilter = bookmarkFilter != 0;
        filter.bookmarkMode = bookmarkFilter == 2 ? BookmarkFilterMode::BookmarkedOnly
                                                  : BookmarkFilterMode::FilteredPlusBookmarked;
        QCOMPARE(ToRows(ApplyLogFilter(log, filter)), visible);
    }

    // The text is found as the list shows it: a character of U+0080 to U+00FF both in UTF-8 and
    // as the stray single byte (Latin-1) that shows as it, case-sensitive; bytes that are part of a
    // UTF-8 character never match as Latin-1 ones. A search that is not UTF-8 is looked for as bytes.
    void filterFindsShownText_data()
    {
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<int>("levels");
        QTest::addColumn<Rows>("visible");
        const auto typed = [](const char16_t* text) { return QString::fromUtf16(text).toUtf8(); };
        QTest::newRow("ö") << typed(u"ö") << 0x3f << Rows{0, 1, 7};
        QTest::newRow("Ö, case kept") << typed(u"Ö") << 0x3f << Rows{2, 3};
        QTest::newRow("word") << typed(u"Größe") << 0x3f << Rows{0, 1};
        QTest::newRow("both forms in one word") << typed(u"été") << 0x3f << Rows{4, 5};
        QTest::newRow("not inside a UTF-8 character") << typed(u"Ã¶") << 0x3f << Rows{};
        QTest::newRow("stray lead byte") << typed(u"Ãx") << 0x3f << Rows{6};
        QTest::newRow("levels still apply") << typed(u"ö") << 0x3d << Rows{0, 7};
        QTest::newRow("plain ASCII") << QByteArray("Gr") << 0x3f << Rows{0, 1};
        QTest::newRow("not UTF-8: bytes") << QByteArray("\xf6") << 0x3f << Rows{1, 7};
    }
    void filterFindsShownText()
    {
        QFETCH(QByteArray, search);
        QFETCH(int, levels);
        QFETCH(Rows, visible);
        DeviceLog log;
        log.Load("0 01 00:00:00.000   Gr\xc3\xb6\xc3\x9f"
                 "e\n"
                 "1 01 00:00:01.000   Gr\xf6\xdf"
                 "e\n"
                 "2 01 00:00:02.000   GR\xc3\x96SSE\n"
                 "3 01 00:00:03.000   GR\xd6SSE\n"
                 "4 01 00:00:04.000   \xc3\xa9t\xc3\xa9 and \xe9t\xe9\n"
                 "5 01 00:00:05.000   \xe9t\xc3\xa9 mixed\n"
                 "0 01 00:00:06.000   \xc3x\n"
                 "0 01 00:00:07.000   first\nsecond \xf6\n");
        LogFilter filter;
        for (int level = 0; level < 6; ++level)
            filter.levelOn[size_t(level)] = (levels >> level) & 1;
        filter.search = search.toStdString();
        QCOMPARE(ToRows(ApplyLogFilter(log, filter)), visible);
    }

    void bookmarks()
    {
        DeviceLog log;
        std::string raw;
        for (int i = 0; i < 8; ++i)
            raw += Header(i % 6, i);
        log.Load(raw);
        log.SetBookmarked(1, true);
        log.SetBookmarked(2, true);
        ChangeBookmarks(log, {1, 2, 3}, BookmarkChange::Toggle);
        QCOMPARE(Bookmarked(log), (Rows{3}));
        ChangeBookmarks(log, {3, 5, 7}, BookmarkChange::Set);
        ChangeBookmarks(log, {7}, BookmarkChange::Clear);
        QCOMPARE(Bookmarked(log), (Rows{3, 5}));

        // Rows 0..3 show entries 0, 3, 5, 6.
        const std::vector<uint32_t> visible = {0, 3, 5, 6};
        QCOMPARE(NextBookmarkedRow(log, visible, 0), 1);
        QCOMPARE(NextBookmarkedRow(log, visible, 1), 2);
        QCOMPARE(NextBookmarkedRow(log, visible, 2), -1); // on the last bookmarked row
        QCOMPARE(NextBookmarkedRow(log, visible, -1), -1);
        QCOMPARE(PreviousBookmarkedRow(log, visible, 3), 2);
        QCOMPARE(PreviousBookmarkedRow(log, visible, 1), -1);
        QCOMPARE(PreviousBookmarkedRow(log, visible, 0), -1); // on the first row
        QCOMPARE(PreviousBookmarkedRow(log, visible, -1), -1);
    }

    void retransmissions_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArrayList>("added"); // lines given one by one after the load
        QTest::addColumn<Rows>("bookmarked");

        const std::string same = "   Call-ID: 1a2b\n   CSeq: 2\n";
        const auto filler = [](int n) { return Header(0, n) + "filler " + std::to_string(n) + "\n"; };
        const auto fillers = [&](int count, int first = 1000) {
            std::string text;
            for (int n = 0; n < count; ++n)
                text += filler(first + n);
            return text;
        };
        QTest::newRow("same continuation, different headers")
            << QByteArray::fromStdString(Header(0, 1) + same + Header(3, 2) + Header(0, 3) + same)
            << QByteArrayList{} << Rows{0, 2};
        QTest::newRow("level 1 is not hashed")
            << QByteArray::fromStdString(Header(0, 1) + same + Header(1, 2) + same) << QByteArrayList{}
            << Rows{};
        QTest::newRow("no continuation lines")
            << QByteArray::fromStdString(Header(0, 1) + Header(0, 1)) << QByteArrayList{} << Rows{};
        QTest::newRow("three in a row")
            << QByteArray::fromStdString(Header(0, 1) + same + Header(0, 2) + same + Header(0, 3) + same)
            << QByteArrayList{} << Rows{0, 1, 2};
        QTest::newRow("trailing blank differs")
            << QByteArray::fromStdString(Header(0, 1) + "a b\n" + Header(0, 2) + "a b \n") << QByteArrayList{}
            << Rows{};
        QTest::newRow("999 between") << QByteArray::fromStdString(Header(0, 1) + same + fillers(999) +
                                                                  Header(0, 2) + same)
                                     << QByteArrayList{} << Rows{0, 1000};
        QTest::newRow("1000 between")
            << QByteArray::fromStdString(Header(0, 1) + same + fillers(1000) + Header(0, 2) + same)
            << QByteArrayList{} << Rows{};
        // X at hashed positions 1 and 500: leaving the window at 1001, position 1 takes key X with it.
        QTest::newRow("a key leaves with its oldest digest")
            << QByteArray::fromStdString(Header(0, 1) + same + fillers(498) + Header(0, 2) + same +
                                         fillers(699, 5000) + Header(0, 3) + same)
            << QByteArrayList{} << Rows{0, 499};
        // Only the log's last entry can grow after a load.
        QTest::newRow("a line after the load ends a match")
            << QByteArray::fromStdString(Header(0, 1) + same + Header(0, 2) + same)
            << QByteArrayList{"   more"} << Rows{};
        QTest::newRow("a line after the load makes a match")
            << QByteArray::fromStdString(Header(0, 1) + same + Header(0, 2) + "   Call-ID: 1a2b\n")
            << QByteArrayList{"   CSeq: 2"} << Rows{0, 1};
        QTest::newRow("entries given one by one after the load")
            << QByteArray::fromStdString(Header(0, 1) + same)
            << QByteArrayList{Line(Header(0, 2)), "   Call-ID: 1a2b", "   CSeq: 2", Line(Header(3, 3))}
            << Rows{0, 1};
    }
    void retransmissions()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArrayList, added);
        QFETCH(Rows, bookmarked);
        DeviceLog log;
        log.Load(raw.toStdString());
        for (const QByteArray& line : added)
            log.ParseLine(line.toStdString());
        FindRetransmissions(log);
        QCOMPARE(Bookmarked(log), bookmarked);
        // Running it again changes nothing; bookmarks set before stay.
        log.SetBookmarked(log.Size() - 1, true);
        bookmarked.removeAll(int(log.Size() - 1));
        bookmarked << int(log.Size() - 1);
        FindRetransmissions(log);
        QCOMPARE(Bookmarked(log), bookmarked);
    }
    // Large logs are cut into lines in two parts at once, each listing its continuation texts: the
    // entries and bookmarks are those of the same lines given one by one. Each entry
    // has its own continuation text, but for pairs planted near the start, across the middle, and
    // one pair too far apart; the line breaks take turns (CR LF, LF, CR).
    void largeLog_data()
    {
        QTest::addColumn<bool>("headersAfterMiddle");
        QTest::newRow("two parts") << true;
        QTest::newRow("no header line after the middle: one part") << false;
    }
    void largeLog()
    {
        QFETCH(bool, headersAfterMiddle);
        constexpr int kEntries = 300000, kMiddle = kEntries / 2;
        const std::map<int, std::string> planted = {{10, "same A"},
                                                    {20, "same A"},
                                                    {kMiddle - 5, "same B"},
                                                    {kMiddle + 5, "same B"},
                                                    {kMiddle - 600, "same C"},
                                                    {kMiddle + 600, "same C"}};
        std::vector<std::string> lines;
        for (int i = 0; i < kEntries; ++i) {
            lines.push_back(Header(0, i).substr(0, Header(0, i).size() - 1));
            const auto same = planted.find(i);
            lines.push_back("   " + (same != planted.end() ? same->second : "seq " + std::to_string(i)));
        }
        if (!headersAfterMiddle)
            lines.insert(lines.end(), lines.size(), "   0A 1B 2C 3D 4E 5F 6A 7B 8C 9D AA BB");
        std::string text;
        DeviceLog byLine;
        for (size_t i = 0; i < lines.size(); ++i) {
            text += lines[i] + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
            byLine.ParseLine(lines[i]);
        }
        DeviceLog log;
        log.Load(text);
        QCOMPARE(FirstDifference(log, byLine), -1LL);

        FindRetransmissions(log);
        QCOMPARE(Bookmarked(log), (Rows{10, 20, kMiddle - 5, kMiddle + 5}));
        FindRetransmissions(byLine);
        QCOMPARE(Bookmarked(byLine), Bookmarked(log));
        // Lines added after a load go on from its last line.
        log.ParseLine("   more");
        byLine.ParseLine("   more");
        QCOMPARE(log.FullText(log.Size() - 1), byLine.FullText(byLine.Size() - 1));
    }
};

QTEST_GUILESS_MAIN(TestDeviceLog)
#include "tst_DeviceLog.moc"
