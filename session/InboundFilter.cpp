#include "session/InboundFilter.h"

#include "session/TelnetCodes.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The filter is one state machine over the bytes of the stream; each state
// below says what has been seen so far. Escape sequences follow ECMA-48:
//
//   CSI    ESC '[' P* I* F    P = 0x30-0x3F (parameters), I = 0x20-0x2F
//                             (intermediates, also taken among the
//                             parameters), F = 0x40-0x7E (final byte)
//   escape ESC I* F           F = 0x30-0x7E
//   OSC    ESC ']' S* (BEL | ESC '\')    S = 0x20-0xFE (the command string)
//
// Telnet (RFC 854):
//
//   IAC IAC                   the data byte 0xFF
//   IAC (WILL|WONT|DO|DONT) option
//   IAC SB (any | IAC IAC)* IAC SE
//   IAC any other byte        a command of two bytes (GA, EOR, NOP, ...)
//
// Every telnet command becomes one CR LF; escape sequences vanish.
//
// A byte that cannot continue the sequence in progress ends it, and is then
// read afresh as if nothing came before it: a broken escape sequence never
// hides the text behind it for longer than its own bytes, and a runaway OSC
// ends at the next control byte, a line break at the latest. An IAC inside
// an escape sequence is such a byte. An IAC followed by anything but SE or
// IAC inside a subnegotiation ends the subnegotiation and counts as a
// command of its own. NUL is a fill byte: it is dropped wherever it appears
// outside a telnet command, and changes no state (so CR NUL LF is one line
// break).
//
// States: Data (text), Cr (a CR was seen, an LF would belong to it), Esc,
// EscIntermediate, Csi, Osc, OscEsc (ESC inside OSC: '\' ends the string),
// Iac, IacOption (the option byte of WILL/WONT/DO/DONT), Sub (inside SB),
// SubIac (IAC inside SB).

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kEsc = 0x1B;
using TelnetCodes::kIac;
using TelnetCodes::kSb;
using TelnetCodes::kSe;
using TelnetCodes::kWill;

constexpr std::array<bool, 256> kStopsText = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : { kNul, kLf, kCr, kEsc, kIac })
        table[c] = true;
    return table;
}();

inline void PutLineBreak(char*& pOut)
{
    *pOut++ = '\r';
    *pOut++ = '\n';
}

inline bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }

#if defined(__SSE2__)
// The bytes of v that may stop the text, as a bit mask. To find them in
// three steps it adds 1 (so IAC wraps to 0) and looks for values up to
// ESC + 1; the other C0 controls come along and the caller copies them.
inline unsigned StopMask(__m128i v)
{
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(1));
    const __m128i stops = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(char(kEsc + 1))), shifted);
    return unsigned(_mm_movemask_epi8(stops));
}
#endif

// Copies text up to the next byte that the state machine may have to see.
// The vector loops store whole chunks and then keep only the part before a
// stop byte; that never writes past the output buffer, because output is at
// most twice the input consumed and the buffer holds twice the block.
const unsigned char* CopyText(const unsigned char* p, const unsigned char* pEnd, char*& pOut)
{
#if defined(__SSE2__)
    unsigned mask = 0;
    int nChunk = 0;
    while (pEnd - p >= 32 && mask == 0) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), v0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 16), v1);
        mask = StopMask(v0) | StopMask(v1) << 16;
        nChunk = mask != 0 ? __builtin_ctz(mask) : 32;
        p += nChunk;
        pOut += nChunk;
    }
    while (pEnd - p >= 16 && mask == 0) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), v);
        mask = StopMask(v);
        nChunk = mask != 0 ? __builtin_ctz(mask) : 16;
        p += nChunk;
        pOut += nChunk;
    }
    if (mask != 0)
        return p;
#endif
    while (p != pEnd && !kStopsText[*p])
        *pOut++ = char(*p++);
    return p;
}

// Colour changes come several to a line, each a complete CSI within one
// block; they are skipped here without going through the states. Returns
// where the CSI that p (the byte after ESC) begins ends, or null when the
// bytes are anything else, or anything unusual, for the states to handle.
const unsigned char* SkipCompleteCsi(const unsigned char* p, const unsigned char* pEnd)
{
    if (p == pEnd || *p != '[')
        return nullptr;
    ++p;
    while (p != pEnd && *p >= 0x20 && *p <= 0x3F)
        ++p;
    if (p == pEnd || *p < 0x40 || *p > 0x7E)
        return nullptr;
    return p + 1;
}

} // namespace

void InboundFilter::Filter(QByteArrayView block, QByteArray& out)
{
    if (block.isEmpty())
        return;
    const qsizetype nOld = out.size();
    // No input byte makes more than two output bytes.
    out.resize(nOld + 2 * block.size());
    m_pOutBase = out.data();
    char* const pBegin = out.data() + nOld;
    char* pOut = pBegin;
    auto p = reinterpret_cast<const unsigned char*>(block.data());
    const auto pEnd = p + block.size();
    while (p != pEnd) {
        if (m_state == State::Data)
            p = FilterText(p, pEnd, pOut);
        else if (Step(*p, pOut))
            ++p;
    }
    out.resize(nOld + (pOut - pBegin));
    m_pOutBase = nullptr;
}

void InboundFilter::Reset()
{
    m_state = State::Data;
}

// The Data state: runs until the block ends or a sequence begins.
const unsigned char* InboundFilter::FilterText(const unsigned char* p, const unsigned char* pEnd, char*& pOut)
{
    while (p != pEnd) {
        p = CopyText(p, pEnd, pOut);
        if (p == pEnd)
            break;
        const unsigned char c = *p++;
        switch (c) {
        case kNul:
            break;
        case kLf:
            PutLineBreak(pOut);
            break;
        case kCr:
            PutLineBreak(pOut);
            // CR LF is by far the most common line end; take it in one go.
            if (p != pEnd && *p == kLf) {
                ++p;
                break;
            }
            m_state = State::Cr;
            return p;
        case kEsc:
            if (const unsigned char* pAfter = SkipCompleteCsi(p, pEnd)) {
                if (pAfter[-1] == 'm' && m_pStyle)
                    EndSgr(QByteArrayView(p + 1, pAfter - 1), pOut);
                p = pAfter;
                break;
            }
            m_state = State::Esc;
            return p;
        case kIac:
            m_state = State::Iac;
            return p;
        default:
            *pOut++ = char(c);
            break;
        }
    }
    return p;
}

// Takes one byte in a state other than Data. Returns false when the byte
// does not belong to the sequence in progress: the state has then changed
// and the byte must be read again.
bool InboundFilter::Step(unsigned char c, char*& pOut)
{
    switch (m_state) {
    case State::Data:
        break;
    case State::Cr:
        if (c == kNul)
            return true;
        m_state = State::Data;
        return c == kLf;
    case State::Esc:
    case State::EscIntermediate:
    case State::Csi:
    case State::Osc:
    case State::OscEsc:
        return StepEscape(c, pOut);
    case State::Iac:
    case State::IacOption:
    case State::Sub:
    case State::SubIac:
        return StepTelnet(c, pOut);
    }
    m_state = State::Data;
    return false;
}

void InboundFilter::EndSgr(QByteArrayView parameters, const char* pOut)
{
    m_pStyle->Apply(parameters, pOut - m_pOutBase);
}

bool InboundFilter::StepEscape(unsigned char c, const char* pOut)
{
    if (c == kNul)
        return true;
    switch (m_state) {
    case State::Esc:
        if (c == '[') {
            m_state = State::Csi;
            m_nCsiParameters = 0;
        } else if (c == ']')
            m_state = State::Osc;
        else if (IsIntermediate(c))
            m_state = State::EscIntermediate;
        else if (c >= 0x30 && c <= 0x7E)
            m_state = State::Data;
        else
            break;
        return true;
    case State::EscIntermediate:
        if (IsIntermediate(c))
            return true;
        if (c < 0x30 || c > 0x7E)
            break;
        m_state = State::Data;
        return true;
    case State::Csi:
        if (c >= 0x20 && c <= 0x3F) {
            if (m_nCsiParameters < SgrState::kMaxParameters)
                m_csiParameters[size_t(m_nCsiParameters)] = char(c);
            m_nCsiParameters = qMin(m_nCsiParameters + 1, SgrState::kMaxParameters + 1);
            return true;
        }
        if (c < 0x40 || c > 0x7E)
            break;
        if (c == 'm' && m_pStyle && m_nCsiParameters <= SgrState::kMaxParameters)
            EndSgr(QByteArrayView(m_csiParameters.data(), m_nCsiParameters), pOut);
        m_state = State::Data;
        return true;
    case State::Osc:
        if (c == kBel)
            m_state = State::Data;
        else if (c == kEsc)
            m_state = State::OscEsc;
        else if (c < 0x20 || c == kIac)
            break;
        return true;
    case State::OscEsc:
        if (c == '\\') {
            m_state = State::Data;
            return true;
        }
        // Not a string terminator: the ESC starts a sequence of its own.
        m_state = State::Esc;
        return false;
    default:
        break;
    }
    m_state = State::Data;
    return false;
}

bool InboundFilter::StepTelnet(unsigned char c, char*& pOut)
{
    switch (m_state) {
    case State::Iac:
        if (c == kIac) {
            *pOut++ = char(kIac);
            m_state = State::Data;
            return true;
        }
        PutLineBreak(pOut);
        if (c >= kWill)
            m_state = State::IacOption;
        else if (c == kSb)
            m_state = State::Sub;
        else
            m_state = State::Data;
        return true;
    case State::IacOption:
        m_state = State::Data;
        return true;
    case State::Sub:
        if (c == kIac)
            m_state = State::SubIac;
        return true;
    case State::SubIac:
        if (c == kSe) {
            m_state = State::Data;
        } else if (c == kIac) {
            m_state = State::Sub;
        } else {
            m_state = State::Iac;
            return false;
        }
        return true;
    default:
        break;
    }
    m_state = State::Data;
    return false;
}
