#include "framework/TextDecoder.h"

#include "framework/Charset.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Windows-1252 at 0x80-0xFF, the character set's own table: the five
// positions the code page leaves undefined keep their own value, as C1
// controls, so that no byte is lost.
const char16_t* const kCp1252High = Charset(Charset::Id::Windows1252).HighTable();

inline char16_t Cp1252(unsigned char c)
{
    return c >= 0x80 ? kCp1252High[c - 0x80] : char16_t(c);
}

// The length of the UTF-8 sequence that lead starts; 0 if it starts none
// (a continuation byte, an overlong lead C0/C1, or a lead beyond U+10FFFF).
inline int SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether c can be byte nIndex (1-3) of a sequence led by lead. The narrower
// ranges after E0, ED, F0 and F4 rule out overlong forms, surrogates and
// code points beyond U+10FFFF.
inline bool ContinuationFits(unsigned char lead, int nIndex, unsigned char c)
{
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (nIndex == 1) {
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
        else if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    }
    return c >= lo && c <= hi;
}

enum class Match { Complete, Cut, Invalid };

inline Match MatchSequence(const unsigned char* p, const unsigned char* pEnd, int& nLength)
{
    nLength = SequenceLength(*p);
    if (nLength == 0)
        return Match::Invalid;
    for (int i = 1; i < nLength; ++i) {
        if (p + i == pEnd)
            return Match::Cut;
        if (!ContinuationFits(*p, i, p[i]))
            return Match::Invalid;
    }
    return Match::Complete;
}

// Writes the character of a complete, valid sequence of nLength bytes.
inline void PutCharacter(const unsigned char* p, int nLength, char16_t*& pOut)
{
    char32_t cp = 0;
    switch (nLength) {
    case 2:
        cp = char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
        break;
    case 3:
        cp = char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        break;
    default:
        cp = char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12
            | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        break;
    }
    if (cp < 0x10000) {
        *pOut++ = char16_t(cp);
        return;
    }
    cp -= 0x10000;
    *pOut++ = char16_t(0xD800 + (cp >> 10));
    *pOut++ = char16_t(0xDC00 + (cp & 0x3FF));
}

// Widens ASCII up to the next byte with the high bit set. Whole chunks are
// stored before they are checked; only their ASCII part is kept, and the
// output buffer always has room for one unit per byte still to come.
const unsigned char* CopyAscii(const unsigned char* p, const unsigned char* pEnd, char16_t*& pOut)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (pEnd - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 8), _mm_unpackhi_epi8(v, zero));
        const unsigned mask = unsigned(_mm_movemask_epi8(v));
        if (mask != 0) {
            const int n = __builtin_ctz(mask);
            p += n;
            pOut += n;
            return p;
        }
        p += 16;
        pOut += 16;
    }
#else
    while (pEnd - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080u)
            break;
        for (int i = 0; i < 8; ++i)
            pOut[i] = p[i];
        p += 8;
        pOut += 8;
    }
#endif
    while (p != pEnd && *p < 0x80)
        *pOut++ = *p++;
    return p;
}

} // namespace

void TextDecoder::Decode(QByteArrayView bytes, QString& strOut)
{
    if (bytes.isEmpty())
        return;
    const qsizetype nOld = strOut.size();
    // No byte gives more than one UTF-16 unit (four bytes give two).
    strOut.resize(nOld + bytes.size() + m_nPending);
    char16_t* const pBegin = reinterpret_cast<char16_t*>(strOut.data()) + nOld;
    char16_t* pOut = pBegin;
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto pEnd = p + bytes.size();
    if (m_nPending > 0)
        p = FinishPending(p, pEnd, pOut);
    while (p != pEnd) {
        p = CopyAscii(p, pEnd, pOut);
        if (p == pEnd)
            break;
        int nLength = 0;
        switch (MatchSequence(p, pEnd, nLength)) {
        case Match::Complete:
            PutCharacter(p, nLength, pOut);
            p += nLength;
            break;
        case Match::Cut:
            m_nPending = int(pEnd - p);
            std::memcpy(m_pending, p, size_t(m_nPending));
            p = pEnd;
            break;
        case Match::Invalid:
            *pOut++ = Cp1252(*p++);
            break;
        }
    }
    strOut.resize(nOld + (pOut - pBegin));
}

void TextDecoder::Flush(QString& strOut)
{
    if (m_nPending == 0)
        return;
    const qsizetype nOld = strOut.size();
    strOut.resize(nOld + m_nPending);
    char16_t* pOut = reinterpret_cast<char16_t*>(strOut.data()) + nOld;
    FlushPending(pOut);
}

QString TextDecoder::DecodeAll(QByteArrayView bytes)
{
    TextDecoder decoder;
    QString str;
    decoder.Decode(bytes, str);
    decoder.Flush(str);
    return str;
}

// Continues the sequence held back from the last block. If the next byte
// does not fit, the held bytes were no character after all: they decode one
// by one, and decoding goes on at that byte.
const unsigned char* TextDecoder::FinishPending(const unsigned char* p, const unsigned char* pEnd,
                                                char16_t*& pOut)
{
    const int nLength = SequenceLength(m_pending[0]);
    while (m_nPending < nLength) {
        if (p == pEnd)
            return p;
        if (!ContinuationFits(m_pending[0], m_nPending, *p)) {
            FlushPending(pOut);
            return p;
        }
        m_pending[m_nPending++] = *p++;
    }
    PutCharacter(m_pending, nLength, pOut);
    m_nPending = 0;
    return p;
}

void TextDecoder::FlushPending(char16_t*& pOut)
{
    for (int i = 0; i < m_nPending; ++i)
        *pOut++ = Cp1252(m_pending[i]);
    m_nPending = 0;
}
