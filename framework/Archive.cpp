/*
 * Turns integers and strings into a flat little-endian byte stream and back. Writing appends to
 * m_stored; reading moves m_nPos through the caller's buffer by way of Take, which checks the
 * bounds and refuses to go on once an error is recorded. A caller can therefore make a series of
 * reads and test Failed() once at the end. Values carry no type tags, so they must be read in the
 * order and widths in which they were written.
 */
#include "framework/Archive.h"

#include "framework/TextDecoder.h"

#include <QtEndian>

Archive::Archive(QByteArrayView data)
    : m_bStoring(false)
    , m_data(data)
{
}

Archive::Archive()
    : m_bStoring(true)
{
}

Archive& Archive::operator<<(quint32 n)
{
    char bytes[4];
    qToLittleEndian(n, bytes);
    m_stored.append(bytes, 4);
    return *this;
}

Archive& Archive::operator<<(const QString& str)
{
    return WriteCounted(str.toUtf8());
}

Archive& Archive::WriteRaw(QByteArrayView bytes)
{
    m_stored.append(bytes);
    return *this;
}

Archive& Archive::WriteCounted(QByteArrayView bytes)
{
    const qint64 n = bytes.size();
    // A 254-byte string gets the prefix FE, one of 255 bytes FF FF 00. A length of 0xFFFE must
    // take the 32-bit form, because ReadLength reads that word as the wide marker.
    if (n < 0xFF) {
        m_stored.append(char(n));
    } else {
        m_stored.append(char(0xFF));
        char word[2];
        if (n < 0xFFFE) {
            qToLittleEndian(quint16(n), word);
            m_stored.append(word, 2);
        } else {
            qToLittleEndian(quint16(0xFFFF), word);
            m_stored.append(word, 2);
            *this << quint32(n);
        }
    }
    m_stored.append(bytes);
    return *this;
}

void Archive::Fail(Error error)
{
    if (m_error == Error::None)
        m_error = error;
}

bool Archive::Take(qint64 nBytes, const char*& pData)
{
    if (Failed())
        return false;
    // Comparing with what is left, instead of adding to m_nPos, cannot overflow. A refused read
    // leaves the position and pData unchanged.
    if (nBytes > m_data.size() - m_nPos) {
        Fail(Error::EndOfFile);
        return false;
    }
    pData = m_data.data() + m_nPos;
    m_nPos += nBytes;
    return true;
}

quint8 Archive::ReadByte()
{
    const char* p = nullptr;
    return Take(1, p) ? quint8(*p) : 0;
}

quint16 Archive::ReadWord()
{
    const char* p = nullptr;
    return Take(2, p) ? qFromLittleEndian<quint16>(p) : 0;
}

quint32 Archive::ReadDword()
{
    const char* p = nullptr;
    return Take(4, p) ? qFromLittleEndian<quint32>(p) : 0;
}

Archive& Archive::operator>>(quint32& n)
{
    n = ReadDword();
    return *this;
}

Archive& Archive::operator>>(qint32& n)
{
    n = qint32(ReadDword());
    return *this;
}

// The length of a string, in its plain form, or after the wide marker.
qint64 Archive::ReadLength(bool& bWide)
{
    const quint8 nByte = ReadByte();
    if (nByte < 0xFF)
        return nByte;
    const quint16 nWord = ReadWord();
    if (nWord == 0xFFFE) {
        if (bWide) {
            // A second wide marker where a length belongs has no reading.
            Fail(Error::BadFormat);
            return 0;
        }
        bWide = true;
        // FF FE FF 03 gives 3 characters, hence 6 bytes; bWide, now set, stops a second recursion.
        return ReadLength(bWide);
    }
    if (nWord < 0xFFFF)
        return nWord;
    return ReadDword();
}

QByteArrayView Archive::ReadRaw(qint64 nBytes)
{
    // A negative count would pass the bounds check in Take and move the position backwards.
    if (nBytes < 0) {
        Fail(Error::BadFormat);
        return {};
    }
    const char* p = nullptr;
    return Take(nBytes, p) ? QByteArrayView(p, nBytes) : QByteArrayView();
}

Archive& Archive::operator>>(QString& str)
{
    QByteArray bytes;
    return ReadText(str, bytes);
}

Archive& Archive::ReadText(QString& str, QByteArray& bytes)
{
    str.clear();
    bytes.clear();
    bool bWide = false;
    const qint64 nLength = ReadLength(bWide);
    // The bounds are checked before anything is allocated, so a length that
    // runs past the end of the data costs nothing.
    const char* p = nullptr;
    // When ReadLength fails it returns 0, which Take still refuses because the error is recorded.
    if (!Take(bWide ? nLength * 2 : nLength, p))
        return *this;
    if (bWide) {
        str.resize(nLength);
        for (qint64 i = 0; i < nLength; ++i)
            str[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
        bytes = str.toUtf8();
    } else {
        bytes = QByteArray(p, nLength);
        str = TextDecoder::DecodeAll(bytes);
    }
    return *this;
}
