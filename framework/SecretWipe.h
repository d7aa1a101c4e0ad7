#pragma once

#include <QByteArray>
#include <QString>

// Overwrites a secret's buffer, then empties it, so that the secret does not
// stay behind in freed memory. A buffer shared with other copies (or a
// literal, in read-only memory) is not ours to overwrite: it is only let go.
void WipeSecret(QString& str);
void WipeSecret(QByteArray& bytes);
