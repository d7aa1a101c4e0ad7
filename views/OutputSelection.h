#pragma once

#include "views/TextLineStore.h"

#include <QList>
#include <QTextLayout>

class QWidget;

// The selection of an output pane: an anchor and a cursor in its line store.
// New text leaves it where it is; when old lines are dropped it moves up
// with its text, and what of it was dropped is no longer selected.
class OutputSelection
{
public:
    using Position = TextLineStore::Position;

    bool isEmpty() const { return m_anchor == m_cursor; }
    Position anchor() const { return m_anchor; }
    Position cursor() const { return m_cursor; }
    Position start() const { return std::min(m_anchor, m_cursor); }
    Position end() const { return std::max(m_anchor, m_cursor); }
    void set(Position anchor, Position cursor);
    // The store dropped its first nLines lines.
    void dropFront(int nLines);

    // The selected part of columns [nColumn, nColumn + nLength) of a line,
    // counted from nColumn, in the given format.
    QList<QTextLayout::FormatRange> formats(int nLine, int nColumn, int nLength, const QTextCharFormat& format) const;

    // How a widget draws a selection: the highlight colours, kept while it
    // has no focus; where a style draws the inactive highlight like the
    // background, the active one.
    static QTextCharFormat highlight(const QWidget* pWidget);

private:
    Position m_anchor;
    Position m_cursor;
};
