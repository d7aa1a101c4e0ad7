/*
 * Creates text layouts on demand and keeps them between repaints. layout() finds or builds the
 * piece asked for and marks it used, and prune() clears the marks and drops pieces that were not
 * marked. A new font empties the cache, and so does a new width when wrapping. References from
 * layout() last until their entry is laid out again or dropped.
 */
#include "views/LineLayoutCache.h"

#include "views/TextLineStore.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

LineLayoutCache::LineLayoutCache(bool bWrap, const QFont& font)
    : m_bWrap(bWrap)
{
    setFont(font);
}

LineLayoutCache::~LineLayoutCache() = default;

void LineLayoutCache::setFont(const QFont& font)
{
    m_font = font;
    const QFontMetrics metrics(font);
    m_nLineHeight = std::max(1, metrics.lineSpacing());
    m_nCharWidth = std::max(1, metrics.averageCharWidth());
    clear();
}

void LineLayoutCache::setWidth(int nWidth)
{
    // Leaves room for at least one average character in a row.
    nWidth = std::max(nWidth, m_nCharWidth);
    if (nWidth == m_nWidth)
        return;
    m_nWidth = nWidth;
    // Without wrapping the row breaks do not depend on the width, so the layouts stay valid.
    if (m_bWrap)
        clear();
}

QTextLayout& LineLayoutCache::layout(qint64 nNumber, int nSegment, const QString& text, const Formats& formats,
                                     bool bWhole)
{
    // A stored line holds at most 16 pieces.
    Entry& entry = m_entries[nNumber * 32 + nSegment];
    entry.bUsed = true;
    const qsizetype nStart = qsizetype(nSegment) * SegmentLength;
    // A line of 10000 characters gives pieces of 4096, 4096 and 1808; a start past the end gives
    // 0.
    const qsizetype nLength = bWhole ? text.size() : std::clamp<qsizetype>(text.size() - nStart, 0, SegmentLength);
    // Length is the sole test for staleness. Text or formats that change at the same length need a
    // clear() to show.
    if (!entry.layout || entry.layout->text().size() != nLength) {
        QList<QTextLayout::FormatRange> pieceFormats;
        const QList<QTextLayout::FormatRange> lineFormats =
            formats ? formats(int(nStart), int(nStart + nLength)) : QList<QTextLayout::FormatRange>();
        for (const QTextLayout::FormatRange& range : lineFormats) {
            // Cuts each range to the piece and counts it from the piece's start: columns 4000 to
            // 4200 become 0 to 104 in piece 1.
            const qsizetype nFrom = std::max<qsizetype>(range.start, nStart);
            const qsizetype nTo = std::min<qsizetype>(range.start + range.length, nStart + nLength);
            if (nFrom < nTo)
                pieceFormats.append(QTextLayout::FormatRange{int(nFrom - nStart), int(nTo - nFrom), range.format});
        }
        entry.layout = lay(nSegment == 0 && nLength == text.size() ? text : text.mid(nStart, nLength), pieceFormats);
    }
    return *entry.layout;
}

int LineLayoutCache::rowCount(const QTextLayout& layout)
{
    return std::max(1, layout.lineCount());
}

std::unique_ptr<QTextLayout> LineLayoutCache::lay(const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    m_nLaidOut += text.size();
    auto layout = std::make_unique<QTextLayout>(text, m_font);
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(m_bWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(qreal(TextLineStore::TabColumns * m_nCharWidth));
    layout->setTextOption(option);
    if (!formats.isEmpty())
        layout->setFormats(formats);
    layout->beginLayout();
    for (int nRow = 0;; ++nRow) {
        QTextLine row = layout->createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(m_nWidth);
        // Rows are placed by the fixed height, not by their own, so a fallback font cannot shift
        // the rows below.
        row.setPosition(QPointF(0, qreal(nRow * m_nLineHeight)));
    }
    layout->endLayout();
    return layout;
}

void LineLayoutCache::prune()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A piece survives the prune after its last use and goes at the next one.
        if (it->second.bUsed) {
            it->second.bUsed = false;
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
}

void LineLayoutCache::clear()
{
    m_entries.clear();
}
