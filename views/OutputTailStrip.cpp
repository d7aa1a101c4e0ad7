/*
 * Draws the newest lines of a pane over the bottom quarter of its viewport, working upwards from
 * the last line in the store. It keeps its own layout cache but takes text, colours and font from
 * the pane, so the pane calls resetLayouts when its colours change and place before it shows the
 * strip. Font and palette changes that reach the strip itself go through changeEvent.
 */
#include "views/OutputTailStrip.h"

#include "framework/StringTable.h"
#include "views/OutputTextView.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int TextMargin = 2;

} // namespace

OutputTailStrip::OutputTailStrip(OutputTextView* pView)
    : QWidget(pView->viewport())
    , m_pView(pView)
    , m_layouts(pView->wordWrap(), pView->font())
    , m_pMark(new QLabel(LoadString(IDS_MORE_BELOW), this))
{
    setAutoFillBackground(false);
    setCursor(Qt::ArrowCursor);
    m_pMark->setAutoFillBackground(true);
    m_pMark->setBackgroundRole(QPalette::ToolTipBase);
    m_pMark->setForegroundRole(QPalette::ToolTipText);
    m_pMark->setContentsMargins(4, 0, 4, 0);
    // An explicit hide keeps Qt from showing the strip along with its parent; the pane's
    // setFollowing reads isHidden() as the current state.
    hide();
}

void OutputTailStrip::place()
{
    const QRect area = parentWidget()->rect();
    const int nHeight = std::max(area.height() / 4, 1);
    setGeometry(0, area.height() - nHeight, area.width(), nHeight);
    m_pMark->adjustSize();
    m_pMark->move(width() - m_pMark->width() - TextMargin, 1);
    m_layouts.setWidth(width() - 2 * TextMargin);
}

void OutputTailStrip::resetLayouts()
{
    m_layouts.setFont(m_pView->font());
    m_layouts.setWidth(width() - 2 * TextMargin);
    // Cached layouts carry the formats they were built with, so new colours need new layouts.
    m_layouts.clear();
    update();
}

void OutputTailStrip::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::PaletteChange)
        resetLayouts();
}

// The last lines, from the bottom up, as the pane draws them at its end.
void OutputTailStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    const TextLineStore& store = m_pView->lineStore();
    const int nLineHeight = std::max(m_layouts.lineHeight(), 1);
    // Whole lines only: a line cut by the strip's top edge would read as
    // struck through by it.
    const int nRows = std::max((height() - 1) / nLineHeight, 1);
    // At a height of 100 and 16 to a line, 99 / 16 gives 6 rows and the clip starts at 4; the
    // pixel taken off first leaves room for the dividing line.
    painter.setClipRect(QRect(0, height() - nRows * nLineHeight, width(), nRows * nLineHeight));
    int nBottom = height();
    for (int n = store.lineCount() - 1; n >= 0 && nBottom > 0; --n) {
        const QString& line = store.line(n);
        const auto formats = [&](int nFrom, int nTo) {
            return m_pView->colour() ? StyleFormat::formats(store.runsOf(n), m_pView->styleDefaults(), nFrom, nTo)
                                     : QList<QTextLayout::FormatRange>();
        };
        const int nPieces = LineLayoutCache::segmentCount(line.size());
        if (!m_pView->wordWrap()) {
            nBottom -= nLineHeight;
            qreal dX = TextMargin;
            for (int k = 0; k < nPieces && dX < width(); ++k) {
                QTextLayout& layout = m_layouts.layout(store.firstLineNumber() + n, k, line, formats);
                layout.draw(&painter, QPointF(dX, nBottom));
                dX += layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
            }
            continue;
        }
        for (int k = nPieces - 1; k >= 0 && nBottom > 0; --k) {
            QTextLayout& layout = m_layouts.layout(store.firstLineNumber() + n, k, line, formats);
            // Pieces of a wrapped line stack upwards, so the height comes off before drawing at
            // the new top; what passes the strip's top is clipped.
            nBottom -= LineLayoutCache::rowCount(layout) * nLineHeight;
            layout.draw(&painter, QPointF(TextMargin, nBottom));
        }
    }
    m_layouts.prune();
    painter.setClipping(false);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
}

void OutputTailStrip::mousePressEvent(QMouseEvent* pEvent)
{
    // Accepted, so that Qt does not hand the press to the viewport below, where the pane would
    // start a selection.
    pEvent->accept();
}

void OutputTailStrip::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
}
