#include "app/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

constexpr int kHeaderBytes = 4;
constexpr char kAck = '\x06';
// A live instance answers a connect at once; this only bounds a hung one.
constexpr int kProbeTimeoutMs = 500;

// The socket file's user-only permissions are the main guard; the peer's
// credentials are checked as well, because root and a name squatted in a
// shared folder get past file permissions.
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

bool hasRuntimeDir()
{
    return !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
}

// Without a runtime folder the socket lives in a folder of this user's own
// in the shared temporary folder. A name there can be taken by anyone first,
// so the folder is used only when it is a real folder (not a link), owned
// by this user and closed to others; bCreate makes it when it is missing and
// closes one of ours that is open to others.
bool checkPrivateFolder(const QString& strFolder, bool bCreate)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(strFolder);
    if (bCreate && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool bOk = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (bOk && (info.st_mode & 077) != 0)
        bOk = bCreate && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return bOk;
#else
    Q_UNUSED(strFolder);
    Q_UNUSED(bCreate);
    return true;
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

#ifdef Q_OS_UNIX
// A listening socket at strPath that only this user can reach, or -1.
int listenAt(const QString& strPath)
{
    const QByteArray path = QFile::encodeName(strPath);
    sockaddr_un addr {};
    if (path.size() >= qsizetype(sizeof(addr.sun_path)))
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The socket file is made user-only from the start.
    const mode_t oldMask = ::umask(077);
    const bool bBound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::umask(oldMask);
    if (!bBound || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    m_acceptRetry.setSingleShot(true);
    connect(&m_acceptRetry, &QTimer::timeout, this, &InstanceChannel::acceptConnections);
#endif
}

InstanceChannel::~InstanceChannel()
{
#ifdef Q_OS_UNIX
    if (m_nListenSocket >= 0) {
        delete m_pNotifier;
        ::close(m_nListenSocket);
        ::unlink(QFile::encodeName(m_strSocketPath).constData());
    }
#endif
}

QString InstanceChannel::serverName()
{
    const QString strName = QStringLiteral("tavrin-") + currentUser();
    if (hasRuntimeDir())
        return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(strName);
#ifdef Q_OS_UNIX
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavrin-runtime-") + currentUser() + QStringLiteral("/instance"));
#else
    return strName; // a named pipe of this user's session
#endif
}

bool InstanceChannel::listen()
{
    const QString strName = serverName();
    if (!hasRuntimeDir() && !checkPrivateFolder(QFileInfo(strName).path(), true))
        return false;
    // A running instance is detected first: its socket must not be taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(strName);
        if (probe.waitForConnected(kProbeTimeoutMs))
            return false;
    }
    QLocalServer::removeServer(strName); // what is left there belongs to a crashed instance
#ifdef Q_OS_UNIX
    m_nListenSocket = listenAt(strName);
    if (m_nListenSocket < 0)
        return false;
    m_strSocketPath = strName;
    m_pNotifier = new QSocketNotifier(m_nListenSocket, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &InstanceChannel::acceptConnections);
    return true;
#else
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    m_pServer->setMaxPendingConnections(kMaxConnections);
    connect(m_pServer, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    return m_pServer->listen(strName);
#endif
}

bool InstanceChannel::isListening() const
{
#ifdef Q_OS_UNIX
    return m_nListenSocket >= 0;
#else
    return m_pServer && m_pServer->isListening();
#endif
}

bool InstanceChannel::sendToRunningInstance(const QString& strPath, int msTimeout)
{
    const QByteArray utf8 = QFileInfo(strPath).absoluteFilePath().toUtf8();
    if (utf8.size() > qsizetype(kMaxMessageBytes))
        return false;
    const QString strName = serverName();
    if (!hasRuntimeDir() && !checkPrivateFolder(QFileInfo(strName).path(), false))
        return false;

    const QDeadlineTimer deadline(msTimeout);
    QLocalSocket socket;
    socket.connectToServer(strName);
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

void InstanceChannel::acceptConnections()
{
#ifdef Q_OS_UNIX
    while (m_pending.size() < kMaxConnections) {
        const int fd = ::accept4(m_nListenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the sender waits in the backlog
            // until the next try. (Qt's own server closes for good here.)
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_acceptRetry.start(kAcceptRetryMs);
            break;
        }
        if (!isSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* pSocket = new QLocalSocket(this);
        if (!pSocket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete pSocket;
            continue;
        }
        adopt(pSocket);
    }
#else
    while (m_pending.size() < kMaxConnections) {
        QLocalSocket* pSocket = m_pServer->nextPendingConnection();
        if (!pSocket)
            break;
        if (!isSameUser(pSocket->socketDescriptor())) {
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        adopt(pSocket);
    }
#endif
    updateAccepting();
}

void InstanceChannel::updateAccepting()
{
#ifdef Q_OS_UNIX
    // Senders beyond the limit wait in the backlog until a connection ends.
    if (m_pNotifier)
        m_pNotifier->setEnabled(m_pending.size() < kMaxConnections && !m_acceptRetry.isActive());
#else
    if (m_pServer && m_pServer->hasPendingConnections() && m_pending.size() < kMaxConnections)
        QTimer::singleShot(0, this, &InstanceChannel::acceptConnections);
#endif
}

void InstanceChannel::adopt(QLocalSocket* pSocket)
{
    m_pending.insert(pSocket, QByteArray());
    connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] { onReadyRead(pSocket); });
    connect(pSocket, &QLocalSocket::disconnected, this, [this, pSocket] { drop(pSocket); });
    QTimer::singleShot(kPeerTimeoutMs, pSocket, [this, pSocket] { drop(pSocket); });
    if (pSocket->bytesAvailable() > 0)
        onReadyRead(pSocket);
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
    updateAccepting();
    emit fileRequested(strPath);
}

void InstanceChannel::drop(QLocalSocket* pSocket)
{
    if (m_pending.remove(pSocket) == 0)
        return;
    pSocket->disconnect(this);
    pSocket->abort();
    pSocket->deleteLater();
    updateAccepting();
}
