#include "views/StyleRunStore.h"

#include <algorithm>

void StyleRunStore::add(qint64 nNumber, int nStart, int nLength, const TextStyle& style)
{
    if (nLength <= 0 || style.IsDefault())
        return;
    if (m_lines.empty() || m_lines.back().nNumber != nNumber)
        m_lines.push_back(LineRuns{nNumber, {}});
    std::vector<Run>& runs = m_lines.back().runs;
    if (!runs.empty() && runs.back().nStart + runs.back().nLength == nStart && runs.back().style == style)
        runs.back().nLength += nLength;
    else
        runs.push_back(Run{nStart, nLength, style});
}

std::span<const StyleRunStore::Run> StyleRunStore::runsOf(qint64 nNumber) const
{
    const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), nNumber,
                                     [](const LineRuns& line, qint64 n) { return line.nNumber < n; });
    if (it == m_lines.end() || it->nNumber != nNumber)
        return {};
    return it->runs;
}

void StyleRunStore::dropBefore(qint64 nNumber)
{
    while (!m_lines.empty() && m_lines.front().nNumber < nNumber)
        m_lines.pop_front();
}
