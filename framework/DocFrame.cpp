/*
 * Ties a window's life to its document's and remembers which pane last had the focus. closeEvent
 * tells three cases apart: the document is already closing, this is its last frame, or other
 * frames remain. DocTemplate sets the back pointer and the closing flag that this choice depends
 * on.
 */
#include "framework/DocFrame.h"

#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/View.h"

#include <QApplication>
#include <QCloseEvent>

DocFrame::DocFrame(Document* pDocument)
    : m_pDocument(pDocument)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The active view follows the focus among this frame's panes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* pNow) {
        // Climbs from the focused widget to the nearest enclosing view. Focus that lands outside
        // this frame changes nothing, so the last view is kept.
        for (QWidget* p = pNow; p && p != this; p = p->parentWidget()) {
            if (View* pView = dynamic_cast<View*>(p); pView && isAncestorOf(pNow)) {
                m_pActiveView = pView;
                return;
            }
        }
    });
}

View* DocFrame::GetActiveView() const
{
    return m_pActiveView;
}

void DocFrame::SetActiveView(View* pView)
{
    m_pActiveView = pView;
    if (auto* pWidget = dynamic_cast<QWidget*>(pView)) {
        setFocusProxy(nullptr);
        pWidget->setFocus();
    }
}

void DocFrame::RecalcLayout()
{
}

void DocFrame::closeEvent(QCloseEvent* pEvent)
{
    if (!m_bDocumentClosing && m_pTemplate && m_pDocument
        && m_pTemplate->GetFrames(m_pDocument).size() <= 1) {
        // The document's last frame: the document decides, and goes with it.
        if (!m_pDocument->SaveModified()) {
            pEvent->ignore();
            return;
        }
        m_bClosed = true;
        m_pDocument->OnCloseDocument();
    }
    // GetFrames skips closed frames, so the title update below numbers only those that remain.
    m_bClosed = true;
    QMdiSubWindow::closeEvent(pEvent);
    if (m_pTemplate && !m_bDocumentClosing)
        m_pTemplate->UpdateFrameTitles(m_pDocument);
}

void DocFrame::resizeEvent(QResizeEvent* pEvent)
{
    QMdiSubWindow::resizeEvent(pEvent);
    RecalcLayout();
}
