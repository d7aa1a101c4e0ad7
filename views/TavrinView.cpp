/*
 * Connects the text pane to its session: received text goes down to the base class, typed keys go
 * across to the input pane, and the pane's size in characters goes to the document. The enclosing
 * child frame is looked up through the parent widgets at each use, so the code copes with having
 * none. Size reports come from resizes, font changes, window activation and a timer after the
 * first update. The find bar lies in a margin above the viewport, so opening, closing and resizing
 * must keep margin and bar in step.
 */
#include "views/TavrinView.h"

#include "framework/CmdUI.h"
#include "framework/DisplayText.h"
#include "framework/Printing.h"
#include "framework/StringTable.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"
#include "views/FindBar.h"
#include "views/PaneEnvironment.h"
#include "views/SendView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiArea>
#include <QPrinter>
#include <QTimer>

CTavrinView::CTavrinView(QWidget* pParent)
    : OutputTextView(PaneEnvironment::Current()->GetWordWrap(), pParent)
    , m_pApp(PaneEnvironment::Current())
{
    setFont(m_pApp->GetPaneFont());
    setMaxLines(m_pApp->GetScrollBackLines());
    setColour(m_pApp->GetColour());
}

CTavrinDoc* CTavrinView::GetDocument() const
{
    // The cast is unchecked: the attached document has to be a CTavrinDoc. A null document stays
    // null, and callers here test for it.
    return static_cast<CTavrinDoc*>(View::GetDocument());
}

void CTavrinView::AppendText(const QString& strText)
{
    appendText(strText);
}

void CTavrinView::AppendStyledText(const QString& strText, const StyleRuns& runs)
{
    appendText(strText, runs);
}

void CTavrinView::SetColourForAll(bool bColour)
{
    // Walking all widgets reaches the panes of every session without a list of them. Panes created
    // later take their setting from GetColour() in the constructor.
    for (QWidget* pWidget : QApplication::allWidgets()) {
        if (auto* pView = qobject_cast<CTavrinView*>(pWidget))
            pView->setColour(bColour);
    }
}

void CTavrinView::FollowEndFor(QWidget* pPane)
{
    // The search starts at pPane itself and ends at the nearest child frame, even if that frame
    // has no output pane.
    for (QWidget* p = pPane; p; p = p->parentWidget()) {
        if (auto* pFrame = qobject_cast<CChildFrame*>(p)) {
            if (pFrame->GetOutputView())
                pFrame->GetOutputView()->FollowEnd();
            return;
        }
    }
}

// Only the window icon is refreshed here, whatever the sender or hint; text arrives through
// AppendText and AppendStyledText.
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
    // False means the key was not taken, which lets event() hand Tab on to the base class.
    if (!pSendView)
        return false;
    pSendView->ProcessChar(pEvent);
    return true;
}

bool CTavrinView::event(QEvent* pEvent)
{
    // Tab is a character for the input pane, not a move to the next widget.
    if (pEvent->type() == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        // Qt reports Shift+Tab as Key_Backtab, so both keys are tested. With Ctrl or Alt held they
        // keep their usual handling.
        if ((pKey->key() == Qt::Key_Tab || pKey->key() == Qt::Key_Backtab)
            && !(pKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && handleTypedText(pKey))
            return true;
    }
    // The base class goes first, so that the measurement below sees the pane after the resize or
    // font change.
    const bool bHandled = OutputTextView::event(pEvent);
    if (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::FontChange)
        ReportWindowSize();
    return bHandled;
}

void CTavrinView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    // aboutToActivate is emitted before the window becomes active. A direct call would still find
    // the previous window active and return without reporting, hence the queued connection.
    if (CChildFrame* pFrame = GetParentFrame())
        connect(pFrame, &QMdiSubWindow::aboutToActivate, this, &CTavrinView::ReportWindowSize,
                Qt::QueuedConnection);
    // Once the new window is shown and laid out: until then the pane has the
    // size of a widget nobody has placed yet.
    QTimer::singleShot(0, this, &CTavrinView::ReportWindowSize);
}

void CTavrinView::ReportWindowSize()
{
    CChildFrame* pFrame = GetParentFrame();
    QMdiArea* pArea = pFrame ? pFrame->mdiArea() : nullptr;
    // Only another active window holds the report back; with no active window, or outside an MDI
    // area, it still goes out.
    if (!GetDocument() || (pArea && pArea->activeSubWindow() && pArea->activeSubWindow() != pFrame))
        return;
    const QFontMetrics metrics(font());
    // Partial cells are dropped: 805 pixels at 8 per character give 100 columns. The lower bound
    // of 1 prevents a division by zero.
    GetDocument()->SetWindowSize(viewport()->width() / std::max(1, metrics.averageCharWidth()),
                                 viewport()->height() / std::max(1, metrics.lineSpacing()));
}

CChildFrame* CTavrinView::GetParentFrame() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* pFrame = qobject_cast<CChildFrame*>(p))
            return pFrame;
    }
    return nullptr;
}

void CTavrinView::OnEditFind()
{
    // The bar is created once and then reused, so the closed handler is connected a single time.
    if (!m_pFindBar) {
        m_pFindBar = new FindBar(this, this);
        connect(m_pFindBar, &FindBar::closed, this, [this] {
            setViewportMargins(0, 0, 0, 0);
            CChildFrame* pFrame = GetParentFrame();
            if (pFrame && pFrame->GetSendView())
                pFrame->GetSendView()->setFocus(Qt::OtherFocusReason);
        });
    }
    // The margin moves the text down by the bar's height, so the bar covers none of it; the closed
    // handler takes the margin away again.
    setViewportMargins(0, m_pFindBar->sizeHint().height(), 0, 0);
    m_pFindBar->open();
    PlaceFindBar();  // only a shown bar is placed
}

void CTavrinView::PlaceFindBar()
{
    if (!m_pFindBar || m_pFindBar->isHidden())
        return;
    // The contents rectangle includes the top margin, which the viewport's own rectangle leaves
    // out.
    const QRect area = contentsRect();
    m_pFindBar->setGeometry(area.left(), area.top(), area.width(), m_pFindBar->sizeHint().height());
}

QMenu* CTavrinView::CreateContextMenu()
{
    auto* pMenu = new QMenu(this);
    QAction* pCopy = pMenu->addAction(LoadString(IDS_MENU_COPY), this, &CTavrinView::copy);
    // The state is fixed when the menu is built, which is why contextMenuEvent builds a new one
    // each time.
    pCopy->setEnabled(hasSelection());
    pMenu->addAction(LoadString(IDS_MENU_SELECT_ALL), this, &CTavrinView::selectAll);
    pMenu->addSeparator();
    pMenu->addAction(LoadString(IDS_MENU_FIND), this, &CTavrinView::OnEditFind);
    pMenu->addAction(LoadString(IDS_MENU_CLEAR_WINDOW), this, [this] {
        if (CChildFrame* pFrame = GetParentFrame())
            pFrame->OnEditClearWindow();
        else
            clear();
    });
    return pMenu;
}

void CTavrinView::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu* pMenu = CreateContextMenu();
    // popup() returns while the menu is still open, so the menu has to live on the heap and delete
    // itself on closing.
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(pEvent->globalPos());
}

void CTavrinView::resizeEvent(QResizeEvent* pEvent)
{
    OutputTextView::resizeEvent(pEvent);
    PlaceFindBar();
}

QString CTavrinView::PrintTitle() const
{
    return GetDocument() ? DisplayText::Safe(GetDocument()->m_strName) : QString();
}

bool CTavrinView::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    // A non-null pCmdUI asks only for the command's state; null means carry it out. Returning true
    // claims the command in both cases.
    switch (nID) {
    case ID_EDIT_FIND:
        if (!pCmdUI)
            OnEditFind();
        return true;
    case ID_EDIT_UNDO:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
        if (pCmdUI)
            pCmdUI->Enable(false);
        return true;
    case ID_EDIT_COPY:
        if (pCmdUI)
            pCmdUI->Enable(hasSelection());
        else
            copy();
        return true;
    case ID_FILE_PRINT:
        if (!pCmdUI)
            Printing::Print(this, [this](QPrinter* pPrinter) { print(pPrinter, PrintTitle()); });
        return true;
    case ID_FILE_PRINT_PREVIEW:
        if (!pCmdUI)
            Printing::Preview(this, [this](QPrinter* pPrinter) { print(pPrinter, PrintTitle()); });
        return true;
    default:
        return false;
    }
}
