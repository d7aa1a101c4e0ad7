#include "framework/CharsetDecoder.h"

void CharsetDecoder::SetCharset(const Charset& charset)
{
    m_charset = charset;
    Reset();
}

void CharsetDecoder::Decode(QByteArrayView bytes, QString& strOut)
{
    switch (m_charset.GetId()) {
    case Charset::Id::Automatic:
        m_automatic.Decode(bytes, strOut);
        return;
    case Charset::Id::Utf8:
        strOut += m_utf8.decode(bytes);
        return;
    case Charset::Id::Latin1:
        strOut += QLatin1StringView(bytes.data(), bytes.size());
        return;
    default:
        break;
    }
    const char16_t* pHigh = m_charset.HighTable();
    const qsizetype nOld = strOut.size();
    strOut.resize(nOld + bytes.size());
    char16_t* pOut = reinterpret_cast<char16_t*>(strOut.data()) + nOld;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *pOut++ = b < 0x80 ? char16_t(b) : pHigh[b - 0x80];
    }
}

void CharsetDecoder::Flush(QString& strOut)
{
    if (m_charset.GetId() == Charset::Id::Automatic)
        m_automatic.Flush(strOut);
    else if (m_charset.GetId() == Charset::Id::Utf8)
        FlushUtf8(strOut);
}

// QStringDecoder has no call that ends a stream; a plain byte after a cut
// character ends it just as well, and is then taken off again.
void CharsetDecoder::FlushUtf8(QString& strOut)
{
    QString strRest = m_utf8.decode(QByteArrayView("A", 1));
    strRest.chop(1);
    strOut += strRest;
    m_utf8.resetState();
}

void CharsetDecoder::Reset()
{
    m_automatic.Reset();
    m_utf8.resetState();
}
