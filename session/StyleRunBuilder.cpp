/*
 * Turns filtered bytes into text and style runs by decoding the stretch before each change in the
 * old style, then switching m_style, which also carries over to the next batch.
 */
#include "session/StyleRunBuilder.h"

void StyleRunBuilder::Decode(CharsetDecoder& decoder, QByteArrayView filtered, const StyleChanges& changes,
                             QString& strText, StyleRuns& runs)
{
    qsizetype nDone = 0;
    for (const StyleChange& change : changes) {
        // Keeps offsets ascending and inside the batch, so sliced never gets a negative length.
        const qsizetype nOffset = qBound(nDone, change.nOffset, filtered.size());
        const qsizetype nStart = strText.size();
        decoder.Decode(filtered.sliced(nDone, nOffset - nDone), strText);
        AddRun(nStart, strText.size(), runs);
        nDone = nOffset;
        m_style = change.style;
    }
    const qsizetype nStart = strText.size();
    decoder.Decode(filtered.sliced(nDone), strText);
    AddRun(nStart, strText.size(), runs);
}

void StyleRunBuilder::Flush(CharsetDecoder& decoder, QString& strText, StyleRuns& runs)
{
    const qsizetype nStart = strText.size();
    decoder.Flush(strText);
    AddRun(nStart, strText.size(), runs);
}

void StyleRunBuilder::AddRun(qsizetype nStart, qsizetype nEnd, StyleRuns& runs) const
{
    // Text without a run has the default style.
    if (nEnd <= nStart || m_style.IsDefault())
        return;
    // Only runs that touch are joined: 0-5 and 5-8 in one style become 0-8.
    if (!runs.isEmpty() && runs.last().style == m_style && runs.last().nStart + runs.last().nLength == nStart) {
        runs.last().nLength += nEnd - nStart;
        return;
    }
    runs.append({ nStart, nEnd - nStart, m_style });
}
