#include "views/ChildFrame.h"

#include "framework/Document.h"
#include "views/SendView.h"
#include "views/TavrinView.h"

#include <QEvent>
#include <QSplitter>

CChildFrame::CChildFrame(Document* pDocument)
    : DocFrame(pDocument)
{
}

bool CChildFrame::OnCreateClient(Document* pDocument)
{
    m_pSplitter = new QSplitter(Qt::Vertical);
    m_pSplitter->setChildrenCollapsible(true);
    m_pOutputView = new CTavrinView(m_pSplitter);
    m_pSendView = new CSendView(m_pSplitter);
    m_pSplitter->addWidget(m_pOutputView);
    m_pSplitter->addWidget(m_pSendView);
    m_pOutputView->setMinimumHeight(0);
    m_pSendView->setMinimumHeight(0);
    m_pSendView->setMinimumSize(0, 0);
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 0);
    pDocument->AddView(m_pOutputView);
    pDocument->AddView(m_pSendView);
    setWidget(m_pSplitter);
    m_pSplitter->installEventFilter(this);
    resize(640, 420);
    SetActiveView(m_pSendView);
    return true;
}

void CChildFrame::RecalcLayout()
{
    if (!m_pSplitter)
        return;
    const int nHeight = m_pSplitter->height() - m_pSplitter->handleWidth();
    const int nOutput = qMax(0, nHeight - kSendViewHeight);
    m_pSplitter->setSizes({nOutput, qMax(0, nHeight - nOutput)});
}

bool CChildFrame::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == m_pSplitter && pEvent->type() == QEvent::Resize)
        RecalcLayout();
    return DocFrame::eventFilter(pObject, pEvent);
}

void CChildFrame::OnEditClearWindow()
{
    if (m_pOutputView)
        m_pOutputView->clear();
}

void CChildFrame::SetSessionIcon(const QIcon& icon)
{
    m_hIcon = icon;
    setWindowIcon(icon);
}
