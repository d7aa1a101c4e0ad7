/*
 * Shows the program's help pages in one shared window and supplies short What's This texts from
 * the same pages. Both uses start from a context number, which PageForTopic turns into a page
 * address with an optional anchor. ShowPage then loads that address in the browser, while
 * WhatsThisFor reads the page's source and cuts out one paragraph. When a modal dialog is up, the
 * window attaches itself to it before it is shown and lets go once the dialog hides.
 */
#include "app/HelpWindow.h"

#include "../res/help/ui_HelpWindow.h"

#include "framework/StringTable.h"
#include "res/CommandIds.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QWindow>

// The pages live in a static library's resources, which the linker keeps
// only when something refers to them.
static void InitHelpResources()
{
    // The static makes the registration run once, however often this is called. The function
    // stands outside the unnamed namespace below because Q_INIT_RESOURCE cannot be used inside a
    // namespace.
    static const bool bDone = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    Q_UNUSED(bDone);
}

namespace {

const QString kIndexPage = QStringLiteral("qrc:/help/index.html");
const QString kUsingHelpPage = QStringLiteral("qrc:/help/usinghelp.html");

struct Topic
{
    // A number from HelpTopicOfCommand or HelpTopicOfResource, not the bare ID, so lookups must
    // convert the ID the same way.
    quint32 nContext;
    const char* pszPage; // relative to qrc:/help/, with the section's anchor
};

// Every command of the menus, keys and toolbar has a section of its own; the
// windows and dialogs have a page each.
constexpr Topic kTopics[] = {
    {HelpTopicOfCommand(ID_FILE_NEW), "file.html#new"},
    {HelpTopicOfCommand(ID_FILE_OPEN), "file.html#open"},
    {HelpTopicOfCommand(ID_FILE_CLOSE), "file.html#close"},
    {HelpTopicOfCommand(ID_FILE_SAVE), "file.html#save"},
    {HelpTopicOfCommand(ID_FILE_SAVE_AS), "file.html#saveas"},
    {HelpTopicOfCommand(ID_FILE_SETTINGS), "file.html#settings"},
    {HelpTopicOfCommand(ID_FILE_PRINT), "file.html#print"},
    {HelpTopicOfCommand(ID_FILE_PRINT_PREVIEW), "file.html#printpreview"},
    {HelpTopicOfCommand(ID_FILE_PRINT_SETUP), "file.html#printsetup"},
    {HelpTopicOfCommand(ID_FILE_MRU_FILE1), "file.html#recent"},
    {HelpTopicOfCommand(ID_FILE_MRU_FILE2), "file.html#recent"},
    {HelpTopicOfCommand(ID_FILE_MRU_FILE3), "file.html#recent"},
    {HelpTopicOfCommand(ID_FILE_MRU_FILE4), "file.html#recent"},
    {HelpTopicOfCommand(ID_APP_EXIT), "file.html#exit"},
    {HelpTopicOfCommand(ID_EDIT_UNDO), "edit.html#undo"},
    {HelpTopicOfCommand(ID_EDIT_CUT), "edit.html#cut"},
    {HelpTopicOfCommand(ID_EDIT_COPY), "edit.html#copy"},
    {HelpTopicOfCommand(ID_EDIT_PASTE), "edit.html#paste"},
    {HelpTopicOfCommand(ID_EDIT_CLEARWINDOW), "edit.html#clear"},
    {HelpTopicOfCommand(ID_EDIT_FIND), "edit.html#find"},
    {HelpTopicOfCommand(ID_VIEW_TOOLBAR), "view.html#toolbar"},
    {HelpTopicOfCommand(ID_VIEW_STATUS_BAR), "view.html#statusbar"},
    {HelpTopicOfCommand(ID_VIEW_FONT), "view.html#font"},
    {HelpTopicOfCommand(ID_VIEW_WORDWRAP), "view.html#wordwrap"},
    {HelpTopicOfCommand(ID_VIEW_ECHOCOMMANDS), "view.html#echocommands"},
    {HelpTopicOfCommand(ID_VIEW_COLOUR), "view.html#colour"},
    {HelpTopicOfCommand(ID_SESSION_CONNECT), "session.html#connect"},
    {HelpTopicOfCommand(ID_SESSION_LOG), "session.html#log"},
    {HelpTopicOfCommand(ID_WINDOW_NEW), "window.html#newwindow"},
    {HelpTopicOfCommand(ID_WINDOW_CASCADE), "window.html#cascade"},
    {HelpTopicOfCommand(ID_WINDOW_TILE_HORZ), "window.html#tile"},
    {HelpTopicOfCommand(ID_WINDOW_ARRANGE), "window.html#arrange"},
    {HelpTopicOfCommand(ID_WINDOW_SPLIT), "window.html#split"},
    {HelpTopicOfCommand(ID_HELP_INDEX), "help.html#index"},
    {HelpTopicOfCommand(ID_DEFAULT_HELP), "help.html#index"},
    {HelpTopicOfCommand(ID_HELP_USING), "help.html#usinghelp"},
    {HelpTopicOfCommand(ID_APP_ABOUT), "help.html#about"},
    {HelpTopicOfCommand(ID_HELP), "keys.html#f1"},
    {HelpTopicOfCommand(ID_CONTEXT_HELP), "keys.html#shiftf1"},
    {HelpTopicOfCommand(ID_NEXT_PANE), "keys.html#f6"},
    {HelpTopicOfCommand(ID_PREV_PANE), "keys.html#shiftf6"},
    {HelpTopicOfResource(IDR_MAINFRAME), "mainwindow.html"},
    {HelpTopicOfResource(IDR_MUDTYPE), "sessionwindow.html"},
    {HelpTopicOfResource(IDD_MUD_DEFINITION), "muddefinition.html"},
    {HelpTopicOfResource(IDD_ABOUTBOX), "help.html#about"},
};

QString PageSource(const QString& strFile)
{
    // Pages are read once; context help asks for many sections of each.
    static QHash<QString, QString> cache;
    auto it = cache.find(strFile);
    if (it == cache.end()) {
        // Called here too, so that reading a page does not depend on a help window having been
        // built first.
        InitHelpResources();
        QFile file(QStringLiteral(":/help/") + strFile);
        // A page that cannot be opened is cached as an empty string, so it is not tried again and
        // yields no paragraphs.
        const QString strHtml = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        it = cache.insert(strFile, strHtml);
    }
    return *it;
}

// The first paragraph after the anchor, as plain text.
QString OpeningParagraph(const QString& strHtml, const QString& strAnchor)
{
    // Matches the anchor as literal text: for "find" the page must contain name="find", with
    // double quotes. An id attribute would not be found.
    const qsizetype nAnchor = strHtml.indexOf(QStringLiteral("name=\"%1\"").arg(strAnchor));
    if (nAnchor < 0)
        return QString();
    // The search runs on to the end of the page, so a section needs a paragraph of its own for the
    // text to belong to it.
    const qsizetype nStart = strHtml.indexOf(QLatin1String("<p"), nAnchor);
    const qsizetype nEnd = strHtml.indexOf(QLatin1String("</p>"), nStart);
    if (nStart < 0 || nEnd < 0)
        return QString();
    // The 4 is the length of "</p>", which keeps the closing tag in the fragment: with nStart 100
    // and nEnd 150, 54 characters are taken. Line breaks from the page's source are then folded
    // into single spaces.
    return QTextDocumentFragment::fromHtml(strHtml.mid(nStart, nEnd + 4 - nStart)).toPlainText().simplified();
}

} // namespace

CHelpWindow::CHelpWindow()
    : m_ui(std::make_unique<Ui::CHelpWindow>())
{
    InitHelpResources();
    m_ui->setupUi(this);
    // An open help window must not keep the program running after its last other window has
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui->actionContents->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    m_ui->actionBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_ui->actionForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    connect(m_ui->actionContents, &QAction::triggered, this, &CHelpWindow::ShowIndex);
    connect(m_ui->actionBack, &QAction::triggered, m_ui->browser, &QTextBrowser::backward);
    connect(m_ui->actionForward, &QAction::triggered, m_ui->browser, &QTextBrowser::forward);
    // The browser's history decides when Back and Forward are enabled, so no other code here has
    // to track it.
    connect(m_ui->browser, &QTextBrowser::backwardAvailable, m_ui->actionBack, &QAction::setEnabled);
    connect(m_ui->browser, &QTextBrowser::forwardAvailable, m_ui->actionForward, &QAction::setEnabled);
}

CHelpWindow::~CHelpWindow()
{
    ReleaseModalDialog();
}

namespace {

// A QPointer turns null when the window is destroyed, so Instance() then builds a new one instead
// of returning a dangling pointer.
QPointer<CHelpWindow> g_pInstance;

} // namespace

CHelpWindow* CHelpWindow::Instance()
{
    if (!g_pInstance)
        g_pInstance = new CHelpWindow;
    return g_pInstance;
}

void CHelpWindow::DestroyInstance()
{
    // Harmless when help was never opened, as deleting null does nothing. The window is created
    // without a parent, so no other widget deletes it.
    delete g_pInstance;
}

void CHelpWindow::ShowIndex()
{
    ShowPage(QUrl(kIndexPage));
}

void CHelpWindow::ShowUsingHelp()
{
    ShowPage(QUrl(kUsingHelpPage));
}

void CHelpWindow::ShowTopic(quint32 nContext)
{
    const QString strPage = PageForTopic(nContext);
    // A context without an entry opens the index, so a request for help always leads to some page.
    ShowPage(QUrl(strPage.isEmpty() ? kIndexPage : strPage));
}

QUrl CHelpWindow::CurrentPage() const
{
    return m_ui->browser->source();
}

QString CHelpWindow::PageForTopic(quint32 nContext)
{
    // The first match wins. ID_EDIT_FIND, for example, gives "qrc:/help/edit.html#find"; an
    // unknown context gives an empty string, which both callers check for.
    for (const Topic& topic : kTopics) {
        if (topic.nContext == nContext)
            return QStringLiteral("qrc:/help/") + QLatin1String(topic.pszPage);
    }
    return QString();
}

QString CHelpWindow::WhatsThisFor(int nCommandId)
{
    const QUrl url(PageForTopic(HelpTopicOfCommand(nCommandId)));
    // Topics that are a whole page, such as mainwindow.html, have no anchor to take a paragraph
    // from. For "qrc:/help/edit.html#find" the file name is "edit.html" and the fragment "find".
    if (url.isEmpty() || !url.hasFragment())
        return QString();
    return OpeningParagraph(PageSource(url.fileName()), url.fragment());
}

void CHelpWindow::ShowPage(const QUrl& url)
{
    // Comes before the window is shown, so that it does not open blocked by the dialog.
    FollowModalDialog();
    m_ui->browser->setSource(url);
    // Plain show() would leave a minimised window minimised; showNormal() is kept for that case
    // because it would also undo a maximised state.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void CHelpWindow::FollowModalDialog()
{
    // A modal dialog blocks every window that is not its own, this one too;
    // while it is up (its Help button brought us here) the help window joins
    // it, so that its links and buttons can still be used.
    QWidget* pModal = QApplication::activeModalWidget();
    // Also covers the common case of no dialog at all: both pointers are null and nothing needs
    // doing.
    if (pModal == this || pModal == m_pModal)
        return;
    // The old dialog is let go first, so that one dialog at most is being watched. If no modal
    // dialog has taken its place, that is all there is to do.
    ReleaseModalDialog();
    if (!pModal)
        return;
    m_pModal = pModal;
    pModal->installEventFilter(this);
    // Called for its side effect: it creates the native window, without which windowHandle() is
    // null for a window never shown before.
    winId();
    windowHandle()->setTransientParent(pModal->windowHandle());
}

void CHelpWindow::ReleaseModalDialog()
{
    if (m_pModal)
        m_pModal->removeEventFilter(this);
    m_pModal = nullptr;
    // There is no handle until the native window exists, and then no transient parent to clear
    // either.
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
}

bool CHelpWindow::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // The filter removes itself here while it is running, which Qt permits. The event still goes
    // on to the dialog, as this only watches for the moment it disappears.
    if (pObject == m_pModal && pEvent->type() == QEvent::Hide)
        ReleaseModalDialog();
    return QMainWindow::eventFilter(pObject, pEvent);
}
