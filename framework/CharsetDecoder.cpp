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
        DecodeUtf8(bytes, strOut);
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

namespace {

// How many bytes at the end of bytes begin a UTF-8 character that the next
// bytes may finish.
qsizetype CutTail(QByteArrayView bytes)
{
    for (qsizetype k = 1; k <= 3 && k <= bytes.size(); ++k) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - k]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype nLength = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
        return nLength > k ? k : 0;
    }
    return 0;
}

} // namespace

// A character cut off at the end is held here rather than in the
// QStringDecoder's state: Qt 6.4 loses the byte after such a character when
// the stream ends there, so every call decodes complete text only.
void CharsetDecoder::DecodeUtf8(QByteArrayView bytes, QString& strOut)
{
    m_utf8Pending += bytes;
    const qsizetype nComplete = m_utf8Pending.size() - CutTail(m_utf8Pending);
    strOut += m_utf8.decode(QByteArrayView(m_utf8Pending).first(nComplete));
    m_utf8Pending.remove(0, nComplete);
}

void CharsetDecoder::FlushUtf8(QString& strOut)
{
    strOut += m_utf8.decode(m_utf8Pending);
    m_utf8Pending.clear();
}

void CharsetDecoder::Reset()
{
    m_automatic.Reset();
    m_utf8Pending.clear();
}
