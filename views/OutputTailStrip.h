#pragma once

#include "views/LineLayoutCache.h"

#include <QWidget>

class OutputTextView;
class QLabel;

// While the reader has scrolled an output pane away from its end, the newest
// lines across its bottom quarter, so that the game stays in sight, with a
// "More below" mark.
class OutputTailStrip : public QWidget
{
    Q_OBJECT

public:
    explicit OutputTailStrip(OutputTextView* pView);

    // Takes the bottom quarter of the pane's viewport.
    void place();
    // The pane's font, width or colours changed.
    void resetLayouts();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    // The strip covers text of the pane that is out of sight: a click or a
    // drag on it selects nothing there.
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    OutputTextView* m_pView;
    LineLayoutCache m_layouts;
    QLabel* m_pMark;
};
