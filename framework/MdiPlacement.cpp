/*
 * Computes and applies the positions of document windows in an MDI area. PlaceNew and Cascade both
 * take their rectangles from CascadePlace, so a new window lands where the cascade would have it;
 * TileStrips divides the height evenly. All of them measure the area through AreaRect and set the
 * result through SetPlace, which first takes a window out of the maximised state.
 */
#include "framework/MdiPlacement.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

constexpr double kCascadeShare = 0.85;

// The windows to arrange, in the order they were opened.
QList<QMdiSubWindow*> Arranged(QMdiArea* pArea)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* pWindow : pArea->subWindowList(QMdiArea::CreationOrder)) {
        if (pWindow->isVisible() && !pWindow->isMinimized())
            windows.append(pWindow);
    }
    return windows;
}

int TitleBarHeight(QMdiSubWindow* pWindow)
{
    QStyleOptionTitleBar option;
    option.initFrom(pWindow);
    return pWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, pWindow);
}

// Place nIndex of the cascade in area: the size every window gets there, and
// the offset, which starts again at the top left once the next window would
// no longer fit.
QRect CascadePlace(const QRect& area, QMdiSubWindow* pWindow, int nIndex)
{
    // In an area of 1000 x 800 a window gets 850 x 680, leaving 150 and 120 spare. The smaller
    // counts: with a title bar of 24 there are 120 / 24 + 1 = 6 places, offsets 0 to 120, and
    // index 6 starts again at 0. The lower bounds of 1 keep the division and the remainder valid
    // when the area is empty or the style reports no height.
    const QSize size = (area.size() * kCascadeShare).expandedTo(QSize(1, 1));
    const int nStep = qMax(1, TitleBarHeight(pWindow));
    const int nSlack = qMin(area.width() - size.width(), area.height() - size.height());
    const int nPlaces = qMax(1, nSlack / nStep + 1);
    const int nOffset = (nIndex % nPlaces) * nStep;
    return QRect(area.topLeft() + QPoint(nOffset, nOffset), size);
}

void SetPlace(QMdiSubWindow* pWindow, const QRect& place)
{
    if (pWindow->isMaximized())
        pWindow->showNormal();
    pWindow->setGeometry(place);
}

} // namespace

QRect MdiPlacement::AreaRect(QMdiArea* pArea)
{
    if (pArea->isVisible())
        return pArea->viewport()->rect();
    // Before the first show the layout may not have run, and the area would still have a
    // provisional size.
    if (QLayout* pLayout = pArea->window()->layout())
        pLayout->activate();
    return QRect(QPoint(0, 0), pArea->contentsRect().size());
}

void MdiPlacement::PlaceNew(QMdiArea* pArea, QMdiSubWindow* pWindow)
{
    // Hidden windows count as well, unlike in Arranged, so one not shown yet still holds its
    // place.
    qsizetype nOthers = 0;
    for (QMdiSubWindow* pOther : pArea->subWindowList()) {
        if (pOther != pWindow && !pOther->isMinimized())
            ++nOthers;
    }
    SetPlace(pWindow, CascadePlace(AreaRect(pArea), pWindow, int(nOthers)));
}

void MdiPlacement::Cascade(QMdiArea* pArea)
{
    const QRect area = AreaRect(pArea);
    // The active window ends on top, at the last place.
    QList<QMdiSubWindow*> windows = Arranged(pArea);
    // A minimised or missing active window is not in the list, so removeOne fails and the order
    // stays.
    if (windows.removeOne(pArea->activeSubWindow()))
        windows.append(pArea->activeSubWindow());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        SetPlace(windows[i], CascadePlace(area, windows[i], int(i)));
        windows[i]->raise();
    }
}

void MdiPlacement::TileStrips(QMdiArea* pArea)
{
    const QRect area = AreaRect(pArea);
    const QList<QMdiSubWindow*> windows = Arranged(pArea);
    const qsizetype nCount = windows.size();
    for (qsizetype i = 0; i < nCount; ++i) {
        // Both edges come from the same formula, so each strip starts where the previous one ends
        // and rounding leaves no gap: 100 pixels for three windows give 33, 33 and 34.
        const int nTop = area.top() + int(area.height() * i / nCount);
        const int nBottom = area.top() + int(area.height() * (i + 1) / nCount);
        SetPlace(windows[i], QRect(area.left(), nTop, area.width(), nBottom - nTop));
    }
}
