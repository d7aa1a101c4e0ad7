// The telnet options a session answers, byte for byte, against the fake host.

#include "framework/Archive.h"
#include "framework/Charset.h"
#include "session/TelnetProtocol.h"
#include "tests/fixtures/HostedSession.h"
#include "tests/fixtures/ScriptedPrompter.h"

#include <QTest>

using namespace TelnetBytes;

namespace {

// Width and height go high byte first, so 80 by 24 is 0, 80, 0, 24. A size byte of 255 has to be
// doubled on the wire, which takes a fifth byte; windowSizeAfterResize builds that case by hand.
QByteArray Naws(unsigned char w1, unsigned char w2, unsigned char h1, unsigned char h2)
{
    return Sub(NAWS, Bytes({ w1, w2, h1, h2 }));
}

// The '\0' is a char, so the + puts one real zero byte, the IS code, in front of the name. Written
// as the string "\0" it would count as empty and the code would be lost.
QByteArray TtypeIs(const QByteArray& name)
{
    return Sub(TTYPE, '\0' + name);
}

const QByteArray kTtypeSend = Sub(TTYPE, "\x01");

// A plain list begins with the separator the host has chosen, as in ";UTF-8" or " x-unknown koi8-r
// cp437", so code 1 (REQUEST) is followed by that character and not by a name.
QByteArray CharsetRequest(const QByteArray& list)
{
    return Sub(CHARSET, '\x01' + list);
}

// Code 2 is ACCEPTED. The name goes back in the host's own spelling, so the rows below expect
// "koi8-r" in one place and "KOI8-R" in another.
QByteArray CharsetAccepted(const QByteArray& name)
{
    return Sub(CHARSET, '\x02' + name);
}

const QByteArray kCharsetRejected = Sub(CHARSET, "\x03");

} // namespace

// Tests with a session declare host, prompter and session in this order, so the session is
// destroyed first, while the host it was built on still exists.
class TestNegotiation : public QObject
{
    Q_OBJECT

private slots:
    // The answer column holds all that comes back, joined in order, so a row fails on a surplus
    // answer as well as on a missing one. The masked column is the state after the last command in
    // the row.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("hostSends");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("masked");

        // Once the host echoes, typed input is masked, as at a password prompt. Agreeing to the
        // other options leaves the input visible.
        QTest::newRow("WILL ECHO") << Cmd(WILL, ECHO) << Cmd(DO, ECHO) << true;
        QTest::newRow("WILL SGA") << Cmd(WILL, SGA) << Cmd(DO, SGA) << false;
        QTest::newRow("WILL EOR") << Cmd(WILL, EOR) << Cmd(DO, EOR) << false;
        QTest::newRow("WILL MCCP2") << Cmd(WILL, MCCP2) << Cmd(DO, MCCP2) << false;
        QTest::newRow("WILL CHARSET") << Cmd(WILL, CHARSET) << Cmd(DO, CHARSET) << false;
        QTest::newRow("DO CHARSET") << Cmd(DO, CHARSET) << Cmd(WILL, CHARSET) << false;
        QTest::newRow("DO TTYPE") << Cmd(DO, TTYPE) << Cmd(WILL, TTYPE) << false;
        // Agreeing to NAWS is followed at once by the size, without waiting for a question. 80 by
        // 24 is what a session reports when SetWindowSize has not been called.
        QTest::newRow("DO NAWS sends the size") << Cmd(DO, NAWS) << Cmd(WILL, NAWS) + Naws(0, 80, 0, 24) << false;

        // Refusal mirrors the verb: an offer (WILL) is turned down with DONT, a request (DO) with
        // WONT.
        QTest::newRow("WILL GMCP") << Cmd(WILL, GMCP) << Cmd(DONT, GMCP) << false;
        QTest::newRow("WILL MSDP") << Cmd(WILL, MSDP) << Cmd(DONT, MSDP) << false;
        QTest::newRow("WILL MSSP") << Cmd(WILL, MSSP) << Cmd(DONT, MSSP) << false;
        QTest::newRow("WILL MXP") << Cmd(WILL, MXP) << Cmd(DONT, MXP) << false;
        QTest::newRow("WILL MCCP1") << Cmd(WILL, MCCP1) << Cmd(DONT, MCCP1) << false;
        // Direction matters: the session lets the host echo (WILL ECHO above) but does not agree
        // to echo for the host.
        QTest::newRow("DO ECHO") << Cmd(DO, ECHO) << Cmd(WONT, ECHO) << false;
        QTest::newRow("DO SGA") << Cmd(DO, SGA) << Cmd(WONT, SGA) << false;
        QTest::newRow("DO NEW-ENVIRON") << Cmd(DO, NEW_ENVIRON) << Cmd(WONT, NEW_ENVIRON) << false;
        QTest::newRow("DO MXP") << Cmd(DO, MXP) << Cmd(WONT, MXP) << false;
        QTest::newRow("WILL TTYPE is not the host's") << Cmd(WILL, TTYPE) << Cmd(DONT, TTYPE) << false;

        // A repeated offer changes nothing, so it gets no second answer. That holds for a refusal
        // too: the second WILL GMCP is met with silence.
        QTest::newRow("WILL ECHO twice") << Cmd(WILL, ECHO) + Cmd(WILL, ECHO) << Cmd(DO, ECHO) << true;
        QTest::newRow("DO TTYPE twice") << Cmd(DO, TTYPE) + Cmd(DO, TTYPE) << Cmd(WILL, TTYPE) << false;
        QTest::newRow("WILL GMCP twice") << Cmd(WILL, GMCP) + Cmd(WILL, GMCP) << Cmd(DONT, GMCP) << false;
        // Switching off an option that was on is confirmed once, with DONT, and the masking ends
        // with it.
        QTest::newRow("WONT ECHO after WILL") << Cmd(WILL, ECHO) + Cmd(WONT, ECHO) << Cmd(DO, ECHO) + Cmd(DONT, ECHO)
                                              << false;
        QTest::newRow("DONT NAWS after DO") << Cmd(DO, NAWS) + Cmd(DONT, NAWS)
                                            << Cmd(WILL, NAWS) + Naws(0, 80, 0, 24) + Cmd(WONT, NAWS) << false;
        // These options are off from the start, so the host only states what is already so.
        // Answering would let two polite ends confirm each other forever.
        QTest::newRow("WONT that changes nothing") << Cmd(WONT, ECHO) + Cmd(WONT, GMCP) << QByteArray() << false;
        QTest::newRow("DONT that changes nothing") << Cmd(DONT, NAWS) + Cmd(DONT, MXP) << QByteArray() << false;
        // A host that answers each of our answers as a new request.
        QTest::newRow("loop attempt") << Cmd(WILL, GMCP) + Cmd(WONT, GMCP) + Cmd(WILL, GMCP) + Cmd(DO, ECHO)
                + Cmd(DONT, ECHO) + Cmd(DO, ECHO)
                                      << Cmd(DONT, GMCP) + Cmd(WONT, ECHO) << false;
        // ECHO really changes state three times, so three answers go out. In the row above GMCP
        // and DO ECHO stay refused, and flipping them brings no answer beyond the first refusal.
        QTest::newRow("ECHO on, off, on") << Cmd(WILL, ECHO) + Cmd(WONT, ECHO) + Cmd(WILL, ECHO)
                                          << Cmd(DO, ECHO) + Cmd(DONT, ECHO) + Cmd(DO, ECHO) << true;
        // The doubled 0xff is one data byte. A parser that took the second one as the start of a
        // command would read the next two bytes, 0xfb 0x01, as WILL ECHO and answer it.
        QTest::newRow("IAC IAC is data") << QByteArray("\xff\xff\xfb\x01") << QByteArray() << false;
        QTest::newRow("IAC IAC before a command") << "\xff\xff" + Cmd(WILL, ECHO) << Cmd(DO, ECHO) << true;
        // 0xf0 is SE. If the second 0xff counted as a new IAC, the subnegotiation would end in the
        // middle of its payload. The terminal type request behind it shows that the parser is back
        // in step.
        QTest::newRow("IAC IAC inside a subnegotiation")
            << Cmd(DO, TTYPE) + Sub(GMCP, "\xff\xff\xf0") + kTtypeSend << Cmd(WILL, TTYPE) + TtypeIs("TAVRIN") << false;
        // The bytes are IAC SB TTYPE SEND with no IAC SE. The unfinished request is dropped, so no
        // terminal name is expected, but the WILL ECHO that cut it off is still obeyed.
        QTest::newRow("IAC and a command end a subnegotiation")
            << Cmd(DO, TTYPE) + QByteArray("\xff\xfa\x18\x01") + Cmd(WILL, ECHO) << Cmd(WILL, TTYPE) + Cmd(DO, ECHO)
            << true;
        // The literals are split because a hex escape takes all the hex digits that follow:
        // "\xf9b" would be read as one number.
        QTest::newRow("GA, EOR, NOP need no answer") << QByteArray("a\xff\xf9" "b\xff\xef" "c\xff\xf1")
                                                     << QByteArray() << false;
        // Neither option has been agreed, so both requests are ignored. The charset request does
        // not even get a rejection.
        QTest::newRow("subnegotiation of an option that is off") << kTtypeSend + CharsetRequest(";UTF-8")
                                                                 << QByteArray() << false;
    }
    void answers()
    {
        QFETCH(QByteArray, hostSends);
        QFETCH(QByteArray, answer);
        QFETCH(bool, masked);
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(hostSends), answer);
        QCOMPARE(s.doc.IsInputMasked(), masked);
        // Negotiation must settle without putting a question to the user.
        QVERIFY(prompter.m_asked.isEmpty());
    }

    // The session does not open the negotiation itself; it speaks only when the host has.
    void silentHostIsSentNothing()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        host.send("Welcome!\r\nBy what name are you known? ");
        // Text in the pane proves that the host's block has been handled, so silence from here on
        // is not just slowness.
        QTRY_VERIFY(s.pane.m_strText.endsWith(QLatin1String("known? ")));
        s.doc.SetWindowSize(120, 40);
        // The resize must stay unsent because NAWS was not agreed. Silence can only be tested by
        // giving an unwanted message time to arrive.
        QTest::qWait(50);
        QVERIFY(host.received().isEmpty());
    }

    void commandsSplitAcrossBlocks()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        const QByteArray stream = "one" + Cmd(DO, TTYPE) + "two" + kTtypeSend + "three";
        // The list holds a 1 for each byte of the stream, so every block is a single byte. The
        // parser has to keep its place between IAC and its command, and in the middle of a
        // subnegotiation.
        host.sendSplit(stream, QList<int>(stream.size(), 1), 2);
        QVERIFY(host.waitForReceived(TtypeIs("TAVRIN")));
        QCOMPARE(host.received(), Cmd(WILL, TTYPE) + TtypeIs("TAVRIN"));
        // Each command is still one line break.
        QTRY_COMPARE(s.pane.m_strText, QStringLiteral("one\r\ntwo\r\nthree"));
    }

    // Both answers depend on the state being new. If ECHO were still on, or the GMCP refusal still
    // remembered, the second exchange would bring silence, as in the "twice" rows of answers_data.
    void stateStartsFreshOnEachConnection()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(Cmd(WILL, ECHO) + Cmd(WILL, GMCP)), Cmd(DO, ECHO) + Cmd(DONT, GMCP));
        QVERIFY(s.doc.IsInputMasked());
        s.doc.Disconnect();
        QVERIFY(s.Connect());
        QVERIFY(host.waitForConnectionCount(2));
        // Checked before the host has sent anything, so the masking must have ended without a WONT
        // ECHO.
        QVERIFY(!s.doc.IsInputMasked());
        QCOMPARE(s.Exchange(Cmd(WILL, ECHO) + Cmd(WILL, GMCP)), Cmd(DO, ECHO) + Cmd(DONT, GMCP));
    }

    void hostEchoEndsWithTheConnection()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange("Password: " + Cmd(WILL, ECHO)), Cmd(DO, ECHO));
        QVERIFY(s.doc.IsInputMasked());
        host.closeClient();
        // The session learns of the closed connection through the event loop, hence the wait. The
        // mask is then checked without one: it must be gone as soon as IsConnected() is false.
        QTRY_VERIFY(!s.doc.IsConnected());
        QVERIFY(!s.doc.IsInputMasked());
    }

    // MTTS is a sum of capability bits. 269 is 256 + 8 + 4 + 1, and 265 lacks the 4, which stands
    // for UTF-8. The automatic setting counts as UTF-8.
    void terminalTypeCycle_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QByteArray>("mtts");
        QTest::newRow("automatic") << QString() << QByteArray("MTTS 269");
        QTest::newRow("UTF-8") << QStringLiteral("UTF-8") << QByteArray("MTTS 269");
        QTest::newRow("ISO-8859-1") << QStringLiteral("ISO-8859-1") << QByteArray("MTTS 265");
    }
    // Each request moves one step on: client name, terminal type, MTTS. The last step then
    // repeats, so the host can tell that the list is at its end. All exchanges run on one
    // connection, and their order matters.
    void terminalTypeCycle()
    {
        QFETCH(QString, charset);
        QFETCH(QByteArray, mtts);
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        s.doc.m_strCharset = charset;
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(Cmd(DO, TTYPE) + kTtypeSend), Cmd(WILL, TTYPE) + TtypeIs("TAVRIN"));
        QCOMPARE(s.Exchange(kTtypeSend), TtypeIs("XTERM-256COLOR"));
        QCOMPARE(s.Exchange(kTtypeSend), TtypeIs(mtts));
        QCOMPARE(s.Exchange(kTtypeSend + kTtypeSend), TtypeIs(mtts) + TtypeIs(mtts));
        // DONT and DO again start the cycle over.
        QCOMPARE(s.Exchange(Cmd(DONT, TTYPE) + Cmd(DO, TTYPE) + kTtypeSend),
                 Cmd(WONT, TTYPE) + Cmd(WILL, TTYPE) + TtypeIs("TAVRIN"));
    }

    // The protocol object is driven directly, without a socket or a TLS handshake. With TLS the
    // sum gains 2048: 269 + 2048 = 2317. Three requests are needed to reach the MTTS step.
    void terminalTypeCountsTls()
    {
        TelnetProtocol protocol;
        protocol.Start(Charset(), true, 80, 24);
        qsizetype nRead = 0;
        const QByteArray stream = Cmd(DO, TTYPE) + kTtypeSend + kTtypeSend + kTtypeSend;
        protocol.Feed(stream, nRead);
        QCOMPARE(nRead, stream.size());
        // Only the end is compared, as the replies also hold WILL TTYPE and the first two names.
        QVERIFY(protocol.TakeReplies().endsWith(TtypeIs("MTTS 2317")));
    }

    void windowSizeAfterResize()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        // A size set before connecting is kept and reported once the host asks for it.
        s.doc.SetWindowSize(132, 50);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(Cmd(DO, NAWS)), Cmd(WILL, NAWS) + Naws(0, 132, 0, 50));
        // A 255 byte in the size is doubled; the same size again is not
        // sent; a size below 1x1 is sent as 1x1.
        host.clearReceived();
        s.doc.SetWindowSize(300, 255);
        s.doc.SetWindowSize(300, 255);
        s.doc.SetWindowSize(0, -3);
        // 300 is 0x012c and 255 is 0x00ff, its low byte doubled. The length 5 is given because the
        // payload contains a zero byte, where a plain C string would end.
        const QByteArray expected = Sub(NAWS, QByteArray("\x01\x2c\x00\xff\xff", 5)) + Naws(0, 1, 0, 1);
        QVERIFY(host.waitForReceivedBytes(expected.size()));
        // The byte count is reached as soon as the expected messages are in; the extra wait lets a
        // surplus one, such as the repeated size, show itself.
        QTest::qWait(20);
        QCOMPARE(host.received(), expected);
    }

    void charsetNegotiation_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("textAfter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");

        // UTF-8 wins although the host lists it second. Once it is agreed, a lone 0xe9 is an error
        // and shows as U+FFFD, unlike in the "nothing readable" row.
        QTest::newRow("UTF-8 preferred") << QString() << QByteArray(";ISO-8859-1;UTF-8")
                                         << CharsetAccepted("UTF-8") << QByteArray("caf\xc3\xa9 \xe9!")
                                         << QStringLiteral("caf\u00e9 \ufffd!") << QStringLiteral("\u00e9\u20ac")
                                         << QByteArray("\xc3\xa9\xe2\x82\xac\n");
        // The separator here is a space. The unknown name is passed over and koi8-r is taken
        // before cp437. The set has no e with acute, so that goes out as a question mark.
        QTest::newRow("first readable set, host's spelling")
            << QString() << QByteArray(" x-unknown koi8-r cp437") << CharsetAccepted("koi8-r")
            << QByteArray("\xc4\xc1") << QStringLiteral("\u0434\u0430") << QStringLiteral("\u0434\u0430 \u00e9")
            << QByteArray("\xc4\xc1 ?\n");
        // The marker and its version byte stand before the separator and are skipped. The emoji is
        // two QChars but one character, so it becomes one question mark.
        QTest::newRow("translation table offered")
            << QString() << QByteArray("[TTABLE]\x01;CP437") << CharsetAccepted("CP437") << QByteArray("\xb0\x9b")
            << QStringLiteral("\u2591\u00a2") << QStringLiteral("\u2591\U0001F600") << QByteArray("\xb0?\n");
        QTest::newRow("Windows-1252") << QString() << QByteArray(";Windows-1252") << CharsetAccepted("Windows-1252")
                                      << QByteArray("\x80\x93") << QStringLiteral("\u20ac\u201c")
                                      << QStringLiteral("\u20ac") << QByteArray("\x80\n");
        // This set has the euro sign at 0xa4, where ISO-8859-1 has U+00A4, so the typed U+00A4 has
        // no byte of its own.
        QTest::newRow("ISO-8859-15") << QString() << QByteArray(";ISO-8859-15") << CharsetAccepted("ISO-8859-15")
                                     << QByteArray("\xa4\xbd") << QStringLiteral("\u20ac\u0153")
                                     << QStringLiteral("\u00a4") << QByteArray("?\n");
        // After a rejection the automatic reading goes on: valid UTF-8 is taken as such, a stray
        // 0xe9 as Latin-1, and typed text goes out as UTF-8.
        QTest::newRow("nothing readable") << QString() << QByteArray(";SHIFT_JIS;EUC-JP") << kCharsetRejected
                                          << QByteArray("caf\xc3\xa9 \xe9!") << QStringLiteral("caf\u00e9 \u00e9!")
                                          << QStringLiteral("\u00e9") << QByteArray("\xc3\xa9\n");
        QTest::newRow("empty list") << QString() << QByteArray() << kCharsetRejected << QByteArray("\xe9!")
                                    << QStringLiteral("\u00e9!") << QStringLiteral("\u00e9")
                                    << QByteArray("\xc3\xa9\n");
        // A fixed setting outranks the UTF-8 preference. The bytes 0xc3 0xa9 are then two
        // characters, and the euro sign, which the set lacks, is sent as a question mark.
        QTest::newRow("fixed set listed") << QStringLiteral("ISO-8859-1") << QByteArray(";UTF-8;ISO-8859-1")
                                          << CharsetAccepted("ISO-8859-1") << QByteArray("\xc3\xa9")
                                          << QStringLiteral("\u00c3\u00a9") << QStringLiteral("\u00e9\u20ac")
                                          << QByteArray("\xe9?\n");
        QTest::newRow("fixed set not listed") << QStringLiteral("KOI8-R") << QByteArray(";UTF-8")
                                              << kCharsetRejected << QByteArray("\xc4\xc1")
                                              << QStringLiteral("\u0434\u0430") << QStringLiteral("\u0434")
                                              << QByteArray("\xc4\n");
    }
    void charsetNegotiation()
    {
        QFETCH(QString, setting);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, textAfter);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        s.doc.m_strCharset = setting;
        QVERIFY(s.Connect());
        // CHARSET has to be agreed first, or the request would be ignored.
        QCOMPARE(s.Exchange(Cmd(WILL, CHARSET)), Cmd(DO, CHARSET));
        // The text before the request is read in the set it was sent in.
        host.send("\xe9" + CharsetRequest(request));
        QVERIFY(host.waitForReceived(answer));
        host.send(textAfter);
        // The byte 0xe9 is sent before any set is agreed, so it is read by the setting alone: a
        // Cyrillic letter in KOI8-R, e with acute in the other rows.
        const QString strBefore = setting == QLatin1String("KOI8-R") ? QStringLiteral("\u0418") : QStringLiteral("\u00e9");
        QTRY_COMPARE(s.pane.m_strText, QStringLiteral("\r\n\r\n") + strBefore + QStringLiteral("\r\n") + shown);
        host.clearReceived();
        s.doc.SendLine(typed);
        QVERIFY(host.waitForReceived("\n"));
        QCOMPARE(host.received(), sent);
    }

    // The persona as a file holds it: text we wrote (UTF-8) goes out in the
    // session's fixed set like typed text; bytes that are not UTF-8 (an
    // older program's) go out as they are.
    void storedLoginInAFixedSet_data()
    {
        QTest::addColumn<QByteArray>("persona");
        QTest::addColumn<QByteArray>("sent");
        // These two rows hold the same four letters, first in UTF-8 and then in KOI8-R. Both must
        // reach the host as the same bytes.
        QTest::newRow("written by us") << QByteArray("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd")
                                       << QByteArray("connect \xe9\xd7\xc1\xce \xd0\xc1\n");
        QTest::newRow("older program's bytes") << QByteArray("\xe9\xd7\xc1\xce")
                                               << QByteArray("connect \xe9\xd7\xc1\xce \xd0\xc1\n");
        QTest::newRow("ascii") << QByteArray("Ivan") << QByteArray("connect Ivan \xd0\xc1\n");
    }
    void storedLoginInAFixedSet()
    {
        QFETCH(QByteArray, persona);
        QFETCH(QByteArray, sent);
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        Archive file;
        // The fields are written by hand in the order in which Serialize reads them. The persona
        // goes in as counted raw bytes, because a QString could not carry bytes that are not valid
        // UTF-8.
        file << QStringLiteral("Keep") << s.doc.m_strHostName << quint32(s.doc.m_nPort);
        file.WriteCounted(persona);
        file << QString() << QStringLiteral("connect %persona \u043f\u0430") << quint32(0);
        Archive ar(file.Data());
        s.doc.Serialize(ar);
        QVERIFY(!ar.Failed());
        // The charset is not among the fields written above, so it is set here, before Connect
        // sends the login line.
        s.doc.m_strCharset = QStringLiteral("KOI8-R");
        QVERIFY(s.Connect());
        QVERIFY(host.waitForReceived("\n"));
        QCOMPARE(host.received(), sent);
    }

    // If KOI8-R outlived its connection, the two bytes sent at the end would show as two
    // characters instead of one.
    void negotiatedCharsetLastsOneConnection()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(Cmd(DO, CHARSET) + CharsetRequest(";KOI8-R")),
                 Cmd(WILL, CHARSET) + CharsetAccepted("KOI8-R"));
        s.doc.Disconnect();
        QVERIFY(s.Connect());
        QVERIFY(host.waitForConnectionCount(2));
        s.pane.m_strText.clear();
        host.send("\xc3\xa9");
        QTRY_COMPARE(s.pane.m_strText, QStringLiteral("\u00e9"));
    }
};

QTEST_GUILESS_MAIN(TestNegotiation)
#include "tst_negotiation.moc"
