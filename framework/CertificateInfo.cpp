/*
 * Turns a certificate and its verification errors into plain fields for display. From collects the
 * distinct error texts, has one helper format both names, and copies the dates and the digest;
 * bChanged stays at its default of false here.
 */
#include "framework/CertificateInfo.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslError>
#include <QStringList>

#include <functional>

namespace {

// The attributes of a name in the order the certificate gives them.
QString DistinguishedName(const QList<QByteArray>& attributes,
                          const std::function<QStringList(const QByteArray&)>& values)
{
    QStringList parts;
    for (const QByteArray& attribute : attributes) {
        // One attribute can carry several values, and each becomes its own part: OU with A and B
        // gives "OU=A, OU=B".
        for (const QString& strValue : values(attribute))
            parts.append(QString::fromLatin1(attribute) + u'=' + strValue);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString CertificateInfo::FingerprintText() const
{
    // The bytes 0A FF read "0A:FF"; a full 32-byte digest gives 95 characters.
    return QString::fromLatin1(fingerprint.toHex(':').toUpper());
}

CertificateInfo CertificateInfo::From(const QSslCertificate& certificate, const QList<QSslError>& errors)
{
    CertificateInfo info;
    QStringList reasons;
    for (const QSslError& error : errors) {
        // Different errors can share one text, which is listed once, where it first appeared.
        if (!reasons.contains(error.errorString()))
            reasons.append(error.errorString());
    }
    info.strReason = reasons.join(u'\n');
    info.strSubject = DistinguishedName(certificate.subjectInfoAttributes(), [&](const QByteArray& attribute) {
        return certificate.subjectInfo(attribute);
    });
    info.strIssuer = DistinguishedName(certificate.issuerInfoAttributes(), [&](const QByteArray& attribute) {
        return certificate.issuerInfo(attribute);
    });
    info.validFrom = certificate.effectiveDate();
    info.validUntil = certificate.expiryDate();
    info.fingerprint = Fingerprint(certificate);
    return info;
}

QByteArray CertificateInfo::Fingerprint(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256);
}
