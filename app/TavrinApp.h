#pragma once

#include "framework/CommandTarget.h"
#include "framework/RecentFileList.h"
#include "views/PaneEnvironment.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <memory>

class CMainFrame;
class CmdUI;
class DialogSettingsEditor;
class Document;
class DocTemplate;
class HandOffQueue;
class InstanceChannel;
class MessageBoxPrompter;

// The application: start-up, the state the session windows share (word
// wrap, scroll-back size, the panes' font, the two session icons) and the
// application-wide commands. It is the last stop of command routing.
class CTavrinApp : public QObject, public PaneEnvironment, public CommandTarget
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
    bool GetEchoCommands() const override { return m_bEchoCommands != 0; }
    bool GetColour() const override { return m_bColour != 0; }
    void OnViewColour();
    void OnViewEchoCommands();
    void OnUpdateViewEchoCommands(CmdUI* pCmdUI) const;
    void OnViewFont();
    void OnAppAbout();
    // Gives every pane, open and to come, the font.
    void SetPaneFont(const QFont& font);

    int GetScrollBackLines() const override;
    QFont GetPaneFont() const override { return m_paneFont; }
    QIcon GetConnectedIcon() const override { return m_hConnectedIcon; }
    QIcon GetDisconnectedIcon() const override { return m_hDisconnectedIcon; }

    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;
    void OnFileNew();
    void OnFileOpen();
    Document* OpenDocumentFile(const QString& strPathName);

    DocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    RecentFileList& GetRecentFileList() { return m_recentFiles; }
    HandOffQueue* GetHandOffQueue() const { return m_pHandOffs; }

    qint32 m_bWordWrap = 1;
    qint32 m_bEchoCommands = 0;
    qint32 m_bColour = 1;
    qint32 m_nScrollBackSize = 50;
    QIcon m_hConnectedIcon;
    QIcon m_hDisconnectedIcon;

private:
    void LoadStdProfileSettings();
    void SaveStdProfileSettings() const;
    void OnRecentFile(int nIndex);
    void OnUpdateRecentFile(int nIndex, CmdUI* pCmdUI) const;

    QFont m_paneFont;
    RecentFileList m_recentFiles;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<MessageBoxPrompter> m_pPrompter;
    std::unique_ptr<DialogSettingsEditor> m_pSettingsEditor;
    DocTemplate* m_pDocTemplate = nullptr;
    InstanceChannel* m_pInstanceChannel = nullptr;
    HandOffQueue* m_pHandOffs = nullptr;
};
