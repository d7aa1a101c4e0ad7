#pragma once

class QMdiArea;
class QMdiSubWindow;
class QRect;

// Where the document windows go in an MDI area. Every arrangement keeps the
// windows wholly inside the area, so that each shows its title bar, its
// buttons and its bottom edge: new windows cascade from the top left;
// Cascade gives every window the same large size (85 % of the area each
// way) one title bar's height apart; Tile stacks full-width strips.
// Minimised windows stay where they are.
class MdiPlacement
{
public:
    // Moves and sizes pWindow, just added to pArea, to the next place of the cascade.
    static void PlaceNew(QMdiArea* pArea, QMdiSubWindow* pWindow);
    static void Cascade(QMdiArea* pArea);
    static void TileStrips(QMdiArea* pArea);

    // The rectangle that windows occupy, in the area's viewport. Before the
    // area is first shown, the size its window's layout gives it.
    static QRect AreaRect(QMdiArea* pArea);
};
