#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// MUD output as a host sends it: 80-column lines of room text and chatter
// ending CR LF, every third line coloured by ANSI sequences, and after every
// twentieth line a prompt ended by IAC GA. A few words are UTF-8 beyond ASCII.

// A stretch of that stream which ends with the filter and the decoder at
// rest, so that it repeats seamlessly.
QByteArray MudPattern();
// nBytes of the stream, the last line cut off where they end.
QByteArray MudStream(qsizetype nBytes);
// The text a session hands its panes for bytes: filtered and decoded, with a
// character cut off at the end held back as the session holds it.
QString MudText(QByteArrayView bytes);
// A megabyte of the stream's text in blocks of nCharacters, cut anywhere in
// a line as the session's text is.
std::vector<QString> MudTextBlocks(qsizetype nCharacters);
