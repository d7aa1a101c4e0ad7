#include "session/SgrState.h"

#include <algorithm>
#include <utility>

// An SGR's parameters are numbers separated by ';'; a parameter can carry
// sub-parameters after ':' (ITU T.416 and xterm: 38:2::r:g:b, 4:3). An
// empty number is 0. The extended colours also come in the older form
// with ';' (38;5;n, 38;2;r;g;b), where the numbers after 38 are parameters
// of their own that 38 uses up. A parameter we do not know is skipped;
// the others of the sequence still apply.

namespace {

constexpr int kMaxNumber = 0xFFFF;

quint32 Ansi(int n) { return TextStyle::kAnsi | quint32(n); }

} // namespace

int SgrState::Parse(QByteArrayView parameters, Value* values) const
{
    int nCount = 0;
    Value current{ -1, false };
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            current.n = std::min(kMaxNumber, std::max(current.n, 0) * 10 + (c - '0'));
        } else if (c == ';' || c == ':') {
            if (nCount < kMaxValues)
                values[nCount++] = current;
            current = Value{ -1, c == ':' };
        } else {
            // A private marker or an intermediate byte: not an SGR.
            return -1;
        }
    }
    if (nCount < kMaxValues)
        values[nCount++] = current;
    return nCount;
}

void SgrState::Apply(QByteArrayView parameters, qsizetype nOffset)
{
    if (parameters.size() > kMaxParameters)
        return;
    Value values[kMaxValues];
    const int nCount = Parse(parameters, values);
    if (nCount < 0)
        return;
    const TextStyle old = m_style;
    for (int i = 0; i < nCount;)
        i = ApplyOne(values, i, nCount);
    Set(TextStyle::Bold, m_bBold || m_bBlink);
    if (m_style == old)
        return;
    if (m_changes.isEmpty() || m_changes.last().nOffset != nOffset) {
        m_changes.append({ nOffset, m_style });
        return;
    }
    // Several SGRs in a row make one change, or none if they undo each other.
    const TextStyle& before = m_changes.size() > 1 ? m_changes[m_changes.size() - 2].style : m_styleTaken;
    if (before == m_style)
        m_changes.removeLast();
    else
        m_changes.last().style = m_style;
}

// Applies the parameter at i with its sub-parameters; returns the index of
// the next parameter.
int SgrState::ApplyOne(const Value* values, int i, int nCount)
{
    int nEnd = i + 1; // past the sub-parameters
    while (nEnd < nCount && values[nEnd].bSub)
        ++nEnd;
    if (values[i].bSub)
        return nEnd;
    const int n = std::max(values[i].n, 0);
    const bool bHasSub = nEnd > i + 1;
    switch (n) {
    case 0:
        m_style = TextStyle();
        m_bBold = m_bBlink = false;
        break;
    case 1: m_bBold = true; break;
    case 2: Set(TextStyle::Faint, true); break;
    case 3: Set(TextStyle::Italic, true); break;
    case 4: {
        const int nForm = bHasSub ? std::max(values[i + 1].n, 0) : 1;
        if (nForm > 5)
            break;
        Set(TextStyle::Underline, nForm != 0);
        m_style.nUnderlineStyle = quint8(nForm);
        break;
    }
    case 5:
    case 6: m_bBlink = true; break;
    case 7: Set(TextStyle::Reverse, true); break;
    case 8: Set(TextStyle::Conceal, true); break;
    case 9: Set(TextStyle::Strike, true); break;
    case 22:
        m_bBold = false;
        Set(TextStyle::Faint, false);
        break;
    case 23: Set(TextStyle::Italic, false); break;
    case 24:
        Set(TextStyle::Underline, false);
        m_style.nUnderlineStyle = 0;
        break;
    case 25: m_bBlink = false; break;
    case 27: Set(TextStyle::Reverse, false); break;
    case 28: Set(TextStyle::Conceal, false); break;
    case 29: Set(TextStyle::Strike, false); break;
    case 39: m_style.nForeground = TextStyle::kDefault; break;
    case 49: m_style.nBackground = TextStyle::kDefault; break;
    case 38:
    case 48:
    case 58: { // 58: the underline colour, not shown, but its numbers are used up
        quint32 color = 0;
        int nNext = nEnd;
        const bool bValid = ExtendedColor(values, i, nEnd, nCount, color, nNext);
        if (bValid && n == 38)
            m_style.nForeground = color;
        else if (bValid && n == 48)
            m_style.nBackground = color;
        return nNext;
    }
    default:
        if (n >= 30 && n <= 37)
            m_style.nForeground = Ansi(n - 30);
        else if (n >= 90 && n <= 97)
            m_style.nForeground = Ansi(n - 90 + 8);
        else if (n >= 40 && n <= 47)
            m_style.nBackground = Ansi(n - 40);
        else if (n >= 100 && n <= 107)
            m_style.nBackground = Ansi(n - 100 + 8);
        break;
    }
    return nEnd;
}

// The colour of 38/48/58 at i, either from its sub-parameters (i+1 to nEnd)
// or from the parameters after it; nNext is the parameter after all it used.
bool SgrState::ExtendedColor(const Value* values, int i, int nEnd, int nCount, quint32& color, int& nNext)
{
    const Value* pArgs = values + i + 1;
    int nArgs = nEnd - i - 1;
    const bool bColon = nArgs > 0;
    nNext = nEnd;
    if (!bColon) {
        // The ';' form: the kind, then as many numbers as it needs.
        if (nEnd >= nCount)
            return false;
        const int nKind = values[nEnd].n;
        const int nNeed = nKind == 5 ? 1 : nKind == 2 ? 3 : 0;
        nArgs = std::min(1 + nNeed, nCount - nEnd);
        pArgs = values + nEnd;
        nNext = nEnd + nArgs;
    }
    auto arg = [&](int k) { return std::max(pArgs[k].n, 0); };
    const int nKind = arg(0);
    if (nKind == 5 && nArgs >= 2 && arg(1) <= 255) {
        color = TextStyle::kPalette | quint32(arg(1));
        return true;
    }
    // 38:2:colour-space:r:g:b (the colour space ignored), 38:2:r:g:b, 38;2;r;g;b.
    const int k = bColon && nArgs >= 5 ? 2 : 1;
    if (nKind == 2 && nArgs >= k + 3 && arg(k) <= 255 && arg(k + 1) <= 255 && arg(k + 2) <= 255) {
        color = TextStyle::kRgb | quint32(arg(k)) << 16 | quint32(arg(k + 1)) << 8 | quint32(arg(k + 2));
        return true;
    }
    return false;
}

void SgrState::Set(TextStyle::Flag flag, bool bOn)
{
    if (bOn)
        m_style.nFlags |= flag;
    else
        m_style.nFlags &= quint16(~flag);
}

StyleChanges SgrState::TakeChanges()
{
    m_styleTaken = m_style;
    return std::exchange(m_changes, StyleChanges());
}

void SgrState::TakeChanges(StyleChanges& changes)
{
    m_styleTaken = m_style;
    changes.clear();
    changes.swap(m_changes);
}

void SgrState::Reset()
{
    m_style = TextStyle();
    m_bBold = m_bBlink = false;
    m_changes.clear();
    m_styleTaken = TextStyle();
}
