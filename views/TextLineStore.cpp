/*
 * Splits a stream of text into stored lines and answers questions about positions in it. Appended
 * text passes through appendToOpenLine, which fills the last line and calls closeLine at a break
 * or when the line is full. Widths, continuations and style runs are kept in queues keyed by line
 * number, that is m_nDropped plus the index, so trimming pops their fronts without renumbering.
 * Line starts are stored as absolute values, and m_nBase is subtracted when they are read.
 */
#include "views/TextLineStore.h"

#include <QTextBoundaryFinder>

#include <algorithm>

TextLineStore::TextLineStore()
{
    // The open line exists from the start, so m_lines.back() is valid everywhere else without a
    // check.
    m_lines.push_back(Line{QString(), 0});
}

void TextLineStore::append(QStringView text, const StyleRuns& runs)
{
    // This index only moves forward during one append, which needs the runs sorted by position.
    qsizetype nRun = 0;
    const qsizetype n = text.size();
    // Returning before m_bAfterCr is reset lets an empty block come between a CR and its LF
    // without adding a break.
    if (n == 0)
        return;
    qsizetype i = 0;
    // The LF that completes a CR LF split between two blocks is not a break.
    if (m_bAfterCr && text[0] == u'\n')
        i = 1;
    m_bAfterCr = false;
    while (i < n) {
        qsizetype j = i;
        while (j < n && text[j] != u'\r' && text[j] != u'\n')
            ++j;
        if (j > i)
            appendToOpenLine(text.sliced(i, j - i), i, runs, nRun);
        // Text without a final break stays on the open line for the next append to continue.
        if (j == n)
            break;
        // A CR closes the line at once, without waiting for a possible LF: "ab\r" followed by
        // "\ncd" gives the lines "ab" and "cd".
        closeLine(true);
        if (text[j] == u'\r') {
            if (j + 1 == n)
                m_bAfterCr = true;
            else if (text[j + 1] == u'\n')
                ++j;
        }
        i = j + 1;
    }
}

// part starts at nAt of the appended text; nRun is the first of its runs
// that may still reach into part.
void TextLineStore::appendToOpenLine(QStringView part, qsizetype nAt, const StyleRuns& runs, qsizetype& nRun)
{
    while (!part.isEmpty()) {
        // With 65530 units on the open line and 10 arriving, 6 fill it up; the next pass finds no
        // room, closes it without a break, and puts 4 on a new line.
        const qsizetype nColumn = m_lines.back().text.size();
        const qsizetype nRoom = MaxLineLength - nColumn;
        qsizetype nLength = std::min(nRoom, part.size());
        // A character of two UTF-16 units stays whole on one stored line.
        if (nLength > 0 && nLength < part.size() && part[nLength - 1].isHighSurrogate()
            && part[nLength].isLowSurrogate())
            --nLength;
        // Either the line is full or its one free unit cannot take a surrogate pair. The new line
        // has room, so the loop goes on.
        if (nLength == 0) {
            closeLine(false);
            continue;
        }
        const qint64 nNumber = m_nDropped + qint64(m_lines.size()) - 1;
        // Runs that end at or before this part are finished with; one that reaches past it is kept
        // for the next part.
        while (nRun < runs.size() && runs[nRun].nStart + runs[nRun].nLength <= nAt)
            ++nRun;
        for (qsizetype r = nRun; r < runs.size() && runs[r].nStart < nAt + nLength; ++r) {
            const qsizetype nFrom = std::max(runs[r].nStart, nAt);
            const qsizetype nTo = std::min(runs[r].nStart + runs[r].nLength, nAt + nLength);
            // Clipped to this part and moved to line columns: a run at 2 of length 6, with a part
            // starting at 5 on an empty line, becomes column 0, length 3.
            m_runs.add(nNumber, int(nColumn + nFrom - nAt), int(nTo - nFrom), runs[r].style);
        }
        extendOpenLine(part.first(nLength));
        part = part.sliced(nLength);
        nAt += nLength;
    }
}

void TextLineStore::extendOpenLine(QStringView part)
{
    QString& open = m_lines.back().text;
    if (open.isEmpty())
        open = part.toString();
    else
        open.append(part);
    int nColumns = m_nOpenColumns;
    // A tab moves to the next multiple of 8: from column 3 to 8, and from 8 to 16.
    for (QChar c : part)
        nColumns = c == u'\t' ? (nColumns / TabColumns + 1) * TabColumns : nColumns + 1;
    m_nOpenColumns = nColumns;
}

// Closes the open line; without a break, the next line continues it.
void TextLineStore::closeLine(bool bBreak)
{
    Line& closed = m_lines.back();
    // A line continued across blocks grew by appending; give back the slack
    // now that it is final.
    if (closed.text.capacity() > closed.text.size())
        closed.text.squeeze();
    const qint64 nNumber = m_nDropped + qint64(m_lines.size()) - 1;
    // A closed line at least as wide outlasts the earlier ones, so they can never be the widest
    // again. Widths 80, 40, 60 leave 80 and 60.
    while (!m_widest.empty() && m_widest.back().columns <= m_nOpenColumns)
        m_widest.pop_back();
    m_widest.push_back(Width{nNumber, m_nOpenColumns});
    // A break counts as one character. A line of 5 starting at 10 puts the next start at 16, or at
    // 15 without a break; continuesPrevious relies on this difference.
    const qint64 nNextStart = closed.start + closed.text.size() + (bBreak ? 1 : 0);
    m_lines.push_back(Line{QString(), nNextStart});
    if (!bBreak)
        m_continued.push_back(nNumber + 1);
    m_nOpenColumns = 0;
}

// m_bAfterCr is left as it is, so an LF completing a CR from before the clear still adds no break.
void TextLineStore::clear()
{
    // Line numbers keep counting so that a number never names two lines.
    m_nDropped += qint64(m_lines.size());
    m_lines.clear();
    m_lines.push_back(Line{QString(), 0});
    m_widest.clear();
    m_continued.clear();
    m_runs.clear();
    m_nBase = 0;
    m_nOpenColumns = 0;
}

int TextLineStore::excessLines() const
{
    if (m_nMaxLines <= 0)
        return 0;
    // Trimming in batches keeps the cost of each drop off the per-block path.
    const int nMargin = std::max(1, m_nMaxLines / 64);
    const int nLines = lineCount() - int(m_continued.size());
    // With a limit of 10000 the margin is 156: nothing is dropped until there are 10157 lines, and
    // then 157 go at once.
    if (nLines <= m_nMaxLines + nMargin)
        return 0;
    // Past the first lines to drop, and past every stored line that
    // continues one of them.
    qint64 nDrop = nLines - m_nMaxLines;
    for (const qint64 nNumber : m_continued) {
        if (nNumber - m_nDropped > nDrop)
            break;
        ++nDrop;
    }
    return int(nDrop);
}

bool TextLineStore::continuesPrevious(int nLine) const
{
    return nLine > 0 && m_lines[size_t(nLine)].start == m_lines[size_t(nLine) - 1].start + line(nLine - 1).size();
}

void TextLineStore::dropFront(int nLines)
{
    // The open line is never dropped, so at least one line remains.
    nLines = std::min(nLines, lineCount() - 1);
    if (nLines <= 0)
        return;
    // Read before the erase: the first remaining line now has offset 0, without any stored start
    // being rewritten.
    m_nBase = m_lines[size_t(nLines)].start;
    m_lines.erase(m_lines.begin(), m_lines.begin() + nLines);
    m_nDropped += nLines;
    while (!m_widest.empty() && m_widest.front().number < m_nDropped)
        m_widest.pop_front();
    while (!m_continued.empty() && m_continued.front() < m_nDropped)
        m_continued.pop_front();
    m_runs.dropBefore(m_nDropped);
}

qint64 TextLineStore::characterCount() const
{
    const Line& last = m_lines.back();
    return last.start - m_nBase + last.text.size();
}

int TextLineStore::longestLineColumns() const
{
    const int nClosed = m_widest.empty() ? 0 : m_widest.front().columns;
    return std::max(nClosed, m_nOpenColumns);
}

TextLineStore::Position TextLineStore::positionAt(qint64 nOffset) const
{
    nOffset = std::clamp<qint64>(nOffset, 0, characterCount());
    const qint64 nAbsolute = nOffset + m_nBase;
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), nAbsolute,
                               [](qint64 n, const Line& l) { return n < l.start; });
    const int nLine = int(it - m_lines.begin()) - 1;
    const qint64 nColumn = std::min<qint64>(nOffset - lineStart(nLine), line(nLine).size());
    return Position{nLine, int(nColumn)};
}

std::pair<int, int> TextLineStore::wordBounds(Position pos) const
{
    const QString& s = line(pos.line);
    if (s.isEmpty())
        return {0, 0};
    const int nColumn = std::clamp(pos.column, 0, int(s.size()) - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    finder.setPosition(nColumn);
    // A column already on a boundary begins its own word; stepping back from there would select
    // the previous one.
    int nStart = finder.isAtBoundary() ? nColumn : int(finder.toPreviousBoundary());
    finder.setPosition(nColumn);
    int nEnd = int(finder.toNextBoundary());
    return {std::max(nStart, 0), nEnd < 0 ? int(s.size()) : nEnd};
}

qint64 TextLineStore::offsetOf(Position pos) const
{
    return lineStart(pos.line) + pos.column;
}

TextLineStore::Position TextLineStore::endPosition() const
{
    return Position{lineCount() - 1, int(m_lines.back().text.size())};
}

QString TextLineStore::text() const
{
    return text(Position{}, endPosition());
}

QString TextLineStore::text(qint64 nStart, qint64 nEnd) const
{
    return text(positionAt(nStart), positionAt(nEnd));
}

QString TextLineStore::text(Position from, Position to) const
{
    if (!(from < to))
        return QString();
    const QString& first = line(from.line);
    if (from.line == to.line)
        return first.mid(from.column, to.column - from.column);
    QString result;
    result.reserve(qsizetype(offsetOf(to) - offsetOf(from)));
    result += QStringView(first).sliced(std::min<qsizetype>(from.column, first.size()));
    for (int n = from.line + 1; n < to.line; ++n) {
        // Only real breaks add a character, so the result matches the offset difference reserved
        // above.
        if (!continuesPrevious(n))
            result += u'\n';
        result += line(n);
    }
    if (!continuesPrevious(to.line))
        result += u'\n';
    result += QStringView(line(to.line)).left(to.column);
    return result;
}
