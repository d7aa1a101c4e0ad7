/*
 * Holds styled stretches in one queue ordered by line number; the binary search in runsOf and the
 * popping in dropBefore both depend on that order.
 */
#include "views/StyleRunStore.h"

#include <algorithm>

void StyleRunStore::add(qint64 nNumber, int nStart, int nLength, const TextStyle& style)
{
    if (nLength <= 0 || style.IsDefault())
        return;
    if (!m_runs.empty()) {
        Run& last = m_runs.back();
        // Length 5 at column 0, then length 3 at column 5 in the same style, become one run of
        // length 8.
        if (last.nNumber == nNumber && last.nStart + last.nLength == nStart && last.style == style) {
            last.nLength += nLength;
            return;
        }
    }
    m_runs.push_back(Run{nNumber, nStart, nLength, style});
}

StyleRunStore::Runs StyleRunStore::runsOf(qint64 nNumber) const
{
    const auto first = std::lower_bound(m_runs.begin(), m_runs.end(), nNumber,
                                        [](const Run& run, qint64 n) { return run.nNumber < n; });
    auto last = first;
    while (last != m_runs.end() && last->nNumber == nNumber)
        ++last;
    return Runs{first, last};
}

void StyleRunStore::dropBefore(qint64 nNumber)
{
    while (!m_runs.empty() && m_runs.front().nNumber < nNumber)
        m_runs.pop_front();
}
