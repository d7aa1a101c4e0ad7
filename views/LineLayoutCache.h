#pragma once

#include <QFont>
#include <QString>

#include <memory>
#include <unordered_map>

class QTextLayout;

// Text layouts of the lines an output pane shows, keyed by line number, so
// that a repaint lays out only the lines that have come into view. Each visual
// row of a layout sits lineHeight() below the previous one, so every row of
// the pane has the same height.
class LineLayoutCache
{
public:
    LineLayoutCache(bool bWrap, const QFont& font);
    ~LineLayoutCache();
    LineLayoutCache(const LineLayoutCache&) = delete;
    LineLayoutCache& operator=(const LineLayoutCache&) = delete;

    void setFont(const QFont& font);
    // The width rows are broken at when wrapping; without wrapping it only
    // matters for the first layout of a line.
    void setWidth(int nWidth);
    int lineHeight() const { return m_nLineHeight; }
    int averageCharWidth() const { return m_nCharWidth; }

    // The layout of a line; a line whose text grew since it was laid out (the
    // open last line) is laid out again.
    QTextLayout& layout(qint64 nNumber, const QString& text);
    static int rowCount(const QTextLayout& layout);

    // Drops the layouts not asked for since the previous prune, so the cache
    // holds about one screenful.
    void prune();
    void clear();

private:
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        bool bUsed = true;
    };

    std::unique_ptr<QTextLayout> lay(const QString& text) const;

    std::unordered_map<qint64, Entry> m_entries;
    QFont m_font;
    int m_nWidth = 0;
    int m_nLineHeight = 1;
    int m_nCharWidth = 1;
    bool m_bWrap;
};
