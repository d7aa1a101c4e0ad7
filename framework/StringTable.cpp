#include "framework/StringTable.h"

#include <QHash>

namespace {

const QHash<int, QString>& table()
{
    static const QHash<int, QString> strings = {
#define TAVRIN_STRING(id, number, text) { number, QStringLiteral(text) },
#include "res/strings.inc"
#undef TAVRIN_STRING
    };
    return strings;
}

} // namespace

QString LoadString(int nID)
{
    return table().value(nID);
}
