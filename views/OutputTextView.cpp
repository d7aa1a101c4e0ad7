/*
 * Stores arriving text at once and leaves layout and scroll bar work to a timed repaint.
 * appendText fills the store, trims old lines and marks bars and layout stale; the timer then
 * updates the bars and the viewport, and paintEvent has layOutVisible prepare the pieces it draws.
 * Code that reads scroll values or maps points calls syncScrollBars or layOutVisible first,
 * because both can lag behind the store. m_bAdjusting and m_bLayingOut tell scrollContentsBy which
 * bar changes are the pane's own, and m_bAtEnd decides whether the view follows new text.
 */
#include "views/OutputTextView.h"

#include "views/OutputPrinter.h"
#include "views/OutputTailStrip.h"
#include "views/OutputTextViewAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Room between the text and the left and right edges, as an edit control leaves.
constexpr int TextMargin = 2;
// A flood brings a block far more often than a screen can show one, and
// widgets repaint on every turn of the event loop; text waits at most this
// long (milliseconds) after the previous repaint.
constexpr qint64 RepaintInterval = 16;

} // namespace

OutputTextView::OutputTextView(bool bWordWrap, QWidget* pParent)
    : QAbstractScrollArea(pParent)
    , m_lines(m_store, bWordWrap, font())
    , m_pTailStrip(new OutputTailStrip(this))
    , m_bWordWrap(bWordWrap)
{
    // The factory serves the whole process, so a function-local static installs it once, with the
    // first pane made.
    static const bool bFactoryInstalled = [] {
        QAccessible::installFactory(&OutputTextViewAccessible::create);
        return true;
    }();
    Q_UNUSED(bFactoryInstalled);

    // Scroll bars that come and go would change the wrap width while text floods in.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(bWordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    m_repaintTimer.setSingleShot(true);
    // The bars are synced before the update is requested, so they have usually settled by the time
    // the paint comes. The strip needs its own update, as it shows new lines even while the pane
    // stands still.
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        syncScrollBars();
        viewport()->update();
        if (!m_bAtEnd)
            m_pTailStrip->update();
    });
    m_lines.cache().setWidth(wrapWidth());
    m_defaults = StyleFormat::defaultsOf(palette());
    // The callback reads m_bColour and m_defaults when a layout is built, not now; a change to
    // either shows only after the layout cache has been cleared.
    m_lines.setFormats([this](int nLine, int nFrom, int nTo) {
        return m_bColour ? StyleFormat::formats(m_store.runsOf(nLine), m_defaults, nFrom, nTo)
                         : QList<QTextLayout::FormatRange>();
    });
    updateScrollBars();
}

OutputTextView::~OutputTextView() = default;

void OutputTextView::setColour(bool bColour)
{
    if (bColour == m_bColour)
        return;
    m_bColour = bColour;
    // Formats are part of the cached layouts, so switching colour has to discard them in the pane
    // and in the strip.
    m_lines.cache().clear();
    m_pTailStrip->resetLayouts();
    invalidateLayout();
}

void OutputTextView::appendText(const QString& text, const StyleRuns& runs)
{
    // The count before appending is the offset at which the new text begins, which the insert
    // event needs.
    const qint64 nOldCount = m_store.characterCount();
    m_store.append(text, runs);
    const qint64 nNewCount = m_store.characterCount();
    // Building the inserted text costs a copy, so only when someone listens.
    if (QAccessible::isActive() && nNewCount > nOldCount) {
        QAccessibleTextInsertEvent event(this, int(nOldCount), m_store.text(nOldCount, nNewCount));
        QAccessible::updateAccessibility(&event);
    }
    // Trimming comes after the insert event, so a listener sees the insertion at the old end first
    // and the removal at offset 0 second, each with offsets that fit the text at that moment.
    if (const int nExcess = m_store.excessLines())
        trimFront(nExcess);
    m_finder.refresh(m_store);
    if (m_finder.isActive())
        emit findChanged();
    // Scroll bars repaint themselves whenever their range changes, which in
    // a flood would cost more than the text; they follow at the next repaint.
    m_bScrollBarsStale = true;
    // Remembered until the bars are synced, since the horizontal scroll to the end needs the new
    // range. The flag stays set over several blocks and is used up once.
    m_bShowEnd = m_bShowEnd || m_bAtEnd;
    invalidateLayout();
}

void OutputTextView::trimFront(int nLines)
{
    // The removed text has to be read before dropFront discards it.
    if (QAccessible::isActive()) {
        QAccessibleTextRemoveEvent event(this, 0, m_store.text(0, m_store.lineStart(nLines)));
        QAccessible::updateAccessibility(&event);
    }
    m_store.dropFront(nLines);
    m_nWrappedLastTop = std::max(0, m_nWrappedLastTop - nLines);
    // Line indexes have moved: the selection and a reader's place move with
    // their text.
    const bool bHadSelection = hasSelection();
    m_selection.dropFront(nLines);
    if (bHadSelection)
        publishSelection();
    if (!m_bAtEnd) {
        const QScopedValueRollback<bool> adjusting(m_bAdjusting, true);
        verticalScrollBar()->setValue(std::max(0, verticalScrollBar()->value() - nLines));
    }
}

void OutputTextView::followEnd()
{
    // Must be set before the bars are synced, because updateScrollBars moves to the maximum only
    // while m_bAtEnd holds.
    setFollowing(true);
    m_bScrollBarsStale = true;
    m_bShowEnd = true;
    invalidateLayout();
}

void OutputTextView::setFollowing(bool bFollowing)
{
    m_bAtEnd = bFollowing;
    // The strip is hidden exactly while the pane follows, so its visibility serves as the previous
    // state and repeated calls do nothing.
    if (bFollowing == m_pTailStrip->isHidden())
        return;
    if (!bFollowing)
        m_pTailStrip->place();
    m_pTailStrip->setVisible(!bFollowing);
}

void OutputTextView::clear()
{
    // Sent while the store still holds the text that the event reports.
    if (QAccessible::isActive() && m_store.characterCount() > 0) {
        QAccessibleTextRemoveEvent event(this, 0, m_store.text());
        QAccessible::updateAccessibility(&event);
    }
    m_store.clear();
    m_lines.cache().clear();
    setSelection(Position{}, Position{});
    m_nWrappedLastTop = 0;
    m_lines.resetWidest();
    // Following is restored before the bars are updated, so that the emptied pane starts out at
    // its end again.
    setFollowing(true);
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    invalidateLayout();
}

void OutputTextView::setMaxLines(int nLines)
{
    m_store.setMaxLines(nLines);
    if (const int nExcess = m_store.excessLines()) {
        trimFront(nExcess);
        updateScrollBars();
        invalidateLayout();
    }
}

int OutputTextView::wrapWidth() const
{
    return viewport()->width() - 2 * TextMargin;
}

int OutputTextView::contentWidth() const
{
    // Characters wider than the average make the estimate too small, so a measured width wins when
    // larger: 80 columns of 8 give 640, but a line laid out at 700 makes the content 704 with both
    // margins.
    const int nEstimate = m_store.longestLineColumns() * m_lines.cache().averageCharWidth();
    return std::max(nEstimate, m_lines.widestLaidOut()) + 2 * TextMargin;
}

void OutputTextView::syncScrollBars()
{
    if (!m_bScrollBarsStale)
        return;
    m_bScrollBarsStale = false;
    updateScrollBars();
    // The flag is cleared as it is read, and only after the ranges are current, so one request
    // scrolls the view once.
    if (std::exchange(m_bShowEnd, false))
        scrollEndIntoViewHorizontally();
}

// The vertical value is the first line in view. At the maximum the view is
// drawn from the last line up; when wrapping, only that drawing finds out how
// many lines fill the last page, so until then the range is a lower bound.
void OutputTextView::updateScrollBars()
{
    // Both setRange, by clamping, and setValue can move the view; without the guard
    // scrollContentsBy would decide anew whether the reader is at the end.
    const QScopedValueRollback<bool> adjusting(m_bAdjusting, true);
    QScrollBar* pVertical = verticalScrollBar();
    const int nRows = std::max(1, viewport()->height() / m_lines.cache().lineHeight());
    int nMax = std::max(0, lineCount() - nRows);
    if (m_bWordWrap)
        nMax = std::max(nMax, std::min(m_nWrappedLastTop, lineCount() - 1));
    pVertical->setRange(0, nMax);
    pVertical->setPageStep(nRows);
    pVertical->setSingleStep(1);
    if (m_bAtEnd)
        pVertical->setValue(nMax);
    if (!m_bWordWrap) {
        QScrollBar* pHorizontal = horizontalScrollBar();
        pHorizontal->setRange(0, std::max(0, contentWidth() - viewport()->width()));
        pHorizontal->setPageStep(viewport()->width());
        pHorizontal->setSingleStep(m_lines.cache().averageCharWidth());
    }
}

void OutputTextView::scrollEndIntoViewHorizontally()
{
    if (m_bWordWrap)
        return;
    QScrollBar* pHorizontal = horizontalScrollBar();
    const int nCharWidth = m_lines.cache().averageCharWidth();
    // The open line's laid-out width: an estimate from its columns drifts
    // on a long line.
    const int nEnd = int(std::ceil(m_lines.lineWidth(lineCount() - 1)));
    // Raised first, because setValue clamps to the range and the open line may be wider than the
    // range allows.
    pHorizontal->setMaximum(std::max(pHorizontal->maximum(), contentWidth() - viewport()->width()));
    // One character's width is kept free after the end. In a viewport 400 wide with characters of
    // 8, 388 remain, so an end at 1000 scrolls to 612; an end left of the view becomes its left
    // edge.
    const int nVisible = viewport()->width() - 2 * TextMargin - nCharWidth;
    if (nEnd < pHorizontal->value())
        pHorizontal->setValue(nEnd);
    else if (nEnd > pHorizontal->value() + nVisible)
        pHorizontal->setValue(nEnd - nVisible);
}

void OutputTextView::invalidateLayout()
{
    m_bLayoutValid = false;
    scheduleRepaint();
}

void OutputTextView::scheduleRepaint()
{
    // Requests made while the timer runs are merged into the repaint already due; restarting it
    // could put that repaint off for as long as text keeps coming.
    if (m_repaintTimer.isActive())
        return;
    // 5 ms after the last paint the timer gets 11 ms; after 16 ms or more, or before the first
    // paint, it gets 0 and fires on the next turn of the event loop.
    const qint64 nSince = m_sincePaint.isValid() ? m_sincePaint.elapsed() : RepaintInterval;
    m_repaintTimer.start(int(std::max<qint64>(0, RepaintInterval - nSince)));
}

// Whoever adjusts the scroll bars repaints afterwards; only the user's
// scrolling decides whether the view stays at the end.
void OutputTextView::scrollContentsBy(int dx, int dy)
{
    // layOutVisible sets the bars to fit what it has just laid out, and that must not count as a
    // scroll.
    if (m_bLayingOut)
        return;
    if (dy != 0) {
        m_bLayoutValid = false;
        // Jumps made by scrollToOffset are not marked as adjusting, so they too can end the
        // following, or resume it when they reach the maximum.
        if (!m_bAdjusting) {
            setFollowing(verticalScrollBar()->value() >= verticalScrollBar()->maximum());
            scheduleRepaint();
        }
    }
    if (dx != 0) {
        // Pieces of long lines come into view from the right.
        m_bLayoutValid = false;
        if (!m_bAdjusting)
            viewport()->update();
    }
}

void OutputTextView::wheelEvent(QWheelEvent* pEvent)
{
    // The base class scrolls within the current range; with a stale one the wheel would stop short
    // of the newest text.
    syncScrollBars();
    QAbstractScrollArea::wheelEvent(pEvent);
}

void OutputTextView::layOutVisible()
{
    // Comes before the validity check, since moving a bar can itself invalidate the layout.
    syncScrollBars();
    if (m_bLayoutValid)
        return;
    const QScopedValueRollback<bool> layingOut(m_bLayingOut, true);
    // Pieces are needed only up to this edge, in content coordinates, which is why a horizontal
    // scroll also invalidates the layout.
    if (!m_bWordWrap)
        m_lines.setRightEdge(horizontalScrollBar()->value() + viewport()->width());
    QScrollBar* pVertical = verticalScrollBar();
    // At the maximum the layout is anchored to the bottom, so the last row ends at the pane's
    // lower edge; anywhere else the bar's value is the top line.
    if (pVertical->value() >= pVertical->maximum()) {
        m_lines.layOutFromBottom(viewport()->height());
        if (m_bWordWrap) {
            const QScopedValueRollback<bool> adjusting(m_bAdjusting, true);
            m_nWrappedLastTop = m_lines.pieces().front().nLine;
            pVertical->setMaximum(m_nWrappedLastTop);
            pVertical->setValue(m_nWrappedLastTop);
        }
    } else {
        m_lines.layOutFrom(pVertical->value(), viewport()->height());
    }
    m_bLayoutValid = true;
    if (!m_bWordWrap) {
        // Laying out may have measured a line wider than the estimate. The range only grows here,
        // so the horizontal position stays where it is.
        const int nMax = std::max(0, contentWidth() - viewport()->width());
        if (nMax > horizontalScrollBar()->maximum())
            horizontalScrollBar()->setMaximum(nMax);
    }
}

void OutputTextView::paintEvent(QPaintEvent* pEvent)
{
    // Only a paint of the whole pane does what the pending repaint would: a
    // partial one (the strip appearing, a window moved off the pane) leaves
    // the rest of the pane to it.
    if (pEvent->rect().contains(viewport()->rect()))
        m_repaintTimer.stop();
    // Partial paints restart the clock as well, so the next scheduled repaint keeps its distance
    // from them too.
    m_sincePaint.restart();
    layOutVisible();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRectF clip = pEvent->rect();
    const QTextCharFormat format = OutputSelection::highlight(this);
    const int nLineHeight = m_lines.cache().lineHeight();
    // Turns content coordinates into viewport ones; positionAt does the reverse and has to change
    // along with it.
    const qreal x = TextMargin - (m_bWordWrap ? 0 : horizontalScrollBar()->value());
    // Without wrapping, most pieces of a long line lie beside the pane; a
    // character's width of slack keeps overhanging glyphs at the edges.
    const qreal dSlack = m_lines.cache().averageCharWidth();
    for (const VisibleLines::Piece& line : m_lines.pieces()) {
        const int nBottom = line.nTop + LineLayoutCache::rowCount(*line.pLayout) * nLineHeight;
        if (nBottom < clip.top() || line.nTop > clip.bottom())
            continue;
        if (!m_bWordWrap && line.pLayout->lineCount() > 0) {
            const qreal dLeft = x + line.dX;
            const qreal dRight = dLeft + line.pLayout->lineAt(0).naturalTextWidth();
            if (dRight + dSlack < clip.left() || dLeft - dSlack > clip.right())
                continue;
        }
        m_nDrawnCharacters += line.pLayout->text().size();
        line.pLayout->draw(&painter, QPointF(x + line.dX, line.nTop), decorations(line, format), clip);
    }
}

// Find's matches, then the selection over them.
QList<QTextLayout::FormatRange> OutputTextView::decorations(const VisibleLines::Piece& piece,
                                                            const QTextCharFormat& selection) const
{
    // Both formatters count from the piece's first column. Matches are looked up by line number,
    // the selection by index, hence the two different line arguments.
    const int nOffset = piece.nSegment * LineLayoutCache::SegmentLength;
    const int nLength = int(piece.pLayout->text().size());
    return m_finder.formats(m_store.firstLineNumber() + piece.nLine, nOffset, nLength)
        + m_selection.formats(piece.nLine, nOffset, nLength, selection);
}

void OutputTextView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    m_lines.cache().setWidth(wrapWidth());
    m_pTailStrip->place();
    // In a wider pane lines wrap less and the last page starts earlier, so the old value would no
    // longer be a lower bound.
    if (m_bWordWrap)
        m_nWrappedLastTop = 0;
    updateScrollBars();
    invalidateLayout();
}

void OutputTextView::changeEvent(QEvent* pEvent)
{
    QAbstractScrollArea::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange) {
        m_lines.cache().setFont(font());
        m_lines.cache().setWidth(wrapWidth());
        // The last page's first line and the widest measured line both depend on the font, so
        // neither outlives it. The strip gets its own font change event.
        m_nWrappedLastTop = 0;
        m_lines.resetWidest();
        updateScrollBars();
        invalidateLayout();
    } else if (pEvent->type() == QEvent::PaletteChange) {
        // Colours are resolved against the pane's own, with the contrast rule.
        m_defaults = StyleFormat::defaultsOf(palette());
        m_lines.cache().clear();
        // The strip draws with m_defaults, so it is reset once those are renewed, in whichever
        // order the two widgets learn of the palette.
        m_pTailStrip->resetLayouts();
        invalidateLayout();
    } else if (pEvent->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

void OutputTextView::focusInEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusInEvent(pEvent);
    // Of what the pane draws, the selection's colours depend on the focus, so without a selection
    // no repaint is needed.
    if (hasSelection())
        viewport()->update();
}

void OutputTextView::focusOutEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusOutEvent(pEvent);
    if (hasSelection())
        viewport()->update();
}

// The pane's own keys win over application shortcuts while it has the focus.
bool OutputTextView::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ShortcutOverride) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (pKey == QKeySequence::Copy || pKey == QKeySequence::SelectAll) {
            // An accepted override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent then handles.
            pKey->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(pEvent);
}

void OutputTextView::keyPressEvent(QKeyEvent* pEvent)
{
    // Going to the end or a page down must use a range that includes text still waiting for its
    // repaint.
    syncScrollBars();
    QScrollBar* pVertical = verticalScrollBar();
    if (pEvent == QKeySequence::Copy)
        copy();
    else if (pEvent == QKeySequence::SelectAll)
        selectAll();
    else if (pEvent == QKeySequence::MoveToStartOfDocument)
        pVertical->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (pEvent == QKeySequence::MoveToEndOfDocument)
        pVertical->triggerAction(QAbstractSlider::SliderToMaximum);
    else if (pEvent == QKeySequence::MoveToPreviousPage)
        pVertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (pEvent == QKeySequence::MoveToNextPage)
        pVertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else if (pEvent == QKeySequence::MoveToPreviousLine)
        pVertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pEvent == QKeySequence::MoveToNextLine)
        pVertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (pEvent->text().isEmpty() || !handleTypedText(pEvent))
        return QAbstractScrollArea::keyPressEvent(pEvent);
    pEvent->accept();
}

bool OutputTextView::handleTypedText(QKeyEvent* pEvent)
{
    Q_UNUSED(pEvent);
    return false;
}

OutputTextView::Position OutputTextView::positionAt(QPoint point)
{
    // The pieces must match the store and the scroll position before a point can be looked up in
    // them.
    layOutVisible();
    const qreal x = point.x() - TextMargin + (m_bWordWrap ? 0 : horizontalScrollBar()->value());
    return m_lines.positionAt(QPointF(x, point.y()));
}

void OutputTextView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(pEvent);
    const Position pos = positionAt(pEvent->position().toPoint());
    // With Shift the anchor of the last selection or click stays and only the cursor moves.
    if (pEvent->modifiers() & Qt::ShiftModifier)
        setSelection(m_selection.anchor(), pos);
    else
        setSelection(pos, pos);
    m_bDragging = true;
}

void OutputTextView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDragging || !(pEvent->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(pEvent);
    // The steps below are clamped to the range, so it has to be current.
    syncScrollBars();
    const QPoint point = pEvent->position().toPoint();
    // Dragging past an edge scrolls, one step for every move out there.
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (point.x() < 0)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.x() >= viewport()->width())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Looked up after scrolling, so the selection extends over the text that has just come into
    // view.
    setSelection(m_selection.anchor(), positionAt(point));
}

void OutputTextView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton || !m_bDragging)
        return QAbstractScrollArea::mouseReleaseEvent(pEvent);
    m_bDragging = false;
    setSelection(m_selection.anchor(), positionAt(pEvent->position().toPoint()));
    offerSelectionToSystem();
}

void OutputTextView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(pEvent);
    const Position pos = positionAt(pEvent->position().toPoint());
    const auto [nStart, nEnd] = m_store.wordBounds(pos);
    setSelection(Position{pos.line, nStart}, Position{pos.line, nEnd});
    // Without this the release that ends a double click could replace the word with a range up to
    // the pointer.
    m_bDragging = false;
    offerSelectionToSystem();
}

// Where the window system has a primary selection, a mouse selection is
// offered there too, as every text widget of the desktop does.
void OutputTextView::offerSelectionToSystem() const
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (hasSelection() && pClipboard->supportsSelection())
        pClipboard->setText(selectedText(), QClipboard::Selection);
}

void OutputTextView::setSelection(Position anchor, Position cursor)
{
    const bool bHadSelection = hasSelection();
    m_selection.set(anchor, cursor);
    // Moving an empty selection changes nothing on screen. The layouts stay valid in any case,
    // because the selection is handed over only at drawing.
    if (bHadSelection || hasSelection()) {
        viewport()->update();
        publishSelection();
    }
}

void OutputTextView::publishSelection()
{
    if (!QAccessible::isActive())
        return;
    qint64 nStart = 0;
    qint64 nEnd = 0;
    selectionRange(&nStart, &nEnd);
    QAccessibleTextSelectionEvent event(this, int(nStart), int(nEnd));
    QAccessible::updateAccessibility(&event);
}

QString OutputTextView::selectedText() const
{
    return m_store.text(m_selection.start(), m_selection.end());
}

void OutputTextView::selectionRange(qint64* pStart, qint64* pEnd) const
{
    *pStart = m_store.offsetOf(m_selection.start());
    *pEnd = m_store.offsetOf(m_selection.end());
}

void OutputTextView::setSelectionRange(qint64 nStart, qint64 nEnd)
{
    // The start becomes the anchor and the end the cursor, so a later Shift click extends from
    // nStart.
    setSelection(m_store.positionAt(nStart), m_store.positionAt(nEnd));
}

// With colour in the selection, an HTML form with the colours goes along.
void OutputTextView::copy() const
{
    if (!hasSelection())
        return;
    const QString html = m_bColour ? StyleFormat::html(m_store, m_selection.start(), m_selection.end(), m_defaults)
                                   : QString();
    if (html.isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto* pData = new QMimeData;
    pData->setText(selectedText());
    pData->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(pData);
}

void OutputTextView::selectAll()
{
    setSelection(Position{}, m_store.endPosition());
}

void OutputTextView::clearSelection()
{
    // Collapses at the cursor, which is then the anchor for a Shift click.
    setSelection(m_selection.cursor(), m_selection.cursor());
}

int OutputTextView::find(const QString& text)
{
    m_finder.setPattern(m_store, text);
    showMatch();
    // Needed even when nothing matches, to remove the highlights of the previous pattern.
    viewport()->update();
    return m_finder.count();
}

bool OutputTextView::findNext(bool bForward)
{
    // Brings the matches in line with the store before stepping, so that showMatch gets one whose
    // line still exists.
    m_finder.refresh(m_store);
    if (!m_finder.step(bForward))
        return false;
    showMatch();
    return true;
}

void OutputTextView::endFind()
{
    m_finder.clear();
    viewport()->update();
}

void OutputTextView::showMatch()
{
    if (m_finder.current() < 0)
        return;
    const OutputFinder::Match& match = m_finder.match(m_finder.current());
    // Matches keep a line number that survives trimming: number 1005 in a store starting at 1000
    // is index 5.
    const int nLine = int(match.nNumber - m_store.firstLineNumber());
    setSelection(Position{nLine, match.nColumn}, Position{nLine, match.nColumn + match.nLength});
    scrollToOffset(m_store.lineStart(nLine) + match.nColumn);
}

QRect OutputTextView::characterRect(qint64 nOffset)
{
    layOutVisible();
    const QRect rect = m_lines.characterRect(m_store.positionAt(nOffset));
    // Only x needs shifting, as the pieces' tops are already viewport coordinates. A null
    // rectangle, for a character not in view, is returned as it is.
    return rect.isNull() ? rect : rect.translated(TextMargin - (m_bWordWrap ? 0 : horizontalScrollBar()->value()), 0);
}

qint64 OutputTextView::offsetAt(const QPoint& point)
{
    if (!viewport()->rect().contains(point))
        return -1;
    return m_store.offsetOf(positionAt(point));
}

void OutputTextView::scrollToOffset(qint64 nOffset)
{
    const int nLine = m_store.positionAt(nOffset).line;
    layOutVisible();  // also brings the scroll bars up to date
    // A line already in view stays where it is, so stepping between nearby matches does not make
    // the text jump.
    if (m_lines.showsLine(nLine))
        return;
    verticalScrollBar()->setValue(std::min(nLine, verticalScrollBar()->maximum()));
}

void OutputTextView::print(QPagedPaintDevice* pPrinter, const QString& strTitle) const
{
    OutputPrinter::print(m_store, OutputPrinter::Options{font(), qreal(logicalDpiY()), m_bColour, strTitle}, pPrinter);
}
