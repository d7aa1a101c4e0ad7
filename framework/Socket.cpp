#include "framework/Socket.h"

#include "framework/BlockingWait.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>
#include <sys/socket.h>

namespace {

int g_nConnectTimeout = 20000;
int g_nSendTimeout = 20000;
qint64 g_nSendQueueLimit = qint64(64) << 20;
int g_nBlocking = 0;
QList<QPointer<Socket>> g_held;
constexpr qint64 kReadBufferSize = 1 << 20;
// How much a socket reads off the network into its own buffer during a wait.
constexpr qint64 kMaxInbox = qint64(16) << 20;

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

bool Socket::Create(bool bSecure)
{
    if (m_pSocket)
        return true;
    if (bSecure) {
        if (!QSslSocket::supportsSsl())
            return false;
        m_pSecure = new QSslSocket(this);
        m_pSecure->setPeerVerifyMode(QSslSocket::VerifyPeer);
        connect(m_pSecure, &QSslSocket::sslErrors, this, &Socket::HandleSslErrors);
        m_pSocket = m_pSecure;
    } else {
        m_pSocket = new QTcpSocket(this);
    }
    // A bounded buffer makes a flooding host wait for us instead of filling memory.
    m_pSocket->setReadBufferSize(kReadBufferSize);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &Socket::HandleReadyRead);
    connect(m_pSocket, &QTcpSocket::stateChanged, this, &Socket::HandleStateChanged);
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, &Socket::HandleError);
    return true;
}

bool Socket::Connect(const QString& strHost, quint32 nPort)
{
    m_untrusted.reset();
    if (!m_pSocket || nPort == 0 || nPort > 65535)
        return false;
    const QHostAddress address = ResolveHost(strHost);
    if (address.isNull())
        return false;

    m_bQuiet = true;
    m_pSocket->abort();
    m_bWasConnected = false;
    m_bReceiveHeld = m_bCloseHeld = false;
    m_inbox.clear();
    m_nInboxRead = 0;
    // A TLS socket connects to the address and checks the certificate
    // against the name.
    if (m_pSecure)
        m_pSecure->connectToHostEncrypted(address.toString(), quint16(nPort), strHost);
    else
        m_pSocket->connectToHost(address, quint16(nPort));
    m_bQuiet = false;
    Wait([this] { return IsConnected() || m_pSocket->state() == QAbstractSocket::UnconnectedState; },
         g_nConnectTimeout);
    if (IsConnected()) {
        m_bWasConnected = true;
        return true;
    }
    m_bQuiet = true;
    m_pSocket->abort();
    m_bQuiet = false;
    return false;
}

void Socket::SetTrustedFingerprints(const QList<QByteArray>& listFingerprints)
{
    m_listTrusted = listFingerprints;
}

qint64 Socket::Send(QByteArrayView data)
{
    if (const qint64 nQueued = Queue(data); nQueued != data.size())
        return nQueued;
    // Nothing is sent during the wait, so the queue is empty exactly when
    // these bytes have been handed over.
    Wait([this] { return QueuedBytes() == 0 || m_pSocket->state() != QAbstractSocket::ConnectedState; },
         g_nSendTimeout);
    return IsConnected() ? data.size() : -1;
}

qint64 Socket::Queue(QByteArrayView data)
{
    if (!IsConnected())
        return -1;
    if (QueuedBytes() + data.size() > g_nSendQueueLimit)
        return kSendRefused;
    if (m_pSocket->write(data.data(), data.size()) != data.size())
        return -1;
    return data.size();
}

qint64 Socket::QueuedBytes() const
{
    if (!m_pSocket)
        return 0;
    // A TLS socket encrypts what is written at once; the queue is mostly
    // encrypted bytes.
    return m_pSocket->bytesToWrite() + (m_pSecure ? m_pSecure->encryptedBytesToWrite() : 0);
}

qint64 Socket::Receive(char* pBuffer, qint64 nMaxLen)
{
    if (InboxSize() > 0) {
        const qint64 n = qMin(nMaxLen, InboxSize());
        std::memcpy(pBuffer, m_inbox.constData() + m_nInboxRead, size_t(n));
        m_nInboxRead += n;
        if (InboxSize() == 0) {
            m_inbox.clear();
            m_nInboxRead = 0;
        }
        return n;
    }
    // A socket that Qt closed after an error has nothing left to read.
    if (!m_pSocket || !m_pSocket->isOpen())
        return -1;
    return m_pSocket->read(pBuffer, nMaxLen);
}

qint64 Socket::BytesAvailable() const
{
    const qint64 nOwn = InboxSize();
    return m_pSocket && m_pSocket->isOpen() ? nOwn + m_pSocket->bytesAvailable() : nOwn;
}

bool Socket::IsConnected() const
{
    return m_pSocket && m_pSocket->state() == QAbstractSocket::ConnectedState
        && (!m_pSecure || m_pSecure->isEncrypted());
}

bool Socket::IsSecure() const
{
    return m_pSecure && IsConnected();
}

void Socket::Close()
{
    if (!m_pSocket)
        return;
    m_bQuiet = true;
    m_bReceiveHeld = m_bCloseHeld = false;
    // An orderly close when nothing is queued; otherwise the abort ends it.
    m_pSocket->close();
    m_pSocket->abort();
    m_bQuiet = false;
    m_bWasConnected = false;
    m_inbox.clear();
    m_nInboxRead = 0;
}

void Socket::PostReceive()
{
    if (m_bReceivePosted)
        return;
    m_bReceivePosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_bReceivePosted = false;
        if (BytesAvailable() > 0)
            HandleReadyRead();
    }, Qt::QueuedConnection);
}

void Socket::SetConnectTimeout(int nMilliseconds)
{
    g_nConnectTimeout = nMilliseconds;
}

void Socket::SetSendTimeout(int nMilliseconds)
{
    g_nSendTimeout = nMilliseconds;
}

void Socket::SetSendQueueLimit(qint64 nBytes)
{
    g_nSendQueueLimit = nBytes;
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
        TakeIntoInbox(kMaxInbox);
        Hold();
        m_bReceiveHeld = true;
        return;
    }
    DispatchReceive();
}

void Socket::HandleStateChanged()
{
    const QAbstractSocket::SocketState state = m_pSocket->state();
    if (state != QAbstractSocket::UnconnectedState || !m_bWasConnected || m_bQuiet)
        return;
    m_bWasConnected = false;
    m_nCloseError = m_pSocket->error() == QAbstractSocket::RemoteHostClosedError ? 0 : 1;
    // Qt signals the end of the connection from inside its own handling of
    // the socket; the close is reported once that is over, and once no wait
    // is in progress.
    QMetaObject::invokeMethod(this, &Socket::DispatchClose, Qt::QueuedConnection);
}

// Qt reports an error before it aborts the socket, which empties its
// buffer and closes the descriptor with whatever the system still holds:
// what was received is kept first.
void Socket::HandleError()
{
    if (!m_pSocket->isOpen() || m_pSocket->state() != QAbstractSocket::ConnectedState)
        return;
    TakeIntoInbox(InboxSize() + m_pSocket->bytesAvailable());
    // The system holds TLS records, which only the TLS socket can read.
    const int fd = m_pSecure ? -1 : int(m_pSocket->socketDescriptor());
    char buffer[16384];
    while (fd >= 0 && InboxSize() < kMaxInbox) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        m_inbox.append(buffer, qsizetype(n));
    }
}

// Errors the handshake stops at unless they are ignored here.
void Socket::HandleSslErrors(const QList<QSslError>& errors)
{
    const QSslCertificate certificate = m_pSecure->peerCertificate();
    if (!certificate.isNull() && m_listTrusted.contains(CertificateInfo::Fingerprint(certificate))) {
        m_pSecure->ignoreSslErrors(errors);
        return;
    }
    if (!certificate.isNull())
        m_untrusted = CertificateInfo::From(certificate, errors);
}

void Socket::DispatchReceive()
{
    m_bReceiveHeld = false;
    OnReceive(0);
}

void Socket::DispatchClose()
{
    if (g_nBlocking > 0) {
        Hold();
        m_bCloseHeld = true;
        return;
    }
    m_bCloseHeld = false;
    OnClose(m_nCloseError);
}

void Socket::Hold()
{
    if (!m_bReceiveHeld && !m_bCloseHeld)
        g_held.append(this);
}

void Socket::TakeIntoInbox(qint64 nLimit)
{
    if (!m_pSocket->isOpen())
        return;
    const qint64 nRoom = nLimit - InboxSize();
    if (nRoom > 0)
        m_inbox += m_pSocket->read(nRoom);
}

bool Socket::Wait(const std::function<bool()>& isDone, int nTimeout)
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
    const QMetaObject::Connection c2 = connect(m_pSocket, &QTcpSocket::bytesWritten, &loop, check);
    const QMetaObject::Connection c3 = connect(m_pSocket, &QTcpSocket::errorOccurred, &loop, check);
    QMetaObject::Connection c4;
    QMetaObject::Connection c5;
    if (m_pSecure) {
        c4 = connect(m_pSecure, &QSslSocket::encrypted, &loop, check);
        c5 = connect(m_pSecure, &QSslSocket::encryptedBytesWritten, &loop, check);
    }
    timer.start(nTimeout);
    const BlockingWait blocking;
    ++g_nBlocking;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --g_nBlocking;
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);
    disconnect(c4);
    disconnect(c5);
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
