#include "CapturedLog.h"
#include "transfer/RunProcess.h"

#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestRunProcess : public QObject
{
    Q_OBJECT
private slots:
    // Secrets a child must not see, beside a variable it gets.
    void initTestCase()
    {
        qputenv("LANSCOUT_PASSWORD", "device secret");
        qputenv("LANSCOUT_NEW_WEB_PASSWORD", "web secret");
        qputenv("LANSCOUT_SITE_PASSWORD_FILE", "/secret");
        qputenv("LANSCOUT_OTHER", "kept");
    }

    void exitCodes_data()
    {
        QTest::addColumn<std::vector<std::string>>("args");
        QTest::addColumn<std::string>("input");
        QTest::addColumn<int>("expected");
        QTest::addColumn<std::string>("logLine");

        const auto sh = [](const std::string& script) {
            return std::vector<std::string>{"/bin/sh", "-c", script};
        };
        errno = 0;
        const int lowered = std::min(getpriority(PRIO_PROCESS, 0) + 10, 19);
        // A descriptor the child must not inherit.
        static const int leaked = open("/dev/null", O_RDONLY);

        QTest::newRow("exit code") << sh("exit 7") << std::string() << 7 << std::string();
        QTest::newRow("arguments are not a shell line")
            << std::vector<std::string>{"/bin/sh", "-c", "test \"$1\" = 'a b;$(x)'", "sh", "a b;$(x)"}
            << std::string() << 0 << std::string();
        QTest::newRow("missing program") << std::vector<std::string>{"/nonexistent/curl"} << std::string()
                                         << -1 << std::string("CreateProcess failed (2)");
        QTest::newRow("killed, no exit code")
            << sh("kill -9 $$") << std::string() << -2 << std::string("Failed to get exit code");
        QTest::newRow("input on stdin") << sh("read a; read b; test \"$a/$b\" = 'x/y \"z'")
                                        << std::string("x\ny \"z\n") << 0 << std::string();
        QTest::newRow("empty stdin without input")
            << sh("test -z \"$(cat)\"") << std::string() << 0 << std::string();
        QTest::newRow("input the program never reads")
            << sh("exit 3") << std::string(4 << 20, 'x') << 3 << std::string();
        // The child reads its input first: it arrives only after the priority was lowered.
        QTest::newRow("below-normal priority")
            << sh("read x; exit $(nice)") << std::string("go\n") << lowered << std::string();
        QTest::newRow("no password variables")
            << sh("test -z \"${LANSCOUT_PASSWORD+x}${LANSCOUT_NEW_WEB_PASSWORD+x}"
                  "${LANSCOUT_SITE_PASSWORD_FILE+x}\" && test \"$LANSCOUT_OTHER\" = kept")
            << std::string() << 0 << std::string();
        // A terminal's Ctrl+C goes to the tool's group, never straight to a transfer.
        QTest::newRow("a process group of its own")
            << sh("read -r pid comm state ppid pgrp rest < /proc/$$/stat && test \"$pgrp\" = \"$$\"")
            << std::string() << 0 << std::string();
        QTest::newRow("no inherited descriptors")
            << sh("test ! -e /proc/self/fd/" + std::to_string(leaked)) << std::string() << 0 << std::string();
    }
    void exitCodes()
    {
        QFETCH(std::vector<std::string>, args);
        QFETCH(std::string, input);
        QFETCH(int, expected);
        QFETCH(std::string, logLine);
        CapturedLog log;
        QCOMPARE(RunProcess(args, input), expected);
        const std::vector<std::string> lines = log.Lines();
        QCOMPARE(lines, logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{logLine});
    }
};

QTEST_GUILESS_MAIN(TestRunProcess)
#include "tst_RunProcess.moc"
