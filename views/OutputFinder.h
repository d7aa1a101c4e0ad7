#pragma once

#include "views/TextLineStore.h"

#include <QString>
#include <QTextLayout>

#include <vector>

// Find in an output pane: every match of a text in its line store, kept up
// to date as lines arrive and old ones go, and the match the reader is on.
// The search ignores case unless the text has a capital letter in it.
class OutputFinder
{
public:
    struct Match {
        qint64 nNumber;  // the store's line number (firstLineNumber() + index)
        int nColumn;
        int nLength;
    };

    // Searches the whole store; the reader is then on the newest match.
    void setPattern(const TextLineStore& store, const QString& text);
    // Follows the store: drops the matches of dropped lines and searches
    // what arrived since the last search.
    void refresh(const TextLineStore& store);
    void clear();

    bool isActive() const { return !m_strPattern.isEmpty(); }
    int count() const { return int(m_matches.size()); }
    // The match the reader is on, -1 without matches.
    int current() const { return m_nCurrent; }
    const Match& match(int nIndex) const { return m_matches[size_t(nIndex)]; }
    // Moves to the next (newer) or previous match, round from the end to
    // the start; false without matches.
    bool step(bool bForward);
    // The matches on a line, as indexes [first, last).
    std::pair<int, int> matchesOn(qint64 nNumber) const;
    // The matches on columns [nColumn, nColumn + nLength) of a line, counted
    // from nColumn, marked as found.
    QList<QTextLayout::FormatRange> formats(qint64 nNumber, int nColumn, int nLength) const;

private:
    void searchFrom(const TextLineStore& store, int nLine);

    QString m_strPattern;
    Qt::CaseSensitivity m_cs = Qt::CaseInsensitive;
    std::vector<Match> m_matches;
    // The open line when last searched: searched again, as it may have grown.
    qint64 m_nOpenLine = 0;
    int m_nCurrent = -1;
};
