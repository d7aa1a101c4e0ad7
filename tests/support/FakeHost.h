#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// A scriptable mud host on 127.0.0.1 for tests and benchmarks. It listens on
// a port the system picks from construction on, records every byte any
// client sends, and talks to the client that connected last: scripted
// blocks, blocks cut at given sizes, floods, a graceful close or a reset.
// It can also stop reading what the client sends, or read it slowly, so that
// the client's sends back up.
// The waits spin the event loop, so a client in the same thread keeps
// running while the test waits.
class FakeHost : public QObject
{
    Q_OBJECT

public:
    explicit FakeHost(QObject* parent = nullptr);
    ~FakeHost() override;

    bool isListening() const;
    // The port listened on; it stays the same after stopListening().
    quint16 port() const;
    // Stops accepting: later connects to port() are refused. Open
    // connections stay open.
    void stopListening();
    // A loopback port that nothing listens on, so a connect there is refused
    // (another program could take it in between, which tests can ignore).
    static quint16 unusedPort();

    int connectionCount() const;
    bool isClientConnected() const;
    bool waitForConnection(int ms = 5000);
    bool waitForConnectionCount(int count, int ms = 5000);
    bool waitForClientDisconnected(int ms = 5000);

    QByteArray received() const;
    void clearReceived();
    bool waitForReceived(const QByteArray& needle, int ms = 5000);
    bool waitForReceivedBytes(qint64 count, int ms = 5000);

    // How the host takes the client's bytes, from now on and for later
    // connections. stopReading() leaves them in the system's buffers, so the
    // client's sends back up, and a close then resets the connection (as a
    // close with unread input does); readSlowly() takes at most
    // bytesPerSecond, in steps of 10 ms; readFully() takes everything at
    // once again (the default).
    void stopReading();
    void readSlowly(qint64 bytesPerSecond);
    void readFully();

    // Hands data to the network at once (no Nagle delay), so each call
    // leaves as a segment of its own as far as the network allows.
    void send(const QByteArray& data);
    // Sends data in pieces of the given sizes (the rest, if any, as a last
    // piece), spinning the event loop for gapMs after each piece so that a
    // client in this thread reads the pieces one by one.
    void sendSplit(const QByteArray& data, const QList<int>& sizes, int gapMs = 10);
    // Sends totalBytes of pattern repeated, as fast as the client reads,
    // keeping only a small window of it in memory; floodFinished() follows
    // when the last byte has gone to the network.
    void flood(const QByteArray& pattern, qint64 totalBytes);
    bool isFlooding() const;
    bool waitForFloodFinished(int ms = 30000);

    // A graceful close (FIN after any pending data).
    void closeClient();
    // A reset (RST): pending data is dropped.
    void abortClient();

signals:
    void clientConnected();
    void bytesArrived();
    void clientDisconnected();
    void floodFinished();

private slots:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void onBytesWritten();

private:
    bool waitUntil(const std::function<bool()>& done, int ms);
    void feedFlood();
    void applyReadRate();
    void readStep();

    QTcpServer m_server;
    quint16 m_port = 0;
    QPointer<QTcpSocket> m_client;
    int m_connectionCount = 0;
    QByteArray m_received;
    // Bytes per second taken from the client; -1 for all at once.
    qint64 m_readRate = -1;
    QTimer m_readTimer;

    // The flood writes windows of m_floodBlock, the pattern repeated a little
    // more than one window's length, so any window starts at the right phase.
    QByteArray m_floodBlock;
    qint64 m_floodPatternSize = 0;
    qint64 m_floodQueued = 0;
    qint64 m_floodTotal = 0;
    bool m_flooding = false;
    bool m_floodComplete = false;
};
