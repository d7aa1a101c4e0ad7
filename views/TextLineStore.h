#pragma once

#include "views/StyleRunStore.h"

#include <QString>
#include <QStringView>

#include <deque>
#include <utility>

// The text of an output pane as a list of lines, built for a stream that only
// grows at the end and loses its oldest lines. Appending costs time in
// proportion to the new text; dropping lines from the front costs nothing per
// remaining line, because line offsets are kept relative to a base that moves
// forward instead of being rewritten.
//
// The text always has at least one line: the last one is the line that is
// still open and that the next append continues (empty after a line break).
// Offsets count characters of the text with its lines joined by "\n".
//
// A line longer than MaxLineLength is kept as several stored lines of at
// most that length, each continuing the one before: the text and its
// offsets join them without a break, and the scroll-back limit counts them
// as one line. Nothing that handles one stored line then depends on the
// length of what the host sent without a break.
class TextLineStore
{
public:
    struct Position {
        int line = 0;
        int column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    // Columns of a tab stop, for the width of the longest line.
    static constexpr int TabColumns = 8;
    // The longest stored line, in UTF-16 units (one less where a character
    // of two units would be cut).
    static constexpr int MaxLineLength = 64 * 1024;

    TextLineStore();

    // Appends text in which CR LF, a lone CR and a lone LF each end a line; a
    // CR at the end of one call and an LF at the start of the next are one
    // break. Runs (positions in text) give the text its styles; the line
    // breaks themselves have none.
    void append(QStringView text, const StyleRuns& runs = {});
    void clear();

    // 0 means no limit, which counts lines as the host broke them. The store
    // never trims by itself: the owner asks for excessLines() (stored lines,
    // always whole lines of the host's) after appending and drops them, so
    // that it can tell others what went.
    void setMaxLines(int nLines) { m_nMaxLines = nLines; }
    int maxLines() const { return m_nMaxLines; }
    int excessLines() const;
    void dropFront(int nLines);

    int lineCount() const { return int(m_lines.size()); }
    // Whether stored line nLine goes on from the one before it, with no
    // break between them.
    bool continuesPrevious(int nLine) const;
    const QString& line(int nLine) const { return m_lines[size_t(nLine)].text; }
    qint64 lineStart(int nLine) const { return m_lines[size_t(nLine)].start - m_nBase; }
    qint64 characterCount() const;
    // The number of lines dropped so far: line n is line number firstLineNumber() + n
    // for as long as the store lives, which makes it a key that survives trimming.
    qint64 firstLineNumber() const { return m_nDropped; }
    // Width of the widest line in columns, tabs expanded.
    int longestLineColumns() const;
    int lastLineColumns() const { return m_nOpenColumns; }
    // The style runs of a line, in its columns.
    StyleRunStore::Runs runsOf(int nLine) const { return m_runs.runsOf(m_nDropped + nLine); }
    bool hasStyles() const { return !m_runs.isEmpty(); }

    // The word (or the run of spaces or punctuation) around a column, as the
    // columns [start, end) of its line; a column past the end means the last word.
    std::pair<int, int> wordBounds(Position pos) const;

    Position positionAt(qint64 nOffset) const;
    qint64 offsetOf(Position pos) const;
    Position endPosition() const;

    QString text() const;
    QString text(qint64 nStart, qint64 nEnd) const;
    QString text(Position from, Position to) const;

private:
    struct Line {
        QString text;
        qint64 start;
    };
    struct Width {
        qint64 number;
        int columns;
    };

    void appendToOpenLine(QStringView part, qsizetype nAt, const StyleRuns& runs, qsizetype& nRun);
    void extendOpenLine(QStringView part);
    void closeLine(bool bBreak);

    std::deque<Line> m_lines;
    // Widths of the closed lines that could still become the widest: each is
    // wider than every later one, so the front is the widest and dropping old
    // lines only pops from the front.
    std::deque<Width> m_widest;
    // Numbers of the stored lines that continue the line before them.
    std::deque<qint64> m_continued;
    StyleRunStore m_runs;
    qint64 m_nBase = 0;
    qint64 m_nDropped = 0;
    int m_nOpenColumns = 0;
    int m_nMaxLines = 0;
    bool m_bAfterCr = false;
};
