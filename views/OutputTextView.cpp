#include "views/OutputTextView.h"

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
#include <QTextDocument>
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
    , m_layouts(bWordWrap, font())
    , m_pTailStrip(new OutputTailStrip(this))
    , m_bWordWrap(bWordWrap)
{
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
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        syncScrollBars();
        viewport()->update();
        if (!m_bAtEnd)
            m_pTailStrip->update();
    });
    m_layouts.setWidth(wrapWidth());
    m_defaults = StyleFormat::defaultsOf(palette());
    updateScrollBars();
}

OutputTextView::~OutputTextView() = default;

void OutputTextView::setColour(bool bColour)
{
    if (bColour == m_bColour)
        return;
    m_bColour = bColour;
    m_layouts.clear();
    m_pTailStrip->resetLayouts();
    invalidateLayout();
}

void OutputTextView::appendText(const QString& text, const StyleRuns& runs)
{
    const qint64 nOldCount = m_store.characterCount();
    m_store.append(text, runs);
    const qint64 nNewCount = m_store.characterCount();
    // Building the inserted text costs a copy, so only when someone listens.
    if (QAccessible::isActive() && nNewCount > nOldCount) {
        QAccessibleTextInsertEvent event(this, int(nOldCount), m_store.text(nOldCount, nNewCount));
        QAccessible::updateAccessibility(&event);
    }
    if (const int nExcess = m_store.excessLines())
        trimFront(nExcess);
    m_finder.refresh(m_store);
    // Scroll bars repaint themselves whenever their range changes, which in
    // a flood would cost more than the text; they follow at the next repaint.
    m_bScrollBarsStale = true;
    m_bShowEnd = m_bShowEnd || m_bAtEnd;
    invalidateLayout();
}

void OutputTextView::trimFront(int nLines)
{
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
    setFollowing(true);
    m_bScrollBarsStale = true;
    m_bShowEnd = true;
    invalidateLayout();
}

void OutputTextView::setFollowing(bool bFollowing)
{
    m_bAtEnd = bFollowing;
    if (bFollowing == m_pTailStrip->isHidden())
        return;
    if (!bFollowing)
        m_pTailStrip->place();
    m_pTailStrip->setVisible(!bFollowing);
}

void OutputTextView::clear()
{
    if (QAccessible::isActive() && m_store.characterCount() > 0) {
        QAccessibleTextRemoveEvent event(this, 0, m_store.text());
        QAccessible::updateAccessibility(&event);
    }
    m_store.clear();
    m_layouts.clear();
    setSelection(Position{}, Position{});
    m_nWrappedLastTop = 0;
    m_nWidestLaidOut = 0;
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
    const int nEstimate = m_store.longestLineColumns() * m_layouts.averageCharWidth();
    return std::max(nEstimate, m_nWidestLaidOut) + 2 * TextMargin;
}

void OutputTextView::syncScrollBars()
{
    if (!m_bScrollBarsStale)
        return;
    m_bScrollBarsStale = false;
    updateScrollBars();
    if (std::exchange(m_bShowEnd, false))
        scrollEndIntoViewHorizontally();
}

// The vertical value is the first line in view. At the maximum the view is
// drawn from the last line up; when wrapping, only that drawing finds out how
// many lines fill the last page, so until then the range is a lower bound.
void OutputTextView::updateScrollBars()
{
    const QScopedValueRollback<bool> adjusting(m_bAdjusting, true);
    QScrollBar* pVertical = verticalScrollBar();
    const int nRows = std::max(1, viewport()->height() / m_layouts.lineHeight());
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
        pHorizontal->setSingleStep(m_layouts.averageCharWidth());
    }
}

void OutputTextView::scrollEndIntoViewHorizontally()
{
    if (m_bWordWrap)
        return;
    QScrollBar* pHorizontal = horizontalScrollBar();
    const int nCharWidth = m_layouts.averageCharWidth();
    // The open line's laid-out width: an estimate from its columns drifts
    // on a long line.
    const int nEnd = int(std::ceil(lineWidth(lineCount() - 1)));
    pHorizontal->setMaximum(std::max(pHorizontal->maximum(), contentWidth() - viewport()->width()));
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
    if (m_repaintTimer.isActive())
        return;
    const qint64 nSince = m_sincePaint.isValid() ? m_sincePaint.elapsed() : RepaintInterval;
    m_repaintTimer.start(int(std::max<qint64>(0, RepaintInterval - nSince)));
}

// Whoever adjusts the scroll bars repaints afterwards; only the user's
// scrolling decides whether the view stays at the end.
void OutputTextView::scrollContentsBy(int dx, int dy)
{
    if (m_bLayingOut)
        return;
    if (dy != 0) {
        m_bLayoutValid = false;
        if (!m_bAdjusting) {
            setFollowing(verticalScrollBar()->value() >= verticalScrollBar()->maximum());
            scheduleRepaint();
        }
    }
    if (dx != 0 && !m_bAdjusting)
        viewport()->update();
}

void OutputTextView::wheelEvent(QWheelEvent* pEvent)
{
    syncScrollBars();
    QAbstractScrollArea::wheelEvent(pEvent);
}

void OutputTextView::layOutVisible()
{
    syncScrollBars();
    if (m_bLayoutValid)
        return;
    const QScopedValueRollback<bool> layingOut(m_bLayingOut, true);
    m_visible.clear();
    const QScrollBar* pVertical = verticalScrollBar();
    if (pVertical->value() >= pVertical->maximum())
        layOutFromBottom();
    else
        layOutFrom(pVertical->value());
    m_layouts.prune();
    m_bLayoutValid = true;
    if (!m_bWordWrap) {
        const int nMax = std::max(0, contentWidth() - viewport()->width());
        if (nMax > horizontalScrollBar()->maximum())
            horizontalScrollBar()->setMaximum(nMax);
    }
}

// Pieces of lines from the last one up, until the pane is full.
void OutputTextView::layOutFromBottom()
{
    const int nLineHeight = m_layouts.lineHeight();
    int nTop = viewport()->height();
    for (int n = lineCount() - 1; n >= 0 && nTop > 0; --n) {
        if (!m_bWordWrap) {
            nTop -= nLineHeight;
            layOutRow(n, nTop);
            continue;
        }
        for (int k = LineLayoutCache::segmentCount(m_store.line(n).size()) - 1; k >= 0 && nTop > 0; --k) {
            QTextLayout& layout = layoutOf(n, k);
            nTop -= LineLayoutCache::rowCount(layout) * nLineHeight;
            m_visible.push_back(VisibleLine{n, k, nTop, 0, &layout});
        }
    }
    std::sort(m_visible.begin(), m_visible.end(), [](const VisibleLine& a, const VisibleLine& b) {
        return std::pair(a.nLine, a.nSegment) < std::pair(b.nLine, b.nSegment);
    });
    // Text shorter than the pane starts at the top, as after a Clear.
    if (nTop > 0) {
        for (VisibleLine& line : m_visible)
            line.nTop -= nTop;
    }
    if (m_bWordWrap) {
        const QScopedValueRollback<bool> adjusting(m_bAdjusting, true);
        m_nWrappedLastTop = m_visible.front().nLine;
        verticalScrollBar()->setMaximum(m_nWrappedLastTop);
        verticalScrollBar()->setValue(m_nWrappedLastTop);
    }
}

void OutputTextView::layOutFrom(int nFirstLine)
{
    const int nLineHeight = m_layouts.lineHeight();
    const int nHeight = viewport()->height();
    int nTop = 0;
    // At least one line, so that hit-testing has a line even in a pane of no height.
    for (int n = nFirstLine; n < lineCount() && (m_visible.empty() || nTop < nHeight); ++n) {
        if (!m_bWordWrap) {
            layOutRow(n, nTop);
            nTop += nLineHeight;
            continue;
        }
        const int nPieces = LineLayoutCache::segmentCount(m_store.line(n).size());
        for (int k = 0; k < nPieces && (m_visible.empty() || nTop < nHeight); ++k) {
            QTextLayout& layout = layoutOf(n, k);
            m_visible.push_back(VisibleLine{n, k, nTop, 0, &layout});
            nTop += LineLayoutCache::rowCount(layout) * nLineHeight;
        }
    }
}

// Without wrapping, the pieces of a line side by side on one row.
void OutputTextView::layOutRow(int nLine, int nTop)
{
    qreal dX = 0;
    for (int k = 0, nPieces = LineLayoutCache::segmentCount(m_store.line(nLine).size()); k < nPieces; ++k) {
        QTextLayout& layout = layoutOf(nLine, k);
        m_visible.push_back(VisibleLine{nLine, k, nTop, dX, &layout});
        dX += layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    }
    m_nWidestLaidOut = std::max(m_nWidestLaidOut, int(std::ceil(dX)));
}

QTextLayout& OutputTextView::layoutOf(int nLine, int nSegment)
{
    if (!m_bColour || !m_store.hasStyles())
        return m_layouts.layout(m_store.firstLineNumber() + nLine, nSegment, m_store.line(nLine));
    return m_layouts.layout(m_store.firstLineNumber() + nLine, nSegment, m_store.line(nLine),
                            [&] { return StyleFormat::formats(m_store.runsOf(nLine), m_defaults); });
}

qreal OutputTextView::lineWidth(int nLine)
{
    qreal dWidth = 0;
    for (int k = 0, nPieces = LineLayoutCache::segmentCount(m_store.line(nLine).size()); k < nPieces; ++k) {
        const QTextLayout& layout = layoutOf(nLine, k);
        dWidth += layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    }
    m_nWidestLaidOut = std::max(m_nWidestLaidOut, int(std::ceil(dWidth)));
    return dWidth;
}

void OutputTextView::paintEvent(QPaintEvent* pEvent)
{
    m_repaintTimer.stop();
    m_sincePaint.restart();
    layOutVisible();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRectF clip = pEvent->rect();
    const QTextCharFormat format = OutputSelection::highlight(this);
    const int nLineHeight = m_layouts.lineHeight();
    const qreal x = TextMargin - (m_bWordWrap ? 0 : horizontalScrollBar()->value());
    for (const VisibleLine& line : m_visible) {
        const int nBottom = line.nTop + LineLayoutCache::rowCount(*line.pLayout) * nLineHeight;
        if (nBottom < clip.top() || line.nTop > clip.bottom())
            continue;
        line.pLayout->draw(&painter, QPointF(x + line.dX, line.nTop), decorations(line, format), clip);
    }
}

// Find's matches, then the selection over them.
QList<QTextLayout::FormatRange> OutputTextView::decorations(const VisibleLine& piece,
                                                            const QTextCharFormat& selection) const
{
    const int nOffset = piece.nSegment * LineLayoutCache::SegmentLength;
    const int nLength = int(piece.pLayout->text().size());
    QList<QTextLayout::FormatRange> ranges;
    if (m_finder.isActive()) {
        QTextCharFormat found;
        found.setBackground(QColor(0xFF, 0xD7, 0x00));
        found.setForeground(QColor(Qt::black));
        const auto [nFirst, nLast] = m_finder.matchesOn(m_store.firstLineNumber() + piece.nLine);
        for (int n = nFirst; n < nLast; ++n) {
            const OutputFinder::Match& match = m_finder.match(n);
            const int nFrom = std::max(match.nColumn - nOffset, 0);
            const int nTo = std::min(match.nColumn + match.nLength - nOffset, nLength);
            if (nFrom < nTo)
                ranges.append(QTextLayout::FormatRange{nFrom, nTo - nFrom, found});
        }
    }
    ranges += m_selection.formats(piece.nLine, nOffset, nLength, selection);
    return ranges;
}

void OutputTextView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    m_layouts.setWidth(wrapWidth());
    m_pTailStrip->place();
    if (m_bWordWrap)
        m_nWrappedLastTop = 0;
    updateScrollBars();
    invalidateLayout();
}

void OutputTextView::changeEvent(QEvent* pEvent)
{
    QAbstractScrollArea::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange) {
        m_layouts.setFont(font());
        m_layouts.setWidth(wrapWidth());
        m_nWrappedLastTop = 0;
        m_nWidestLaidOut = 0;
        updateScrollBars();
        invalidateLayout();
    } else if (pEvent->type() == QEvent::PaletteChange) {
        // Colours are resolved against the pane's own, with the contrast rule.
        m_defaults = StyleFormat::defaultsOf(palette());
        m_layouts.clear();
        m_pTailStrip->resetLayouts();
        invalidateLayout();
    } else if (pEvent->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

void OutputTextView::focusInEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusInEvent(pEvent);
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
            pKey->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(pEvent);
}

void OutputTextView::keyPressEvent(QKeyEvent* pEvent)
{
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
    layOutVisible();
    const int nLineHeight = m_layouts.lineHeight();
    const VisibleLine& last = m_visible.back();
    const int nLastRows = LineLayoutCache::rowCount(*last.pLayout);
    if (point.y() >= last.nTop + nLastRows * nLineHeight)
        return Position{last.nLine, int(m_store.line(last.nLine).size())};
    const qreal x = point.x() - TextMargin + (m_bWordWrap ? 0 : horizontalScrollBar()->value());
    const VisibleLine* pHit = &last;
    for (const VisibleLine& line : m_visible) {
        if (point.y() < line.nTop + LineLayoutCache::rowCount(*line.pLayout) * nLineHeight) {
            pHit = &line;
            break;
        }
    }
    // Without wrapping, the pieces of the line share its row: the one under x.
    for (const VisibleLine* p = pHit + 1; !m_bWordWrap && p <= &last && p->nLine == pHit->nLine && p->dX <= x; ++p)
        pHit = p;
    const int nRows = LineLayoutCache::rowCount(*pHit->pLayout);
    const int nRow = std::clamp((point.y() - pHit->nTop) / nLineHeight, 0, nRows - 1);
    const QTextLine row = pHit->pLayout->lineAt(nRow);
    const int nColumn = row.isValid() ? row.xToCursor(x - pHit->dX) : 0;
    return Position{pHit->nLine, pHit->nSegment * LineLayoutCache::SegmentLength + nColumn};
}

void OutputTextView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(pEvent);
    const Position pos = positionAt(pEvent->position().toPoint());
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
    setSelection(m_selection.cursor(), m_selection.cursor());
}

int OutputTextView::find(const QString& text)
{
    m_finder.setPattern(m_store, text);
    showMatch();
    viewport()->update();
    return m_finder.count();
}

bool OutputTextView::findNext(bool bForward)
{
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
    const int nLine = int(match.nNumber - m_store.firstLineNumber());
    setSelection(Position{nLine, match.nColumn}, Position{nLine, match.nColumn + match.nLength});
    scrollToOffset(m_store.lineStart(nLine) + match.nColumn);
}

QRect OutputTextView::characterRect(qint64 nOffset)
{
    const Position pos = m_store.positionAt(nOffset);
    layOutVisible();
    const int nSegment = std::min(pos.column / LineLayoutCache::SegmentLength,
                                  LineLayoutCache::segmentCount(m_store.line(pos.line).size()) - 1);
    const auto it = std::find_if(m_visible.begin(), m_visible.end(), [&](const VisibleLine& line) {
        return line.nLine == pos.line && line.nSegment == nSegment;
    });
    if (it == m_visible.end())
        return QRect();
    const int nColumn = pos.column - nSegment * LineLayoutCache::SegmentLength;
    const QTextLine row = it->pLayout->lineForTextPosition(nColumn);
    if (!row.isValid())
        return QRect();
    const bool bLast = nColumn >= int(it->pLayout->text().size());
    const qreal x0 = row.cursorToX(nColumn);
    const qreal x1 = bLast ? x0 + m_layouts.averageCharWidth() : row.cursorToX(nColumn + 1);
    const int nLeft = TextMargin + int(it->dX) - (m_bWordWrap ? 0 : horizontalScrollBar()->value());
    return QRect(nLeft + int(std::floor(x0)), it->nTop + row.lineNumber() * m_layouts.lineHeight(),
                 std::max(1, int(std::ceil(x1 - x0))), m_layouts.lineHeight());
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
    for (const VisibleLine& line : m_visible) {
        if (line.nLine == nLine && line.nTop >= 0)
            return;
    }
    verticalScrollBar()->setValue(std::min(nLine, verticalScrollBar()->maximum()));
}

// Printing is rare, so a document filled once per job does the pagination.
void OutputTextView::print(QPagedPaintDevice* pPrinter) const
{
    QTextDocument document;
    document.setDefaultFont(font());
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(qreal(TextLineStore::TabColumns * m_layouts.averageCharWidth()));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(m_store.text());
    document.print(pPrinter);
}
