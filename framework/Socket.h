#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;

// A TCP stream socket with blocking connect and send, and notifications for
// data to read and for the connection's end.
//
// Connect and Send wait in a nested event loop that repaints windows but
// takes no user input. Notifications of any socket that come in during such
// a wait are held and delivered once the outermost wait is over, so the
// program never handles a socket event from inside a connect or a send.
class Socket : public QObject
{
    Q_OBJECT

public:
    explicit Socket(QObject* pParent = nullptr);
    ~Socket() override;

    // Makes the stream socket. False when it cannot be made.
    bool Create();
    // Connects to strHost (an IPv4 or IPv6 address, or a host name, which
    // resolves to its first IPv4 address, else its first IPv6 address) and
    // nPort. Blocks until connected or failed; a port of 0 or above 65535
    // fails, and so does a connect that has not succeeded within the connect
    // timeout. The socket can be connected again after a failure.
    bool Connect(const QString& strHost, quint32 nPort);
    // Hands all of data to the system; returns its size, or -1 on error.
    qint64 Send(QByteArrayView data);
    // Reads at most nMaxLen bytes; returns the number read (0 when nothing
    // is waiting) or -1 when the connection is gone and nothing is left.
    qint64 Receive(char* pBuffer, qint64 nMaxLen);
    qint64 BytesAvailable() const;
    bool IsConnected() const;
    // Closes the connection without a notification.
    void Close();

    // How long a connect may take, in milliseconds (20 s unless changed).
    static void SetConnectTimeout(int nMilliseconds);
    // How long a send may go without progress before it fails (20 s).
    static void SetSendTimeout(int nMilliseconds);

protected:
    // Data is waiting to be read. Reported once for new data, not again for
    // data left unread.
    virtual void OnReceive(int nErrorCode);
    // The host closed the connection, or it broke.
    virtual void OnClose(int nErrorCode);

private:
    void HandleReadyRead();
    void HandleStateChanged();
    void DispatchReceive();
    void DispatchClose();
    bool Wait(const std::function<bool()>& isDone, int nTimeout, bool bRestartOnProgress);
    static void ReleaseHeld();

    QTcpSocket* m_pSocket = nullptr;
    bool m_bWasConnected = false;
    bool m_bQuiet = false;         // our own close or abort: no notification
    bool m_bReceiveHeld = false;
    bool m_bCloseHeld = false;
    int m_nCloseError = 0;
};
