#include "operations/AuthUpdateBody.h"

#include <QTest>

// The expected digests were computed outside this code base (printf '%s' "user:realm:password" |
// md5sum), so a fault in the digest or in the prefix shows here.
class TestAuthUpdateBody : public QObject
{
    Q_OBJECT
private slots:
    void body_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("realm");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QByteArray>("currentHa1");
        QTest::addColumn<QByteArray>("nextHa1");

        const QByteArray admin("admin");
        const QByteArray realm("Zovuzodez Erudu");
        QTest::newRow("initial user and realm")
            << admin << realm << QByteArray("oldpw") << QByteArray("newpw")
            << QByteArray("e2b067c023019a8d28119c147f7f75be")
            << QByteArray("feef0edb432bb65b0c33a8e03ba7ef15");
        QTest::newRow("empty current password: digest of the prefix alone")
            << admin << realm << QByteArray() << QByteArray("secret")
            << QByteArray("5fb7700afe7549e6178a36ac2e78a216")
            << QByteArray("731e7a9d693552df8e6a424b7ef0a4ff");
        QTest::newRow("letter case counts")
            << admin << realm << QByteArray("n3w-Pass") << QByteArray("N3W-PASS")
            << QByteArray("a90faa3fe308e4c9d6d6e4f9d8479bcb")
            << QByteArray("e0e38bd4193523ad895dbc700ead123b");
        QTest::newRow("blanks, form characters and UTF-8 are digested as bytes")
            << QByteArray("service") << QByteArray("site & co") << QByteArray("p@ss word")
            << QByteArray("Gr\xc3\xbc\xc3\x9f"
                          "e")
            << QByteArray("fab609476362e5feb1fed2155c837039")
            << QByteArray("5ea97d893880240b8e8587a905b0ad1b");
    }

    void body()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, realm);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, next);
        QFETCH(QByteArray, currentHa1);
        QFETCH(QByteArray, nextHa1);

        const std::string body = BuildAuthUpdateBody(user.toStdString(), realm.toStdString(),
                                                     current.toStdString(), next.toStdString());
        const QByteArray expected = "passwordPrevious=" + currentHa1 + "&passwordNew=" + nextHa1 +
                                    "&passwordNewAgain=" + nextHa1 + "&";
        QCOMPARE(QByteArray::fromStdString(body), expected);
        QCOMPARE(body.size(), size_t(145));
    }

    void formEncode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("encoded");

        QTest::newRow("digest unchanged") << QByteArray("e2b067c023019a8d28119c147f7f75be")
                                          << QByteArray("e2b067c023019a8d28119c147f7f75be");
        QTest::newRow("kept characters") << QByteArray("AZaz09-_.") << QByteArray("AZaz09-_.");
        QTest::newRow("everything else as upper-case hex")
            << QByteArray("a b&c=d~e/f+%") << QByteArray("a%20b%26c%3Dd%7Ee%2Ff%2B%25");
        QTest::newRow("bytes above 127") << QByteArray("\xc3\xbc\xff") << QByteArray("%C3%BC%FF");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void formEncode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(QByteArray::fromStdString(FormEncode(text.toStdString())), encoded);
    }
};

QTEST_GUILESS_MAIN(TestAuthUpdateBody)
#include "tst_AuthUpdateBody.moc"
