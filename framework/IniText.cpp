/*
 * Splits INI text into lines, indexes the entries among them, and edits single lines in place.
 * m_lines is the real content: Bytes only joins it, while m_entries and m_sectionEnds are an index
 * that Parse builds from it. Since the index holds line numbers, lines may not be inserted without
 * parsing again. Values stay escaped in the lines and in the index; Value unescapes on the way out
 * and SetValue escapes on the way in.
 */
#include "framework/IniText.h"

namespace {

// Blanks around names and values; other white space belongs to them.
QByteArray TrimBlanks(QByteArray line)
{
    qsizetype nStart = 0;
    qsizetype nEnd = line.size();
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (nStart < nEnd && isBlank(line[nStart]))
        ++nStart;
    while (nEnd > nStart && isBlank(line[nEnd - 1]))
        --nEnd;
    return line.sliced(nStart, nEnd - nStart);
}

// The line's own end ("\n", "\r\n" or nothing, for a last line without one).
QByteArray LineEnd(const QByteArray& line)
{
    if (line.endsWith("\r\n"))
        return "\r\n";
    return line.endsWith('\n') ? "\n" : "";
}

// U+2028 and U+2029 are the line and paragraph separators. The backslash is here because it starts
// every escape and so could not be told apart if left bare.
bool NeedsEscape(QChar ch)
{
    const char16_t c = ch.unicode();
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == u'\\';
}

int HexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The number written by nDigits hex digits at nPos, or -1.
int HexAt(const QString& strText, qsizetype nPos, int nDigits)
{
    if (nPos + nDigits > strText.size())
        return -1;
    int nValue = 0;
    for (int i = 0; i < nDigits; ++i) {
        const int nDigit = HexDigit(strText[nPos + i]);
        if (nDigit < 0)
            return -1;
        nValue = nValue * 16 + nDigit;
    }
    return nValue;
}

} // namespace

IniText::IniText(const QByteArray& bytes)
{
    // Each line keeps its own "\n", so joining the lines gives back the input: "a\nb" becomes
    // "a\n" and "b". A final "\n" does not produce an extra empty line.
    qsizetype nStart = 0;
    while (nStart < bytes.size()) {
        const qsizetype nBreak = bytes.indexOf('\n', nStart);
        const qsizetype nEnd = nBreak < 0 ? bytes.size() : nBreak + 1;
        m_lines.append(bytes.sliced(nStart, nEnd - nStart));
        nStart = nEnd;
    }
    Parse();
}

void IniText::Parse()
{
    m_entries.clear();
    m_sectionEnds.clear();
    QString strSection;
    bool bInSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QByteArray text = TrimBlanks(m_lines[i]);
        if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
            continue;
        if (text.startsWith('[') && text.endsWith(']')) {
            strSection = QString::fromUtf8(TrimBlanks(text.sliced(1, text.size() - 2)));
            // A section starts out ending just after its heading, and each entry moves the end on.
            // Comments and empty lines do not, so a new entry goes before those that trail the
            // section. With "[A]", "x=1", an empty line and "[B]", the end of A is 2, right after
            // "x=1".
            m_sectionEnds.insert(strSection, i + 1);
            bInSection = true;
            continue;
        }
        // Only the first "=" divides, so a value may contain more of them. An entry with no name,
        // or one above the first heading, is left in the text but not indexed.
        const qsizetype nEquals = text.indexOf('=');
        if (nEquals <= 0 || !bInSection)
            continue;
        m_entries.append({i, strSection, QString::fromUtf8(TrimBlanks(text.first(nEquals))),
                          QString::fromUtf8(TrimBlanks(text.sliced(nEquals + 1)))});
        // The current section is the last of its name.
        m_sectionEnds.insert(strSection, i + 1);
    }
}

// Searching from the back makes the latest match win. Sections of the same name count as one here:
// when the last of them lacks the key, an earlier one can supply it.
qsizetype IniText::Find(const QString& strSection, const QString& strKey) const
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].strSection == strSection && m_entries[i].strKey == strKey)
            return i;
    }
    return -1;
}

QString IniText::Value(const QString& strSection, const QString& strKey) const
{
    const qsizetype nEntry = Find(strSection, strKey);
    return nEntry < 0 ? QString() : Unescape(m_entries[nEntry].strValue);
}

void IniText::SetValue(const QString& strSection, const QString& strKey, const QString& strValue)
{
    // Only the value is escaped. The key and the section name are written as given, so they must
    // not hold line breaks, nor the key an "=".
    const QByteArray line = strKey.toUtf8() + '=' + Escape(strValue).toUtf8();
    if (const qsizetype nEntry = Find(strSection, strKey); nEntry >= 0) {
        QByteArray& old = m_lines[m_entries[nEntry].nLine];
        // The new line takes over the old one's ending but not its blanks around the name and
        // value. No line moves, so the index stays valid without Parse.
        old = line + LineEnd(old);
        m_entries[nEntry].strValue = Escape(strValue);
        return;
    }
    // A line is added after the text's last line only once that line has its end.
    auto endLastLine = [this](qsizetype nBefore) {
        if (nBefore > 0 && LineEnd(m_lines[nBefore - 1]).isEmpty())
            m_lines[nBefore - 1] += '\n';
    };
    if (const auto section = m_sectionEnds.constFind(strSection); section != m_sectionEnds.cend()) {
        endLastLine(*section);
        m_lines.insert(*section, line + '\n');
    } else {
        endLastLine(m_lines.size());
        // An empty line sets the new section apart from what comes before; a text with no lines
        // starts directly with the heading.
        if (!m_lines.isEmpty())
            m_lines.append("\n");
        m_lines.append('[' + strSection.toUtf8() + "]\n");
        m_lines.append(line + '\n');
    }
    // The added lines have shifted the line numbers after them.
    Parse();
}

QByteArray IniText::Bytes() const
{
    QByteArray bytes;
    for (const QByteArray& line : m_lines)
        bytes += line;
    return bytes;
}

QString IniText::Escape(const QString& strValue)
{
    QString strText;
    strText.reserve(strValue.size());
    for (qsizetype i = 0; i < strValue.size(); ++i) {
        const QChar ch = strValue[i];
        // A surrogate without its partner cannot be written as UTF-8.
        const bool bLoneSurrogate = ch.isHighSurrogate()
            ? !(i + 1 < strValue.size() && strValue[i + 1].isLowSurrogate())
            : ch.isLowSurrogate() && !(i > 0 && strValue[i - 1].isHighSurrogate());
        // TrimBlanks would strip a bare space at either end when the text is read again. " a" is
        // therefore written as "\x20a". Tabs need no such test, since they are escaped wherever
        // they stand.
        const bool bEdgeBlank = ch == u' ' && (i == 0 || i == strValue.size() - 1);
        if (!NeedsEscape(ch) && !bLoneSurrogate && !bEdgeBlank) {
            strText += ch;
            continue;
        }
        switch (ch.unicode()) {
        case u'\\': strText += QLatin1String("\\\\"); break;
        case u'\n': strText += QLatin1String("\\n"); break;
        case u'\r': strText += QLatin1String("\\r"); break;
        case u'\t': strText += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 0x80)
                strText += QStringLiteral("\\x%1").arg(uint(ch.unicode()), 2, 16, QLatin1Char('0'));
            else
                strText += QStringLiteral("\\u%1").arg(uint(ch.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return strText;
}

QString IniText::Unescape(const QString& strText)
{
    QString strValue(QLatin1String("")); // an empty value is still a value
    strValue.reserve(strText.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar ch = strText[i];
        if (ch != u'\\' || i + 1 == strText.size()) {
            strValue += ch;
            continue;
        }
        const QChar next = strText[i + 1];
        int nCode = -1;
        qsizetype nLength = 2;
        switch (next.unicode()) {
        case u'\\': nCode = '\\'; break;
        case u'n': nCode = '\n'; break;
        case u'r': nCode = '\r'; break;
        case u't': nCode = '\t'; break;
        case u'x': nCode = HexAt(strText, i + 2, 2); nLength = 4; break;
        case u'u': nCode = HexAt(strText, i + 2, 4); nLength = 6; break;
        default: break;
        }
        // Tested against -1 and not 0, because "\x00" is a valid escape. For an unknown or cut-off
        // escape only the backslash is copied, and the next turn takes the following character as
        // plain text.
        if (nCode < 0) {
            strValue += ch;
            continue;
        }
        strValue += QChar(char16_t(nCode));
        // The loop adds the last step itself: "\x20" has length 4, so 3 are added here.
        i += nLength - 1;
    }
    return strValue;
}
