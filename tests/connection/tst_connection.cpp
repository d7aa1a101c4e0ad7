// A session's connection, against the fake host on loopback.

#include "framework/BlockingWait.h"
#include "framework/CmdUI.h"
#include "framework/Socket.h"
#include "framework/StringTable.h"
#include "session/ChatSocket.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/RecordingPane.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/fixtures/WarningGuard.h"
#include "tests/support/FakeHost.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// These are loaded during static initialisation, before the test's main function creates the
// application object.
const QString kRetry = LoadString(IDS_CONNECT_RETRY);
const QString kClosed = LoadString(IDS_HOST_CLOSED);
const QString kAskToConnect = LoadString(IDS_ASK_TO_CONNECT);

// More than the system's buffers on both ends of a loopback connection hold,
// so a send of it to a host that does not read is still waiting.
constexpr qsizetype kBlockingSend = 32 * 1024 * 1024;

// How the stream stops after a byte that the decoder holds back; Idle means that the connection
// stays open.
enum class Ending { Idle, Disconnect, HostClose, HostReset };

} // namespace

// Lets Ending be the type of a test data column.
Q_DECLARE_METATYPE(Ending)

class TestConnection : public QObject
{
    Q_OBJECT

private:
    // A session for the fake host, with a pane and a plain view attached.
    struct Session
    {
        // The document is a member here, so it must not delete itself when it closes. The persona
        // and password are what %persona and %password become in the tests below.
        explicit Session(const FakeHost& host)
        {
            doc.SetAutoDelete(false);
            doc.m_strHostName = QStringLiteral("127.0.0.1");
            doc.m_nPort = host.port();
            doc.m_strPersona = QStringLiteral("Bob");
            doc.m_strPassword = QStringLiteral("pa55");
            doc.AddView(&pane);
            doc.AddView(&plain);
        }
        // Connects and waits until the host has the connection.
        bool Connect(FakeHost& host)
        {
            // The second wait matters to tests that send from the host straight away: our side can
            // be connected before the host has taken the connection.
            return doc.ConnectToHost(doc.m_strHostName, doc.m_nPort) && host.waitForConnection();
        }
        // Declared before the views, so it is destroyed after them.
        CTavrinDoc doc;
        RecordingPane pane;
        PlainView plain;
    };

    // Optional, so that init can start a new guard for each test and cleanup can end it.
    std::optional<WarningGuard> m_guard;

private slots:
    // Nothing a user does may make Qt print a warning.
    void init() { m_guard.emplace(); }
    void cleanup()
    {
        // Copied first, because reset destroys the guard that holds the list. The guard is gone
        // before the check, which returns from the function if it fails.
        const QStringList warnings = m_guard->m_warnings;
        m_guard.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // Sending while disconnected asks, connects, sends the expanded connect string and then the
    // line that started it all, which must not get lost or overtake the connect string.
    void connectStringGoesOutBeforeTheTypedLine()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        Session s(host);
        s.doc.m_strConnectString = QStringLiteral("connect %persona %password");
        s.doc.SendLine(QStringLiteral("look"));
        QCOMPARE(prompter.m_asked, QStringList{kAskToConnect});
        QVERIFY(s.doc.IsConnected());
        QVERIFY(host.waitForReceived("look\n"));
        QCOMPARE(host.received(), QByteArray("connect Bob pa55\nlook\n"));
        QCOMPARE(s.pane.m_nUpdates, 1);
        QCOMPARE(s.plain.m_nUpdates, 1);
    }

    void emptyConnectStringSendsNothingUntilALine()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        // Gives bytes that should not be sent time to arrive.
        QTest::qWait(50);
        QVERIFY(host.received().isEmpty());
        // An empty line is still a line: it goes out as a lone newline.
        s.doc.SendLine(QString());
        QVERIFY(host.waitForReceivedBytes(1));
        QCOMPARE(host.received(), QByteArray("\n"));
        // Line breaks inside the text pass unchanged, and one newline is added at the end. The
        // host's record is cumulative, so the newline from the empty line comes first.
        s.doc.SendLine(QStringLiteral("say one\r\nsay two"));
        QVERIFY(host.waitForReceived("two\n"));
        QCOMPARE(host.received(), QByteArray("\nsay one\r\nsay two\n"));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void lineWhileDisconnectedAndNoSendsNothing()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::No);
        Session s(host);
        s.doc.SendLine(QStringLiteral("look"));
        QCOMPARE(prompter.m_asked, QStringList{kAskToConnect});
        QVERIFY(!s.doc.IsConnected());
        QVERIFY(!s.doc.m_pSocket);
        // Nothing should arrive, so this wait runs its full 200 ms when the test passes.
        QVERIFY(!host.waitForConnection(200));
    }

    // Two Yes answers and a No make three failed attempts. The socket is noted at each question,
    // and the first one must be found three times.
    void retryPromptKeepsTheSameSocket()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        prompter.Reply(Prompter::Answer::Yes);
        prompter.Reply(Prompter::Answer::No);
        Session s(host);
        QList<CChatSocket*> sockets;
        prompter.m_onAsk = [&](const QString&) { sockets.append(s.doc.m_pSocket); };
        QVERIFY(!s.doc.ConnectToHost(s.doc.m_strHostName, FakeHost::unusedPort()));
        QCOMPARE(prompter.m_asked, (QStringList{kRetry, kRetry, kRetry}));
        QVERIFY(sockets.first());
        QCOMPARE(sockets.count(sockets.first()), 3);
        // The socket lasts through the retries but goes once the user gives up.
        QVERIFY(!s.doc.m_pSocket);
        QVERIFY(!s.doc.IsConnected());
        QCOMPARE(s.pane.m_nUpdates, 0);
    }

    void failedConnectThroughSendLineSendsNothing()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        prompter.Reply(Prompter::Answer::Yes);
        prompter.Reply(Prompter::Answer::No);
        Session s(host);
        // Replaces the host's port with one where nothing listens, so Yes to connecting leads to
        // the retry question, which gets No.
        s.doc.m_nPort = FakeHost::unusedPort();
        s.doc.SendLine(QStringLiteral("look"));
        QCOMPARE(prompter.m_asked, (QStringList{kAskToConnect, kRetry}));
        QVERIFY(!s.doc.m_pSocket);
    }

    void unconnectableTargets_data()
    {
        QTest::addColumn<QString>("hostName");
        // Added to the host's port, which is known only at run time; -1 stands for port 0.
        QTest::addColumn<qint64>("portOffset");
        QTest::newRow("unknown host") << "unknown" << qint64(0);
        QTest::newRow("port 0") << "127.0.0.1" << qint64(-1);
        // If the host listens on 40000, this asks for 105536, which cut to 16 bits is 40000 again.
        // The connection count shows that the number was refused and not cut.
        QTest::newRow("port wraps to the host's") << "127.0.0.1" << qint64(65536);
    }
    void unconnectableTargets()
    {
        QFETCH(QString, hostName);
        QFETCH(qint64, portOffset);
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        const quint32 nPort = portOffset < 0 ? 0 : quint32(host.port() + portOffset);
        QVERIFY(!s.doc.ConnectToHost(hostName, nPort));
        QCOMPARE(prompter.m_asked, QStringList{kRetry});
        QVERIFY(!s.doc.m_pSocket);
        QCOMPARE(host.connectionCount(), 0);
    }

    void connectTimesOut()
    {
        // A TEST-NET address is never reached from here: the connect can only time out.
        ScriptedPrompter prompter;
        Socket::SetConnectTimeout(300);
        CTavrinDoc doc;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!doc.ConnectToHost(QStringLiteral("192.0.2.1"), 23));
        // The timeout is static and outlives this test, so later tests need the longer one back.
        Socket::SetConnectTimeout(20000);
        QCOMPARE(prompter.m_asked, QStringList{kRetry});
        // Far above the 300 ms asked for, to allow for a slow machine, yet well below the usual
        // 20000.
        QVERIFY(timer.elapsed() < 5000);
    }

    void ipv6LiteralConnects()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHostIPv6))
            QSKIP("no IPv6 loopback here");
        ScriptedPrompter prompter;
        CTavrinDoc doc;
        QVERIFY(doc.ConnectToHost(QStringLiteral("::1"), server.serverPort()));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void hostClosingShowsAllItsTextFirst()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QString strShownAtTheMessage;
        // Takes a copy of the pane's text at the moment of the message; checking the pane
        // afterwards could not tell text shown before the message from text shown after it.
        prompter.m_onAsk = [&](const QString&) { strShownAtTheMessage = s.pane.m_strText; };
        QVERIFY(s.Connect(host));
        QByteArray text;
        for (int i = 0; i < 2000; ++i)
            text += "line " + QByteArray::number(i) + " of the host's farewell\r\n";
        host.send(text);
        host.closeClient();
        QTRY_COMPARE(prompter.m_asked, QStringList{kClosed});
        QCOMPARE(strShownAtTheMessage, QString::fromLatin1(text));
        QVERIFY(!s.doc.IsConnected());
        // A closed session keeps its socket object; the next connect replaces it.
        QVERIFY(s.doc.m_pSocket);
        // One update for connecting and one for the close.
        QCOMPARE(s.pane.m_nUpdates, 2);
        CmdUI cmdUI;
        s.doc.OnUpdateSessionConnect(&cmdUI);
        QCOMPARE(cmdUI.m_strText.value_or(QString()), QStringLiteral("Connect"));
        // Leaves time for a second message, which must not come.
        QTest::qWait(50);
        QCOMPARE(prompter.m_asked.size(), 1);
    }

    void hostResetEndsTheSession()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        host.abortClient();
        QTRY_COMPARE(prompter.m_asked, QStringList{kClosed});
        QVERIFY(!s.doc.IsConnected());
    }

    void hostEndingDuringASendShowsItsLastWordsFirst_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("reset");
        QTest::newRow("close a while after its words") << 100 << false;
        QTest::newRow("close right after its words") << 0 << false;
        QTest::newRow("reset right after its words") << 0 << true;
    }
    void hostEndingDuringASendShowsItsLastWordsFirst()
    {
        // The host stops reading, so our send waits; its close with our
        // bytes unread resets the connection.
        QFETCH(int, gapMs);
        QFETCH(bool, reset);
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QString strShownAtTheMessage;
        bool bInSend = false;
        bool bAskedInSend = false;
        // SendLine runs events while it waits, so the host's close can be noticed inside it. The
        // flag tells whether the message was shown there or after it returned.
        prompter.m_onAsk = [&](const QString&) {
            strShownAtTheMessage = s.pane.m_strText;
            bAskedInSend = bInSend;
        };
        QVERIFY(s.Connect(host));
        host.stopReading();
        // Set before SendLine, which blocks; the timers fire from the events handled during the
        // send.
        QTimer::singleShot(100, &host, [&] {
            host.send("Goodbye\r\n");
            QTimer::singleShot(gapMs, &host, [&] { reset ? host.abortClient() : host.closeClient(); });
        });
        bInSend = true;
        s.doc.SendLine(QString(kBlockingSend, u'x'));
        bInSend = false;
        // The message comes from the event loop once SendLine has returned, so it has to be waited
        // for.
        QTRY_COMPARE(prompter.m_asked, QStringList{kClosed});
        QCOMPARE(strShownAtTheMessage, QStringLiteral("Goodbye\r\n"));
        QVERIFY(!bAskedInSend);
        QVERIFY(!s.doc.IsConnected());
    }

    void socketIsReadDuringItsOwnSend()
    {
        // A host that reads only once it has written everything: our send
        // ends only if we take its text meanwhile.
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        host.stopReading();
        // The host starts to read only when its flood is written, and the flood can finish only if
        // the session takes it. Without reading during the send, both sides would wait for each
        // other.
        connect(&host, &FakeHost::floodFinished, &host, &FakeHost::readFully);
        const qint64 nFlood = 12 * 1024 * 1024;
        host.flood("0123456789abcdef\r\n", nFlood);
        // Shortened so that such a standstill ends in a failure after five seconds.
        Socket::SetSendTimeout(5000);
        s.doc.SendLine(QString(kBlockingSend, u'x'));
        Socket::SetSendTimeout(20000);
        // The flood being over when SendLine returns shows that its text was taken during the
        // send.
        QVERIFY(!host.isFlooding());
        // The extra byte is the newline that ends the line.
        QVERIFY(host.waitForReceivedBytes(kBlockingSend + 1));
        QTRY_COMPARE(s.pane.m_strText.size(), nFlood);
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void heldBackByteIsShownWhenTheStreamPausesOrEnds_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("nothing more for a while") << Ending::Idle;
        QTest::newRow("disconnect") << Ending::Disconnect;
        QTest::newRow("host closes") << Ending::HostClose;
        QTest::newRow("host resets") << Ending::HostReset;
    }
    void heldBackByteIsShownWhenTheStreamPausesOrEnds()
    {
        // A Latin-1 e-acute could start a UTF-8 character, so the decoder
        // holds it until it knows.
        QFETCH(Ending, ending);
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        // In UTF-8 the byte e9 opens a three-byte character, so alone at the end of the data it is
        // undecided; as Latin-1 it is a whole letter.
        host.send("Mot de passe caf\xe9");
        // Waits for the first text only, so that the ending can come while the last byte is still
        // held back.
        QVERIFY(QTest::qWaitFor([&] { return !s.pane.m_strText.isEmpty(); }, 5000));
        const QString strWhole = QStringLiteral("Mot de passe caf\u00e9");
        switch (ending) {
        case Ending::Idle:
            // With no more data coming, a pause is enough to show the byte, and the session goes
            // on.
            QTRY_COMPARE(s.pane.m_strText, strWhole);
            QVERIFY(s.doc.IsConnected());
            return;
        case Ending::Disconnect:
            s.doc.Disconnect();
            // Compared without waiting: Disconnect itself must show the byte before it returns.
            QCOMPARE(s.pane.m_strText, strWhole);
            return;
        case Ending::HostClose:
        case Ending::HostReset:
            // The byte must be on the pane before the message. A failed check returns from the
            // lambda only, and the test goes on.
            prompter.m_onAsk = [&](const QString&) { QCOMPARE(s.pane.m_strText, strWhole); };
            ending == Ending::HostClose ? host.closeClient() : host.abortClient();
            QTRY_COMPARE(prompter.m_asked, QStringList{kClosed});
            QCOMPARE(s.pane.m_strText, strWhole);
            return;
        }
    }

    void heldBackByteWaitsForASendToEnd()
    {
        // The pause that shows a held-back byte may fall inside a send; what
        // showing it brings (here a log that cannot be written, and its
        // message) waits until the send is over.
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("full.txt"));
        QVERIFY(s.doc.StartLog(strPath));
        host.send("caf\xe9");
        // Waits for exactly this text, so the last byte is still held back when the send starts.
        QVERIFY(QTest::qWaitFor([&] { return s.pane.m_strText == QStringLiteral("caf"); }, 5000));
        bool bAskedInWait = false;
        // Notes whether a wait is active at the moment the message is shown.
        prompter.m_onAsk = [&](const QString&) { bAskedInWait = BlockingWait::IsActive(); };
        host.stopReading();

        // The limit is the log's present size, so the next write that would make it longer fails.
        FileSizeLimit limit{rlim_t(QFileInfo(strPath).size())};
        // The host never reads, so the send ends by this timeout; half a second leaves room for
        // the pause that shows the byte.
        Socket::SetSendTimeout(500);
        s.doc.SendLine(QString(kBlockingSend, u'x'));
        Socket::SetSendTimeout(20000);
        // The result is kept and checked after the limit is lifted, because the limit holds for
        // the whole process and could stop a failure from being written to a file.
        const bool bShown = QTest::qWaitFor([&] { return s.pane.m_strText == QStringLiteral("caf\u00e9"); }, 5000);
        limit.Lift();
        QVERIFY(bShown);
        QTRY_COMPARE(prompter.m_asked.size(), 1);
        QVERIFY(!bAskedInWait);
        QVERIFY(!s.doc.IsLogging());
    }

    void oneNotificationReadsEverything()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        // The 17 extra bytes keep the text from ending on a round block size.
        const QByteArray text(3 * 1024 * 1024 + 17, 'x');
        host.send(text);
        QTRY_COMPARE(s.pane.m_strText.size(), text.size());
        // For these 3145745 bytes the pane must get fewer than 3072 appends, so an append carries
        // more than 1 KiB on average.
        QVERIFY(s.pane.m_nAppends < text.size() / 1024);
    }

    void splitSequenceShowsWhole()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        // The pieces break the first colour sequence after its 1, the accented letter between its
        // two bytes, and the second colour sequence after its 0. The literal is split before the
        // d, which would otherwise be read as part of the hex escape.
        host.sendSplit("\x1b[1;31mr\xc3\xa9" "d\x1b[0m\r\nok\r", {3, 6, 2, 3, 6});
        // The line feed arrives apart from its carriage return, and the pair must still make a
        // single line break.
        host.sendSplit("\nnext", {1});
        QTRY_COMPARE(s.pane.m_strText, QStringLiteral("r\u00e9d\r\nok\r\nnext"));
    }

    // OnSessionConnect works as a toggle: the three calls connect, disconnect and connect again.
    void disconnectThenConnectUsesANewSocket()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        s.doc.m_strConnectString = QStringLiteral("hi %persona");
        s.doc.OnSessionConnect();
        QVERIFY(s.doc.IsConnected());
        // Turns null when the socket is deleted, which shows below that the old one is gone and
        // not merely replaced.
        QPointer<CChatSocket> first = s.doc.m_pSocket;
        QVERIFY(host.waitForReceived("hi Bob\n"));

        s.doc.OnSessionConnect();
        QVERIFY(!s.doc.IsConnected());
        QCOMPARE(s.doc.m_pSocket, first.data());
        QVERIFY(host.waitForClientDisconnected());
        CmdUI cmdUI;
        s.doc.OnUpdateSessionConnect(&cmdUI);
        QCOMPARE(cmdUI.m_strText.value_or(QString()), QStringLiteral("Connect"));

        s.doc.OnSessionConnect();
        QVERIFY(s.doc.IsConnected());
        QVERIFY(!first);
        QVERIFY(s.doc.m_pSocket);
        s.doc.OnUpdateSessionConnect(&cmdUI);
        QCOMPARE(cmdUI.m_strText.value_or(QString()), QStringLiteral("Disconnect"));
        QVERIFY(cmdUI.m_bEnabled);
        QVERIFY(host.waitForConnectionCount(2));
        // The host's record spans both connections, so the connect string appears twice.
        QVERIFY(host.waitForReceived("hi Bob\nhi Bob\n"));
        QVERIFY(prompter.m_asked.isEmpty());
        // One update for each of the three changes of state.
        QCOMPARE(s.pane.m_nUpdates, 3);
    }

    void everyPaneGetsEachBlockOnce()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        RecordingPane second;
        s.doc.AddView(&second);
        QVERIFY(s.Connect(host));
        host.send("one\r\n");
        QTRY_COMPARE(second.m_strText, QStringLiteral("one\r\n"));
        host.send("two");
        // The whole text is compared, so a block given twice or left out would show.
        QTRY_COMPARE(second.m_strText, QStringLiteral("one\r\ntwo"));
        QCOMPARE(s.pane.m_strText, second.m_strText);
    }

    void closingWhileConnectedDisconnectsSilently()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        Session s(host);
        QVERIFY(s.Connect(host));
        // The document does not delete itself here, so it can still be asked about its state after
        // closing.
        s.doc.OnCloseDocument();
        QVERIFY(!s.doc.IsConnected());
        QVERIFY(host.waitForClientDisconnected());
        QTest::qWait(50);
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void autoConnectOnOpen()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        QTemporaryDir dir;
        // The saving document is gone before the other one opens the file, so what is sent to the
        // host must come from what was saved.
        const QString strPath = dir.filePath("auto.mud");
        {
            CTavrinDoc doc;
            doc.m_strHostName = QStringLiteral("127.0.0.1");
            doc.m_nPort = host.port();
            doc.m_strPersona = QStringLiteral("wizard");
            doc.m_strPassword = QStringLiteral("potrzebie");
            doc.m_strConnectString = QStringLiteral("connect %persona %password");
            doc.m_bAutoConnect = 1;
            QVERIFY(doc.OnSaveDocument(strPath));
        }
        CTavrinDoc doc;
        QVERIFY(doc.OnOpenDocument(strPath));
        // The connection is made within OnOpenDocument, so there is no need to wait for it.
        QVERIFY(doc.IsConnected());
        QVERIFY(host.waitForReceived("connect wizard potrzebie\n"));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void failedAutoConnectStillOpens()
    {
        ScriptedPrompter prompter;
        MemoryCredentialStore store;
        QTemporaryDir dir;
        const QString strPath = dir.filePath("auto.mud");
        {
            CTavrinDoc doc;
            doc.m_strHostName = QStringLiteral("127.0.0.1");
            doc.m_nPort = FakeHost::unusedPort();
            doc.m_bAutoConnect = 1;
            QVERIFY(doc.OnSaveDocument(strPath));
        }
        CTavrinDoc doc;
        // Opening succeeds although the connect inside it fails; the failure shows only as one
        // retry question.
        QVERIFY(doc.OnOpenDocument(strPath));
        QVERIFY(!doc.IsConnected());
        QCOMPARE(prompter.m_asked, QStringList{kRetry});
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
