#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <functional>

// A TLS host on 127.0.0.1 for tests, with a certificate made for the test
// (makeCertificate). It records what the client that connected last sends,
// once decrypted, and can present another certificate to later clients.
class TlsHost : public QObject
{
    Q_OBJECT

public:
    struct Identity
    {
        QSslCertificate certificate;
        QSslKey key;
        bool isNull() const { return certificate.isNull() || key.isNull(); }
    };

    // Makes a key and a certificate for hostName with the openssl command, in
    // dir: self-signed, or signed by signer. A null identity on failure.
    static Identity makeCertificate(const QString& dir, const QString& name, const QString& hostName,
                                    const Identity* signer = nullptr);

    explicit TlsHost(const Identity& identity, QObject* parent = nullptr);

    quint16 port() const;
    void setIdentity(const Identity& identity);

    // Clients whose handshake has completed.
    int encryptedCount() const { return m_encryptedCount; }
    QByteArray received() const { return m_received; }
    bool waitForReceived(const QByteArray& needle, int ms = 5000);

private:
    void onEncrypted();

    QSslServer m_server;
    QPointer<QSslSocket> m_client;
    int m_encryptedCount = 0;
    QByteArray m_received;
};
