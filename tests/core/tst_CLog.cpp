#include "log/CLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

struct Collected
{
    std::mutex m;
    std::vector<std::string> lines;
};

void Collect(void* context, const char* line)
{
    auto* c = static_cast<Collected*>(context);
    std::lock_guard<std::mutex> g(c->m);
    c->lines.emplace_back(line);
}

QStringList FileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestCLog : public QObject
{
    Q_OBJECT
private:
    Collected collected;
    QTemporaryDir dir;

private slots:
    void init()
    {
        CLog::DestroyInstance();
        collected.lines.clear();
        CLog::Instance()->SetCallback(&Collect, &collected);
    }

    void lineFormat()
    {
        LOG("value %d and %s", 42, "text");
        QCOMPARE(collected.lines.size(), size_t(1));
        const QString line = QString::fromStdString(collected.lines[0]);
        static const QRegularExpression re(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}  value 42 and text\\n$"));
        QVERIFY2(re.match(line).hasMatch(), qPrintable(line));
    }

    void longMessageIsCut_data()
    {
        QTest::addColumn<int>("messageLength");
        QTest::addColumn<int>("lineLength"); // without the newline
        QTest::newRow("short") << 10 << 35;
        QTest::newRow("exactly fits") << 2020 << 2045;
        QTest::newRow("one over") << 2021 << 2045;
        QTest::newRow("3000") << 3000 << 2045;
    }

    void longMessageIsCut()
    {
        QFETCH(int, messageLength);
        QFETCH(int, lineLength);
        const std::string message(static_cast<size_t>(messageLength), 'x');
        LOG("%s", message.c_str());
        const std::string& line = collected.lines.at(0);
        QCOMPARE(int(line.size()), lineLength + 1);
        QCOMPARE(line.back(), '\n');
        QCOMPARE(line[line.size() - 2], 'x');
    }

    void percentIsData()
    {
        const QString path = dir.filePath(QStringLiteral("pct.log"));
        QCOMPARE(CLog::Instance()->SetLogFile(path.toStdString()), 0);
        LOG("%s", "100%d %s %n");
        QVERIFY(collected.lines.at(0).ends_with("  100%d %s %n\n"));
        QVERIFY(FileLines(path).at(0).endsWith(QStringLiteral("  100%d %s %n")));
    }

    void fileOnOffAndAppend()
    {
        const QString path = dir.filePath(QStringLiteral("onoff.log"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier line\n");
        }
        LOG("before file");
        QCOMPARE(CLog::Instance()->SetLogFile(path.toStdString()), 0);
        LOG("in file");
        QCOMPARE(CLog::Instance()->SetLogFile(""), 0);
        LOG("after file");
        const QStringList lines = FileLines(path);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("earlier line"));
        QVERIFY(lines[1].endsWith(QStringLiteral("  in file")));
        QCOMPARE(collected.lines.size(), size_t(3));
    }

    void unopenableFileStillReachesCallback()
    {
        QCOMPARE(
            CLog::Instance()->SetLogFile(dir.filePath(QStringLiteral("missing/dir/x.log")).toStdString()),
            -1);
        LOG("still shown");
        QCOMPARE(collected.lines.size(), size_t(1));
        QVERIFY(collected.lines[0].ends_with("still shown\n"));
    }

    void noFileWithoutName()
    {
        LOG("nowhere but the callback");
        QCOMPARE(collected.lines.size(), size_t(1));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("nofile")).isEmpty());
    }

    void threadsNeverMixLines()
    {
        const QString path = dir.filePath(QStringLiteral("threads.log"));
        CLog::Instance()->SetLogFile(path.toStdString());
        const int threads = 4, perThread = 200;
        const std::string filler(1500, 'y');
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([t, &filler] {
                for (int i = 0; i < perThread; ++i)
                    LOG("thread %d line %d %s end", t, i, filler.c_str());
            });
        for (auto& th : pool)
            th.join();
        static const QRegularExpression re(
            QStringLiteral("^[0-9: .-]{23}  thread \\d line \\d+ y{1500} end$"));
        const QStringList lines = FileLines(path);
        QCOMPARE(lines.size(), threads * perThread);
        for (const QString& l : lines)
            QVERIFY2(re.match(l).hasMatch(), qPrintable(l.left(80)));
        QCOMPARE(collected.lines.size(), size_t(threads * perThread));
    }

    // Removing a window's callback takes it away only from the window it was given for.
    void removeCallbackOnlyForItsOwnContext_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("its own context") << true;
        QTest::newRow("another context") << false;
    }
    void removeCallbackOnlyForItsOwnContext()
    {
        QFETCH(bool, own);
        Collected other;
        CLog::Instance()->RemoveCallback(own ? &collected : &other);
        LOG("after the removal");
        QCOMPARE(collected.lines.size(), size_t(own ? 0 : 1));
        QVERIFY(other.lines.empty());
    }

    void destroyedLogForgetsFileAndCallback()
    {
        const QString path = dir.filePath(QStringLiteral("destroy.log"));
        CLog::Instance()->SetLogFile(path.toStdString());
        CLog* old = CLog::Instance();
        CLog::DestroyInstance();
        old->Log("late line from a worker"); // must go nowhere, and must not crash
        LOG("fresh log");
        QVERIFY(!QFile::exists(path) || FileLines(path).isEmpty());
        QCOMPARE(collected.lines.size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestCLog)
#include "tst_CLog.moc"
