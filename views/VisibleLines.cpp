/*
 * Lays out just the lines that fit the pane and converts between points and text positions.
 * layOutFromBottom or layOutFrom fills m_pieces, and positionAt, characterRect and showsLine read
 * that list, so a layout has to come first and be repeated when text or size changes. A piece is a
 * whole line or one segment of it, with its place in the pane and a pointer to its layout in the
 * cache.
 */
#include "views/VisibleLines.h"

#include <algorithm>
#include <cmath>

VisibleLines::VisibleLines(const TextLineStore& store, bool bWrap, const QFont& font)
    : m_store(store)
    , m_layouts(bWrap, font)
    , m_bWrap(bWrap)
{
}

void VisibleLines::layOutFromBottom(int nHeight)
{
    m_pieces.clear();
    const int nLineHeight = m_layouts.lineHeight();
    // Filling runs upwards: each height is subtracted before the piece is placed, so nTop is the
    // piece's upper edge.
    int nTop = nHeight;
    // At least one piece, as layOutFrom gives, even in a pane of no height.
    for (int n = m_store.lineCount() - 1; n >= 0 && (m_pieces.empty() || nTop > 0); --n) {
        if (!m_bWrap) {
            nTop -= nLineHeight;
            layOutRow(n, nTop);
            continue;
        }
        for (int k = pieceCount(n) - 1; k >= 0 && (m_pieces.empty() || nTop > 0); --k) {
            QTextLayout& layout = layoutOf(n, k);
            nTop -= LineLayoutCache::rowCount(layout) * nLineHeight;
            m_pieces.push_back(Piece{n, k, nTop, 0, &layout});
        }
    }
    // Pieces were collected from the bottom up, but positionAt scans from the top and takes the
    // last element as the lowest piece.
    std::sort(m_pieces.begin(), m_pieces.end(), [](const Piece& a, const Piece& b) {
        return std::pair(a.nLine, a.nSegment) < std::pair(b.nLine, b.nSegment);
    });
    // Space left over means the text is shorter than the pane, so it moves to the top. With height
    // 100 and three rows of 20, the tops 40, 60, 80 become 0, 20, 40. Otherwise the first piece
    // may start above the pane.
    if (nTop > 0) {
        for (Piece& piece : m_pieces)
            piece.nTop -= nTop;
    }
    // The pieces point to layouts in the cache, so pruning has to spare those handed out in this
    // pass.
    m_layouts.prune();
}

void VisibleLines::layOutFrom(int nFirstLine, int nHeight)
{
    // nFirstLine must be an existing line; otherwise no piece results, and positionAt needs at
    // least one.
    m_pieces.clear();
    const int nLineHeight = m_layouts.lineHeight();
    int nTop = 0;
    // At least one line, so that hit-testing has a line even in a pane of no height.
    for (int n = nFirstLine; n < m_store.lineCount() && (m_pieces.empty() || nTop < nHeight); ++n) {
        if (!m_bWrap) {
            layOutRow(n, nTop);
            nTop += nLineHeight;
            continue;
        }
        const int nPieces = pieceCount(n);
        // Stopping inside a line spares a very long one the layout of segments below the pane.
        for (int k = 0; k < nPieces && (m_pieces.empty() || nTop < nHeight); ++k) {
            QTextLayout& layout = layoutOf(n, k);
            m_pieces.push_back(Piece{n, k, nTop, 0, &layout});
            nTop += LineLayoutCache::rowCount(layout) * nLineHeight;
        }
    }
    m_layouts.prune();
}

// Without wrapping, the pieces of a line side by side on one row.
void VisibleLines::layOutRow(int nLine, int nTop)
{
    qreal dX = 0;
    // Segments that start beyond the right edge are not laid out, so dX may stop short of the
    // line's full width; lineWidth measures all of them.
    for (int k = 0, nPieces = LineLayoutCache::segmentCount(m_store.line(nLine).size()); k < nPieces && dX <= m_dRightEdge;
         ++k) {
        QTextLayout& layout = layoutOf(nLine, k);
        m_pieces.push_back(Piece{nLine, k, nTop, dX, &layout});
        dX += layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    }
    m_nWidestLaidOut = std::max(m_nWidestLaidOut, int(std::ceil(dX)));
}

bool VisibleLines::isWhole(int nLine) const
{
    // A wrapped line is laid out in one piece only once it is closed and the next stored line does
    // not continue it. The last line can still grow, so it stays in segments.
    return m_bWrap && nLine + 1 < m_store.lineCount() && !m_store.continuesPrevious(nLine + 1);
}

int VisibleLines::pieceCount(int nLine) const
{
    return isWhole(nLine) ? 1 : LineLayoutCache::segmentCount(m_store.line(nLine).size());
}

QTextLayout& VisibleLines::layoutOf(int nLine, int nSegment)
{
    // The cache key is the lasting line number, because an index would name another line after
    // trimming.
    const qint64 nNumber = m_store.firstLineNumber() + nLine;
    LineLayoutCache::Formats formats;
    // Without a format source, formats stays empty. The lambda refers to nLine by reference, so it
    // is usable only during this call.
    if (m_formatsOf)
        formats = [&](int nFrom, int nTo) { return m_formatsOf(nLine, nFrom, nTo); };
    return m_layouts.layout(nNumber, nSegment, m_store.line(nLine), formats, isWhole(nLine));
}

qreal VisibleLines::lineWidth(int nLine)
{
    qreal dWidth = 0;
    for (int k = 0, nPieces = LineLayoutCache::segmentCount(m_store.line(nLine).size()); k < nPieces; ++k) {
        const QTextLayout& layout = layoutOf(nLine, k);
        dWidth += layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    }
    // The widest value only grows here, even when the line measured is a narrow one.
    m_nWidestLaidOut = std::max(m_nWidestLaidOut, int(std::ceil(dWidth)));
    return dWidth;
}

VisibleLines::Position VisibleLines::positionAt(QPointF point) const
{
    const int nLineHeight = m_layouts.lineHeight();
    const Piece& last = m_pieces.back();
    // Below the last piece, the position is the end of that piece's stored line, even if later
    // segments were not laid out.
    if (point.y() >= last.nTop + LineLayoutCache::rowCount(*last.pLayout) * nLineHeight)
        return Position{last.nLine, int(m_store.line(last.nLine).size())};
    const Piece* pHit = &last;
    for (const Piece& piece : m_pieces) {
        // Only the lower edge is tested, so a point above the first piece still finds that piece.
        if (point.y() < piece.nTop + LineLayoutCache::rowCount(*piece.pLayout) * nLineHeight) {
            pHit = &piece;
            break;
        }
    }
    // Without wrapping, the pieces of the line share its row: the one under x.
    for (const Piece* p = pHit + 1; !m_bWrap && p <= &last && p->nLine == pHit->nLine && p->dX <= point.x(); ++p)
        pHit = p;
    const int nRows = LineLayoutCache::rowCount(*pHit->pLayout);
    // With a top of 40 and rows of 20, y = 75 gives row 1. The clamp brings points above the piece
    // to its first row.
    const int nRow = std::clamp(int(point.y() - pHit->nTop) / nLineHeight, 0, nRows - 1);
    const QTextLine row = pHit->pLayout->lineAt(nRow);
    const int nColumn = row.isValid() ? row.xToCursor(point.x() - pHit->dX) : 0;
    // Columns in a layout count from its segment's start; a line laid out whole has segment 0, so
    // nothing is added.
    return Position{pHit->nLine, pHit->nSegment * LineLayoutCache::SegmentLength + nColumn};
}

QRect VisibleLines::characterRect(Position pos) const
{
    // The limit covers lines laid out whole, whose columns all belong to segment 0, and a column
    // at the very end of the last segment.
    const int nSegment = std::min(pos.column / LineLayoutCache::SegmentLength, pieceCount(pos.line) - 1);
    const auto it = std::find_if(m_pieces.begin(), m_pieces.end(), [&](const Piece& piece) {
        return piece.nLine == pos.line && piece.nSegment == nSegment;
    });
    if (it == m_pieces.end())
        return QRect();
    const int nColumn = pos.column - nSegment * LineLayoutCache::SegmentLength;
    const QTextLine row = it->pLayout->lineForTextPosition(nColumn);
    if (!row.isValid())
        return QRect();
    // At the end of the piece no next character gives a right edge, so an average width stands in.
    const bool bLast = nColumn >= int(it->pLayout->text().size());
    const qreal x0 = it->dX + row.cursorToX(nColumn);
    const qreal x1 = bLast ? x0 + m_layouts.averageCharWidth() : it->dX + row.cursorToX(nColumn + 1);
    return QRect(int(std::floor(x0)), it->nTop + row.lineNumber() * m_layouts.lineHeight(),
                 std::max(1, int(std::ceil(x1 - x0))), m_layouts.lineHeight());
}

bool VisibleLines::showsLine(int nLine) const
{
    // Only the top edges of pieces count: a line that begins above the pane is shown only if a
    // later piece of it starts inside.
    return std::any_of(m_pieces.begin(), m_pieces.end(),
                       [nLine](const Piece& piece) { return piece.nLine == nLine && piece.nTop >= 0; });
}
