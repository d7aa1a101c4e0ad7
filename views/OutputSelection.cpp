/*
 * Keeps the two ends of a selection in step with a store that loses lines at its front, cuts it
 * into format ranges for the pieces being drawn, and picks its colours.
 */
#include "views/OutputSelection.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

void OutputSelection::set(Position anchor, Position cursor)
{
    m_anchor = anchor;
    m_cursor = cursor;
}

void OutputSelection::dropFront(int nLines)
{
    const auto move = [nLines](Position pos) {
        return pos.line < nLines ? Position{} : Position{pos.line - nLines, pos.column};
    };
    m_anchor = move(m_anchor);
    m_cursor = move(m_cursor);
}

QList<QTextLayout::FormatRange> OutputSelection::formats(int nLine, int nColumn, int nLength,
                                                         const QTextCharFormat& format) const
{
    const Position from = start();
    const Position to = end();
    if (isEmpty() || nLine < from.line || nLine > to.line)
        return {};
    // For a piece from column 100 of length 50, selected columns 120 to 130 give 20 and 30;
    // without overlap the end is not above the start.
    const int nStart = std::max(nLine == from.line ? from.column - nColumn : 0, 0);
    const int nEnd = std::min(nLine == to.line ? to.column - nColumn : nLength, nLength);
    if (nEnd <= nStart)
        return {};
    return {QTextLayout::FormatRange{nStart, nEnd - nStart, format}};
}

QTextCharFormat OutputSelection::highlight(const QWidget* pWidget)
{
    const QPalette& pal = pWidget->palette();
    QPalette::ColorGroup group = pWidget->hasFocus() ? QPalette::Active : QPalette::Inactive;
    if (pal.color(group, QPalette::Highlight) == pal.color(group, QPalette::Base))
        group = QPalette::Active;
    QTextCharFormat format;
    format.setBackground(pal.brush(group, QPalette::Highlight));
    format.setForeground(pal.brush(group, QPalette::HighlightedText));
    return format;
}
