#pragma once

#include "framework/CharsetDecoder.h"
#include "session/SgrState.h"
#include "session/TextStyle.h"

#include <QByteArrayView>
#include <QString>

// Decodes a batch of filtered text together with the style changes the
// filter recorded in it, and gives the text with its style runs (positions
// in UTF-16 units). Decoding is cut at each change, so a change between the
// bytes of one character gives that character the new style. The style in
// force at the end of one batch carries on into the next.
class StyleRunBuilder
{
public:
    // Appends the text of filtered to strText and its styled runs to runs.
    void Decode(CharsetDecoder& decoder, QByteArrayView filtered, const StyleChanges& changes, QString& strText,
                StyleRuns& runs);
    // Appends what the decoder still holds, in the current style.
    void Flush(CharsetDecoder& decoder, QString& strText, StyleRuns& runs);
    // Back to the default style (a new connection).
    void Reset() { m_style = TextStyle(); }

private:
    void AddRun(qsizetype nStart, qsizetype nEnd, StyleRuns& runs) const;

    TextStyle m_style;
};
