#include "views/TavrinView.h"

#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"
#include "views/PaneEnvironment.h"
#include "views/SendView.h"

CTavrinView::CTavrinView(QWidget* pParent)
    : OutputTextView(PaneEnvironment::Current()->GetWordWrap(), pParent)
    , m_pApp(PaneEnvironment::Current())
{
    setFont(m_pApp->GetPaneFont());
    setMaxLines(m_pApp->GetScrollBackLines());
}

CTavrinDoc* CTavrinView::GetDocument() const
{
    return static_cast<CTavrinDoc*>(View::GetDocument());
}

void CTavrinView::AppendText(const QString& strText)
{
    appendText(strText);
}

void CTavrinView::OnUpdate(View*, qintptr, QObject*)
{
    CChildFrame* pFrame = GetParentFrame();
    if (!pFrame || !GetDocument())
        return;
    pFrame->SetSessionIcon(GetDocument()->IsConnected() ? m_pApp->GetConnectedIcon()
                                                        : m_pApp->GetDisconnectedIcon());
}

bool CTavrinView::handleTypedText(QKeyEvent* pEvent)
{
    CChildFrame* pFrame = GetParentFrame();
    CSendView* pSendView = pFrame ? pFrame->GetSendView() : nullptr;
    if (!pSendView)
        return false;
    pSendView->ProcessChar(pEvent);
    return true;
}

CChildFrame* CTavrinView::GetParentFrame() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* pFrame = qobject_cast<CChildFrame*>(p))
            return pFrame;
    }
    return nullptr;
}
