#include "log/CLog.h"
#include "operations/ReplyEvaluation.h"

#include <QTest>

namespace {

std::vector<std::string> g_lines;

void Collect(void*, const char* line)
{
    g_lines.emplace_back(std::string(line + 25));
}

} // namespace

class TestReplyEvaluation : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_lines.clear();
        CLog::Instance()->SetCallback(&Collect, nullptr);
    }

    void jsonRule_data()
    {
        QTest::addColumn<int>("jobResult");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("logLine"); // empty: nothing logged

        QTest::newRow("ok") << 0 << QByteArray("{\"status\":0}\r\n") << 0 << QByteArray("OK") << QByteArray();
        QTest::newRow("transfer failed") << 7 << QByteArray() << -1 << QByteArray("ERROR - failed to POST")
                                         << QByteArray("Failed to POST config to 127.0.0.2:080");
        QTest::newRow("transfer failed with reply")
            << -3 << QByteArray("{\"status\":0}") << -1 << QByteArray("ERROR - failed to POST")
            << QByteArray("Failed to POST config to 127.0.0.2:080");
        QTest::newRow("empty") << 0 << QByteArray() << -1 << QByteArray("ERROR - empty/no response")
                               << QByteArray("Empty/no response from 127.0.0.2:080");
        QTest::newRow("html page") << 0 << QByteArray("<html><body>404</body></html>\r\n") << -1
                                   << QByteArray("ERROR - could not parse JSON")
                                   << QByteArray("Failed to parse response (JSON) from 127.0.0.2:080");
        QTest::newRow("nested too deep")
            << 0 << QByteArray(2000, '[') << -1 << QByteArray("ERROR - could not parse JSON")
            << QByteArray("Failed to parse response (JSON) from 127.0.0.2:080");
        QTest::newRow("status 3") << 0 << QByteArray("{\"status\":3}") << -1
                                  << QByteArray("ERROR - error status in JSON")
                                  << QByteArray("JSON status in response from 127.0.0.2:080 = 3");
        QTest::newRow("no status") << 0 << QByteArray("{}") << -1
                                   << QByteArray("ERROR - error status in JSON")
                                   << QByteArray("JSON status in response from 127.0.0.2:080 = -999");
        QTest::newRow("status text") << 0 << QByteArray("{\"status\":\"0\"}") << -1
                                     << QByteArray("ERROR - error status in JSON")
                                     << QByteArray("JSON status in response from 127.0.0.2:080 = -999");
        QTest::newRow("status object")
            << 0 << QByteArray("{\"status\":{}}") << -1 << QByteArray("ERROR - error status in JSON")
            << QByteArray("JSON status in response from 127.0.0.2:080 = -999");
        QTest::newRow("not an object")
            << 0 << QByteArray("[0]") << -1 << QByteArray("ERROR - error status in JSON")
            << QByteArray("JSON status in response from 127.0.0.2:080 = -999");
        QTest::newRow("comment allowed")
            << 0 << QByteArray("// ok\n{\"status\":0}") << 0 << QByteArray("OK") << QByteArray();
    }

    void jsonRule()
    {
        QFETCH(int, jobResult);
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, logLine);
        const DeviceOutcome out =
            EvaluateJsonReply(jobResult, reply.toStdString(), "127.0.0.2", "080", "config");
        QCOMPARE(out.result, result);
        QCOMPARE(QByteArray::fromStdString(out.status), status);
        if (logLine.isEmpty()) {
            QVERIFY(g_lines.empty());
        } else {
            QCOMPARE(g_lines.size(), size_t(1));
            QCOMPARE(QByteArray::fromStdString(g_lines[0]), logLine + "\n");
        }
    }

    // The password change: the failure line carries curl's code, an error status the device's "msg".
    void jsonRuleWithMessage_data()
    {
        QTest::addColumn<int>("jobResult");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("logLine");

        const QByteArray error("ERROR - error status in JSON, ");
        QTest::newRow("msg text") << 0 << QByteArray("{\"status\":1,\"msg\":\"x y\"}") << error + "x y"
                                  << QByteArray("JSON status in response from 127.0.0.2:080 = 1");
        QTest::newRow("no msg") << 0 << QByteArray("{\"status\":1}") << error + "[]"
                                << QByteArray("JSON status in response from 127.0.0.2:080 = 1");
        QTest::newRow("msg null") << 0 << QByteArray("{\"status\":2,\"msg\":null}") << error + "[]"
                                  << QByteArray("JSON status in response from 127.0.0.2:080 = 2");
        QTest::newRow("msg number") << 0 << QByteArray("{\"status\":1,\"msg\":42}") << error + "42"
                                    << QByteArray("JSON status in response from 127.0.0.2:080 = 1");
        QTest::newRow("msg object") << 0 << QByteArray("{\"msg\":{\"a\":[1,2]}}") << error + "{\"a\":[1,2]}"
                                    << QByteArray("JSON status in response from 127.0.0.2:080 = -999");
        QTest::newRow("not an object") << 0 << QByteArray("[\"msg\"]") << error + "[]"
                                       << QByteArray("JSON status in response from 127.0.0.2:080 = -999");
        QTest::newRow("ok ignores msg")
            << 0 << QByteArray("{\"status\":0,\"msg\":\"done\"}") << QByteArray("OK") << QByteArray();
        QTest::newRow("refused") << 7 << QByteArray() << QByteArray("ERROR - failed to POST")
                                 << QByteArray(
                                        "Failed to POST auth update to 127.0.0.2:080, curl status = 7");
        QTest::newRow("empty") << 0 << QByteArray() << QByteArray("ERROR - empty/no response")
                               << QByteArray("Empty/no response from 127.0.0.2:080");
    }

    void jsonRuleWithMessage()
    {
        QFETCH(int, jobResult);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, logLine);
        JsonRuleOptions options;
        options.failureLineHasCode = true;
        options.statusWithMessage = true;
        const DeviceOutcome out =
            EvaluateJsonReply(jobResult, reply.toStdString(), "127.0.0.2", "080", "auth update", options);
        QCOMPARE(out.result, status == "OK" ? 0 : -1);
        QCOMPARE(QByteArray::fromStdString(out.status), status);
        QCOMPARE(g_lines.size(), size_t(logLine.isEmpty() ? 0 : 1));
        if (!logLine.isEmpty())
            QCOMPARE(QByteArray::fromStdString(g_lines[0]), logLine + "\n");
    }

    void textRule_data()
    {
        QTest::addColumn<int>("jobResult");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("status");

        QTest::newRow("reply shown") << 0 << QByteArray("Upload OK\r\n") << 0 << QByteArray("Upload OK\r\n");
        QTest::newRow("failed") << 26 << QByteArray() << -1 << QByteArray("ERROR - failed to POST");
        QTest::newRow("empty") << 0 << QByteArray() << -1 << QByteArray("ERROR - empty/no response");
        // An error page is a failure that the device explains.
        QTest::newRow("error page shown") << 22 << QByteArray("<h1>401 Unauthorized</h1>\r\n") << 22
                                          << QByteArray("<h1>401 Unauthorized</h1>\r\n");
        QTest::newRow("empty error page") << 22 << QByteArray() << -1 << QByteArray("ERROR - failed to POST");
        QTest::newRow("reply of another failure not shown")
            << 18 << QByteArray("partial") << -1 << QByteArray("ERROR - failed to POST");
    }

    void textRule()
    {
        QFETCH(int, jobResult);
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(QByteArray, status);
        const DeviceOutcome out =
            EvaluateTextReply(jobResult, reply.toStdString(), "127.0.0.2", "80", "config");
        QCOMPARE(out.result, result);
        QCOMPARE(QByteArray::fromStdString(out.status), status);
        // Every failure names the device in the log.
        QCOMPARE(g_lines.size(), size_t(result == 0 ? 0 : 1));
    }
};

QTEST_GUILESS_MAIN(TestReplyEvaluation)
#include "tst_ReplyEvaluation.moc"
