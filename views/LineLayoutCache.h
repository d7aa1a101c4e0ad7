#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>

// Text layouts of the lines an output pane shows, keyed by line number, so
// that a repaint lays out only the lines that have come into view. Each visual
// row of a layout sits lineHeight() below the previous one, so every row of
// the pane has the same height.
//
// A line is laid out in pieces of SegmentLength characters, so that what a
// repaint lays out is what comes into view, never a whole long line, and a
// line that grows (the open last line) costs only its newest piece. When
// wrapping, each piece starts a row of its own; without wrapping, the pieces
// of a line stand side by side on its one row. A line that can no longer
// grow may instead be laid out whole, as one piece (segment 0).
class LineLayoutCache
{
public:
    static constexpr int SegmentLength = 4096;
    static int segmentCount(qsizetype nLength) { return std::max(1, int((nLength + SegmentLength - 1) / SegmentLength)); }

    LineLayoutCache(bool bWrap, const QFont& font);
    ~LineLayoutCache();
    LineLayoutCache(const LineLayoutCache&) = delete;
    LineLayoutCache& operator=(const LineLayoutCache&) = delete;

    void setFont(const QFont& font);
    // The width rows are broken at when wrapping; without wrapping it only
    // matters for the first layout of a line.
    void setWidth(int nWidth);
    int lineHeight() const { return m_nLineHeight; }
    int averageCharWidth() const { return m_nCharWidth; }

    // The layout of one piece of a line, in the formats of the line's
    // columns; a piece whose text grew since it was laid out (the end of the
    // open last line) is laid out again. Formats are asked for the columns
    // [nFrom, nTo) of the piece, and may give more.
    using Formats = std::function<QList<QTextLayout::FormatRange>(int nFrom, int nTo)>;
    QTextLayout& layout(qint64 nNumber, int nSegment, const QString& text, const Formats& formats = {},
                        bool bWhole = false);
    static int rowCount(const QTextLayout& layout);

    // Drops the layouts not asked for since the previous prune, so the cache
    // holds about one screenful.
    void prune();
    void clear();

    // Characters handed to the text engine so far, for tests of what a
    // repaint costs.
    qint64 laidOutCharacters() const { return m_nLaidOut; }

private:
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        bool bUsed = true;
    };

    std::unique_ptr<QTextLayout> lay(const QString& text, const QList<QTextLayout::FormatRange>& formats);

    std::unordered_map<qint64, Entry> m_entries;
    QFont m_font;
    qint64 m_nLaidOut = 0;
    int m_nWidth = 0;
    int m_nLineHeight = 1;
    int m_nCharWidth = 1;
    bool m_bWrap;
};
