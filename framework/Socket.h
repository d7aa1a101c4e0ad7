#pragma once

#include "framework/CertificateInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSslError;
class QSslSocket;
class QTcpSocket;

// A TCP stream socket, plain or TLS, with blocking connect and send, and
// notifications for data to read and for the connection's end.
//
// Connect and Send wait in a nested event loop that repaints windows but
// takes no user input. During such a wait every socket goes on reading what
// its host sends, into a buffer of its own (up to 16 MiB), so that a host
// that is itself blocked writing to us can go on and read what we send, and
// nothing received is lost if the connection breaks meanwhile. The
// notifications of every socket that come in during the wait (data to read,
// the connection's end) are held and delivered once the outermost wait is
// over, so the program never handles a socket event from inside a connect
// or a send.
//
// What is sent goes into a queue that the socket hands to the system as the
// host reads, in order. A send waits until its bytes are handed over, but at
// most the send timeout from its start; what is left then goes on leaving in
// the background, ahead of anything sent later. At most 64 MiB may wait.
class Socket : public QObject
{
    Q_OBJECT

public:
    // Send's result when the data would make the queue pass its limit:
    // nothing of it was queued.
    static constexpr qint64 kSendRefused = -2;

    explicit Socket(QObject* pParent = nullptr);
    ~Socket() override;

    // Makes the stream socket; with bSecure, one that speaks TLS. False when
    // it cannot be made (TLS also needs the system's TLS library).
    bool Create(bool bSecure = false);
    // Connects to strHost (an IPv4 or IPv6 address, or a host name, which
    // resolves to its first IPv4 address, else its first IPv6 address) and
    // nPort. Blocks until connected or failed; a port of 0 or above 65535
    // fails, and so does a connect that has not succeeded within the connect
    // timeout. The socket can be connected again after a failure.
    //
    // A TLS connect includes the handshake. The host's certificate must be
    // valid for strHost and verify against the system's trusted
    // certificates, or be one of the trusted fingerprints; otherwise the
    // connect fails and UntrustedCertificate() describes it.
    bool Connect(const QString& strHost, quint32 nPort);
    // SHA-256 digests of certificates that are trusted whatever their
    // verification says.
    void SetTrustedFingerprints(const QList<QByteArray>& listFingerprints);
    // The certificate that made the last connect fail, if that is why it failed.
    const std::optional<CertificateInfo>& UntrustedCertificate() const { return m_untrusted; }
    // Queues all of data and waits as described above. Returns its size once
    // it is queued (whether or not all of it left within the wait), -1 when
    // the connection is gone, or kSendRefused.
    qint64 Send(QByteArrayView data);
    // Queues all of data behind what is already queued, without waiting;
    // the same results as Send. For short answers to the host, which must
    // not wait behind a long paste.
    qint64 Queue(QByteArrayView data);
    // The bytes sent but not yet handed to the system.
    qint64 QueuedBytes() const;
    // Reads at most nMaxLen bytes; returns the number read (0 when nothing
    // is waiting) or -1 when the connection is gone and nothing is left.
    qint64 Receive(char* pBuffer, qint64 nMaxLen);
    qint64 BytesAvailable() const;
    bool IsConnected() const;
    // Connected, over TLS.
    bool IsSecure() const;
    // Closes the connection at once, without a notification; what is still
    // queued is dropped.
    void Close();
    // Asks for one more receive notification, from the event loop (held
    // like any other during a wait), for data left unread.
    void PostReceive();

    // How long a connect may take, in milliseconds (20 s unless changed).
    static void SetConnectTimeout(int nMilliseconds);
    // How long a send may wait, from its start (20 s).
    static void SetSendTimeout(int nMilliseconds);
    // How many bytes may wait to be sent (64 MiB).
    static void SetSendQueueLimit(qint64 nBytes);

protected:
    // Data is waiting to be read. Reported once for new data, not again for
    // data left unread.
    virtual void OnReceive(int nErrorCode);
    // The host closed the connection, or it broke.
    virtual void OnClose(int nErrorCode);

private:
    void HandleReadyRead();
    void HandleStateChanged();
    void HandleError();
    void HandleSslErrors(const QList<QSslError>& errors);
    void DispatchReceive();
    void DispatchClose();
    void Hold();
    void TakeIntoInbox(qint64 nLimit);
    qint64 InboxSize() const { return m_inbox.size() - m_nInboxRead; }
    bool Wait(const std::function<bool()>& isDone, int nTimeout);
    static void ReleaseHeld();

    QTcpSocket* m_pSocket = nullptr;
    QSslSocket* m_pSecure = nullptr;   // m_pSocket, when it speaks TLS
    QList<QByteArray> m_listTrusted;
    std::optional<CertificateInfo> m_untrusted;
    // What was read off the socket during a wait, or saved from it as it
    // broke; read before anything the socket still holds.
    QByteArray m_inbox;
    qsizetype m_nInboxRead = 0;
    bool m_bWasConnected = false;
    bool m_bQuiet = false;         // our own close or abort: no notification
    bool m_bReceiveHeld = false;
    bool m_bCloseHeld = false;
    bool m_bReceivePosted = false;
    int m_nCloseError = 0;
};
