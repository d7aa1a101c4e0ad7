#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The character set of a session's text. Automatic reads UTF-8 and takes a
// byte that is not valid UTF-8 as Windows-1252, and writes UTF-8; the others
// are fixed sets. The single-byte sets keep 0x00-0x7F as ASCII.
class Charset
{
public:
    enum class Id : unsigned char { Automatic, Utf8, Latin1, Latin9, Windows1252, Cp437, Koi8r };

    Charset() = default;
    explicit Charset(Id id) : m_id(id) {}

    // The set of a name (any case, common aliases too); Automatic for an
    // empty name, nothing for a set we do not know.
    static std::optional<Charset> FromName(QStringView strName);
    // The set's registered name; empty for Automatic.
    QString Name() const;

    Id GetId() const { return m_id; }
    bool IsUtf8() const { return m_id == Id::Automatic || m_id == Id::Utf8; }
    // The characters of the bytes 0x80-0xFF, or null for the sets that are
    // not single-byte tables (Automatic, UTF-8, ISO-8859-1).
    const char16_t* HighTable() const;
    // The text in this set; a character the set cannot hold becomes "?".
    QByteArray Encode(QStringView text) const;

    friend bool operator==(const Charset&, const Charset&) = default;

private:
    Id m_id = Id::Automatic;
};
