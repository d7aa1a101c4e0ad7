/*
 * Starts and ends the program around one main window and carries out the commands that concern the
 * whole application. InitInstance loads the settings, installs this object as the shared pane
 * environment, builds the window and then installs the prompter, the settings editor and the help
 * handler; the destructor takes them down again. Commands arrive through OnCmdMsg, which runs them
 * or, when given a CmdUI, only updates how they are shown. Changed preferences go to the profile
 * at once. Files from the menu, the command line, a drop or another instance all end up in
 * OpenDocumentFile.
 */
#include "app/TavrinApp.h"

#include "app/AboutDlg.h"
#include "app/DialogSettingsEditor.h"
#include "app/HandOffQueue.h"
#include "app/HelpWindow.h"
#include "app/InstanceChannel.h"
#include "app/MainFrame.h"
#include "app/MessageBoxPrompter.h"
#include "app/MudFileDialog.h"
#include "framework/CmdUI.h"
#include "framework/CommandRouter.h"
#include "framework/DocTemplate.h"
#include "framework/Help.h"
#include "framework/Printing.h"
#include "framework/Profile.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"
#include "views/TavrinView.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QMdiArea>

namespace {

const QString kPreferences = QStringLiteral("Preferences");

// Builds one icon from three images, so "connected" loads :/icons/connected-16.png,
// connected-32.png and connected-64.png, and Qt picks the size that suits each use.
QIcon LoadIcon(const QString& strName)
{
    QIcon icon;
    for (int nSize : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(strName).arg(nSize), QSize(nSize, nSize));
    return icon;
}

} // namespace

CTavrinApp::CTavrinApp()
    : m_paneFont(PaneEnvironment::DefaultPaneFont())
{
}

// Withdraws the global hooks first, so that nothing can reach this object through them while it is
// being taken apart. The pointer checks are needed because InitInstance may have stopped halfway
// or never run.
CTavrinApp::~CTavrinApp()
{
    if (m_pMainWnd)
        SaveStdProfileSettings();
    // Only this object's own registration is removed; an environment installed later by someone
    // else stays.
    if (PaneEnvironment::Current() == this)
        PaneEnvironment::Install(nullptr);
    if (m_pSettingsEditor)
        SettingsEditor::Install(nullptr);
    if (m_pPrompter)
        Prompter::Install(nullptr);
    SetHelpHandler(nullptr);
    CHelpWindow::DestroyInstance();
    // The template works in the main window's MDI area, so the documents must close before that
    // window is destroyed.
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments();
    m_pMainWnd.reset();
}

bool CTavrinApp::InitInstance(const QStringList& arguments)
{
    // The images live in a static library; naming them keeps the linker from dropping them.
    Q_INIT_RESOURCE(tavrin);
    Q_INIT_RESOURCE(toolbar);
    LoadStdProfileSettings();
    LoadPreferences();
    // The preferences are loaded and the environment is in place before any window is built, so a
    // pane can ask for its font and word wrap as soon as it is created.
    PaneEnvironment::Install(this);

    m_pMainWnd = std::make_unique<CMainFrame>(this);
    // The two lambdas are the factories for a new session document and for the child window that
    // shows it.
    m_pDocTemplate = new DocTemplate(
        m_pMainWnd->GetMdiArea(), [] { return new CTavrinDoc; },
        [](Document* pDocument) { return new CChildFrame(pDocument); }, this);
    connect(m_pDocTemplate, &DocTemplate::documentFileUsed, this,
            [this](const QString& strPath) { m_recentFiles.Add(strPath); });
    m_pMainWnd->SetDocTemplate(m_pDocTemplate);
    // On failure main returns 1. The prompter and settings editor do not exist yet, which the
    // destructor's pointer checks allow for.
    if (!m_pMainWnd->LoadFrame())
        return false;
    m_pPrompter = std::make_unique<MessageBoxPrompter>(m_pMainWnd.get());
    Prompter::Install(m_pPrompter.get());
    m_pSettingsEditor = std::make_unique<DialogSettingsEditor>(m_pMainWnd.get());
    SettingsEditor::Install(m_pSettingsEditor.get());
    SetHelpHandler([](quint32 nContext) { CHelpWindow::Instance()->ShowTopic(nContext); });
    // The slot answers through the pointer, which works because a connection within one thread
    // calls it directly, before the signal returns. If SaveAllModified says no, the answer is
    // false and the documents stay open.
    connect(m_pMainWnd.get(), &CMainFrame::closeRequested, this, [this](bool* pbAccept) {
        *pbAccept = m_pDocTemplate->SaveAllModified();
        if (*pbAccept)
            m_pDocTemplate->CloseAllDocuments();
    });

    // A later start with a file name hands it over to this instance.
    m_pInstanceChannel = new InstanceChannel(this);
    m_pInstanceChannel->listen();
    // Files from outside wait for a connect or send in progress to end.
    m_pHandOffs = new HandOffQueue(
        [this](const QString& strPath) {
            // The result is not looked at: the window comes forward whether or not the file could
            // be opened.
            OpenDocumentFile(strPath);
            m_pMainWnd->raise();
            m_pMainWnd->activateWindow();
        },
        this);
    connect(m_pInstanceChannel, &InstanceChannel::fileRequested, m_pHandOffs,
            [this](const QString& strPath) { m_pHandOffs->Add({strPath}); });

    m_hConnectedIcon = LoadIcon(QStringLiteral("connected"));
    m_hDisconnectedIcon = LoadIcon(QStringLiteral("disconnected"));
    m_pMainWnd->setWindowIcon(LoadIcon(QStringLiteral("tavrin")));
    QApplication::setWindowIcon(m_pMainWnd->windowIcon());

    // Everything after the program's name is one file name, spaces and all.
    const QString strFile = arguments.join(QLatin1Char(' '));
    // Opened directly and not through the hand-off queue, and before ShowFrame, so the session is
    // already there when the window first appears.
    if (!strFile.isEmpty())
        OpenDocumentFile(strFile);

    connect(m_pMainWnd.get(), &CMainFrame::filesDropped, m_pHandOffs, &HandOffQueue::Add);
    m_pMainWnd->ShowFrame();
    m_pMainWnd->GetRouter()->UpdateAll();
    return true;
}

void CTavrinApp::LoadStdProfileSettings()
{
    m_recentFiles.ReadList();
    Printing::SetPreviewPages(Profile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 0));
}

void CTavrinApp::SaveStdProfileSettings() const
{
    // Zero is what a missing entry reads as, so it is not written.
    if (Printing::PreviewPages() != 0)
        Profile::WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), Printing::PreviewPages());
}

void CTavrinApp::LoadPreferences()
{
    // The defaults given here repeat the members' initial values in the header; change both
    // together.
    m_bWordWrap = Profile::GetProfileInt(kPreferences, QStringLiteral("WordWrap"), 1);
    m_nScrollBackSize = Profile::GetProfileInt(kPreferences, QStringLiteral("ScrollBackSize"), 50);
    m_bEchoCommands = Profile::GetProfileInt(kPreferences, QStringLiteral("EchoCommands"), 0);
    m_bColour = Profile::GetProfileInt(kPreferences, QStringLiteral("Colour"), 1);
    QFont font;
    const QString strFont = Profile::GetProfileString(kPreferences, QStringLiteral("Font"));
    // An empty or unreadable entry leaves m_paneFont as it was, at first the constructor's
    // default.
    if (!strFont.isEmpty() && font.fromString(strFont))
        m_paneFont = font;
}

// The limits are applied here and not on loading, so m_nScrollBackSize may hold whatever the
// profile does: 50 gives 50,000 lines, 0 gives 1,000 and 5000 gives 1,000,000.
int CTavrinApp::GetScrollBackLines() const
{
    // Thousands of lines; a pane always keeps at least one thousand.
    return qBound(1, int(m_nScrollBackSize), 1000) * 1000;
}

void CTavrinApp::OnViewWordWrap()
{
    // Any non-zero value counts as on, so a 2 read from the profile turns into 0 here. Open panes
    // are not told, unlike in OnViewColour.
    m_bWordWrap = m_bWordWrap ? 0 : 1;
    Profile::WriteProfileInt(kPreferences, QStringLiteral("WordWrap"), m_bWordWrap);
}

void CTavrinApp::OnUpdateViewWordWrap(CmdUI* pCmdUI) const
{
    pCmdUI->SetCheck(m_bWordWrap ? 1 : 0);
}

void CTavrinApp::OnViewEchoCommands()
{
    m_bEchoCommands = m_bEchoCommands ? 0 : 1;
    Profile::WriteProfileInt(kPreferences, QStringLiteral("EchoCommands"), m_bEchoCommands);
}

void CTavrinApp::OnUpdateViewEchoCommands(CmdUI* pCmdUI) const
{
    pCmdUI->SetCheck(m_bEchoCommands ? 1 : 0);
}

void CTavrinApp::OnViewColour()
{
    m_bColour = m_bColour ? 0 : 1;
    Profile::WriteProfileInt(kPreferences, QStringLiteral("Colour"), m_bColour);
    CTavrinView::SetColourForAll(m_bColour != 0);
}

void CTavrinApp::OnViewFont()
{
    // The dialog knows the fonts installed and sizes in points: it starts
    // from the font the panes really show, in those terms. Confirming it
    // unchanged leaves the panes' font as it is.
    const QFontInfo shown(m_paneFont);
    QFont start(shown.family());
    // A font set in pixels has no point size of its own, so the size comes from the resolved font
    // and is rounded, 9.75 to 10. The minimum of 1 is there because setPointSize does not accept
    // zero.
    start.setPointSize(qMax(1, qRound(shown.pointSizeF())));
    start.setStyleName(shown.styleName());
    start.setWeight(QFont::Weight(shown.weight()));
    start.setItalic(shown.italic());
    start.setUnderline(m_paneFont.underline());
    start.setStrikeOut(m_paneFont.strikeOut());
    bool bOk = false;
    const QFont font = QFontDialog::getFont(&bOk, start, m_pMainWnd.get());
    // QFont's own comparison also weighs attributes such as the style hint, which could differ
    // although the user changed nothing.
    const auto same = [](const QFont& a, const QFont& b) {
        return a.family() == b.family() && a.pointSize() == b.pointSize() && a.weight() == b.weight()
            && a.italic() == b.italic() && a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
    };
    if (bOk && !same(font, start))
        SetPaneFont(font);
}

void CTavrinApp::SetPaneFont(const QFont& font)
{
    m_paneFont = font;
    Profile::WriteProfileString(kPreferences, QStringLiteral("Font"), font.toString());
    // Before InitInstance has made the template there are no open panes; later ones get the font
    // through GetPaneFont.
    if (!m_pDocTemplate)
        return;
    for (Document* pDocument : m_pDocTemplate->GetDocuments()) {
        for (View* pView : pDocument->GetViews()) {
            // A View need not be a widget, so the cast picks out those that are and skips the
            // rest.
            if (auto* pWidget = dynamic_cast<QWidget*>(pView))
                pWidget->setFont(font);
        }
    }
}

void CTavrinApp::OnAppAbout()
{
    CAboutDlg::Show(m_pMainWnd.get());
}

void CTavrinApp::OnFileNew()
{
    m_pDocTemplate->OpenNewDocument();
}

void CTavrinApp::OnFileOpen()
{
    const QString strPath = GetOpenMudFileName(m_pMainWnd.get());
    if (!strPath.isEmpty())
        OpenDocumentFile(strPath);
}

Document* CTavrinApp::OpenDocumentFile(const QString& strPathName)
{
    return m_pDocTemplate->OpenDocumentFile(strPathName);
}

// A file that fails to open is dropped from the list. It is looked up again by its path, because
// the list may have changed during the attempt and nIndex could then name another file.
void CTavrinApp::OnRecentFile(int nIndex)
{
    const QString strPath = m_recentFiles.GetFiles().value(nIndex);
    if (!strPath.isEmpty() && !OpenDocumentFile(strPath))
        m_recentFiles.Remove(m_recentFiles.GetFiles().indexOf(strPath));
}

void CTavrinApp::OnUpdateRecentFile(int nIndex, CmdUI* pCmdUI) const
{
    const QStringList& files = m_recentFiles.GetFiles();
    // With two files in the list, items 0 and 1 show them and the others are hidden. With none,
    // item 0 stays visible as a disabled placeholder.
    if (nIndex < files.size()) {
        QString strName = RecentFileList::DisplayName(files[nIndex]);
        // A single ampersand in menu text marks the shortcut key, so "Rock&Roll.mud" as the first
        // file becomes "&1 Rock&&Roll.mud". The name is filled in last, which keeps a "%1" inside
        // it as it is.
        strName.replace(QLatin1Char('&'), QLatin1String("&&"));
        pCmdUI->SetText(QStringLiteral("&%1 %2").arg(nIndex + 1).arg(strName));
        pCmdUI->SetVisible(true);
    } else if (nIndex == 0) {
        pCmdUI->SetText(LoadString(IDS_RECENT_FILE));
        pCmdUI->SetVisible(true);
        pCmdUI->Enable(false);
    } else {
        pCmdUI->SetVisible(false);
        pCmdUI->Enable(false);
    }
}

// A non-null pCmdUI asks only for the command's state, so nothing may be carried out then. The
// result is true in both cases for a command known here, and false for one that is not.
bool CTavrinApp::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    // The ids must stay consecutive, as the index is the distance from the first:
    // ID_FILE_MRU_FILE1 + 2 means index 2, the item numbered 3.
    if (nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_FILE4) {
        if (pCmdUI)
            OnUpdateRecentFile(nID - ID_FILE_MRU_FILE1, pCmdUI);
        else
            OnRecentFile(nID - ID_FILE_MRU_FILE1);
        return true;
    }
    switch (nID) {
    case ID_APP_ABOUT:
        if (!pCmdUI)
            OnAppAbout();
        return true;
    case ID_VIEW_FONT:
        if (!pCmdUI)
            OnViewFont();
        return true;
    case ID_VIEW_WORDWRAP:
        if (pCmdUI)
            OnUpdateViewWordWrap(pCmdUI);
        else
            OnViewWordWrap();
        return true;
    case ID_VIEW_ECHOCOMMANDS:
        if (pCmdUI)
            OnUpdateViewEchoCommands(pCmdUI);
        else
            OnViewEchoCommands();
        return true;
    case ID_VIEW_COLOUR:
        if (pCmdUI)
            pCmdUI->SetCheck(m_bColour ? 1 : 0);
        else
            OnViewColour();
        return true;
    case ID_FILE_NEW:
        if (!pCmdUI)
            OnFileNew();
        return true;
    case ID_FILE_OPEN:
        if (!pCmdUI)
            OnFileOpen();
        return true;
    case ID_FILE_PRINT_SETUP:
        if (!pCmdUI)
            Printing::PrintSetup(m_pMainWnd.get());
        return true;
    case ID_APP_EXIT:
        if (!pCmdUI)
            m_pMainWnd->close();
        return true;
    default:
        return false;
    }
}
