// The credential store when no session bus can be reached: every call must
// come back Unavailable at once rather than wait for a store that is not
// there. Registered with DBUS_SESSION_BUS_ADDRESS pointing at a missing
// socket, so it never reaches the bus of whoever runs it.

#include "framework/CredentialStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using Status = CredentialStore::Status;

class TestCredentialsNoBus : public QObject
{
    Q_OBJECT

private slots:
    void unavailable_data();
    void unavailable();
    void noticeOnce();
    void installReplacesInstance();

private:
    QTemporaryDir m_runtimeDir;
};

void TestCredentialsNoBus::unavailable_data()
{
    QTest::addColumn<bool>("bUnsetAddress");
    QTest::newRow("address of a missing socket") << false;
    QTest::newRow("no address at all") << true;
}

void TestCredentialsNoBus::unavailable()
{
    QFETCH(bool, bUnsetAddress);
    if (bUnsetAddress) {
        // Without an address the bus library tries the runtime folder's bus
        // and X11 autolaunch; take both away so that none is found.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir.path().toLocal8Bit());
    }
    CredentialStore store(QStringLiteral("Tavrin test"));
    QElapsedTimer clock;
    clock.start();

    QString strSecret = QStringLiteral("stale");
    QCOMPARE(store.Write(QStringLiteral("key"), QStringLiteral("secret")), Status::Unavailable);
    QCOMPARE(store.Read(QStringLiteral("key"), strSecret), Status::Unavailable);
    QVERIFY(strSecret.isEmpty());
    QCOMPARE(store.Remove(QStringLiteral("key")), Status::Unavailable);

    // Unavailable must come from the failed connection, not from the
    // store's long timeout for a store that never answers.
    QVERIFY2(clock.elapsed() < 10000, "the calls waited for the store's timeout");
}

void TestCredentialsNoBus::noticeOnce()
{
    CredentialStore store;
    QVERIFY(store.TakeUnavailableNotice());
    QVERIFY(!store.TakeUnavailableNotice());
    QVERIFY(!store.TakeUnavailableNotice());
    QVERIFY(CredentialStore().TakeUnavailableNotice());
}

void TestCredentialsNoBus::installReplacesInstance()
{
    CredentialStore* pDefault = CredentialStore::Instance();
    QVERIFY(pDefault);
    CredentialStore mine;
    QCOMPARE(CredentialStore::Install(&mine), pDefault);
    QCOMPARE(CredentialStore::Instance(), &mine);
    QCOMPARE(CredentialStore::Install(nullptr), &mine);
    QCOMPARE(CredentialStore::Instance(), pDefault);
}

QTEST_GUILESS_MAIN(TestCredentialsNoBus)
#include "tst_credentials_nobus.moc"
