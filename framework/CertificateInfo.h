#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QSslCertificate;
class QSslError;

// What the user is shown of a host's certificate that could not be verified.
struct CertificateInfo
{
    QString strReason;        // why it could not be verified, one reason a line
    QString strSubject;       // "CN=..., O=..."
    QString strIssuer;
    QDateTime validFrom;
    QDateTime validUntil;
    QByteArray fingerprint;   // SHA-256 digest of the certificate
    // The definition trusts other certificates, but not this one.
    bool bChanged = false;

    // The fingerprint as colon-separated pairs of hex digits.
    QString FingerprintText() const;

    static CertificateInfo From(const QSslCertificate& certificate, const QList<QSslError>& errors);
    static QByteArray Fingerprint(const QSslCertificate& certificate);
};
