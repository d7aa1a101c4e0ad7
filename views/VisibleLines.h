#pragma once

#include "views/LineLayoutCache.h"
#include "views/TextLineStore.h"

#include <QRect>

#include <functional>
#include <limits>
#include <vector>

// The pieces of lines an output pane shows, laid out for one repaint: from
// a first line down, or from the last line up, until the pane's height is
// filled, and hit-testing over them. Coordinates are those of the text: x
// from the left edge of the lines, y from the top of the pane.
class VisibleLines
{
public:
    using Position = TextLineStore::Position;
    // A piece of a line in view (see LineLayoutCache).
    struct Piece {
        int nLine;
        int nSegment;
        int nTop;
        qreal dX;  // left edge of the piece on its row, without wrapping
        QTextLayout* pLayout;
    };
    // The formats of columns [nFrom, nTo) of a line.
    using FormatsOf = std::function<QList<QTextLayout::FormatRange>(int nLine, int nFrom, int nTo)>;

    VisibleLines(const TextLineStore& store, bool bWrap, const QFont& font);

    LineLayoutCache& cache() { return m_layouts; }
    const LineLayoutCache& cache() const { return m_layouts; }
    // The formats a line is laid out in; none when unset.
    void setFormats(FormatsOf formatsOf) { m_formatsOf = std::move(formatsOf); }

    // Without wrapping, the pieces of a row are laid out only as far as
    // this x: what lies beyond the pane's right edge is not needed.
    void setRightEdge(qreal dRight) { m_dRightEdge = dRight; }
    // Lays out from the last line up, at least one piece; text shorter than
    // the height starts at the top.
    void layOutFromBottom(int nHeight);
    // Lays out from nFirstLine down, at least one line.
    void layOutFrom(int nFirstLine, int nHeight);
    const std::vector<Piece>& pieces() const { return m_pieces; }

    Position positionAt(QPointF point) const;
    // An empty rectangle for a position not in view.
    QRect characterRect(Position pos) const;
    bool showsLine(int nLine) const;
    // Without wrapping: the width of a line's row, and the widest laid out.
    qreal lineWidth(int nLine);
    int widestLaidOut() const { return m_nWidestLaidOut; }
    void resetWidest() { m_nWidestLaidOut = 0; }

private:
    void layOutRow(int nLine, int nTop);
    // When wrapping, a line that ends in a break flows as one paragraph:
    // it is laid out whole, as one piece.
    bool isWhole(int nLine) const;
    int pieceCount(int nLine) const;
    QTextLayout& layoutOf(int nLine, int nSegment);

    const TextLineStore& m_store;
    LineLayoutCache m_layouts;
    FormatsOf m_formatsOf;
    std::vector<Piece> m_pieces;
    int m_nWidestLaidOut = 0;
    qreal m_dRightEdge = std::numeric_limits<qreal>::infinity();
    const bool m_bWrap;
};
