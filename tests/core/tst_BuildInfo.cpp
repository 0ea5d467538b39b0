#include "common/BuildInfo.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

class TestBuildInfo : public QObject
{
    Q_OBJECT
private slots:
    void fourPartVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three numbers") << QStringLiteral("0.1.0") << QStringLiteral("0.1.0.0");
        QTest::newRow("one number") << QStringLiteral("2") << QStringLiteral("2.0.0.0");
        QTest::newRow("four numbers") << QStringLiteral("1.1.2.7") << QStringLiteral("1.1.2.7");
        QTest::newRow("none") << QString() << QString();
    }
    void fourPartVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(FourPartVersion(version.toStdString())), shown);
    }

    void thisBuild()
    {
        static const QRegularExpression fourNumbers(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
        QVERIFY2(fourNumbers.match(QString::fromStdString(AppVersion())).hasMatch(), AppVersion().c_str());

        // "Mmm dd yyyy, hh:mm:ss", the day right-aligned in two places.
        const QString stamp = QString::fromStdString(BuildTimestamp());
        static const QRegularExpression form(
            QStringLiteral("^([A-Z][a-z]{2}) ([ 1-3]\\d) (\\d{4}), ([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"));
        const QRegularExpressionMatch m = form.match(stamp);
        QVERIFY2(m.hasMatch(), qPrintable(stamp));
        const QDate date = QLocale(QLocale::English)
                               .toDate(m.captured(1) + QLatin1Char(' ') + m.captured(2).trimmed() +
                                           QLatin1Char(' ') + m.captured(3),
                                       QStringLiteral("MMM d yyyy"));
        QVERIFY2(date.isValid() && date <= QDate::currentDate(), qPrintable(stamp));
    }
};

QTEST_GUILESS_MAIN(TestBuildInfo)
#include "tst_BuildInfo.moc"
