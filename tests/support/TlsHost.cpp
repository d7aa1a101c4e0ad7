/*
 * Makes short-lived certificates with the openssl command and serves TLS on a loopback port with
 * one of them. Each accepted socket becomes the current client when its handshake starts;
 * decrypted bytes from it are appended to one record that runs on across clients. The event loop
 * drives handshakes and reads, and waitForReceived() spins it.
 */
#include "tests/support/TlsHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTest>

namespace {

bool RunOpenSsl(const QString& dir, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() also returns false when openssl could not be started, so a missing program
    // ends here too.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        qWarning("TlsHost: openssl %s failed: %s", qPrintable(arguments.join(u' ')),
                 openssl.readAll().constData());
        return false;
    }
    return true;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which parse to a null certificate or key, so the
    // caller's Identity reports isNull().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every file made here is named after name, so certificates sharing a dir need different names or
// the later one overwrites the earlier. With name "a" the results are a.key and a.pem.
TlsHost::Identity TlsHost::makeCertificate(const QString& dir, const QString& name, const QString& hostName,
                                           const Identity* signer)
{
    // Relative names do for openssl because it runs inside dir; the Qt side has to join them with
    // dir itself.
    const QString keyFile = name + QStringLiteral(".key");
    const QString certFile = name + QStringLiteral(".pem");
    const QString subject = QStringLiteral("/CN=%1/O=Tavrin tests").arg(hostName);
    // -nodes leaves the key unencrypted, so it can be loaded below without a passphrase.
    const QStringList newKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                                QStringLiteral("-keyout"), keyFile, QStringLiteral("-subj"), subject};
    bool made = false;
    if (!signer) {
        made = RunOpenSsl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey
                                   + QStringList{QStringLiteral("-days"), QStringLiteral("2"),
                                                 QStringLiteral("-addext"),
                                                 QStringLiteral("subjectAltName=DNS:") + hostName,
                                                 QStringLiteral("-out"), certFile});
    } else {
        // openssl takes the signer from files, so the identity held in memory is written out as
        // PEM first.
        const QString signerCert = name + QStringLiteral("-signer.pem");
        const QString signerKey = name + QStringLiteral("-signer.key");
        const QString extensions = name + QStringLiteral(".ext");
        QFile certOut(QDir(dir).filePath(signerCert));
        QFile keyOut(QDir(dir).filePath(signerKey));
        QFile extOut(QDir(dir).filePath(extensions));
        if (!certOut.open(QIODevice::WriteOnly) || !keyOut.open(QIODevice::WriteOnly)
            || !extOut.open(QIODevice::WriteOnly))
            return Identity();
        certOut.write(signer->certificate.toPem());
        keyOut.write(signer->key.toPem());
        // Signing a request does not carry its extensions over by default, so the host name goes
        // in through this file at the signing step.
        extOut.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:"
                     + hostName.toUtf8() + '\n');
        // Closing flushes the buffered writes; openssl would otherwise find empty or partial
        // files.
        certOut.close();
        keyOut.close();
        extOut.close();
        made = RunOpenSsl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-new")} + newKey
                                   + QStringList{QStringLiteral("-out"), name + QStringLiteral(".csr")})
            && RunOpenSsl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                name + QStringLiteral(".csr"), QStringLiteral("-CA"), signerCert,
                                QStringLiteral("-CAkey"), signerKey, QStringLiteral("-CAcreateserial"),
                                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                                extensions, QStringLiteral("-out"), certFile});
    }
    if (!made)
        return Identity();
    Identity identity;
    identity.certificate = QSslCertificate(ReadFile(QDir(dir).filePath(certFile)), QSsl::Pem);
    // The algorithm given here has to match the "ec" key asked for in newKey.
    identity.key = QSslKey(ReadFile(QDir(dir).filePath(keyFile)), QSsl::Ec, QSsl::Pem);
    return identity;
}

TlsHost::TlsHost(const Identity& identity, QObject* parent)
    : QObject(parent)
{
    setIdentity(identity);
    // This signal comes before the handshake completes, early enough to catch the socket's
    // encrypted signal.
    connect(&m_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket* socket) {
        m_client = socket;
        connect(socket, &QSslSocket::encrypted, this, &TlsHost::onEncrypted);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            // Once a newer client has taken over, an older one's bytes are left out of the record.
            if (socket == m_client)
                m_received += socket->readAll();
        });
    });
    // Accepted connections are taken as they come, so the server never
    // stops accepting.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Dropping the returned pointers loses nothing: the sockets are children of the server and
        // live on.
        while (m_server.nextPendingConnection()) {
        }
    });
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning("TlsHost: cannot listen: %s", qPrintable(m_server.errorString()));
}

// The port the system chose, as listen() was given 0; it is 0 if listening failed.
quint16 TlsHost::port() const
{
    return m_server.serverPort();
}

void TlsHost::setIdentity(const Identity& identity)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.key);
    // The client is not asked for a certificate of its own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
}

bool TlsHost::waitForReceived(const QByteArray& needle, int ms)
{
    // Searches the whole record, so a needle that arrives in pieces is found, and one already
    // received returns at once.
    return QTest::qWaitFor([&] { return m_received.contains(needle); }, ms);
}

void TlsHost::onEncrypted()
{
    ++m_encryptedCount;
}
