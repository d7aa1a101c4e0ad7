#pragma once

#include "views/PaneEnvironment.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <memory>

class CMainFrame;
class CmdUI;
class DialogSettingsEditor;
class DocTemplate;
class MessageBoxPrompter;
class QAction;

// The application: start-up, the state the session windows share (word
// wrap, scroll-back size, the panes' font, the two session icons) and the
// application-wide commands.
class CTavrinApp : public QObject, public PaneEnvironment
{
    Q_OBJECT

public:
    CTavrinApp();
    ~CTavrinApp() override;

    // Sets the program up and shows the main window. arguments are the words
    // after the program's name: together they name one file to open.
    bool InitInstance(const QStringList& arguments);

    void LoadPreferences();
    bool GetWordWrap() const override { return m_bWordWrap != 0; }
    void OnViewWordWrap();
    void OnUpdateViewWordWrap(CmdUI* pCmdUI) const;

    int GetScrollBackLines() const override;
    QFont GetPaneFont() const override { return m_paneFont; }
    QIcon GetConnectedIcon() const override { return m_hConnectedIcon; }
    QIcon GetDisconnectedIcon() const override { return m_hDisconnectedIcon; }

    void OnFileNew();
    void OnFileOpen();

    DocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }

    qint32 m_bWordWrap = 1;
    qint32 m_nScrollBackSize = 50;
    QIcon m_hConnectedIcon;
    QIcon m_hDisconnectedIcon;

private:
    void CreateMenus();
    QAction* AddCommand(class QMenu* pMenu, const QString& strText, const QKeySequence& keys,
                        std::function<void()> handler);
    void UpdateCommands();

    QFont m_paneFont;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<MessageBoxPrompter> m_pPrompter;
    std::unique_ptr<DialogSettingsEditor> m_pSettingsEditor;
    DocTemplate* m_pDocTemplate = nullptr;
    QAction* m_pConnectAction = nullptr;
    QAction* m_pWordWrapAction = nullptr;
    QList<QAction*> m_sessionActions;
};
