#pragma once

#include <QString>

// Identifiers of the string table (res/strings.inc).
enum StringId : int {
#define TAVRIN_STRING(id, number, text) id = number,
#include "res/strings.inc"
#undef TAVRIN_STRING
};

// The text of a string-table entry; an unknown id gives an empty string.
QString LoadString(int nID);
