#pragma once

#include <QByteArrayView>
#include <QString>

// Turns 8-bit text into QString. Bytes decode as UTF-8; a byte that is not
// part of valid UTF-8 decodes as Windows-1252, so old files and Latin-1 hosts
// show right. A character cut off at the end of one block is kept and
// finished by the next block.
class TextDecoder
{
public:
    // Appends the text of bytes to strOut. An incomplete UTF-8 sequence at the
    // end is held back for the next call.
    void Decode(QByteArrayView bytes, QString& strOut);
    // Appends what is held back (as Windows-1252) and forgets it.
    void Flush(QString& strOut);
    void Reset() { m_nPending = 0; }

    // Decodes one complete text: Decode followed by Flush.
    static QString DecodeAll(QByteArrayView bytes);

private:
    const unsigned char* FinishPending(const unsigned char* p, const unsigned char* pEnd, char16_t*& pOut);
    void FlushPending(char16_t*& pOut);

    unsigned char m_pending[4] = {};
    int m_nPending = 0;
};
