#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

class Archive;

// The advanced settings of a mud definition, kept in one block after the
// seven fields of a .mud file, where readers of the seven fields ignore it:
//
//   "TAVX"          tag, 4 bytes
//   01              version, 1 byte
//   n               number of fields, 4 bytes little-endian
//   n times:        a field id (1 byte) and its value as a counted string
//     01  TLS       one byte, nonzero = on
//     02  charset   the character set's name, in ASCII
//     03  trusted   a certificate's SHA-256 fingerprint, 32 bytes; once per
//                   kept fingerprint
//
// Only settings that differ from the default are written, so a definition
// whose advanced settings are all default has no block at all. A reader
// skips fields it does not know and values it cannot use.
class MudExtension
{
public:
    bool bSecure = false;
    QString strCharset; // empty: automatic
    QList<QByteArray> listTrustedFingerprints;

    bool IsDefault() const;
    // Appends the block, or nothing when every setting is default.
    void Store(Archive& ar) const;
    // The settings of the block that data begins with; none when data does
    // not begin with the tag, or the block does not parse.
    static std::optional<MudExtension> Parse(QByteArrayView data);
};
