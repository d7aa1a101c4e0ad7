// Secure connections against a loopback TLS host whose certificates are made
// for the test: verification, the trust question, kept fingerprints, and
// handshakes that fail.

#include "framework/CertificateInfo.h"
#include "framework/Socket.h"
#include "framework/StringTable.h"
#include "session/ChatSocket.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/RecordingPane.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/fixtures/WarningGuard.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TlsHost.h"

#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// The tests recognise a question by its text in the prompter's list, so both are loaded from the
// program's own string table.
const QString kTrust = LoadString(IDS_CERT_TRUST_QUESTION);
const QString kRetry = LoadString(IDS_CONNECT_RETRY);

} // namespace

// The certificates are made once and shared by all tests; host, prompter and session are new in
// each. Replies have to be scripted before Connect(), because the questions come up inside that
// call.
class TestTls : public QObject
{
    Q_OBJECT

private:
    // A secure session for "localhost" on port nPort.
    struct Session
    {
        // A connect that succeeds sends the connect string with the persona filled in, so the host
        // receives "hello Bob\n".
        explicit Session(quint16 nPort)
        {
            // The document is a member of this struct, not a heap object of its own, so it must
            // not delete itself.
            doc.SetAutoDelete(false);
            doc.m_strHostName = QStringLiteral("localhost");
            doc.m_nPort = nPort;
            doc.m_strPersona = QStringLiteral("Bob");
            doc.m_strConnectString = QStringLiteral("hello %persona");
            doc.m_bSecure = true;
            doc.AddView(&pane);
        }
        bool Connect() { return doc.ConnectToHost(doc.m_strHostName, doc.m_nPort); }
        // Members are destroyed in reverse order, so the pane goes before the document it was
        // added to.
        CTavrinDoc doc;
        RecordingPane pane;
    };

    QTemporaryDir m_dir;
    TlsHost::Identity m_selfSigned;
    TlsHost::Identity m_otherSelfSigned;
    TlsHost::Identity m_authority;
    TlsHost::Identity m_signedForLocalhost;
    TlsHost::Identity m_signedForOtherName;
    // Optional, so that each test gets a new guard and cleanup() can end it before it judges the
    // warnings.
    std::optional<WarningGuard> m_guard;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes QtTest leave out the test functions, so a missing
        // backend is reported once.
        if (!QSslSocket::supportsSsl())
            QFAIL("QtNetwork has no working TLS backend (libssl3 missing?)");
        const QString dir = m_dir.path();
        // This identity and the next carry the same name, so the tests that swap them change the
        // certificate but not the host name.
        m_selfSigned = TlsHost::makeCertificate(dir, QStringLiteral("self"), QStringLiteral("localhost"));
        m_otherSelfSigned = TlsHost::makeCertificate(dir, QStringLiteral("other"), QStringLiteral("localhost"));
        // Has to exist before the two certificates below, which are signed with it.
        m_authority = TlsHost::makeCertificate(dir, QStringLiteral("ca"), QStringLiteral("Tavrin Test CA"));
        m_signedForLocalhost =
            TlsHost::makeCertificate(dir, QStringLiteral("leaf"), QStringLiteral("localhost"), &m_authority);
        m_signedForOtherName =
            TlsHost::makeCertificate(dir, QStringLiteral("misnamed"), QStringLiteral("elsewhere.example"),
                                     &m_authority);
        QVERIFY(!m_selfSigned.isNull() && !m_otherSelfSigned.isNull() && !m_signedForLocalhost.isNull()
                && !m_signedForOtherName.isNull());
    }
    void init() { m_guard.emplace(); }
    void cleanup()
    {
        // Copied before the reset destroys the list. The check comes last because a failing
        // QVERIFY2 returns at once and would leave the guard in place.
        const QStringList warnings = m_guard->m_warnings;
        m_guard.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void untrustedCertificateIsShownAndTrustedOnYes()
    {
        TlsHost host(m_selfSigned);
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        Session s(host.port());
        QVERIFY(s.Connect());
        QCOMPARE(prompter.m_asked, QStringList{kTrust});
        QVERIFY(s.doc.IsConnected());
        QVERIFY(s.doc.m_pSocket->IsSecure());
        QVERIFY(host.waitForReceived("hello Bob\n"));

        const CertificateInfo& shown = prompter.m_certificates.at(0);
        const QSslCertificate& certificate = m_selfSigned.certificate;
        // Compared with Qt's own text for the error, so the wording is not fixed here.
        QCOMPARE(shown.strReason, QSslError(QSslError::SelfSignedCertificate, certificate).errorString());
        QCOMPARE(shown.strSubject, QStringLiteral("CN=localhost, O=Tavrin tests"));
        QCOMPARE(shown.strIssuer, shown.strSubject);
        QCOMPARE(shown.validFrom, certificate.effectiveDate());
        QCOMPARE(shown.validUntil, certificate.expiryDate());
        QCOMPARE(shown.fingerprint, certificate.digest(QCryptographicHash::Sha256));
        // 32 bytes of SHA-256 at two characters each, with 31 separators between them: 95
        // characters.
        QCOMPARE(shown.FingerprintText().size(), 32 * 3 - 1);
        QVERIFY(!shown.bChanged);
        QCOMPARE(s.doc.m_listTrustedFingerprints, QList<QByteArray>{shown.fingerprint});
        // The kept fingerprint is part of the document, so accepting it has to mark the document
        // as changed.
        QVERIFY(s.doc.m_bChanged);

        // Kept: the next connect asks nothing.
        s.doc.Disconnect();
        QVERIFY(s.Connect());
        QCOMPARE(prompter.m_asked.size(), 1);
        // The host counts a handshake in its own event handling, which may come after Connect()
        // has returned.
        QTRY_COMPARE(host.encryptedCount(), 2);
    }

    void untrustedCertificateRefusedIsAFailedConnect()
    {
        TlsHost host(m_selfSigned);
        ScriptedPrompter prompter;
        // The first No refuses the certificate, the second declines the retry that the failed
        // connect then offers.
        prompter.Reply(Prompter::Answer::No);
        prompter.Reply(Prompter::Answer::No);
        Session s(host.port());
        QVERIFY(!s.Connect());
        QCOMPARE(prompter.m_asked, (QStringList{kTrust, kRetry}));
        QVERIFY(!s.doc.m_pSocket);
        QVERIFY(s.doc.m_listTrustedFingerprints.isEmpty());
        QVERIFY(!s.doc.m_bChanged);
        // Gives the host time to handle what may still be on its way, so that the zero below is
        // not just read too early.
        QTest::qWait(50);
        QCOMPARE(host.encryptedCount(), 0);
        QVERIFY(host.received().isEmpty());
    }

    void changedCertificateAsksAgain()
    {
        TlsHost host(m_otherSelfSigned);
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        Session s(host.port());
        const QByteArray kept = m_selfSigned.certificate.digest(QCryptographicHash::Sha256);
        // The document knows one fingerprint while the host shows another certificate: the case of
        // a host whose certificate has changed.
        s.doc.m_listTrustedFingerprints = {kept};
        QVERIFY(s.Connect());
        QCOMPARE(prompter.m_asked, QStringList{kTrust});
        const CertificateInfo& shown = prompter.m_certificates.at(0);
        QVERIFY(shown.bChanged);
        QCOMPARE(shown.fingerprint, m_otherSelfSigned.certificate.digest(QCryptographicHash::Sha256));
        // The new fingerprint is added behind the old one and does not replace it, which the
        // second half of the test relies on.
        QCOMPARE(s.doc.m_listTrustedFingerprints, (QList<QByteArray>{kept, shown.fingerprint}));
        QVERIFY(s.doc.m_pSocket->IsSecure());

        // The first certificate is still trusted.
        s.doc.Disconnect();
        host.setIdentity(m_selfSigned);
        QVERIFY(s.Connect());
        QCOMPARE(prompter.m_asked.size(), 1);
    }

    void longLineGoesOutWhole()
    {
        // The send waits for the encrypted bytes too.
        TlsHost host(m_selfSigned);
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        Session s(host.port());
        // Without this "hello Bob\n" would come first, and the exact comparison at the end would
        // fail.
        s.doc.m_strConnectString.clear();
        QVERIFY(s.Connect());
        const QString strLine(8 * 1024 * 1024, u'z');
        s.doc.SendLine(strLine);
        // No event loop runs between the two calls, so the bytes must have left within SendLine()
        // itself.
        QCOMPARE(s.doc.m_pSocket->QueuedBytes(), 0);
        // The line holds a single line feed, at its end, so this text can match only once
        // everything has arrived.
        QVERIFY(host.waitForReceived("z\n", 20000));
        QVERIFY(host.received() == strLine.toLatin1() + '\n');
    }

    void verifiedAgainstTheTrustedAuthorities_data()
    {
        QTest::addColumn<bool>("nameMatches");
        QTest::newRow("certificate for the host's name") << true;
        QTest::newRow("certificate for another name") << false;
    }
    void verifiedAgainstTheTrustedAuthorities()
    {
        // The test's authority stands in for the system's.
        QFETCH(bool, nameMatches);
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration withAuthority = original;
        withAuthority.setCaCertificates({m_authority.certificate});
        // The default configuration is shared by the whole process. It is put back right after the
        // connect and before the first check, since a failing check returns and would leave the
        // authority in force for later tests.
        QSslConfiguration::setDefaultConfiguration(withAuthority);
        TlsHost host(nameMatches ? m_signedForLocalhost : m_signedForOtherName);
        // No replies are scripted: the good certificate must raise no question, and for the
        // misnamed one both questions end in a refusal.
        ScriptedPrompter prompter;
        Session s(host.port());
        const bool bConnected = s.Connect();
        QSslConfiguration::setDefaultConfiguration(original);
        QCOMPARE(bConnected, nameMatches);
        if (nameMatches) {
            QVERIFY(prompter.m_asked.isEmpty());
            QVERIFY(host.waitForReceived("hello Bob\n"));
        } else {
            QCOMPARE(prompter.m_asked, (QStringList{kTrust, kRetry}));
            // The signer is accepted here, so the wrong name is the one reason left to show.
            QCOMPARE(prompter.m_certificates.at(0).strReason,
                     QSslError(QSslError::HostNameMismatch).errorString());
            QCOMPARE(prompter.m_certificates.at(0).strIssuer, QStringLiteral("CN=Tavrin Test CA, O=Tavrin tests"));
        }
    }

    void failedHandshakeIsAFailedConnect_data()
    {
        // A host that talks breaks the handshake with bytes that are not TLS; a silent one leaves
        // it to run into the time limit.
        QTest::addColumn<bool>("hostSpeaks");
        QTest::newRow("plain host talks") << true;
        QTest::newRow("plain host is silent") << false;
    }
    void failedHandshakeIsAFailedConnect()
    {
        // Never plain TCP instead: nothing of the host's is shown, nothing
        // but the TLS greeting is sent.
        QFETCH(bool, hostSpeaks);
        FakeHost host;
        if (hostSpeaks)
            connect(&host, &FakeHost::clientConnected, &host, [&] { host.send("Welcome, traveller!\r\n"); });
        ScriptedPrompter prompter;
        Session s(host.port());
        // Short, so that the silent host costs half a second. The limit is static, hence put back
        // before any check can return.
        Socket::SetConnectTimeout(500);
        QElapsedTimer timer;
        timer.start();
        const bool bConnected = s.Connect();
        Socket::SetConnectTimeout(20000);
        QVERIFY(!bConnected);
        QVERIFY(timer.elapsed() < 5000);
        // No certificate ever arrived, so there is nothing to trust and just the retry is offered.
        QCOMPARE(prompter.m_asked, QStringList{kRetry});
        QVERIFY(prompter.m_certificates.isEmpty());
        QVERIFY(s.pane.m_strText.isEmpty());
        // A second connection would mean that a plain one had been tried after the secure one
        // failed.
        QCOMPARE(host.connectionCount(), 1);
        QVERIFY(host.waitForReceivedBytes(1));
        QCOMPARE(host.received().at(0), '\x16'); // a TLS handshake record
        QVERIFY(!host.received().contains("hello"));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
