/*
 * Plays the server end of a TCP connection on the local machine, so that a test can make a client
 * face slow reading, split data, floods, a clean close or a reset. The newest accepted socket
 * becomes m_client, which sending, throttling and closing act on. Input goes into m_received, at
 * once at full speed or in timed steps when throttled, and a flood is refilled as the socket
 * drains. All of this is driven by signals, so it advances only while an event loop runs; the wait
 * methods run one themselves.
 */
#include "tests/support/FakeHost.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTest>
#include <QTimer>
#include <sys/socket.h>

namespace {

// How much of a flood may wait in the socket's own buffer: enough to keep
// the network busy, small enough that a long flood never sits in memory.
constexpr qint64 kFloodWindow = 64 * 1024;
// A hundred steps a second: a rate of 50000 bytes per second is read as 500 bytes per step.
constexpr int kReadStepMs = 10;

} // namespace

FakeHost::FakeHost(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHost::onNewConnection);
    // Port 0 lets the system choose a free port, so that several hosts can run side by side.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning("FakeHost: cannot listen: %s", qPrintable(m_server.errorString()));
    // Kept in a member because the server reports 0 once closed, while port() must still answer
    // after stopListening(). It is 0 if listening failed.
    m_port = m_server.serverPort();
    m_readTimer.setInterval(kReadStepMs);
    connect(&m_readTimer, &QTimer::timeout, this, &FakeHost::readStep);
}

FakeHost::~FakeHost()
{
    // The server deletes its sockets after this object's members are gone,
    // and a socket deleted while connected still reports its disconnect.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

bool FakeHost::isListening() const
{
    return m_server.isListening();
}

quint16 FakeHost::port() const
{
    return m_port;
}

// Refuses new connections only; a client that is already connected stays so.
void FakeHost::stopListening()
{
    m_server.close();
}

// Finds a port by listening on one briefly. It is free on return but not reserved, so it suits
// tests that expect a refused connection. Returns 0 if no port could be had.
quint16 FakeHost::unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

int FakeHost::connectionCount() const
{
    return m_connectionCount;
}

bool FakeHost::isClientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

bool FakeHost::waitForConnection(int ms)
{
    return waitUntil([this] { return isClientConnected(); }, ms);
}

// Counts every connection accepted since construction, including those that have ended, so it can
// be used to wait for a reconnect.
bool FakeHost::waitForConnectionCount(int count, int ms)
{
    return waitUntil([this, count] { return m_connectionCount >= count; }, ms);
}

// Returns true at once if no client has ever connected.
bool FakeHost::waitForClientDisconnected(int ms)
{
    return waitUntil([this] { return !isClientConnected(); }, ms);
}

QByteArray FakeHost::received() const
{
    return m_received;
}

void FakeHost::clearReceived()
{
    m_received.clear();
}

// Searches everything received since the last clearReceived(), so data that came earlier counts
// and a needle split over several packets is found.
bool FakeHost::waitForReceived(const QByteArray& needle, int ms)
{
    return waitUntil([this, &needle] { return m_received.contains(needle); }, ms);
}

bool FakeHost::waitForReceivedBytes(qint64 count, int ms)
{
    return waitUntil([this, count] { return m_received.size() >= count; }, ms);
}

void FakeHost::stopReading()
{
    m_readRate = 0;
    applyReadRate();
}

void FakeHost::readSlowly(qint64 bytesPerSecond)
{
    // Zero and negative values mean "stopped" and "unlimited" to the other methods, so the slowest
    // real rate is 1.
    m_readRate = qMax<qint64>(1, bytesPerSecond);
    applyReadRate();
}

void FakeHost::readFully()
{
    m_readRate = -1;
    applyReadRate();
}

// A socket takes from the network only as much as its read buffer holds, so
// the buffer's size is what holds the client back.
void FakeHost::applyReadRate()
{
    if (m_readRate > 0)
        m_readTimer.start();
    else
        m_readTimer.stop();
    if (!m_client)
        return;
    // A size of 0 means an unlimited buffer to Qt, so full speed passes 0 and everything else at
    // least 1. 64000 bytes per second give 640 per step; 50 would round down to 0 and become 1. A
    // stopped host also gets a 1-byte buffer, which no timer empties.
    const qint64 step = m_readRate < 0 ? 0 : qMax<qint64>(1, m_readRate * kReadStepMs / 1000);
    m_client->setReadBufferSize(step);
    // Data held back by throttling has already been announced by readyRead, so it is collected
    // here instead of waiting for more to arrive.
    if (m_readRate < 0 && m_client->bytesAvailable() > 0) {
        m_received += m_client->readAll();
        emit bytesArrived();
    }
}

void FakeHost::readStep()
{
    if (!m_client || m_client->bytesAvailable() == 0)
        return;
    // Taking at most one buffer per tick sets the pace, and the freed space lets the socket fetch
    // the next portion from the network.
    m_received += m_client->read(m_client->readBufferSize());
    emit bytesArrived();
}

void FakeHost::send(const QByteArray& data)
{
    if (!isClientConnected()) {
        qWarning("FakeHost: send without a connected client");
        return;
    }
    m_client->write(data);
    // Hands the data to the system right away, without waiting for the event loop, so that
    // consecutive sends can travel separately.
    m_client->flush();
}

void FakeHost::sendSplit(const QByteArray& data, const QList<int>& sizes, int gapMs)
{
    qsizetype pos = 0;
    // Ten bytes with sizes 3 and 4 go out as 3, 4 and a final 3. Sizes left over once the data is
    // used up are ignored. The pause runs the event loop, so a client in the same thread can
    // handle each piece.
    for (int size : sizes) {
        if (pos >= data.size())
            break;
        send(data.mid(pos, size));
        pos += size;
        QTest::qWait(gapMs);
    }
    if (pos < data.size()) {
        send(data.mid(pos));
        QTest::qWait(gapMs);
    }
}

void FakeHost::flood(const QByteArray& pattern, qint64 totalBytes)
{
    if (!isClientConnected() || pattern.isEmpty()) {
        qWarning("FakeHost: flood without a connected client or a pattern");
        return;
    }
    m_floodPatternSize = pattern.size();
    // The block must hold a full window from any starting offset within the pattern. With 10
    // bytes, 6553 + 2 repeats give 65550, enough for offset 9 plus 65536.
    m_floodBlock = pattern.repeated(int(kFloodWindow / m_floodPatternSize) + 2);
    m_floodQueued = 0;
    m_floodTotal = totalBytes;
    m_flooding = true;
    m_floodComplete = false;
    // Queues only the first portion; onBytesWritten() supplies the rest.
    feedFlood();
}

bool FakeHost::isFlooding() const
{
    return m_flooding;
}

bool FakeHost::waitForFloodFinished(int ms)
{
    // A flood cut off by a disconnect also stops, but without m_floodComplete, so this returns
    // false for it as it does for a timeout.
    return waitUntil([this] { return !m_flooding; }, ms) && m_floodComplete;
}

void FakeHost::closeClient()
{
    if (!m_client)
        return;
    // Unread input would turn the close into a reset, so take it first
    // (unless the host has stopped reading).
    if (m_readRate != 0)
        m_received += m_client->readAll();
    // Sends what is still queued before closing, so the disconnect may be reported only later.
    m_client->disconnectFromHost();
}

void FakeHost::abortClient()
{
    if (!m_client)
        return;
    // Lingering for zero seconds makes the close send RST instead of FIN.
    const linger reset = {1, 0};
    ::setsockopt(int(m_client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    // Comes after setting the option because abort() gives up the descriptor; data still queued is
    // discarded.
    m_client->abort();
}

// Every state a wait looks at changes together with one of this object's
// signals, so the loop sleeps until then: QTest::qWaitFor's polling would
// slow a flood down to a trickle.
bool FakeHost::waitUntil(const std::function<bool()>& done, int ms)
{
    // The signal for a condition that already holds has passed and might not come again.
    if (done())
        return true;
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    // Using the loop as context ends these connections, and the pending timeout below, when it
    // goes out of scope; check refers to local variables and must not outlive them.
    connect(this, &FakeHost::clientConnected, &loop, check);
    connect(this, &FakeHost::bytesArrived, &loop, check);
    connect(this, &FakeHost::clientDisconnected, &loop, check);
    connect(this, &FakeHost::floodFinished, &loop, check);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more because the loop also ends on a timeout.
    return done();
}

void FakeHost::onNewConnection()
{
    // One signal can stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Turns off the merging of small writes, which would otherwise join the pieces of
        // sendSplit().
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &FakeHost::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &FakeHost::onDisconnected);
        connect(socket, &QTcpSocket::bytesWritten, this, &FakeHost::onBytesWritten);
        // A newer connection takes over as the client. The earlier one stays open and its input is
        // still recorded.
        m_client = socket;
        // A rate chosen before the client connected applies to it from the start.
        applyReadRate();
        ++m_connectionCount;
        emit clientConnected();
    }
}

void FakeHost::onReadyRead()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // While throttled, the current client's data is left for readStep(), or stays unread if
    // reading has stopped. Older connections are not throttled.
    if (socket == m_client && m_readRate >= 0)
        return;
    m_received += socket->readAll();
    emit bytesArrived();
}

void FakeHost::onDisconnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // Whatever is still buffered would be lost with the socket, so it is taken even when reading
    // is slowed or stopped.
    if (socket->bytesAvailable() > 0)
        m_received += socket->readAll();
    // The socket is still emitting its signal, so it must not be deleted directly here.
    socket->deleteLater();
    // The end of an older connection must not stop a flood to the current client or be reported as
    // its disconnect.
    if (socket != m_client)
        return;
    // Cleared before the signal, since waiting code checks the state as soon as the signal
    // arrives.
    m_flooding = false;
    emit clientDisconnected();
}

void FakeHost::onBytesWritten()
{
    if (m_flooding && sender() == m_client)
        feedFlood();
}

void FakeHost::feedFlood()
{
    // Tops up whenever less than one window is waiting, so the socket's queue stays below two
    // windows however long the flood is.
    while (m_floodQueued < m_floodTotal && m_client->bytesToWrite() < kFloodWindow) {
        // Continues the pattern where the last write stopped: after 65536 bytes of a 10-byte
        // pattern the next write starts at offset 6. The final write is cut to what remains.
        const qint64 offset = m_floodQueued % m_floodPatternSize;
        const qint64 count = qMin(kFloodWindow, m_floodTotal - m_floodQueued);
        m_client->write(m_floodBlock.constData() + offset, count);
        m_floodQueued += count;
    }
    // Queued is not enough: the flood counts as finished once the socket has passed everything to
    // the system. A total of 0 finishes immediately, inside flood().
    if (m_floodQueued == m_floodTotal && m_client->bytesToWrite() == 0) {
        m_flooding = false;
        m_floodComplete = true;
        emit floodFinished();
    }
}
