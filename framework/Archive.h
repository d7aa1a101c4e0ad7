#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// The binary form of a document: numbers as little-endian integers and strings
// as counted bytes. An archive either loads from a byte buffer or stores into
// one. A load that runs past the end of the data, or meets a form it cannot
// read, fails: the archive remembers the first failure, and every later read
// yields zero or an empty string.
class Archive
{
public:
    enum class Error { None, EndOfFile, BadFormat };

    // An archive that loads from data (not copied: it must outlive the archive).
    explicit Archive(QByteArrayView data);
    // An archive that stores into its own buffer.
    Archive();

    bool IsStoring() const { return m_bStoring; }
    bool IsLoading() const { return !m_bStoring; }
    Error GetError() const { return m_error; }
    bool Failed() const { return m_error != Error::None; }
    // What has been stored so far.
    const QByteArray& Data() const { return m_stored; }

    Archive& operator<<(quint32 n);
    Archive& operator<<(qint32 n) { return *this << quint32(n); }
    // Text is written as UTF-8 behind a length prefix: one byte below 0xFF,
    // else 0xFF and a 16-bit length below 0xFFFE, else 0xFF 0xFFFF and a
    // 32-bit length.
    Archive& operator<<(const QString& str);
    // Bytes behind the same length prefix, as they are.
    Archive& WriteCounted(QByteArrayView bytes);
    // Bytes with no prefix.
    Archive& WriteRaw(QByteArrayView bytes);

    Archive& operator>>(quint32& n);
    Archive& operator>>(qint32& n);
    // Also reads the wide form: 0xFF 0xFFFE, a length in characters in one of
    // the plain forms, then that many UTF-16LE characters.
    Archive& operator>>(QString& str);
    // Reads a string as >> does, and also gives the bytes it was read from
    // (for the wide form, its text as UTF-8, the form it is written back in).
    Archive& ReadText(QString& str, QByteArray& bytes);
    // The next nBytes bytes, with no prefix; empty when fewer remain (a
    // failure, as for any read past the end).
    QByteArrayView ReadRaw(qint64 nBytes);
    // What a loading archive has not read yet.
    QByteArrayView Remaining() const { return m_data.sliced(qMin(m_nPos, m_data.size())); }

private:
    void Fail(Error error);
    bool Take(qint64 nBytes, const char*& pData);
    quint8 ReadByte();
    quint16 ReadWord();
    quint32 ReadDword();
    qint64 ReadLength(bool& bWide);

    bool m_bStoring;
    QByteArrayView m_data;
    qint64 m_nPos = 0;
    QByteArray m_stored;
    Error m_error = Error::None;
};
