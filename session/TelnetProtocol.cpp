#include "session/TelnetProtocol.h"

#include "session/TelnetCodes.h"

#include <cstring>

// The grammar read here is the inbound filter's, so that both always agree
// on where a command is:
//
//   IAC IAC                   a data byte
//   IAC (WILL|WONT|DO|DONT) option
//   IAC SB (any | IAC IAC)* IAC SE    (an IAC and any other byte inside
//                             ends the subnegotiation unread and starts a
//                             command of its own)
//   IAC any other byte        a command of two bytes
//
// Negotiation follows RFC 1143: an answer only where the option's state
// changes, so no request is answered twice and no exchange can loop.

namespace {

using namespace TelnetCodes;

constexpr unsigned char kEcho = 1;
constexpr unsigned char kSga = 3;
constexpr unsigned char kTtype = 24;
constexpr unsigned char kEor = 25;
constexpr unsigned char kNaws = 31;
constexpr unsigned char kCharset = 42;
constexpr unsigned char kMccp2 = 86;

// Subnegotiation codes of TTYPE (RFC 1091) and CHARSET (RFC 2066).
constexpr unsigned char kTtypeIs = 0;
constexpr unsigned char kTtypeSend = 1;
constexpr unsigned char kCharsetRequest = 1;
constexpr unsigned char kCharsetAccepted = 2;
constexpr unsigned char kCharsetRejected = 3;

// Longer subnegotiations are skipped unread; none we read comes near.
constexpr qsizetype kMaxSub = 4096;

// The options we support, and on whose side: the host's (it does them,
// we agree with DO) or ours (we do them, we agree with WILL).
struct Support {
    bool bHost = false;
    bool bOurs = false;
};

constexpr std::array<Support, 256> kSupport = [] {
    std::array<Support, 256> table{};
    table[kEcho] = { true, false };
    table[kSga] = { true, false };
    table[kEor] = { true, false };
    table[kMccp2] = { true, false };
    table[kTtype] = { false, true };
    table[kNaws] = { false, true };
    table[kCharset] = { true, true };
    return table;
}();

// Terminal type flags (MTTS): ANSI, UTF-8, 256 colours, true colour, TLS.
constexpr int kMttsAnsi = 1;
constexpr int kMttsUtf8 = 4;
constexpr int kMtts256Colours = 8;
constexpr int kMttsTrueColour = 256;
constexpr int kMttsTls = 2048;

} // namespace

void TelnetProtocol::Start(const Charset& charset, bool bSecure, int nColumns, int nRows)
{
    *this = TelnetProtocol();
    m_charset = m_fixedCharset = charset;
    m_bSecure = bSecure;
    m_nColumns = nColumns;
    m_nRows = nRows;
}

bool TelnetProtocol::IsHostEchoing() const
{
    return m_bHostOn[kEcho];
}

QByteArray TelnetProtocol::TakeReplies()
{
    return std::exchange(m_replies, QByteArray());
}

TelnetProtocol::Event TelnetProtocol::Feed(QByteArrayView bytes, qsizetype& nRead)
{
    const char* const pBegin = bytes.data();
    const char* const pEnd = pBegin + bytes.size();
    const char* p = pBegin;
    while (p != pEnd) {
        if (m_state == State::Data) {
            // Text is most of the stream: jump to the next IAC.
            p = static_cast<const char*>(std::memchr(p, char(kIac), size_t(pEnd - p)));
            if (!p) {
                p = pEnd;
                break;
            }
        }
        const Event event = Step(static_cast<unsigned char>(*p++));
        if (event != Event::None) {
            nRead = p - pBegin;
            return event;
        }
    }
    nRead = p - pBegin;
    return Event::None;
}

TelnetProtocol::Event TelnetProtocol::Step(unsigned char c)
{
    switch (m_state) {
    case State::Data:
        if (c == kIac)
            m_state = State::Iac;
        break;
    case State::Iac:
        if (c == kIac) {
            m_state = State::Data; // IAC IAC: the data byte 255
        } else if (c >= kWill) {
            m_nVerb = c;
            m_state = State::Option;
        } else if (c == kSb) {
            m_sub.clear();
            m_bSubTooLong = false;
            m_state = State::Sub;
        } else {
            // GA, EOR, NOP and the rest need no answer.
            m_state = State::Data;
        }
        break;
    case State::Option:
        m_state = State::Data;
        Negotiate(m_nVerb, c);
        break;
    case State::Sub:
        if (c == kIac)
            m_state = State::SubIac;
        else if (m_sub.size() < kMaxSub)
            m_sub.append(char(c));
        else
            m_bSubTooLong = true;
        break;
    case State::SubIac:
        if (c == kSe) {
            m_state = State::Data;
            return m_bSubTooLong ? Event::None : Subnegotiate();
        }
        if (c == kIac) {
            m_state = State::Sub;
            if (m_sub.size() < kMaxSub)
                m_sub.append(char(kIac));
            else
                m_bSubTooLong = true;
            break;
        }
        m_state = State::Iac;
        return Step(c);
    }
    return Event::None;
}

// One received WILL, WONT, DO or DONT. The host's WILL/WONT are about its
// side of the option, DO/DONT about ours.
void TelnetProtocol::Negotiate(unsigned char nVerb, unsigned char nOption)
{
    const bool bHostSide = nVerb == kWill || nVerb == kWont;
    const bool bWanted = nVerb == kWill || nVerb == kDo;
    bool& bOn = bHostSide ? m_bHostOn[nOption] : m_bOursOn[nOption];
    bool& bRefused = bHostSide ? m_bHostRefused[nOption] : m_bOursRefused[nOption];
    // Nothing changes: no answer. A refusal is not repeated either, so a
    // host that asks again and again cannot keep us answering.
    if (bOn == bWanted || (bWanted && bRefused))
        return;
    if (bWanted && !(bHostSide ? kSupport[nOption].bHost : kSupport[nOption].bOurs)) {
        bRefused = true;
        Reply({ kIac, bHostSide ? kDont : kWont, nOption });
        return;
    }
    bOn = bWanted;
    if (bHostSide)
        Reply({ kIac, bOn ? kDo : kDont, nOption });
    else
        Reply({ kIac, bOn ? kWill : kWont, nOption });
    if (!bHostSide && nOption == kNaws && bOn)
        SendWindowSize();
    if (!bHostSide && nOption == kTtype && !bOn)
        m_nTerminalTypesSent = 0;
}

TelnetProtocol::Event TelnetProtocol::Subnegotiate()
{
    if (m_sub.isEmpty())
        return Event::None;
    const auto nOption = static_cast<unsigned char>(m_sub[0]);
    const unsigned char nCode = m_sub.size() > 1 ? static_cast<unsigned char>(m_sub[1]) : 0;
    switch (nOption) {
    case kMccp2:
        return m_bHostOn[kMccp2] ? Event::CompressionStarts : Event::UnaskedCompression;
    case kTtype:
        if (m_bOursOn[kTtype] && m_sub.size() == 2 && nCode == kTtypeSend)
            AnswerTerminalType();
        return Event::None;
    case kCharset:
        if ((m_bHostOn[kCharset] || m_bOursOn[kCharset]) && m_sub.size() > 1 && nCode == kCharsetRequest)
            return AnswerCharset();
        return Event::None;
    default:
        return Event::None;
    }
}

// The name first, then a wider type, then the terminal's flags from then on
// (MTTS), so a host that asks until the answer repeats learns all three.
void TelnetProtocol::AnswerTerminalType()
{
    QByteArray name;
    if (m_nTerminalTypesSent == 0) {
        name = "TAVRIN";
    } else if (m_nTerminalTypesSent == 1) {
        name = "XTERM-256COLOR";
    } else {
        const int nFlags = kMttsAnsi | (m_charset.IsUtf8() ? kMttsUtf8 : 0) | kMtts256Colours
            | kMttsTrueColour | (m_bSecure ? kMttsTls : 0);
        name = "MTTS " + QByteArray::number(nFlags);
    }
    m_nTerminalTypesSent = qMin(m_nTerminalTypesSent + 1, 2);
    Reply({ kIac, kSb, kTtype, kTtypeIs });
    ReplyQuoted(name);
    Reply({ kIac, kSe });
}

// REQUEST [ "[TTABLE]" version ] separator name (separator name)*
TelnetProtocol::Event TelnetProtocol::AnswerCharset()
{
    QByteArrayView list = QByteArrayView(m_sub).sliced(2);
    if (list.startsWith("[TTABLE]"))
        list = list.size() > 9 ? list.sliced(9) : QByteArrayView();
    QList<QByteArray> names;
    if (!list.isEmpty())
        names = list.sliced(1).toByteArray().split(list[0]);
    const qsizetype nChosen = ChooseCharset(names);
    if (nChosen < 0) {
        Reply({ kIac, kSb, kCharset, kCharsetRejected, kIac, kSe });
        return Event::None;
    }
    Reply({ kIac, kSb, kCharset, kCharsetAccepted });
    ReplyQuoted(names[nChosen]);
    Reply({ kIac, kSe });
    m_charset = *Charset::FromName(QString::fromLatin1(names[nChosen]));
    return Event::CharsetChanged;
}

// With the definition's set fixed, only that set is taken; otherwise UTF-8
// comes first, then the first listed set we can read. -1: none.
qsizetype TelnetProtocol::ChooseCharset(const QList<QByteArray>& names) const
{
    const bool bFixed = m_fixedCharset.GetId() != Charset::Id::Automatic;
    qsizetype nFirstKnown = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<Charset> charset
            = names[i].isEmpty() ? std::nullopt : Charset::FromName(QString::fromLatin1(names[i]));
        if (!charset)
            continue;
        if (bFixed ? *charset == m_fixedCharset : charset->GetId() == Charset::Id::Utf8)
            return i;
        if (nFirstKnown < 0)
            nFirstKnown = i;
    }
    return bFixed ? -1 : nFirstKnown;
}

void TelnetProtocol::SetWindowSize(int nColumns, int nRows)
{
    if (nColumns == m_nColumns && nRows == m_nRows)
        return;
    m_nColumns = nColumns;
    m_nRows = nRows;
    if (m_bOursOn[kNaws])
        SendWindowSize();
}

// IAC SB NAWS width height IAC SE, each a 16-bit number, high byte first.
void TelnetProtocol::SendWindowSize()
{
    const auto nWidth = quint16(qBound(1, m_nColumns, 0xFFFF));
    const auto nHeight = quint16(qBound(1, m_nRows, 0xFFFF));
    const char size[4] = { char(nWidth >> 8), char(nWidth & 0xFF), char(nHeight >> 8), char(nHeight & 0xFF) };
    Reply({ kIac, kSb, kNaws });
    ReplyQuoted(QByteArrayView(size, 4));
    Reply({ kIac, kSe });
}

void TelnetProtocol::Reply(std::initializer_list<unsigned char> bytes)
{
    for (const unsigned char c : bytes)
        m_replies.append(char(c));
}

// Data inside a subnegotiation: a 255 byte goes out doubled.
void TelnetProtocol::ReplyQuoted(QByteArrayView bytes)
{
    for (const char c : bytes) {
        m_replies.append(c);
        if (static_cast<unsigned char>(c) == kIac)
            m_replies.append(c);
    }
}
