#pragma once

#include "session/TextStyle.h"

#include <QtGlobal>

#include <deque>
#include <span>
#include <vector>

// The style runs of an output pane's lines, kept only for the lines that have
// any: a line in the default style costs nothing here. Lines are named by
// their number in the line store, and runs are only ever added to the
// newest line that has runs, so the lines stay in order and dropping old
// lines pops from the front.
class StyleRunStore
{
public:
    struct Run {
        int nStart;
        int nLength;
        TextStyle style;
    };

    // Adds a run to line nNumber, after its other runs; a run that goes on
    // from the one before in the same style lengthens it.
    void add(qint64 nNumber, int nStart, int nLength, const TextStyle& style);
    // The runs of a line, sorted; none for a line in the default style.
    std::span<const Run> runsOf(qint64 nNumber) const;
    // Forgets the runs of the lines numbered below nNumber.
    void dropBefore(qint64 nNumber);
    void clear() { m_lines.clear(); }
    bool isEmpty() const { return m_lines.empty(); }

private:
    struct LineRuns {
        qint64 nNumber;
        std::vector<Run> runs;
    };

    std::deque<LineRuns> m_lines;
};
