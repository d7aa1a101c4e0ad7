#include "app/MainFrame.h"

#include "framework/StringTable.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

CMainFrame::CMainFrame()
    : m_pMdiArea(new QMdiArea(this))
{
    setWindowTitle(LoadString(IDR_MAINFRAME));
    setCentralWidget(m_pMdiArea);
    resize(900, 650);
}

CChildFrame* CMainFrame::GetActiveFrame() const
{
    return qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow());
}

CTavrinDoc* CMainFrame::GetActiveDocument() const
{
    CChildFrame* pFrame = GetActiveFrame();
    return pFrame ? qobject_cast<CTavrinDoc*>(pFrame->GetDocument()) : nullptr;
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    bool bAccept = true;
    emit closeRequested(&bAccept);
    if (bAccept)
        pEvent->accept();
    else
        pEvent->ignore();
}
