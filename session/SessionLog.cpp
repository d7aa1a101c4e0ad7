#include "session/SessionLog.h"

#include "framework/DisplayText.h"
#include "framework/StringTable.h"
#include "session/StylePalette.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// The longest file name the system takes, in bytes of UTF-8.
constexpr qsizetype kMaxFileNameBytes = 255;
// A log we create is the user's alone; one that is there keeps its permissions.
constexpr QFile::Permissions kNewLogPermissions = QFile::ReadOwner | QFile::WriteOwner;

#if defined(Q_OS_WIN)
constexpr QLatin1StringView kLineEnd("\r\n");
#else
constexpr QLatin1StringView kLineEnd("\n");
#endif

// The HTML page: black text on white, echoed commands in the usual link
// colour.
constexpr quint32 kInk = 0x000000;
constexpr quint32 kPage = 0xFFFFFF;
constexpr quint32 kLink = 0x0000EE;

QString CssColor(quint32 rgb)
{
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// Text as HTML: markup characters escaped, CR LF as LF, and the control
// characters HTML does not allow left out.
void AppendEscaped(QStringView text, QString& strOut)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'&': strOut += QLatin1StringView("&amp;"); break;
        case u'<': strOut += QLatin1StringView("&lt;"); break;
        case u'>': strOut += QLatin1StringView("&gt;"); break;
        case u'\t':
        case u'\n': strOut += ch; break;
        default:
            if (c >= 0x20 && (c < 0x7F || c > 0x9F))
                strOut += ch;
            break;
        }
    }
}

QString SpanStyle(const TextStyle& style)
{
    StylePalette::Colors colors = StylePalette::Resolve(style, kInk, kPage);
    if (style.Has(TextStyle::Echo))
        colors.nForeground = StylePalette::EnsureContrast(kLink, colors.nBackground);
    QStringList css{ QStringLiteral("color:") + CssColor(colors.nForeground) };
    if (colors.nBackground != kPage)
        css.append(QStringLiteral("background-color:") + CssColor(colors.nBackground));
    if (style.Has(TextStyle::Bold))
        css.append(QStringLiteral("font-weight:bold"));
    if (style.Has(TextStyle::Italic) || style.Has(TextStyle::Echo))
        css.append(QStringLiteral("font-style:italic"));
    QStringList lines;
    if (style.Has(TextStyle::Underline))
        lines.append(QStringLiteral("underline"));
    if (style.Has(TextStyle::Strike))
        lines.append(QStringLiteral("line-through"));
    if (!lines.isEmpty())
        css.append(QStringLiteral("text-decoration:") + lines.join(u' '));
    static const char* const kUnderlineForms[] = { "solid", "solid", "double", "wavy", "dotted", "dashed" };
    if (style.Has(TextStyle::Underline) && style.nUnderlineStyle > 1 && style.nUnderlineStyle <= 5)
        css.append(QStringLiteral("text-decoration-style:") + QLatin1StringView(kUnderlineForms[style.nUnderlineStyle]));
    return css.join(u';');
}

} // namespace

SessionLog::Format SessionLog::FormatOf(const QString& strPath)
{
    const QString strSuffix = QFileInfo(strPath).suffix().toLower();
    return strSuffix == u"html" || strSuffix == u"htm" ? Format::Html : Format::Text;
}

QString SessionLog::FileNameFor(const QString& strName, const QDate& date, Format format)
{
    QString strBase = strName.trimmed();
    for (QChar& ch : strBase) {
        if (DisplayText::IsUnsafe(ch.unicode()) || QStringView(u"/\\:*?\"<>|").contains(ch))
            ch = u'_';
    }
    if (strBase.isEmpty() || strBase.startsWith(u'.'))
        strBase.prepend(u"session");
    const QString strSuffix = QStringLiteral(" %1.%2").arg(
        date.toString(QStringLiteral("yyyy-MM-dd")), format == Format::Html ? QStringLiteral("html") : QStringLiteral("txt"));
    // The whole name within the system's limit, cut between characters.
    const qsizetype nRoom = kMaxFileNameBytes - strSuffix.toUtf8().size();
    qsizetype nBytes = 0;
    qsizetype nKeep = 0;
    while (nKeep < strBase.size()) {
        const bool bPair = strBase[nKeep].isHighSurrogate() && nKeep + 1 < strBase.size()
            && strBase[nKeep + 1].isLowSurrogate();
        const qsizetype nUnits = bPair ? 2 : 1;
        const qsizetype nCharBytes = QStringView(strBase).sliced(nKeep, nUnits).toUtf8().size();
        if (nBytes + nCharBytes > nRoom)
            break;
        nBytes += nCharBytes;
        nKeep += nUnits;
    }
    strBase.truncate(nKeep);
    return strBase + strSuffix;
}

bool SessionLog::Open(const QString& strPath, const QDateTime& start)
{
    Close();
    m_strPath = strPath;
    m_strMessage.clear();
    m_format = FormatOf(strPath);
    // A log is a regular file: opening a FIFO or a device would wait, or
    // write where no log belongs.
    if (const QFileInfo info(strPath); info.exists() && !info.isFile()) {
        m_strMessage = LoadString(IDS_LOG_OPEN_FAILED).arg(QDir::toNativeSeparators(strPath), QString::fromLocal8Bit(std::strerror(info.isDir() ? EISDIR : EINVAL)));
        return false;
    }
    // What the file ends with decides what comes before the start line.
    QByteArray last;
    {
        QFile old(strPath);
        if (old.open(QIODevice::ReadOnly) && old.size() > 0 && old.seek(old.size() - 1))
            last = old.read(1);
    }
    m_file.setFileName(strPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kNewLogPermissions)) {
        m_strMessage = LoadString(IDS_LOG_OPEN_FAILED).arg(QDir::toNativeSeparators(strPath), m_file.errorString());
        return false;
    }
    const bool bNew = m_file.size() == 0;
    const QString strStarted = LoadString(IDS_LOG_STARTED).arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QByteArray bytes;
    if (m_format == Format::Html) {
        if (bNew)
            bytes = Prologue();
        QString strLine = QStringLiteral("<p class=\"start\">");
        AppendEscaped(strStarted, strLine);
        bytes += (strLine + QStringLiteral("</p>\n")).toUtf8();
    } else {
        if (!bNew && !last.endsWith('\n'))
            bytes = QString(kLineEnd).toUtf8();
        bytes += (strStarted + kLineEnd).toUtf8();
    }
    return Append(bytes);
}

bool SessionLog::Write(const QString& strText, const StyleRuns& runs)
{
    if (!IsOpen() || strText.isEmpty())
        return IsOpen();
    return Append(m_format == Format::Html ? HtmlBlock(strText, runs) : TextBlock(strText));
}

void SessionLog::Close()
{
    m_file.close();
}

bool SessionLog::Append(const QByteArray& bytes)
{
    errno = 0;
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        return Fail(errno);
    return true;
}

// A short write leaves Qt without a reason of its own; the system's error
// number, when there is one, says why.
bool SessionLog::Fail(int nErrno)
{
    const QString strReason = nErrno != 0 ? QString::fromLocal8Bit(std::strerror(nErrno)) : m_file.errorString();
    m_strMessage = LoadString(IDS_LOG_WRITE_FAILED).arg(QDir::toNativeSeparators(m_strPath), strReason);
    m_file.close();
    return false;
}

QByteArray SessionLog::Prologue() const
{
    QString strTitle;
    AppendEscaped(QFileInfo(m_strPath).completeBaseName(), strTitle);
    return QStringLiteral("<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "<style>\n"
                          "body{background:%2;color:%3}\n"
                          "pre{display:inline;margin:0;font-family:monospace;white-space:pre-wrap}\n"
                          "p.start{margin:0.5em 0;font-style:italic;color:#555555}\n"
                          "</style>\n")
        .arg(strTitle, CssColor(kPage), CssColor(kInk))
        .toUtf8();
}

QByteArray SessionLog::TextBlock(const QString& strText) const
{
    QString str = strText;
    if (kLineEnd != QLatin1StringView("\r\n"))
        str.replace(QLatin1StringView("\r\n"), kLineEnd);
    return str.toUtf8();
}

// One block as an inline <pre> of its own, so that blocks run on in the
// page as the text did on the screen. The parser drops a line feed right
// after <pre>, so one is put there to keep a line break the text starts with.
QByteArray SessionLog::HtmlBlock(const QString& strText, const StyleRuns& runs) const
{
    const QStringView text(strText);
    QString str = QStringLiteral("<pre>\n");
    str.reserve(strText.size() + 64 * runs.size() + 16);
    qsizetype nDone = 0;
    for (const StyleRun& run : runs) {
        const qsizetype nStart = qBound(nDone, run.nStart, text.size());
        const qsizetype nEnd = qBound(nStart, run.nStart + run.nLength, text.size());
        AppendEscaped(text.sliced(nDone, nStart - nDone), str);
        if (nEnd > nStart) {
            str += QStringLiteral("<span style=\"") + SpanStyle(run.style) + QStringLiteral("\">");
            AppendEscaped(text.sliced(nStart, nEnd - nStart), str);
            str += QLatin1StringView("</span>");
        }
        nDone = nEnd;
    }
    AppendEscaped(text.sliced(nDone), str);
    str += QLatin1StringView("</pre>");
    return str.toUtf8();
}
