#include "app/TavrinApp.h"

#include "app/DialogSettingsEditor.h"
#include "app/MainFrame.h"
#include "app/MessageBoxPrompter.h"
#include "framework/CmdUI.h"
#include "framework/DocTemplate.h"
#include "framework/Profile.h"
#include "framework/StringTable.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {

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

CTavrinApp::~CTavrinApp()
{
    if (PaneEnvironment::Current() == this)
        PaneEnvironment::Install(nullptr);
    SettingsEditor::Install(nullptr);
    Prompter::Install(nullptr);
}

bool CTavrinApp::InitInstance(const QStringList& arguments)
{
    LoadPreferences();
    PaneEnvironment::Install(this);

    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pPrompter = std::make_unique<MessageBoxPrompter>(m_pMainWnd.get());
    Prompter::Install(m_pPrompter.get());
    m_pSettingsEditor = std::make_unique<DialogSettingsEditor>();
    SettingsEditor::Install(m_pSettingsEditor.get());
    m_pDocTemplate = new DocTemplate(
        m_pMainWnd->GetMdiArea(), [] { return new CTavrinDoc; },
        [](Document* pDocument) { return new CChildFrame(pDocument); }, this);
    connect(m_pMainWnd.get(), &CMainFrame::closeRequested, this, [this](bool* pbAccept) {
        *pbAccept = m_pDocTemplate->SaveAllModified();
        if (*pbAccept)
            m_pDocTemplate->CloseAllDocuments();
    });
    CreateMenus();

    m_hConnectedIcon = LoadIcon(QStringLiteral("connected"));
    m_hDisconnectedIcon = LoadIcon(QStringLiteral("disconnected"));
    m_pMainWnd->setWindowIcon(LoadIcon(QStringLiteral("tavrin")));

    // Everything after the program's name is one file name, spaces and all.
    const QString strFile = arguments.join(QLatin1Char(' '));
    if (!strFile.isEmpty())
        m_pDocTemplate->OpenDocumentFile(strFile);

    m_pMainWnd->show();
    UpdateCommands();
    return true;
}

void CTavrinApp::LoadPreferences()
{
    m_bWordWrap = Profile::GetProfileInt(QStringLiteral("Preferences"), QStringLiteral("WordWrap"), 1);
    m_nScrollBackSize = Profile::GetProfileInt(QStringLiteral("Preferences"), QStringLiteral("ScrollBackSize"), 50);
}

int CTavrinApp::GetScrollBackLines() const
{
    // Thousands of lines; a pane always keeps at least one thousand.
    return qBound(1, int(m_nScrollBackSize), 1000) * 1000;
}

void CTavrinApp::OnViewWordWrap()
{
    m_bWordWrap = m_bWordWrap ? 0 : 1;
    Profile::WriteProfileInt(QStringLiteral("Preferences"), QStringLiteral("WordWrap"), m_bWordWrap);
}

void CTavrinApp::OnUpdateViewWordWrap(CmdUI* pCmdUI) const
{
    pCmdUI->SetCheck(m_bWordWrap ? 1 : 0);
    pCmdUI->Enable(true);
}

void CTavrinApp::OnFileNew()
{
    m_pDocTemplate->OpenNewDocument();
}

void CTavrinApp::OnFileOpen()
{
    const QString strFilter = LoadString(IDR_MUDTYPE).section(QLatin1Char('\n'), 3, 3);
    const QString strPath = QFileDialog::getOpenFileName(m_pMainWnd.get(), QString(), QString(), strFilter);
    if (!strPath.isEmpty())
        m_pDocTemplate->OpenDocumentFile(strPath);
}

QAction* CTavrinApp::AddCommand(QMenu* pMenu, const QString& strText, const QKeySequence& keys,
                                std::function<void()> handler)
{
    QAction* pAction = pMenu->addAction(strText);
    pAction->setShortcut(keys);
    connect(pAction, &QAction::triggered, this, [this, handler = std::move(handler)] {
        handler();
        UpdateCommands();
    });
    return pAction;
}

void CTavrinApp::CreateMenus()
{
    CMainFrame* pFrame = m_pMainWnd.get();
    auto activeDoc = [pFrame] { return pFrame->GetActiveDocument(); };

    QMenu* pFile = pFrame->menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(pFile, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { OnFileNew(); });
    AddCommand(pFile, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OnFileOpen(); });
    m_sessionActions << AddCommand(pFile, QStringLiteral("&Close"), {}, [activeDoc] {
        if (CTavrinDoc* pDoc = activeDoc(); pDoc && pDoc->SaveModified())
            pDoc->OnCloseDocument();
    });
    m_sessionActions << AddCommand(pFile, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [activeDoc] {
        if (CTavrinDoc* pDoc = activeDoc())
            pDoc->DoFileSave();
    });
    m_sessionActions << AddCommand(pFile, QStringLiteral("Save &As..."), {}, [activeDoc] {
        if (CTavrinDoc* pDoc = activeDoc())
            pDoc->DoSave(QString());
    });
    pFile->addSeparator();
    m_sessionActions << AddCommand(pFile, QStringLiteral("Settings..."), {}, [activeDoc] {
        if (CTavrinDoc* pDoc = activeDoc())
            pDoc->OnFileSettings();
    });
    pFile->addSeparator();
    AddCommand(pFile, QStringLiteral("E&xit"), {}, [pFrame] { pFrame->close(); });

    QMenu* pEdit = pFrame->menuBar()->addMenu(QStringLiteral("&Edit"));
    m_sessionActions << AddCommand(pEdit, QStringLiteral("C&lear"), QKeySequence(Qt::CTRL | Qt::Key_Delete), [pFrame] {
        if (CChildFrame* pChild = pFrame->GetActiveFrame())
            pChild->OnEditClearWindow();
    });

    QMenu* pView = pFrame->menuBar()->addMenu(QStringLiteral("&View"));
    m_pWordWrapAction = AddCommand(pView, QStringLiteral("&Word wrap"), {}, [this] { OnViewWordWrap(); });
    m_pWordWrapAction->setCheckable(true);

    QMenu* pSession = pFrame->menuBar()->addMenu(QStringLiteral("&Session"));
    m_pConnectAction = AddCommand(pSession, QStringLiteral("&Connect"), QKeySequence(Qt::CTRL | Qt::Key_Return), [activeDoc] {
        if (CTavrinDoc* pDoc = activeDoc())
            pDoc->OnSessionConnect();
    });
    m_sessionActions << m_pConnectAction;

    for (QMenu* pMenu : {pFile, pEdit, pView, pSession})
        connect(pMenu, &QMenu::aboutToShow, this, &CTavrinApp::UpdateCommands);
    connect(pFrame->GetMdiArea(), &QMdiArea::subWindowActivated, this, &CTavrinApp::UpdateCommands);
}

void CTavrinApp::UpdateCommands()
{
    CTavrinDoc* pDoc = m_pMainWnd->GetActiveDocument();
    for (QAction* pAction : std::as_const(m_sessionActions))
        pAction->setEnabled(pDoc != nullptr);
    if (pDoc) {
        CmdUI cmdUI;
        pDoc->OnUpdateSessionConnect(&cmdUI);
        m_pConnectAction->setText(cmdUI.m_strText.value_or(QString()));
    } else {
        m_pConnectAction->setText(LoadString(IDS_CONNECT_MENU));
    }
    CmdUI wrap;
    OnUpdateViewWordWrap(&wrap);
    m_pWordWrapAction->setChecked(wrap.m_nCheck.value_or(0) != 0);
}
