#include "log/CLog.h"

#include <QTest>

class TestCLog : public QObject
{
    Q_OBJECT
private slots:
    void lineFormat()
    {
        QVERIFY(CLog::Instance() != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestCLog)
#include "tst_CLog.moc"
