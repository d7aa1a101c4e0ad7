#pragma once

#include "session/TextStyle.h"

#include <QtGlobal>

#include <deque>

// The style runs of an output pane's lines, kept only for the lines that have
// any: a line in the default style costs nothing here. Lines are named by
// their number in the line store, and runs are only ever added to the
// newest line that has runs, so all runs lie in one queue in line order and
// dropping old lines pops from its front.
class StyleRunStore
{
public:
    struct Run {
        qint64 nNumber;  // the line's
        int nStart;
        int nLength;
        TextStyle style;
    };
    using Iterator = std::deque<Run>::const_iterator;
    // The runs of one line.
    struct Runs {
        Iterator first;
        Iterator last;
        Iterator begin() const { return first; }
        Iterator end() const { return last; }
        qsizetype size() const { return last - first; }
        bool empty() const { return first == last; }
    };

    // Adds a run to line nNumber, after its other runs; a run that goes on
    // from the one before in the same style lengthens it.
    void add(qint64 nNumber, int nStart, int nLength, const TextStyle& style);
    // The runs of a line, sorted; none for a line in the default style.
    Runs runsOf(qint64 nNumber) const;
    // Forgets the runs of the lines numbered below nNumber.
    void dropBefore(qint64 nNumber);
    void clear() { m_runs.clear(); }
    bool isEmpty() const { return m_runs.empty(); }

private:
    std::deque<Run> m_runs;
};
