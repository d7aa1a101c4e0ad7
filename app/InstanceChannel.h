#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Lets a second start of the program hand the file it was given to the
// instance that is already running for the same user, instead of opening a
// second main window.
//
// Wire format, one request per connection: a 4-byte big-endian length, then
// that many bytes of UTF-8, the absolute path of the file. The receiver
// answers with one acknowledgement byte once it has accepted the path, so the
// sender knows the file was taken and can exit. Anything else closes the
// connection without a signal.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The largest path the receiver accepts, in bytes of UTF-8.
    static constexpr quint32 kMaxMessageBytes = 64 * 1024;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts receiving. False when another instance already listens for this
    // user, or when the socket cannot be made. A socket file left behind by
    // an instance that crashed is removed and taken over.
    bool listen();

    // Hands strPath (made absolute against the current directory) to the
    // running instance. True only when an instance acknowledged it within
    // msTimeout; false at once when there is none.
    static bool sendToRunningInstance(const QString& strPath, int msTimeout = 2000);

    // The local socket name: per user, in $XDG_RUNTIME_DIR when that is set.
    static QString serverName();

signals:
    void fileRequested(const QString& absolutePath);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* pSocket);
    void drop(QLocalSocket* pSocket);

    QLocalServer* m_pServer = nullptr;
    // Bytes received so far on each open connection.
    QHash<QLocalSocket*, QByteArray> m_pending;
};
