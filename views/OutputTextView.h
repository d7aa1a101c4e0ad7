#pragma once

#include "views/OutputFinder.h"
#include "views/OutputSelection.h"
#include "views/StyleFormat.h"
#include "views/TextLineStore.h"
#include "views/VisibleLines.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTextLayout>
#include <QTimer>

class OutputTailStrip;
class QPagedPaintDevice;

// A read-only pane for a stream of text that arrives in blocks and scrolls
// away at the top: appending only stores the text and asks for one repaint,
// and a repaint lays out just the lines in view. The user can select text
// with the mouse and copy it; there is no caret. Word wrapping is chosen once,
// when the pane is made.
class OutputTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using Position = TextLineStore::Position;

    explicit OutputTextView(bool bWordWrap, QWidget* pParent = nullptr);
    ~OutputTextView() override;

    // Text with CR LF, CR or LF line breaks, added at the end; a block may end
    // in the middle of a line. A pane that follows the end shows the new end;
    // one the reader scrolled away stays where it is. The selection stays.
    void appendText(const QString& text, const StyleRuns& runs = {});
    void clear();
    // Oldest lines beyond this many are dropped; 0 keeps everything.
    void setMaxLines(int nLines);
    int maxLines() const { return m_store.maxLines(); }
    // Whether the pane shows the end as text arrives; the reader leaves it by
    // scrolling away and comes back by scrolling to the end.
    bool followsEnd() const { return m_bAtEnd; }
    void followEnd();

    bool wordWrap() const { return m_bWordWrap; }
    // Off, the text shows in the pane's colours alone.
    void setColour(bool bColour);
    bool colour() const { return m_bColour; }
    // How the style runs are drawn, for whoever shows the pane's text.
    const StyleFormat::Defaults& styleDefaults() const { return m_defaults; }
    QString text() const { return m_store.text(); }
    int lineCount() const { return m_store.lineCount(); }
    const TextLineStore& lineStore() const { return m_store; }
    const LineLayoutCache& layoutCache() const { return m_lines.cache(); }
    // Characters drawn by repaints so far, for tests of what a repaint costs.
    qint64 drawnCharacters() const { return m_nDrawnCharacters; }

    bool hasSelection() const { return !m_selection.isEmpty(); }
    QString selectedText() const;
    // Offsets into text(), start <= end.
    void selectionRange(qint64* pStart, qint64* pEnd) const;
    void setSelectionRange(qint64 nStart, qint64 nEnd);

    // Find over the whole text: every match in view is highlighted, and the
    // one the reader is on is selected and scrolled into view.
    int find(const QString& text);
    bool findNext(bool bForward);
    void endFind();
    const OutputFinder& finder() const { return m_finder; }

    // Geometry in viewport coordinates, for lines in view only: an empty
    // rectangle or -1 otherwise.
    QRect characterRect(qint64 nOffset);
    qint64 offsetAt(const QPoint& point);
    void scrollToOffset(qint64 nOffset);

    // The whole text in the pane's font at its point size, page after page,
    // with the title in every page's header.
    void print(QPagedPaintDevice* pPrinter, const QString& strTitle = QString()) const;

signals:
    // While finding, the matches changed with text that came or went.
    void findChanged();

public slots:
    void copy() const;
    void selectAll();
    void clearSelection();

protected:
    // A key with text that is not one of the pane's own keys. Return true
    // when it was used; the base uses nothing, so the key goes to the parent.
    virtual bool handleTypedText(QKeyEvent* pEvent);

    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void trimFront(int nLines);
    void setFollowing(bool bFollowing);
    void syncScrollBars();
    void updateScrollBars();
    int wrapWidth() const;
    void scrollEndIntoViewHorizontally();
    int contentWidth() const;
    void invalidateLayout();
    void scheduleRepaint();
    void layOutVisible();
    Position positionAt(QPoint point);
    void setSelection(Position anchor, Position cursor);
    void publishSelection();
    void showMatch();
    QList<QTextLayout::FormatRange> decorations(const VisibleLines::Piece& piece, const QTextCharFormat& selection) const;
    void offerSelectionToSystem() const;

    TextLineStore m_store;
    VisibleLines m_lines;
    OutputTailStrip* m_pTailStrip;
    QTimer m_repaintTimer;
    QElapsedTimer m_sincePaint;
    OutputSelection m_selection;
    OutputFinder m_finder;
    StyleFormat::Defaults m_defaults;
    // First line of the last page when wrapping: known only after a repaint
    // from the bottom, and a lower bound for the scroll range until then.
    int m_nWrappedLastTop = 0;
    qint64 m_nDrawnCharacters = 0;
    const bool m_bWordWrap;
    bool m_bColour = true;
    bool m_bAtEnd = true;
    bool m_bScrollBarsStale = false;
    bool m_bShowEnd = false;
    bool m_bLayoutValid = false;
    bool m_bAdjusting = false;
    bool m_bLayingOut = false;
    bool m_bDragging = false;
};
