/*
 * Builds the main window around an MDI area and ties its menus, toolbar and keys to shared actions
 * of one command router. The router asks for a chain of command targets that starts at the active
 * session window and ends at the application object, so the same action follows whichever window
 * is in front. Activating another window swaps the menu set and refreshes the title, the mask mark
 * and the command states, and a timer catches changes that send no signal. LoadFrame must run
 * before ShowFrame, because it creates the bars and reads the saved placement.
 */
#include "app/MainFrame.h"

#include "app/CommandTable.h"
#include "app/FramePlacement.h"
#include "app/HelpWindow.h"
#include "app/LockKeys.h"
#include "framework/BlockingWait.h"
#include "framework/CmdUI.h"
#include "framework/CommandRouter.h"
#include "framework/DocTemplate.h"
#include "framework/MdiPlacement.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

// The router gets a function rather than a list, so the chain can be worked out afresh from the
// window that is active at the time.
CMainFrame::CMainFrame(CommandTarget* pAppTarget)
    : m_pAppTarget(pAppTarget)
    , m_pMdiArea(new QMdiArea(this))
    , m_pRouter(new CommandRouter([this] { return GetCommandChain(); }, this))
{
    setWindowTitle(LoadString(IDR_MAINFRAME));
    setCentralWidget(m_pMdiArea);
    setAcceptDrops(true);
    resize(900, 650);
}

CMainFrame::~CMainFrame()
{
    // The widgets go after this object; a focus change among them must not
    // reach the command handlers of a frame that is already gone.
    disconnect(qApp, nullptr, m_pRouter, nullptr);
}

bool CMainFrame::LoadFrame()
{
    // Menus and toolbar later take these same actions from the router, so text, icon and state are
    // set once and agree in both places. Icons are switched off for menus and show on the toolbar
    // alone.
    for (const CommandTable::Command& command : CommandTable::Commands()) {
        QAction* pAction = m_pRouter->Action(command.nID);
        pAction->setText(CommandTable::MenuText(command.nID));
        pAction->setStatusTip(CommandTable::StatusPrompt(command.nID));
        pAction->setToolTip(CommandTable::ToolTip(command.nID));
        pAction->setWhatsThis(CHelpWindow::WhatsThisFor(command.nID));
        if (command.pszImage) {
            pAction->setIcon(QIcon(QStringLiteral(":/toolbar/%1.png").arg(QLatin1String(command.pszImage))));
            pAction->setIconVisibleInMenu(false);
        }
    }
    // The keys stand apart from the menu items, so that an item whose text a
    // handler replaces ("Disconnect") shows no key.
    for (const CommandTable::Accelerator& accelerator : CommandTable::Accelerators()) {
        // A shortcut works only while its action belongs to a widget, hence addAction on the
        // frame. The alias ties the key to the command's id.
        auto* pKey = new QAction(this);
        pKey->setShortcut(accelerator.keys);
        pKey->setShortcutContext(Qt::WindowShortcut);
        addAction(pKey);
        m_pRouter->AddAlias(accelerator.nID, pKey);
    }
    m_mainMenus = BuildMenus(false);
    m_sessionMenus = BuildMenus(true);
    BuildToolBar();
    BuildStatusBar();
    ShowMenuSet();

    // Connected after the bars are built, because these handlers use the menu sets and the mask
    // label.
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] {
        ShowMenuSet();
        UpdateTitle();
        UpdateMaskMark();
        m_pRouter->UpdateAll();
    });
    connect(qApp, &QApplication::focusChanged, m_pRouter, &CommandRouter::UpdateAll);
    // Like an idle pass: states that change without a signal (a host that
    // closed, a selection) reach the toolbar within a moment.
    auto* pIdle = new QTimer(this);
    // Four times a second. Command states are skipped while another window has the focus, but the
    // lock keys are still read, since they can be switched from anywhere.
    connect(pIdle, &QTimer::timeout, this, [this] {
        if (isActiveWindow())
            m_pRouter->UpdateAll();
        UpdateLockIndicators();
    });
    pIdle->start(250);
    m_pRouter->UpdateAll();
    // The result is kept for ShowFrame, because showMaximized would also make the window visible
    // at this point.
    m_bShowMaximized = FramePlacement::Restore(this);
    return true;
}

void CMainFrame::ShowFrame()
{
    if (m_bShowMaximized)
        showMaximized();
    else
        show();
}

QList<QMenu*> CMainFrame::BuildMenus(bool bSession)
{
    QList<QMenu*> menus;
    // In the tables an id of 0 stands for a separator, and ID_FILE_MRU_FILE1 stands for the whole
    // run of recent files. Both menu sets hold the same router actions, so a command has one state
    // in either set.
    for (const CommandTable::Popup& popup : bSession ? CommandTable::SessionMenu() : CommandTable::MainMenu()) {
        auto* pMenu = new QMenu(QString::fromUtf8(popup.pszTitle), this);
        for (int nID : popup.items) {
            if (nID == 0)
                pMenu->addSeparator();
            else if (nID == ID_FILE_MRU_FILE1)
                AddRecentFileItems(pMenu);
            else
                pMenu->addAction(m_pRouter->Action(nID));
        }
        // The popup that holds ID_WINDOW_NEW also lists the open windows, and that list is rebuilt
        // whenever the popup is about to show.
        if (popup.items.contains(ID_WINDOW_NEW))
            connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu] { FillWindowList(pMenu); });
        connect(pMenu, &QMenu::aboutToShow, m_pRouter, &CommandRouter::UpdateAll);
        // A popup takes the keyboard while it is open, so F1 on an item has to be caught by
        // filtering the menu's own events.
        pMenu->installEventFilter(this);
        menus.append(pMenu);
    }
    return menus;
}

void CMainFrame::AddRecentFileItems(QMenu* pMenu)
{
    // Relies on the recent file ids being consecutive, with both ends included.
    for (int nID = ID_FILE_MRU_FILE1; nID <= ID_FILE_MRU_FILE4; ++nID)
        pMenu->addAction(m_pRouter->Action(nID));
}

void CMainFrame::BuildToolBar()
{
    m_pToolBar = new QToolBar(LoadString(IDS_TOOLBAR_TITLE), this);
    // Qt tells toolbars apart by object name when it saves and restores a window's layout, so this
    // name has to stay the same between runs.
    m_pToolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pToolBar->setIconSize(QSize(16, 16));
    for (int nID : CommandTable::ToolbarButtons()) {
        if (nID == 0)
            m_pToolBar->addSeparator();
        else
            m_pToolBar->addAction(m_pRouter->Action(nID));
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::BuildStatusBar()
{
    m_pMessagePane = new QLabel(LoadString(AFX_IDS_IDLEMESSAGE));
    // The stretch of 1 gives this pane the free width. The labels added as permanent widgets stay
    // visible at the right while a temporary message covers this one.
    statusBar()->addWidget(m_pMessagePane, 1);
    m_pMaskMark = new QLabel(LoadString(IDS_INPUT_HIDDEN));
    m_pMaskMark->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pMaskMark->hide();
    statusBar()->addPermanentWidget(m_pMaskMark);
    const int nIDs[] = {IDS_INDICATOR_CAPS, IDS_INDICATOR_NUM, IDS_INDICATOR_SCRL};
    for (int i = 0; i < 3; ++i) {
        m_pIndicators[i] = new QLabel;
        // The width is reserved from the label's text plus 8 pixels, because the text is emptied
        // while the key is off and the panes would otherwise shift.
        m_pIndicators[i]->setMinimumWidth(fontMetrics().horizontalAdvance(LoadString(nIDs[i])) + 8);
        m_pIndicators[i]->setAlignment(Qt::AlignCenter);
        m_pIndicators[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addPermanentWidget(m_pIndicators[i]);
    }
    UpdateLockIndicators();
}

void CMainFrame::UpdateLockIndicators()
{
    const std::optional<LockKeyState> state = ReadLockKeys();
    // Without a reading all three count as off. The order here has to match nIDs and the labels
    // made in BuildStatusBar.
    const bool bOn[] = {state && state->bCaps, state && state->bNum, state && state->bScroll};
    const int nIDs[] = {IDS_INDICATOR_CAPS, IDS_INDICATOR_NUM, IDS_INDICATOR_SCRL};
    for (int i = 0; i < 3; ++i)
        m_pIndicators[i]->setText(bOn[i] ? LoadString(nIDs[i]) : QString());
}

void CMainFrame::UpdateMaskMark()
{
    CTavrinDoc* pDoc = GetActiveDocument();
    // Runs again at each activation, so the unique connection keeps one document from being
    // connected twice. Documents visited earlier stay connected, but their signal merely leads to
    // another look at the active one.
    if (pDoc)
        connect(pDoc, &CTavrinDoc::InputMaskedChanged, this, &CMainFrame::UpdateMaskMark, Qt::UniqueConnection);
    m_pMaskMark->setVisible(pDoc && pDoc->IsInputMasked());
}

void CMainFrame::ShowMenuSet()
{
    const bool bSession = GetActiveFrame() != nullptr;
    // The second test matters on the first call: m_bSessionMenu starts as false, which already
    // matches a frame without sessions, and the menu bar would stay empty.
    if (bSession == m_bSessionMenu && !menuBar()->actions().isEmpty())
        return;
    m_bSessionMenu = bSession;
    // Clearing takes the menus off the bar without destroying them. They belong to the frame and
    // are put back at the next switch.
    menuBar()->clear();
    for (QMenu* pMenu : bSession ? m_sessionMenus : m_mainMenus)
        menuBar()->addMenu(pMenu);
}

void CMainFrame::FillWindowList(QMenu* pMenu)
{
    // Takes out what the last opening added, including the separator, which is the first entry of
    // the list. The menu's fixed commands are not in the list and stay.
    for (QAction* pAction : std::as_const(m_windowListActions)) {
        pMenu->removeAction(pAction);
        delete pAction;
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_windowListActions.append(pMenu->addSeparator());
    // Stops at nine so that the number is a single-digit mnemonic. The second window, titled
    // "A&B", becomes "&2 A&&B": the doubled ampersand shows as a plain one instead of marking a
    // second key.
    for (qsizetype i = 0; i < windows.size() && i < 9; ++i) {
        QMdiSubWindow* pWindow = windows[i];
        QString strTitle = pWindow->windowTitle();
        strTitle.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* pAction = pMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(strTitle));
        // Only the active window's entry has a check box, and it is checked.
        const bool bActive = pWindow == m_pMdiArea->activeSubWindow();
        pAction->setCheckable(bActive);
        pAction->setChecked(bActive);
        connect(pAction, &QAction::triggered, this, [this, pWindow] { m_pMdiArea->setActiveSubWindow(pWindow); });
        m_windowListActions.append(pAction);
    }
}

CChildFrame* CMainFrame::GetActiveFrame() const
{
    // Null when no subwindow is active, and also when the active one is not a CChildFrame.
    return qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow());
}

CTavrinDoc* CMainFrame::GetActiveDocument() const
{
    CChildFrame* pFrame = GetActiveFrame();
    return pFrame ? qobject_cast<CTavrinDoc*>(pFrame->GetDocument()) : nullptr;
}

QList<CommandTarget*> CMainFrame::GetCommandChain() const
{
    // From the most specific target to the most general: view, document, child frame, this frame,
    // application. A view that is no CommandTarget is left out, and with no session active the
    // chain is just the last two.
    QList<CommandTarget*> chain;
    if (CChildFrame* pFrame = GetActiveFrame()) {
        if (auto* pView = dynamic_cast<CommandTarget*>(pFrame->GetActiveView()))
            chain.append(pView);
        if (pFrame->GetDocument())
            chain.append(pFrame->GetDocument());
        chain.append(pFrame);
    }
    chain.append(const_cast<CMainFrame*>(this));
    chain.append(m_pAppTarget);
    return chain;
}

// Serves two kinds of call. With pCmdUI set it is a question about the command's state and must
// change nothing; with null the command is carried out. True means the id belongs to this frame,
// even if nothing was done, and false leaves it unhandled here.
bool CMainFrame::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    switch (nID) {
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: {
        QWidget* pBar = nID == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(m_pToolBar) : statusBar();
        if (pCmdUI)
            pCmdUI->SetCheck(pBar->isVisible() ? 1 : 0);
        else
            pBar->setVisible(!pBar->isVisible());
        return true;
    }
    case ID_WINDOW_NEW:
        // Without a template or an active document the command is still claimed, but does nothing.
        if (!pCmdUI && m_pTemplate && GetActiveDocument())
            m_pTemplate->OpenNewWindow(GetActiveDocument());
        return true;
    case ID_WINDOW_CASCADE:
        if (!pCmdUI)
            MdiPlacement::Cascade(m_pMdiArea);
        return true;
    case ID_WINDOW_TILE_HORZ:
        if (!pCmdUI)
            MdiPlacement::TileStrips(m_pMdiArea);
        return true;
    case ID_WINDOW_ARRANGE:
        if (!pCmdUI)
            ArrangeIcons();
        return true;
    case ID_HELP_INDEX:
    case ID_DEFAULT_HELP:
        if (!pCmdUI)
            CHelpWindow::Instance()->ShowIndex();
        return true;
    case ID_HELP_USING:
        if (!pCmdUI)
            CHelpWindow::Instance()->ShowUsingHelp();
        return true;
    case ID_HELP:
        if (!pCmdUI)
            OnHelp();
        return true;
    case ID_CONTEXT_HELP:
        if (!pCmdUI)
            QWhatsThis::enterWhatsThisMode();
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnHelp()
{
    // Help on the window in front: a session window or the main window.
    CHelpWindow::Instance()->ShowTopic(HelpTopicOfResource(GetActiveFrame() ? IDR_MUDTYPE : IDR_MAINFRAME));
}

void CMainFrame::ArrangeIcons()
{
    // Minimised windows line up along the bottom edge, left to right.
    int nX = 0;
    const int nBottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!pWindow->isMinimized())
            continue;
        if (nX > 0 && nX + pWindow->width() > m_pMdiArea->viewport()->width())
            nX = 0;
        // Aligns the lower edges: in a viewport 400 high, a window 30 high is placed at 370.
        pWindow->move(nX, nBottom - pWindow->height());
        nX += pWindow->width();
    }
}

void CMainFrame::UpdateTitle()
{
    // The application's name and the active window's title (already made
    // safe for display), whether that window is maximised or not.
    const QString strApp = LoadString(IDR_MAINFRAME);
    QMdiSubWindow* pActive = m_pMdiArea->activeSubWindow();
    // Stored before setWindowTitle, because the title change event compares the window's title
    // with m_strTitle and would put an outdated one back.
    m_strTitle = pActive ? QStringLiteral("%1 - %2").arg(strApp, pActive->windowTitle()) : strApp;
    setWindowTitle(m_strTitle);
    if (pActive) {
        // Keeps the title current when the session renames itself. A rename in a window that is no
        // longer active just rebuilds the same title.
        connect(pActive, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle, Qt::UniqueConnection);
    }
}

bool CMainFrame::event(QEvent* pEvent)
{
    switch (pEvent->type()) {
    case QEvent::WindowTitleChange:
        // A maximised session window appends its own title to ours; the
        // title keeps one name.
        if (!m_strTitle.isEmpty() && windowTitle() != m_strTitle)
            setWindowTitle(m_strTitle);
        break;
    case QEvent::EnterWhatsThisMode:
        statusBar()->showMessage(LoadString(AFX_IDS_HELPMODEMESSAGE));
        break;
    case QEvent::LeaveWhatsThisMode:
        statusBar()->clearMessage();
        break;
    default:
        break;
    }
    return QMainWindow::event(pEvent);
}

bool CMainFrame::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // F1 on a highlighted menu item opens that command's help.
    if (pEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_F1) {
        if (auto* pMenu = qobject_cast<QMenu*>(pObject); pMenu && pMenu->activeAction()) {
            // Read before the popups close, while the highlighted item is still known. An item
            // without a number in its data, such as a window list entry, gives 0 and leads to the
            // main window's topic.
            const int nID = pMenu->activeAction()->data().toInt();
            // Closing one popup can leave its parent menu as the active one, so this repeats until
            // none is left.
            for (QWidget* pPopup = QApplication::activePopupWidget(); pPopup; pPopup = QApplication::activePopupWidget())
                pPopup->close();
            CHelpWindow::Instance()->ShowTopic(nID ? HelpTopicOfCommand(nID) : HelpTopicOfResource(IDR_MAINFRAME));
            return true;
        }
    }
    return QMainWindow::eventFilter(pObject, pEvent);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // Asked for while a connect or send waits: carried out, questions and
    // all, once the wait is over, never inside it.
    if (BlockingWait::IsActive()) {
        pEvent->ignore();
        // Further close requests during the same wait add nothing to the queue. The flag is
        // cleared before close() runs, so that a request meeting a new wait can be queued again.
        if (!m_bCloseQueued) {
            m_bCloseQueued = true;
            BlockingWait::RunWhenIdle(this, [this] {
                m_bCloseQueued = false;
                close();
            });
        }
        return;
    }
    bool bAccept = true;
    // A handler answers through the pointer to this local variable, so it has to be connected
    // directly, not queued. If nobody answers, the window closes.
    emit closeRequested(&bAccept);
    if (bAccept) {
        // Saved only once the close is certain, while the window still has its size and place.
        FramePlacement::Save(this);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Any URL is welcome while dragging; dropEvent then picks out the local files.
    if (pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    QStringList paths;
    for (const QUrl& url : pEvent->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // A drop of web links alone leaves the list empty, so it is not accepted and no signal goes
    // out.
    if (!paths.isEmpty()) {
        pEvent->acceptProposedAction();
        emit filesDropped(paths);
    }
}
