// Sending to a host that reads slowly or not at all: the wait is bounded,
// nothing is cut or reordered, and the queue has a limit.

#include "framework/Socket.h"
#include "framework/StringTable.h"
#include "session/ChatSocket.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/support/FakeHost.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

const QString kNotReading = LoadString(IDS_HOST_NOT_READING);
constexpr int kSendTimeout = 400;

} // namespace

class TestSendQueue : public QObject
{
    Q_OBJECT

private:
    static bool Connect(CTavrinDoc& doc, FakeHost& host)
    {
        doc.SetAutoDelete(false);
        return doc.ConnectToHost(QStringLiteral("127.0.0.1"), host.port()) && host.waitForConnection();
    }

private slots:
    void init() { Socket::SetSendTimeout(kSendTimeout); }
    void cleanup()
    {
        Socket::SetSendTimeout(20000);
        Socket::SetSendQueueLimit(qint64(64) << 20);
    }

    void sendWaitsNoLongerThanItsLimit_data()
    {
        QTest::addColumn<qint64>("readRate");
        QTest::newRow("host not reading") << qint64(0);
        QTest::newRow("host reading slowly") << qint64(8 * 1024 * 1024);
    }
    void sendWaitsNoLongerThanItsLimit()
    {
        // Progress does not stretch the wait; the rest goes out later, whole
        // and ahead of the next line.
        QFETCH(qint64, readRate);
        FakeHost host;
        ScriptedPrompter prompter;
        CTavrinDoc doc;
        QVERIFY(Connect(doc, host));
        readRate == 0 ? host.stopReading() : host.readSlowly(readRate);
        const QString strPaste(24 * 1024 * 1024, u'p');
        QElapsedTimer timer;
        timer.start();
        doc.SendLine(strPaste);
        QVERIFY2(timer.elapsed() < 4 * kSendTimeout, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(doc.m_pSocket->QueuedBytes() > 0);
        doc.SendLine(QStringLiteral("look"));
        host.readFully();
        const QByteArray expected = strPaste.toLatin1() + "\nlook\n";
        QVERIFY(host.waitForReceivedBytes(expected.size(), 20000));
        QVERIFY(host.received() == expected);
        QVERIFY(doc.IsConnected());
        QVERIFY(prompter.m_asked.isEmpty());
    }

    void answersToTheHostDoNotWaitBehindAPaste()
    {
        // A paste the host is not reading stays queued; the host's
        // negotiation is still taken in at once, and the answer goes out
        // behind the paste.
        FakeHost host;
        ScriptedPrompter prompter;
        CTavrinDoc doc;
        QVERIFY(Connect(doc, host));
        host.stopReading();
        const QString strPaste(24 * 1024 * 1024, u'p');
        doc.SendLine(strPaste);
        QVERIFY(doc.m_pSocket->QueuedBytes() > 0);
        Socket::SetSendTimeout(60000);
        QElapsedTimer timer;
        timer.start();
        host.send(QByteArray("\xFF\xFB\x01", 3)); // WILL ECHO
        QTRY_VERIFY(doc.IsInputMasked());
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        host.readFully();
        const QByteArray expected = strPaste.toLatin1() + "\n" + QByteArray("\xFF\xFD\x01", 3); // DO ECHO
        QVERIFY(host.waitForReceivedBytes(expected.size(), 20000));
        QVERIFY(host.received() == expected);
    }

    void lineThatWouldOverfillTheQueueIsNotSent()
    {
        FakeHost host;
        ScriptedPrompter prompter;
        CTavrinDoc doc;
        QVERIFY(Connect(doc, host));
        host.stopReading();
        const qint64 nLimit = 4 * 1024 * 1024;
        Socket::SetSendQueueLimit(nLimit);
        // Lines of 3 MB until one no longer fits behind what waits. A line
        // not sent is not kept in the history either.
        QByteArray expected;
        QStringList sent;
        int nRefused = -1;
        for (int i = 0; i < 12 && nRefused < 0; ++i) {
            const qint64 nQueued = doc.m_pSocket->QueuedBytes();
            const QString strLine(3 * 1024 * 1024, QChar(u'a' + i));
            doc.SendCommand(strLine, true);
            if (nQueued + strLine.size() + 1 > nLimit) {
                nRefused = i;
                QCOMPARE(prompter.m_asked, QStringList{kNotReading});
            } else {
                expected += strLine.toLatin1() + '\n';
                sent.append(strLine);
                QVERIFY(prompter.m_asked.isEmpty());
            }
        }
        QVERIFY(nRefused > 0);
        QVERIFY(doc.GetHistory().GetLines() == sent);
        doc.SendLine(QStringLiteral("look"));
        expected += "look\n";
        QCOMPARE(prompter.m_asked.size(), 1);
        host.readFully();
        QVERIFY(host.waitForReceivedBytes(expected.size(), 20000));
        QTest::qWait(50);
        QVERIFY(host.received() == expected);
    }
};

QTEST_GUILESS_MAIN(TestSendQueue)
#include "tst_sendqueue.moc"
