#pragma once

#include <QString>
#include <QStringView>

// Names that come from outside (file names, definition names) shown in
// titles, menus and captions: at most kMaxDisplayLength characters, with
// control, line-break and bidirectional formatting characters shown as
// escapes (\n, \t, \x1B, \u202E) so that they can neither break a line nor
// reorder what is around them.
namespace DisplayText {

constexpr qsizetype kMaxDisplayLength = 255;

// True for a character that is shown escaped.
bool IsUnsafe(char32_t c);
// The name with unsafe characters escaped, then cut to at most nMaxLength
// characters (an escape is never cut in half).
QString Safe(QStringView strName, qsizetype nMaxLength = kMaxDisplayLength);

} // namespace DisplayText
