/*
 * Makes outside names fit for display by replacing control and direction-changing characters with
 * visible escapes under a length limit. Safe walks the name by code point, asks IsUnsafe about
 * each and appends either the character or the result of Escape.
 */
#include "framework/DisplayText.h"

#include <QChar>

namespace DisplayText {

bool IsUnsafe(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return true;
    switch (c) {
    case 0x061C:                     // Arabic letter mark
    case 0x200E: case 0x200F:        // left-to-right and right-to-left marks
    case 0x2028: case 0x2029:        // line and paragraph separators
        return true;
    default:
        break;
    }
    return (c >= 0x202A && c <= 0x202E)    // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069);  // isolates
}

namespace {

QString Escape(char32_t c)
{
    switch (c) {
    case '\n': return QStringLiteral("\\n");
    case '\r': return QStringLiteral("\\r");
    case '\t': return QStringLiteral("\\t");
    default: break;
    }
    const QString strHex = QString::number(uint(c), 16).toUpper();
    if (c < 0x100)
        return QStringLiteral("\\x") + strHex.rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("\\u") + strHex.rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString Safe(QStringView strName, qsizetype nMaxLength)
{
    QString strResult;
    strResult.reserve(qMin(strName.size(), nMaxLength));
    for (qsizetype i = 0; i < strName.size(); ++i) {
        char32_t c = strName[i].unicode();
        // A surrogate pair is joined into one code point, so it is judged whole and never split by
        // the limit.
        if (QChar::isHighSurrogate(c) && i + 1 < strName.size() && strName[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(strName[i], strName[i + 1]);
            ++i;
        }
        const QString strPiece = IsUnsafe(c) ? Escape(c) : QString::fromUcs4(&c, 1);
        // Stops at the first piece that does not fit: with a limit of 5, "abcd" and a newline give
        // "abcd", as the two-character escape would make 6.
        if (strResult.size() + strPiece.size() > nMaxLength)
            break;
        strResult += strPiece;
    }
    return strResult;
}

} // namespace DisplayText
