/*
 * Builds the window of one session from a vertical splitter with the output pane on top and the
 * input pane below, and registers both panes as views of the document. OnCreateClient has to run
 * before the panes and splitter exist; the members that hold them are null until then. Relayout is
 * driven by eventFilter, which hears the splitter's resizes and the input pane's font changes.
 * Split tracking is a temporary mode: StartSplitTracking routes the application's events through
 * the same filter, TrackSplit turns them into bar positions, and EndSplitTracking undoes the
 * setup.
 */
#include "views/ChildFrame.h"

#include "framework/CmdUI.h"
#include "framework/Document.h"
#include "framework/Help.h"
#include "framework/StringTable.h"
#include "res/CommandIds.h"
#include "views/SendView.h"
#include "views/TavrinView.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QtMath>
#include <QWhatsThis>

CChildFrame::CChildFrame(Document* pDocument)
    : DocFrame(pDocument)
{
}

CChildFrame::~CChildFrame()
{
    // Tracking leaves a filter on qApp and an override cursor behind, both of which outlive the
    // window unless undone here. Passing true keeps the bar where it is, so the splitter is not
    // resized during destruction.
    if (m_bTracking)
        EndSplitTracking(true);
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
    // Spare height goes to the output pane (index 0); the input pane keeps its own.
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 0);
    pDocument->AddView(m_pOutputView);
    pDocument->AddView(m_pSendView);
    setWidget(m_pSplitter);
    // Both filters serve RecalcLayout: the splitter reports its new height, the input pane a font
    // that may need a taller row.
    m_pSplitter->installEventFilter(this);
    m_pSendView->installEventFilter(this);
    resize(640, 420);
    SetActiveView(m_pSendView);
    return true;
}

void CChildFrame::RecalcLayout()
{
    if (!m_pSplitter)
        return;
    const int nHeight = m_pSplitter->height() - m_pSplitter->handleWidth();
    // The input pane is served first and the output gets the rest. With 415 pixels to share and an
    // input height of 40 the sizes are 375 and 40; with just 25 to share they are 0 and 25.
    const int nOutput = qMax(0, nHeight - SendViewHeight());
    m_pSplitter->setSizes({nOutput, qMax(0, nHeight - nOutput)});
}

int CChildFrame::SendViewHeight() const
{
    if (!m_pSendView)
        return kSendViewHeight;
    // Margins and frame count twice, for top and bottom. A line spacing of 36 with a margin of 4
    // and a frame of 1 gives 36 + 8 + 2 = 46, which beats the 40; a spacing of 15 gives 25, so 40
    // stands.
    const int nLine = m_pSendView->fontMetrics().lineSpacing()
        + 2 * qCeil(m_pSendView->document()->documentMargin()) + 2 * m_pSendView->frameWidth();
    return qMax(kSendViewHeight, nLine);
}

bool CChildFrame::event(QEvent* pEvent)
{
    // Context help: a click anywhere on the window (no pane has help of its
    // own) opens the session window's page.
    if (pEvent->type() == QEvent::WhatsThis) {
        QWhatsThis::leaveWhatsThisMode();
        RequestHelpTopic(HelpTopicOfResource(IDR_MUDTYPE));
        return true;
    }
    return DocFrame::event(pEvent);
}

bool CChildFrame::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // Tracking comes first, so the mouse and key events it takes reach no widget. Resize and font
    // events are not among them and still lead to a relayout below. Moving the bar resizes the
    // panes but not the splitter, so it does not trigger that relayout itself.
    if (m_bTracking && TrackSplit(pEvent))
        return true;
    if ((pObject == m_pSplitter && pEvent->type() == QEvent::Resize)
        || (pObject == m_pSendView && pEvent->type() == QEvent::FontChange))
        RecalcLayout();
    return DocFrame::eventFilter(pObject, pEvent);
}

bool CChildFrame::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    // With a pCmdUI the call runs no command and just reports the ID as handled here.
    switch (nID) {
    case ID_EDIT_CLEARWINDOW:
        if (!pCmdUI)
            OnEditClearWindow();
        return true;
    case ID_EDIT_FIND:
        if (!pCmdUI && m_pOutputView)
            m_pOutputView->OnEditFind();
        return true;
    case ID_WINDOW_SPLIT:
        if (!pCmdUI)
            StartSplitTracking();
        return true;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        if (!pCmdUI)
            ActivateOtherPane();
        return true;
    default:
        return false;
    }
}

void CChildFrame::ActivateOtherPane()
{
    // With two panes, next and previous come to the same thing. If neither pane is active, the
    // input pane is chosen.
    if (GetActiveView() == static_cast<View*>(m_pSendView))
        SetActiveView(m_pOutputView);
    else
        SetActiveView(m_pSendView);
}

void CChildFrame::StartSplitTracking()
{
    // A second start would overwrite the sizes kept for Escape and push another override cursor,
    // while EndSplitTracking pops one.
    if (m_bTracking || !m_pSplitter)
        return;
    m_bTracking = true;
    m_savedSizes = m_pSplitter->sizes();
    // The filter sits on the application because the pointer may be over any widget while the bar
    // moves.
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::SplitVCursor);
    // Handle 1 is the bar between the two panes. Putting the pointer on it makes the first mouse
    // move continue from the bar's place instead of making it jump.
    QCursor::setPos(m_pSplitter->handle(1)->mapToGlobal(m_pSplitter->handle(1)->rect().center()));
}

void CChildFrame::EndSplitTracking(bool bKeep)
{
    m_bTracking = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (!bKeep)
        m_pSplitter->setSizes(m_savedSizes);
}

void CChildFrame::MoveBarTo(int nY)
{
    const int nTotal = m_pSplitter->height() - m_pSplitter->handleWidth();
    // Keeps the bar inside the splitter: with 415 pixels to share, a position of 500 becomes 415
    // and leaves the input pane 0.
    const int nTop = qBound(0, nY, nTotal);
    m_pSplitter->setSizes({nTop, nTotal - nTop});
}

bool CChildFrame::TrackSplit(QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::MouseMove: {
        const auto* pMouse = static_cast<QMouseEvent*>(pEvent);
        // The event may belong to any widget, so its global position is converted to the
        // splitter's coordinates.
        MoveBarTo(m_pSplitter->mapFromGlobal(pMouse->globalPosition().toPoint()).y());
        return true;
    }
    case QEvent::MouseButtonPress:
        // A left click keeps the new place; another button restores the old sizes, as Escape does.
        EndSplitTracking(static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton);
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress: {
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        // Arrows move the bar by 8 pixels, or by 1 with Ctrl: from 375, Up gives 367 and Ctrl+Up
        // 374.
        const int nStep = pKey->modifiers() & Qt::ControlModifier ? 1 : 8;
        switch (pKey->key()) {
        case Qt::Key_Up: MoveBarTo(m_pSplitter->sizes().value(0) - nStep); break;
        case Qt::Key_Down: MoveBarTo(m_pSplitter->sizes().value(0) + nStep); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: EndSplitTracking(true); break;
        case Qt::Key_Escape: EndSplitTracking(false); break;
        default: break;
        }
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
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
