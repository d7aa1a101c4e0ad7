// The parts of the fake host that are easy to get subtly wrong: a reset
// that really is one, pieces that arrive one by one, a flood whose pattern
// keeps its phase across the windows it is written in, and refusal.

#include "tests/support/FakeHost.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

// The first thing the client's own socket reports after the host ends the
// connection: 0 for an orderly close (FIN), -errno for a failure.
int nativeEndOfStream(const QTcpSocket& client)
{
    const int fd = int(client.socketDescriptor());
    pollfd ready = {fd, POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1)
        return -ETIMEDOUT;
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    return n < 0 ? -errno : int(n);
}

} // namespace

class TestFakeHost : public QObject
{
    Q_OBJECT

private slots:
    void endsConnection_data();
    void endsConnection();
    void sendSplitArrivesPieceByPiece();
    void floodKeepsPatternAcrossWindows();
    void refuses_data();
    void refuses();
    void readingCanStopAndGoSlowly();
};

void TestFakeHost::endsConnection_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("expected");
    QTest::newRow("close sends FIN") << false << 0;
    QTest::newRow("abort sends RST") << true << -ECONNRESET;
}

void TestFakeHost::endsConnection()
{
    QFETCH(bool, reset);
    QFETCH(int, expected);
    FakeHost host;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, host.port());
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(host.waitForConnection());
    client.write("look\n");
    QVERIFY(host.waitForReceived("look\n"));

    if (reset)
        host.abortClient();
    else
        host.closeClient();

    QCOMPARE(nativeEndOfStream(client), expected);
    QVERIFY(host.waitForClientDisconnected());
    QCOMPARE(host.received(), QByteArray("look\n"));
}

void TestFakeHost::sendSplitArrivesPieceByPiece()
{
    FakeHost host;
    QTcpSocket client;
    QList<QByteArray> reads;
    connect(&client, &QTcpSocket::readyRead, this, [&] { reads << client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, host.port());
    QVERIFY(host.waitForConnection());

    host.sendSplit("\xff\xfb\x01" "abc\r\n", {1, 2, 3});

    QVERIFY(QTest::qWaitFor([&] { return reads.join().size() == 8; }));
    const QList<QByteArray> expected = {"\xff", "\xfb\x01", "abc", "\r\n"};
    QCOMPARE(reads, expected);
}

void TestFakeHost::floodKeepsPatternAcrossWindows()
{
    // A 7-byte pattern does not divide the host's window, and the total is
    // not a whole number of patterns, so every window and the end cut it.
    // The total is more than the kernel buffers hold, and the client reads
    // in small bites, so the host has to wait for its reader.
    const QByteArray pattern = "abcdef\n";
    const qint64 total = 16 * 1024 * 1024 + 5;
    FakeHost host;
    QTcpSocket client;
    client.setReadBufferSize(16 * 1024);
    qint64 count = 0;
    bool intact = true;
    QEventLoop allRead;
    connect(&client, &QTcpSocket::readyRead, this, [&] {
        for (char c : client.readAll())
            intact = intact && c == pattern.at(count++ % pattern.size());
        if (count >= total)
            allRead.quit();
    });
    client.connectToHost(QHostAddress::LocalHost, host.port());
    QVERIFY(host.waitForConnection());

    host.flood(pattern, total);

    QVERIFY(host.waitForFloodFinished());
    if (count < total) {
        QTimer::singleShot(30000, &allRead, &QEventLoop::quit);
        allRead.exec();
    }
    QCOMPARE(count, total);
    QVERIFY(intact);
}

void TestFakeHost::refuses_data()
{
    QTest::addColumn<bool>("stopListening");
    QTest::newRow("unused port") << false;
    QTest::newRow("stopped listening") << true;
}

void TestFakeHost::refuses()
{
    QFETCH(bool, stopListening);
    FakeHost host;
    QVERIFY(host.isListening());
    quint16 port = FakeHost::unusedPort();
    if (stopListening) {
        host.stopListening();
        port = host.port();
    }

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!client.waitForConnected(5000));
    QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
    QCOMPARE(host.connectionCount(), 0);
}

void TestFakeHost::readingCanStopAndGoSlowly()
{
    // More than the kernel buffers hold, so the client is held back.
    FakeHost host;
    host.stopReading();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, host.port());
    QVERIFY(host.waitForConnection());
    QByteArray data(32 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < data.size(); i += 4096)
        data[i] = char('a' + (i / 4096) % 26);
    client.write(data);
    QTest::qWait(200);
    QVERIFY(host.received().size() <= 1);
    const qint64 stalled = client.bytesToWrite();
    QVERIFY(stalled > 0);

    host.readSlowly(1024 * 1024);
    QTest::qWait(500);
    const qint64 taken = host.received().size();
    QVERIFY2(taken > 256 * 1024 && taken < 2 * 1024 * 1024, qPrintable(QString::number(taken)));

    host.readFully();
    QVERIFY(host.waitForReceivedBytes(data.size(), 20000));
    QVERIFY(host.received() == data);
}

QTEST_GUILESS_MAIN(TestFakeHost)
#include "tst_fakehost.moc"
