// Compressed streams (MCCP2): inflated before anything reads them, with the
// end of the stream and broken streams, against the fake host.

#include "framework/StringTable.h"
#include "tests/fixtures/HostedSession.h"
#include "tests/fixtures/ScriptedPrompter.h"

#include <QTest>

#include <zlib.h>

using namespace TelnetBytes;

namespace {

const QByteArray kStart = Sub(MCCP2, QByteArray());

// A zlib stream of text; with bFinish false it is cut after a flush, as a
// host leaves it while the connection goes on.
QByteArray Deflate(const QByteArray& text, bool bFinish = true)
{
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    QByteArray out(int(deflateBound(&stream, uLong(text.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, bFinish ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// Text as a game sends it: colours, prompts ended by GA, a stray IAC IAC.
QByteArray GameText(int nLines)
{
    QByteArray text;
    for (int i = 0; i < nLines; ++i) {
        text += "\x1b[1;32mA goblin\x1b[0m hits you (" + QByteArray::number(i) + ").\r\n";
        if (i % 50 == 0)
            text += "<100hp 20mv>" + Cmd(GA, 0).left(2) + "\xff\xff\r\n";
    }
    return text;
}

} // namespace

class TestCompression : public QObject
{
    Q_OBJECT

private slots:
    void floodShowsAsThePlainText()
    {
        const QByteArray text = GameText(40000);
        ScriptedPrompter prompter;
        FakeHost plainHost;
        HostedSession plain(plainHost);
        QVERIFY(plain.Connect());
        FakeHost host;
        HostedSession s(host);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(Cmd(WILL, MCCP2)), Cmd(DO, MCCP2));
        s.pane.m_strText.clear();
        plainHost.send(text + "end");
        // The compressed stream begins in the block that starts it; plain
        // bytes follow its end.
        host.send(kStart + Deflate(text) + "end");
        QTRY_VERIFY_WITH_TIMEOUT(plain.pane.m_strText.endsWith(QLatin1String("end")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(s.pane.m_strText.endsWith(QLatin1String("end")), 20000);
        QCOMPARE(s.pane.m_strText, QStringLiteral("\r\n") + plain.pane.m_strText);
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void streamEndsAndStartsAgain()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        QCOMPARE(s.Exchange(Cmd(WILL, MCCP2)), Cmd(DO, MCCP2));
        s.pane.m_strText.clear();
        host.clearReceived();
        // Options are answered inside the compressed stream too.
        const QByteArray stream = "a" + kStart + Deflate("b" + Cmd(DO, TTYPE) + "c") + "d" + kStart + Deflate("e") + "f";
        host.sendSplit(stream, QList<int>(stream.size() / 5 + 1, 5), 2);
        QTRY_COMPARE(s.pane.m_strText, QStringLiteral("a\r\nb\r\ncd\r\nef"));
        QCOMPARE(host.received(), Cmd(WILL, TTYPE));
        QCOMPARE(s.Exchange(Cmd(DO, NAWS)), Cmd(WILL, NAWS) + Sub(NAWS, QByteArray("\0P\0\x18", 4)));
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void unreadableStreamEndsTheConnection_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("shown");
        QTest::newRow("broken after good data")
            << true << kStart + Deflate("before\r\n", false) + "\xff\xff\xff\xff after" << QStringLiteral("\r\nbefore\r\n");
        QTest::newRow("not zlib") << true << kStart + "plain text\r\n" << QStringLiteral("\r\n");
        QTest::newRow("never agreed") << false << "text" + kStart + Deflate("secret") << QStringLiteral("text\r\n");
    }
    void unreadableStreamEndsTheConnection()
    {
        QFETCH(bool, agreed);
        QFETCH(QByteArray, stream);
        QFETCH(QString, shown);
        FakeHost host;
        ScriptedPrompter prompter;
        HostedSession s(host);
        QVERIFY(s.Connect());
        if (agreed)
            QCOMPARE(s.Exchange(Cmd(WILL, MCCP2)), Cmd(DO, MCCP2));
        s.pane.m_strText.clear();
        host.send(stream);
        QTRY_COMPARE(prompter.m_asked, QStringList{ LoadString(IDS_HOST_DATA_UNREADABLE) });
        QVERIFY(!s.doc.IsConnected());
        QVERIFY(host.waitForClientDisconnected());
        QCOMPARE(s.pane.m_strText, shown);
        QTest::qWait(50);
        QCOMPARE(prompter.m_asked.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCompression)
#include "tst_compression.moc"
