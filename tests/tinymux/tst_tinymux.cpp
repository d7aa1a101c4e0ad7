// A whole login to a real TinyMUX server on loopback, with the password kept
// only in the user's credential store.

#include "framework/CredentialStore.h"
#include "framework/StringTable.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/RecordingPane.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/fixtures/TelnetBytes.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TinyMuxServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTinyMux : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_server.start())
            QFAIL(qPrintable("TinyMUX did not start: " + m_server.errorString()));
    }

    void cleanupTestCase() { m_server.stop(); }

    void loginAndQuit()
    {
        ScriptedPrompter prompter;
        // The relay shows what the session answers to the server's options.
        TcpRelay relay(m_server.port());
        QTemporaryDir dir;
        const QString strPath = dir.filePath("tinymux.mud");
        {
            CTavrinDoc doc;
            doc.m_strName = QStringLiteral("Local TinyMUX");
            doc.m_strHostName = QStringLiteral("127.0.0.1");
            doc.m_nPort = relay.port();
            doc.m_strPersona = QStringLiteral("wizard");
            doc.m_strPassword = QStringLiteral("potrzebie");
            doc.m_strConnectString = QStringLiteral("connect %persona %password");
            doc.m_bAutoConnect = 1;
            QVERIFY(doc.OnSaveDocument(strPath));
            QVERIFY2(prompter.m_asked.isEmpty(),
                     "the credential store must be reachable: run the tests through ./test.sh");
        }
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("potrzebie"));

        CTavrinDoc doc;
        doc.SetAutoDelete(false);
        RecordingPane pane;
        doc.AddView(&pane);
        QVERIFY(doc.OnOpenDocument(strPath));

        QCOMPARE(doc.m_strPassword, QStringLiteral("potrzebie"));
        QVERIFY(doc.IsConnected());

        QTRY_VERIFY_WITH_TIMEOUT(pane.m_strText.contains(QLatin1String("Welcome to TinyMUX")), 10000);
        // After the login the game reports the wizard's last connect and mail.
        QTRY_VERIFY_WITH_TIMEOUT(pane.m_strText.contains(QLatin1String("Last connect was from")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pane.m_strText.contains(QLatin1String("You have no mail.")), 10000);
        QVERIFY(!pane.m_strText.contains(QLatin1String("potrzebie")));
        QVERIFY(!pane.m_strText.contains(QLatin1Char('\x1b')));

        CheckNegotiationsAnswered(relay);
        doc.SendLine(QStringLiteral("QUIT"));
        QTRY_COMPARE_WITH_TIMEOUT(prompter.m_asked, QStringList{LoadString(IDS_HOST_CLOSED)}, 10000);
        QVERIFY(pane.m_strText.contains(QLatin1String("Disconnected")));
        QVERIFY(!doc.IsConnected());
        CredentialStore::Instance()->Remove(doc.CredentialKey());
    }

private:
    // TinyMUX offers EOR both ways, asks for SGA, TTYPE, NAWS and NEW-ENVIRON
    // and offers CHARSET both ways; then it asks for the terminal type and
    // requests a character set.
    static void CheckNegotiationsAnswered(const TcpRelay& relay)
    {
        using namespace TelnetBytes;
        const QList<QByteArray> answers = {
            Cmd(DO, EOR), Cmd(WONT, EOR), Cmd(WONT, SGA), Cmd(WILL, TTYPE),
            Cmd(WILL, NAWS) + Sub(NAWS, Bytes({ 0, 80, 0, 24 })), Cmd(WONT, NEW_ENVIRON),
            Cmd(DO, CHARSET), Cmd(WILL, CHARSET), Sub(TTYPE, QByteArray("\0TAVRIN", 7)),
            Sub(CHARSET, "\x02UTF-8"),
        };
        QTRY_VERIFY_WITH_TIMEOUT(relay.fromClient().contains(answers.last()), 10000);
        qsizetype nFrom = 0;
        for (const QByteArray& answer : answers) {
            nFrom = relay.fromClient().indexOf(answer, nFrom);
            QVERIFY2(nFrom >= 0, answer.toHex(' ').constData());
        }
    }

    TinyMuxServer m_server;
};

QTEST_GUILESS_MAIN(TestTinyMux)
#include "tst_tinymux.moc"
