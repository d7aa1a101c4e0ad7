/*
 * Collects the matches of a pattern as a list in line and column order, which lets refresh cut at
 * both ends and matchesOn use binary search. setPattern fills the list from the whole store, and
 * refresh has to follow changes of the store before the matches are read again. Line numbers are
 * the store's running ones, so they stay valid when old lines are dropped.
 */
#include "views/OutputFinder.h"

#include <QColor>

#include <algorithm>

void OutputFinder::setPattern(const TextLineStore& store, const QString& text)
{
    m_strPattern = text;
    const bool bCapital = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isUpper(); });
    m_cs = bCapital ? Qt::CaseSensitive : Qt::CaseInsensitive;
    m_matches.clear();
    m_nCurrent = -1;
    if (text.isEmpty())
        return;
    searchFrom(store, 0);
    // The last match is the newest; without matches this gives -1.
    m_nCurrent = count() - 1;
}

void OutputFinder::refresh(const TextLineStore& store)
{
    if (!isActive())
        return;
    const qint64 nFirst = store.firstLineNumber();
    const auto dropped = std::find_if(m_matches.begin(), m_matches.end(), [&](const Match& m) { return m.nNumber >= nFirst; });
    const int nDropped = int(dropped - m_matches.begin());
    m_matches.erase(m_matches.begin(), dropped);
    if (m_nCurrent >= 0)
        m_nCurrent = std::max(0, m_nCurrent - nDropped);
    // The line that was open may have been dropped since, so the search starts no earlier than the
    // first line held.
    const qint64 nFrom = std::max(m_nOpenLine, nFirst);
    // The open line's matches are the last ones.
    while (!m_matches.empty() && m_matches.back().nNumber >= nFrom)
        m_matches.pop_back();
    searchFrom(store, int(nFrom - nFirst));
    // The open line's matches were removed and found anew, so the index is brought back into
    // range. A search that had no matches starts at 0 once some arrive.
    m_nCurrent = m_matches.empty() ? -1 : std::min(std::max(m_nCurrent, 0), count() - 1);
}

void OutputFinder::clear()
{
    m_strPattern.clear();
    m_matches.clear();
    m_nCurrent = -1;
}

void OutputFinder::searchFrom(const TextLineStore& store, int nLine)
{
    const qsizetype nPattern = m_strPattern.size();
    for (int n = nLine; n < store.lineCount(); ++n) {
        const QStringView line(store.line(n));
        // Going on after the match keeps matches from overlapping: "aa" in "aaaa" is found at 0
        // and 2. The pattern must not be empty, or the loop would not advance; both callers check
        // that.
        for (qsizetype i = line.indexOf(m_strPattern, 0, m_cs); i >= 0; i = line.indexOf(m_strPattern, i + nPattern, m_cs))
            m_matches.push_back(Match{store.firstLineNumber() + n, int(i), int(nPattern)});
    }
    m_nOpenLine = store.firstLineNumber() + store.lineCount() - 1;
}

bool OutputFinder::step(bool bForward)
{
    if (m_matches.empty())
        return false;
    // Adding count() - 1 steps back without going negative: with 5 matches, 0 goes to 4.
    m_nCurrent = (m_nCurrent + (bForward ? 1 : count() - 1)) % count();
    return true;
}

QList<QTextLayout::FormatRange> OutputFinder::formats(qint64 nNumber, int nColumn, int nLength) const
{
    QList<QTextLayout::FormatRange> ranges;
    if (!isActive())
        return ranges;
    QTextCharFormat found;
    found.setBackground(QColor(0xFF, 0xD7, 0x00));
    found.setForeground(QColor(Qt::black));
    const auto [nFirst, nLast] = matchesOn(nNumber);
    for (int n = nFirst; n < nLast; ++n) {
        const Match& match = m_matches[size_t(n)];
        // Cuts a match to the columns asked for: one at 4090 of length 10, seen from column 4096,
        // is marked from 0 to 4.
        const int nFrom = std::max(match.nColumn - nColumn, 0);
        const int nTo = std::min(match.nColumn + match.nLength - nColumn, nLength);
        if (nFrom < nTo)
            ranges.append(QTextLayout::FormatRange{nFrom, nTo - nFrom, found});
    }
    return ranges;
}

std::pair<int, int> OutputFinder::matchesOn(qint64 nNumber) const
{
    // A line without matches gives two equal indexes, an empty range.
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), nNumber,
                                        [](const Match& m, qint64 n) { return m.nNumber < n; });
    const auto last = std::upper_bound(first, m_matches.end(), nNumber,
                                       [](qint64 n, const Match& m) { return n < m.nNumber; });
    return {int(first - m_matches.begin()), int(last - m_matches.begin())};
}
