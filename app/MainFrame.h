#pragma once

#include "framework/CommandTarget.h"

#include <QMainWindow>

class CChildFrame;
class CommandRouter;
class CTavrinDoc;
class DocTemplate;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

// The main window: the session windows in an MDI area, the menus of the
// command table (one set while no session is active, another while one is),
// the toolbar and the status bar.
class CMainFrame : public QMainWindow, public CommandTarget
{
    Q_OBJECT

public:
    // pAppTarget is the last stop of command routing.
    explicit CMainFrame(CommandTarget* pAppTarget);
    ~CMainFrame() override;

    // Builds the menus, toolbar, status bar and accelerators (menu and toolbar 128).
    bool LoadFrame();
    // Shows the window as it was left at the end of the last run.
    void ShowFrame();
    void SetDocTemplate(DocTemplate* pTemplate) { m_pTemplate = pTemplate; }

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    CommandRouter* GetRouter() const { return m_pRouter; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    QLabel* GetMessagePane() const { return m_pMessagePane; }
    CChildFrame* GetActiveFrame() const;
    CTavrinDoc* GetActiveDocument() const;
    QList<CommandTarget*> GetCommandChain() const;
    // The menus on show: the session set while a session window is active.
    bool IsSessionMenu() const { return m_bSessionMenu; }

    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;

signals:
    // The user asked to close the main window; the application decides.
    void closeRequested(bool* pbAccept);
    void filesDropped(const QStringList& paths);

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    QList<QMenu*> BuildMenus(bool bSession);
    void AddRecentFileItems(QMenu* pMenu);
    void BuildToolBar();
    void BuildStatusBar();
    void ShowMenuSet();
    void FillWindowList(QMenu* pMenu);
    void UpdateTitle();
    void UpdateLockIndicators();
    void UpdateMaskMark();
    void ArrangeIcons();
    void OnHelp();

    CommandTarget* m_pAppTarget;
    DocTemplate* m_pTemplate = nullptr;
    QMdiArea* m_pMdiArea;
    CommandRouter* m_pRouter;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pIndicators[3] = {};
    // Shown while the active session's host hides what is typed.
    QLabel* m_pMaskMark = nullptr;
    QList<QMenu*> m_mainMenus;
    QList<QMenu*> m_sessionMenus;
    QList<QAction*> m_windowListActions;
    QString m_strTitle;
    bool m_bSessionMenu = false;
    bool m_bCloseQueued = false;
    bool m_bShowMaximized = false;
};
