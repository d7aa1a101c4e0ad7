#include "framework/Socket.h"

#include "framework/BlockingWait.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

int g_nConnectTimeout = 20000;
int g_nSendTimeout = 20000;
int g_nBlocking = 0;
QList<QPointer<Socket>> g_held;
constexpr qint64 kReadBufferSize = 1 << 20;

QHostAddress ResolveHost(const QString& strHost)
{
    QHostAddress address;
    if (address.setAddress(strHost))
        return address;
    // Name resolution blocks without serving any events.
    const QHostInfo info = QHostInfo::fromName(strHost);
    const QList<QHostAddress> addresses = info.addresses();
    for (const QHostAddress& candidate : addresses) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol)
            return candidate;
    }
    for (const QHostAddress& candidate : addresses) {
        if (candidate.protocol() == QAbstractSocket::IPv6Protocol)
            return candidate;
    }
    return QHostAddress();
}

} // namespace

Socket::Socket(QObject* pParent)
    : QObject(pParent)
{
}

Socket::~Socket()
{
    if (m_pSocket) {
        m_bQuiet = true;
        m_pSocket->disconnect(this);
        m_pSocket->abort();
    }
}

bool Socket::Create()
{
    if (m_pSocket)
        return true;
    m_pSocket = new QTcpSocket(this);
    // A bounded buffer makes a flooding host wait for us instead of filling memory.
    m_pSocket->setReadBufferSize(kReadBufferSize);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &Socket::HandleReadyRead);
    connect(m_pSocket, &QTcpSocket::stateChanged, this, &Socket::HandleStateChanged);
    return true;
}

bool Socket::Connect(const QString& strHost, quint32 nPort)
{
    if (!m_pSocket || nPort == 0 || nPort > 65535)
        return false;
    const QHostAddress address = ResolveHost(strHost);
    if (address.isNull())
        return false;

    m_bQuiet = true;
    m_pSocket->abort();
    m_bWasConnected = false;
    m_bReceiveHeld = m_bCloseHeld = false;
    m_pSocket->connectToHost(address, quint16(nPort));
    m_bQuiet = false;
    Wait([this] { return m_pSocket->state() == QAbstractSocket::ConnectedState
                         || m_pSocket->state() == QAbstractSocket::UnconnectedState; },
         g_nConnectTimeout, false);
    if (m_pSocket->state() == QAbstractSocket::ConnectedState)
        return true;
    m_bQuiet = true;
    m_pSocket->abort();
    m_bQuiet = false;
    return false;
}

qint64 Socket::Send(QByteArrayView data)
{
    if (!IsConnected())
        return -1;
    if (m_pSocket->write(data.data(), data.size()) != data.size())
        return -1;
    Wait([this] { return m_pSocket->bytesToWrite() == 0
                         || m_pSocket->state() != QAbstractSocket::ConnectedState; },
         g_nSendTimeout, true);
    return m_pSocket->bytesToWrite() == 0 && IsConnected() ? data.size() : -1;
}

qint64 Socket::Receive(char* pBuffer, qint64 nMaxLen)
{
    return m_pSocket ? m_pSocket->read(pBuffer, nMaxLen) : -1;
}

qint64 Socket::BytesAvailable() const
{
    return m_pSocket ? m_pSocket->bytesAvailable() : 0;
}

bool Socket::IsConnected() const
{
    return m_pSocket && m_pSocket->state() == QAbstractSocket::ConnectedState;
}

void Socket::Close()
{
    if (!m_pSocket)
        return;
    m_bQuiet = true;
    m_bReceiveHeld = m_bCloseHeld = false;
    // Everything sent has been handed to the system already, so the close
    // loses nothing and completes at once.
    m_pSocket->close();
    m_pSocket->abort();
    m_bQuiet = false;
    m_bWasConnected = false;
}

void Socket::SetConnectTimeout(int nMilliseconds)
{
    g_nConnectTimeout = nMilliseconds;
}

void Socket::SetSendTimeout(int nMilliseconds)
{
    g_nSendTimeout = nMilliseconds;
}

void Socket::OnReceive(int)
{
}

void Socket::OnClose(int)
{
}

void Socket::HandleReadyRead()
{
    if (g_nBlocking > 0) {
        if (!m_bReceiveHeld && !m_bCloseHeld)
            g_held.append(this);
        m_bReceiveHeld = true;
        return;
    }
    DispatchReceive();
}

void Socket::HandleStateChanged()
{
    const QAbstractSocket::SocketState state = m_pSocket->state();
    if (state == QAbstractSocket::ConnectedState) {
        m_bWasConnected = true;
        return;
    }
    if (state != QAbstractSocket::UnconnectedState || !m_bWasConnected || m_bQuiet)
        return;
    m_bWasConnected = false;
    m_nCloseError = m_pSocket->error() == QAbstractSocket::RemoteHostClosedError ? 0 : 1;
    if (g_nBlocking > 0) {
        if (!m_bReceiveHeld && !m_bCloseHeld)
            g_held.append(this);
        m_bCloseHeld = true;
        return;
    }
    // Qt signals the end of the connection from inside its own handling of
    // the socket; the close is reported once that is over.
    QMetaObject::invokeMethod(this, &Socket::DispatchClose, Qt::QueuedConnection);
}

void Socket::DispatchReceive()
{
    m_bReceiveHeld = false;
    OnReceive(0);
}

void Socket::DispatchClose()
{
    m_bCloseHeld = false;
    OnClose(m_nCloseError);
}

bool Socket::Wait(const std::function<bool()>& isDone, int nTimeout, bool bRestartOnProgress)
{
    if (isDone())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
        if (isDone())
            loop.quit();
    };
    const QMetaObject::Connection c1 = connect(m_pSocket, &QTcpSocket::stateChanged, &loop, check);
    const QMetaObject::Connection c2 = connect(m_pSocket, &QTcpSocket::bytesWritten, &loop, [&] {
        if (bRestartOnProgress)
            timer.start(nTimeout);
        check();
    });
    const QMetaObject::Connection c3 = connect(m_pSocket, &QTcpSocket::errorOccurred, &loop, check);
    timer.start(nTimeout);
    const BlockingWait blocking;
    ++g_nBlocking;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --g_nBlocking;
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);
    if (g_nBlocking == 0 && !g_held.isEmpty())
        QTimer::singleShot(0, &Socket::ReleaseHeld);
    return isDone();
}

void Socket::ReleaseHeld()
{
    while (g_nBlocking == 0 && !g_held.isEmpty()) {
        QPointer<Socket> pSocket = g_held.takeFirst();
        if (!pSocket)
            continue;
        const bool bClose = pSocket->m_bCloseHeld;
        if (pSocket->m_bReceiveHeld)
            pSocket->DispatchReceive();
        if (bClose && pSocket && pSocket->m_bCloseHeld)
            pSocket->DispatchClose();
    }
}
