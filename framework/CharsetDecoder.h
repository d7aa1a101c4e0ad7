#pragma once

#include "framework/Charset.h"
#include "framework/TextDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// Turns the bytes of a stream into text in one character set, which can
// change between two calls. Automatic is TextDecoder's reading; fixed UTF-8
// shows invalid bytes as U+FFFD; the single-byte sets read each byte alone.
// A UTF-8 character cut off at the end of one call is finished by the next.
class CharsetDecoder
{
public:
    const Charset& GetCharset() const { return m_charset; }
    // Forgets any cut character and reads in charset from now on.
    void SetCharset(const Charset& charset);

    void Decode(QByteArrayView bytes, QString& strOut);
    // Appends what is held back and forgets it.
    void Flush(QString& strOut);
    void Reset();

private:
    void DecodeUtf8(QByteArrayView bytes, QString& strOut);
    void FlushUtf8(QString& strOut);

    Charset m_charset;
    TextDecoder m_automatic;
    QStringDecoder m_utf8{ QStringDecoder::Utf8, QStringDecoder::Flag::Stateless };
    QByteArray m_utf8Pending;
};
