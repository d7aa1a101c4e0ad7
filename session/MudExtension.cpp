/*
 * Converts the advanced settings to a tagged block and back. Store writes tag, version and field
 * count, then one id and value per setting that is not default; Parse walks the same layout in the
 * same order, so the two must change together. Unusable values are skipped, but a failed read
 * rejects the whole block.
 */
#include "session/MudExtension.h"

#include "framework/Archive.h"

#include <QSet>

namespace {

constexpr QByteArrayView kTag = "TAVX";
constexpr quint8 kVersion = 1;
constexpr qsizetype kFingerprintBytes = 32;
constexpr qsizetype kMaxCharsetBytes = 64;

enum FieldId : quint8 { kSecure = 1, kCharset = 2, kTrusted = 3 };

void StoreField(Archive& ar, FieldId id, QByteArrayView value)
{
    // The enum's underlying type is quint8, so the id is exactly one byte in memory.
    ar.WriteRaw(QByteArrayView(reinterpret_cast<const char*>(&id), 1));
    ar.WriteCounted(value);
}

bool IsCharsetName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > kMaxCharsetBytes)
        return false;
    for (char ch : name) {
        // Bytes from 0x80 up fail either way: negative where char is signed, above '~' where it is
        // not.
        if (ch <= ' ' || ch > '~')
            return false;
    }
    return true;
}

} // namespace

bool MudExtension::IsDefault() const
{
    return !bSecure && strCharset.isEmpty() && listTrustedFingerprints.isEmpty();
}

void MudExtension::Store(Archive& ar) const
{
    if (IsDefault())
        return;
    // Must equal the number of fields written below: TLS on, a charset and two fingerprints give
    // 4.
    const quint32 nFields = quint32(bSecure) + quint32(!strCharset.isEmpty())
        + quint32(listTrustedFingerprints.size());
    ar.WriteRaw(kTag);
    ar.WriteRaw(QByteArrayView(reinterpret_cast<const char*>(&kVersion), 1));
    ar << nFields;
    if (bSecure)
        StoreField(ar, kSecure, "\x01");
    if (!strCharset.isEmpty())
        StoreField(ar, kCharset, strCharset.toLatin1());
    for (const QByteArray& fingerprint : listTrustedFingerprints)
        StoreField(ar, kTrusted, fingerprint);
}

std::optional<MudExtension> MudExtension::Parse(QByteArrayView data)
{
    if (!data.startsWith(kTag))
        return std::nullopt;
    Archive ar(data.sliced(kTag.size()));
    const QByteArrayView version = ar.ReadRaw(1);
    // Failed() is tested first, so version[0] is read only after a successful read.
    if (ar.Failed() || quint8(version[0]) != kVersion)
        return std::nullopt;
    quint32 nFields = 0;
    ar >> nFields;
    MudExtension settings;
    QSet<QByteArray> trusted; // each fingerprint once, however often the file has it
    // A count larger than the data ends with the data: each field takes bytes.
    for (quint32 i = 0; i < nFields && !ar.Failed(); ++i) {
        const QByteArrayView id = ar.ReadRaw(1);
        QString strText;
        QByteArray value;
        ar.ReadText(strText, value);
        if (ar.Failed())
            break;
        switch (quint8(id[0])) {
        case kSecure:
            // A repeated field overrides the earlier one; a value of another length leaves the
            // setting unchanged.
            if (value.size() == 1)
                settings.bSecure = value[0] != 0;
            break;
        case kCharset:
            if (IsCharsetName(value))
                settings.strCharset = QString::fromLatin1(value);
            break;
        case kTrusted:
            if (value.size() == kFingerprintBytes && !trusted.contains(value)) {
                trusted.insert(value);
                settings.listTrustedFingerprints.append(value);
            }
            break;
        default:
            break; // a field of a later version
        }
    }
    // A block cut short gives nothing, not even the fields read before the cut.
    if (ar.Failed())
        return std::nullopt;
    return settings;
}
