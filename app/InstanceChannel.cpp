#include "app/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

constexpr int kHeaderBytes = 4;
constexpr char kAck = '\x06';
// A live instance answers a connect at once; this only bounds a hung one.
constexpr int kProbeTimeoutMs = 500;
// A sender that connects and then stalls must not hold its connection open.
constexpr int kPeerTimeoutMs = 5000;

// The socket file's user-only permissions are the main guard; the peer's
// credentials are checked as well, because root and a name squatted in a
// shared /tmp get past file permissions.
bool isSameUser(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t nLength = sizeof(cred);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &nLength) != 0)
        return false;
    return cred.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(descriptor), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#else
    // Windows: the pipe's access list, set by UserAccessOption, admits only this user.
    Q_UNUSED(descriptor);
    return true;
#endif
}

QString currentUser()
{
#ifdef Q_OS_UNIX
    return QString::number(::geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// The path carried by a complete frame, or an empty string when it is not a
// clean absolute path.
QString decodePath(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strPath = decoder.decode(utf8);
    if (decoder.hasError() || strPath.contains(QChar(0)) || !QDir::isAbsolutePath(strPath))
        return QString();
    return strPath;
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
    , m_pServer(new QLocalServer(this))
{
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::serverName()
{
    const QString strName = QStringLiteral("tavrin-") + currentUser();
    const QString strRuntimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (strRuntimeDir.isEmpty())
        return strName; // QLocalServer puts a bare name into the temporary directory
    return QDir(strRuntimeDir).filePath(strName);
}

bool InstanceChannel::listen()
{
    const QString strName = serverName();
    // With access options QLocalServer renames its socket over an existing
    // file, so a running instance has to be detected before listening.
    {
        QLocalSocket probe;
        probe.connectToServer(strName);
        if (probe.waitForConnected(kProbeTimeoutMs))
            return false;
    }
    QLocalServer::removeServer(strName); // what is left there belongs to a crashed instance
    return m_pServer->listen(strName);
}

bool InstanceChannel::sendToRunningInstance(const QString& strPath, int msTimeout)
{
    const QByteArray utf8 = QFileInfo(strPath).absoluteFilePath().toUtf8();
    if (utf8.size() > qsizetype(kMaxMessageBytes))
        return false;

    const QDeadlineTimer deadline(msTimeout);
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(int(deadline.remainingTime())) || !isSameUser(socket.socketDescriptor()))
        return false;

    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian(quint32(utf8.size()), frame.data());
    frame += utf8;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char chAnswer = 0;
    return socket.getChar(&chAnswer) && chAnswer == kAck;
}

void InstanceChannel::onNewConnection()
{
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection()) {
        if (!isSameUser(pSocket->socketDescriptor())) {
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        m_pending.insert(pSocket, QByteArray());
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] { onReadyRead(pSocket); });
        connect(pSocket, &QLocalSocket::disconnected, this, [this, pSocket] { drop(pSocket); });
        QTimer::singleShot(kPeerTimeoutMs, pSocket, [this, pSocket] { drop(pSocket); });
        if (pSocket->bytesAvailable() > 0)
            onReadyRead(pSocket);
    }
}

void InstanceChannel::onReadyRead(QLocalSocket* pSocket)
{
    auto it = m_pending.find(pSocket);
    if (it == m_pending.end())
        return;
    QByteArray& buffer = it.value();
    buffer += pSocket->readAll();
    if (buffer.size() < kHeaderBytes)
        return;
    const quint32 nLength = qFromBigEndian<quint32>(buffer.constData());
    if (nLength > kMaxMessageBytes || buffer.size() > kHeaderBytes + qsizetype(nLength)) {
        drop(pSocket);
        return;
    }
    if (buffer.size() < kHeaderBytes + qsizetype(nLength))
        return;

    const QString strPath = decodePath(QByteArrayView(buffer).sliced(kHeaderBytes));
    if (strPath.isEmpty()) {
        drop(pSocket);
        return;
    }
    // Acknowledge before acting: opening the file may show a message box,
    // and the sender must not time out and start a window of its own meanwhile.
    m_pending.erase(it);
    pSocket->disconnect(this);
    pSocket->write(&kAck, 1);
    pSocket->flush();
    pSocket->disconnectFromServer();
    pSocket->deleteLater();
    emit fileRequested(strPath);
}

void InstanceChannel::drop(QLocalSocket* pSocket)
{
    if (m_pending.remove(pSocket) == 0)
        return;
    pSocket->disconnect(this);
    pSocket->abort();
    pSocket->deleteLater();
}
