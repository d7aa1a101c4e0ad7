#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;

// Lets a second start of the program hand the file it was given to the
// instance that is already running for the same user, instead of opening a
// second main window.
//
// Wire format, one request per connection: a 4-byte big-endian length, then
// that many bytes of UTF-8, the absolute path of the file. The receiver
// answers with one acknowledgement byte once it has accepted the path, so the
// sender knows the file was taken and can exit. Anything else closes the
// connection without a signal, and so does a sender that has not sent its
// whole request kPeerTimeoutMs after connecting.
//
// The receiver serves at most kMaxConnections senders at once; the others
// wait their turn in the socket's backlog. When accepting fails (the process
// is out of file descriptors, say) it pauses and tries again: it never stops
// listening while it runs.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The largest path the receiver accepts, in bytes of UTF-8.
    static constexpr quint32 kMaxMessageBytes = 64 * 1024;
    static constexpr int kMaxConnections = 16;
    static constexpr int kPeerTimeoutMs = 2000;
    // How long accepting pauses after it failed.
    static constexpr int kAcceptRetryMs = 100;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts receiving. False when another instance already listens for this
    // user, or when the socket cannot be made. A socket file left behind by
    // an instance that crashed is removed and taken over.
    bool listen();
    bool isListening() const;
    int connectionCount() const { return int(m_pending.size()); }

    // Hands strPath (made absolute against the current directory) to the
    // running instance. True only when an instance acknowledged it within
    // msTimeout; false at once when there is none.
    static bool sendToRunningInstance(const QString& strPath, int msTimeout = 2000);

    // The local socket name: per user, in $XDG_RUNTIME_DIR when that is set,
    // otherwise in a folder of this user's own in the temporary folder.
    static QString serverName();

signals:
    void fileRequested(const QString& absolutePath);

private:
    void acceptConnections();
    void adopt(QLocalSocket* pSocket);
    void onReadyRead(QLocalSocket* pSocket);
    void drop(QLocalSocket* pSocket);
    void updateAccepting();

#ifdef Q_OS_UNIX
    int m_nListenSocket = -1;
    QString m_strSocketPath;
    QSocketNotifier* m_pNotifier = nullptr;
    QTimer m_acceptRetry;
#else
    QLocalServer* m_pServer = nullptr;
#endif
    // Bytes received so far on each open connection.
    QHash<QLocalSocket*, QByteArray> m_pending;
};
