// The credential store against the private Secret Service that
// scripts/with-test-services.sh provides. Outside it the tests are skipped,
// so that they never touch the keyring of the user who runs them.

#include "framework/CredentialStore.h"

#include <QCoreApplication>
#include <QTest>

using Status = CredentialStore::Status;

class TestCredentials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void servicesAreSeparate();
};

void TestCredentials::initTestCase()
{
    // A skip in initTestCase() skips the test functions too, so no store is opened without the
    // variable.
    if (qEnvironmentVariableIsEmpty("TAVRIN_TEST_SERVICES"))
        QSKIP("needs the private credential store: run under scripts/with-test-services.sh");
}

void TestCredentials::roundTrip_data()
{
    QTest::addColumn<QString>("strSecret");
    // The rows cover plain text, characters of several UTF-8 bytes including one beyond the 16-bit
    // range, and blanks, quotes and a tab that must not be trimmed or escaped.
    QTest::newRow("ascii") << QStringLiteral("potrzebie");
    QTest::newRow("non-ascii") << QStringLiteral("p\u00e4ssw\u00f6rd \u2603 \u5bc6\u7801 \U0001F511");
    QTest::newRow("spaces and codes") << QStringLiteral(" %persona %% \"quoted\"\ttab ");
}

void TestCredentials::roundTrip()
{
    QFETCH(QString, strSecret);
    CredentialStore store(QStringLiteral("Tavrin test"));
    // The row's tag is part of the key, so the rows do not share an entry.
    const QString strKey = QStringLiteral("roundTrip/") + QTest::currentDataTag();

    QCOMPARE(store.Write(strKey, strSecret), Status::Ok);
    QString strRead;
    QCOMPARE(store.Read(strKey, strRead), Status::Ok);
    QCOMPARE(strRead, strSecret);

    const QString strChanged = strSecret + QStringLiteral("-changed");
    // A second write to the same key replaces the first secret.
    QCOMPARE(store.Write(strKey, strChanged), Status::Ok);
    QCOMPARE(store.Read(strKey, strRead), Status::Ok);
    QCOMPARE(strRead, strChanged);

    QCOMPARE(store.Remove(strKey), Status::Ok);
    QCOMPARE(store.Read(strKey, strRead), Status::NotFound);
    // strRead still held the changed secret, so a read that finds nothing has to clear it.
    QVERIFY(strRead.isEmpty());
    // Removing an entry that is already gone counts as success.
    QCOMPARE(store.Remove(strKey), Status::Ok);
}

void TestCredentials::servicesAreSeparate()
{
    CredentialStore first(QStringLiteral("Tavrin test A"));
    CredentialStore second(QStringLiteral("Tavrin test B"));
    const QString strKey = QStringLiteral("shared key");

    QCOMPARE(first.Write(strKey, QStringLiteral("first")), Status::Ok);
    QString strRead;
    // The same key under another service name must not find the first store's entry.
    QCOMPARE(second.Read(strKey, strRead), Status::NotFound);
    QCOMPARE(second.Write(strKey, QStringLiteral("second")), Status::Ok);
    QCOMPARE(first.Read(strKey, strRead), Status::Ok);
    QCOMPARE(strRead, QStringLiteral("first"));

    QCOMPARE(first.Remove(strKey), Status::Ok);
    // Removing the first store's entry must leave the second one's alone.
    QCOMPARE(second.Read(strKey, strRead), Status::Ok);
    QCOMPARE(strRead, QStringLiteral("second"));
    QCOMPARE(second.Remove(strKey), Status::Ok);
}

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
