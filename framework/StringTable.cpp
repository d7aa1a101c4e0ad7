/*
 * Looks up texts by number in a hash filled from res/strings.inc, the same list that generates the
 * StringId values.
 */
#include "framework/StringTable.h"

#include <QHash>

namespace {

const QHash<int, QString>& table()
{
    // Built once, on the first call, and shared by later lookups.
    static const QHash<int, QString> strings = {
#define TAVRIN_STRING(id, number, text) { number, QStringLiteral(text) },
#include "res/strings.inc"
#undef TAVRIN_STRING
    };
    return strings;
}

// A number given to two strings fails to compile here.
[[maybe_unused]] constexpr bool IsStringNumber(int nNumber)
{
    switch (nNumber) {
#define TAVRIN_STRING(id, number, text) case number:
#include "res/strings.inc"
#undef TAVRIN_STRING
        return true;
    default:
        return false;
    }
}

} // namespace

QString LoadString(int nID)
{
    return table().value(nID);
}
