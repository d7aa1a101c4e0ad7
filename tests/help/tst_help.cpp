/*
 * Tests the help window together with the help pages in the program's resources. Command and
 * resource ids are turned into topic numbers, the window's static lookup turns a topic into a page
 * address, and the tests read back the page shown and the document as rendered. The link test
 * leaves the window aside and crawls the pages in a browser of its own. The window is a single
 * shared instance, so init replaces it before each test and each data row, and page history starts
 * empty.
 */
#include "app/CommandTable.h"
#include "app/HelpWindow.h"
#include "framework/StringTable.h"
#include "res/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

namespace {

// The anchors are a set because they are only asked for membership. The hrefs keep document order,
// which the keyboard test relies on to know the first link.
struct PageLinks
{
    QSet<QString> anchors;
    QStringList hrefs;
};

// The anchors and links of a page as the browser rendered it.
PageLinks LinksOf(const QTextDocument* pDocument)
{
    PageLinks links;
    // Anchors and links belong to the character format of a run of text, so each fragment of each
    // block has to be looked at. A link with mixed formatting spans several fragments and is then
    // listed more than once, which the crawl tolerates.
    for (QTextBlock block = pDocument->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString& strName : format.anchorNames())
                links.anchors.insert(strName);
            // A named target has an anchor format too, but no href. The second condition keeps it
            // out of the links.
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                links.hrefs.append(format.anchorHref());
        }
    }
    return links;
}

QUrl WithoutFragment(const QUrl& url)
{
    // Two sections of one page are different QUrl values, so the fragment has to go before
    // addresses are used to tell pages apart.
    return url.adjusted(QUrl::RemoveFragment);
}

QString ResourcePath(const QUrl& url)
{
    // The browser says qrc:/help/index.html where QFile wants :/help/index.html. Taking only the
    // path also drops the fragment, which is no part of a file name.
    return QLatin1Char(':') + url.path();
}

// Whether the window takes input: a modal dialog blocks the windows that are
// not its own, and tells them so.
class BlockWatcher : public QObject
{
public:
    // The state is learned from events alone, so the watcher has to be installed before the dialog
    // opens.
    explicit BlockWatcher(QWidget* pWidget) { pWidget->installEventFilter(this); }
    bool m_bBlocked = false;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::WindowBlocked)
            m_bBlocked = true;
        else if (pEvent->type() == QEvent::WindowUnblocked)
            m_bBlocked = false;
        // Returning false passes the event on, so that watching does not change how the window
        // behaves.
        return false;
    }
};

// These topics come from windows and not from commands, so walking the command table does not
// yield them. A further window with help has to be added here to be tested.
QList<quint32> WindowTopics()
{
    return {HelpTopicOfResource(IDR_MAINFRAME), HelpTopicOfResource(IDR_MUDTYPE),
        HelpTopicOfResource(IDD_MUD_DEFINITION), HelpTopicOfResource(IDD_ABOUTBOX)};
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

private:
    // Points at the shared instance and is valid only until the next init deletes that window.
    CHelpWindow* m_pHelp = nullptr;

    // Found by type among the children, so this counts on the help window holding a single text
    // browser.
    QTextBrowser* Browser() const { return m_pHelp->findChild<QTextBrowser*>(); }
    // Found by object name, so the names used in the tests have to match those the window gives
    // its actions. A name without a match gives null.
    QAction* Action(const char* pszName) const { return m_pHelp->findChild<QAction*>(QLatin1String(pszName)); }

private slots:
    void init()
    {
        // A fresh window for each test, with no history.
        delete CHelpWindow::Instance();
        // Fetched again after the delete, because the pointer from the test before is dangling by
        // now.
        m_pHelp = CHelpWindow::Instance();
    }

    void oneWindowOfItsOwn()
    {
        QCOMPARE(CHelpWindow::Instance(), m_pHelp);
        QVERIFY(m_pHelp->isWindow());
        QVERIFY(!m_pHelp->parentWidget());
        // With this attribute set, a help window left open would keep the application running
        // after its other windows have closed.
        QVERIFY(!m_pHelp->testAttribute(Qt::WA_QuitOnClose));
        QCOMPARE(m_pHelp->windowTitle(), QStringLiteral("Tavrin Help"));
        m_pHelp->ShowIndex();
        QVERIFY(m_pHelp->isVisible());
        QCOMPARE(m_pHelp->CurrentPage(), QUrl("qrc:/help/index.html"));
        m_pHelp->ShowUsingHelp();
        QCOMPARE(m_pHelp->CurrentPage(), QUrl("qrc:/help/usinghelp.html"));
    }

    void everyTopicShowsItsSection_data()
    {
        QTest::addColumn<quint32>("nContext");
        // Commands may share a topic, and the set gives each topic one row however many ids lead
        // to it.
        QSet<quint32> topics;
        for (const CommandTable::Command& command : CommandTable::Commands())
            topics.insert(HelpTopicOfCommand(command.nID));
        for (quint32 nTopic : WindowTopics())
            topics.insert(nTopic);
        // A QSet has no fixed order. Sorting keeps the rows in the same order from run to run.
        QList<quint32> sorted(topics.begin(), topics.end());
        std::sort(sorted.begin(), sorted.end());
        for (quint32 nContext : sorted)
            QTest::addRow("0x%x", nContext) << nContext;
    }

    void everyTopicShowsItsSection()
    {
        QFETCH(quint32, nContext);
        // The address may carry a fragment that names a section. An empty address means that the
        // topic has no page.
        const QUrl page(CHelpWindow::PageForTopic(nContext));
        QVERIFY2(!page.isEmpty(), "no page for this topic");
        QVERIFY2(QFile::exists(ResourcePath(page)), qPrintable(page.toString()));

        m_pHelp->ShowTopic(nContext);
        QCOMPARE(m_pHelp->CurrentPage(), page);
        QVERIFY(!Browser()->document()->toPlainText().trimmed().isEmpty());
        // A browser accepts an address whose anchor does not exist and just stays where it is, so
        // the comparison above would not notice a misspelt section. The anchor is looked up in the
        // rendered page instead.
        if (page.hasFragment())
            QVERIFY2(LinksOf(Browser()->document()).anchors.contains(page.fragment()), qPrintable(page.toString()));
    }

    void topicScrollsToItsSection()
    {
        // Exit is the last section of a long page.
        m_pHelp->ShowTopic(HelpTopicOfCommand(ID_APP_EXIT));
        // The scroll range depends on the size of the laid out page, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_pHelp));
        QScrollBar* pBar = Browser()->verticalScrollBar();
        // On a page that fits the window the value stays 0 and the scroll checks below would prove
        // nothing.
        QVERIFY(pBar->maximum() > 0);
        QTRY_VERIFY(pBar->value() > 0);
        m_pHelp->ShowTopic(HelpTopicOfCommand(ID_FILE_NEW));
        // Going to an earlier section has to scroll back up as well. The upper half is close
        // enough, as the exact offset depends on fonts and window size.
        QTRY_VERIFY(pBar->value() < pBar->maximum() / 2);
    }

    void unknownTopicShowsIndex_data()
    {
        QTest::addColumn<quint32>("nContext");
        QTest::newRow("zero") << quint32(0);
        QTest::newRow("a command without help") << HelpTopicOfCommand(12345);
        QTest::newRow("the connected icon") << HelpTopicOfResource(IDI_CONNECTED);
        // Topics and command ids are separate numbers. The plain id must not find the page that
        // HelpTopicOfCommand finds for the same command.
        QTest::newRow("a bare command id") << quint32(ID_FILE_NEW);
        QTest::newRow("all bits") << quint32(0xFFFFFFFF);
    }

    void unknownTopicShowsIndex()
    {
        QFETCH(quint32, nContext);
        QVERIFY(CHelpWindow::PageForTopic(nContext).isEmpty());
        // A known page is shown first, so that the index seen afterwards must come from the
        // unknown topic and not from an earlier state.
        m_pHelp->ShowTopic(HelpTopicOfCommand(ID_FILE_NEW));
        m_pHelp->ShowTopic(nContext);
        QCOMPARE(m_pHelp->CurrentPage(), QUrl("qrc:/help/index.html"));
    }

    void everyLinkResolvesAndEveryPageIsReachable()
    {
        // Walk the pages from the contents, following every link.
        QTextBrowser browser;
        QList<QUrl> toVisit{QUrl("qrc:/help/index.html")};
        QSet<QUrl> visited;
        // Filled as pages are visited and keyed by the address without a fragment, the form in
        // which pages are queued.
        QHash<QUrl, QSet<QString>> anchors;
        QList<QPair<QUrl, QUrl>> links; // from, to
        while (!toVisit.isEmpty()) {
            const QUrl page = toVisit.takeFirst();
            // A page is queued once for each link to it and dropped here when it comes up again.
            // This also ends the walk when pages link to each other in a circle.
            if (visited.contains(page))
                continue;
            visited.insert(page);
            browser.setSource(page);
            const PageLinks pageLinks = LinksOf(browser.document());
            anchors.insert(page, pageLinks.anchors);
            for (const QString& strHref : pageLinks.hrefs) {
                // Links are relative to the page they stand on: usinghelp.html on
                // qrc:/help/index.html becomes qrc:/help/usinghelp.html, and a bare fragment stays
                // on its own page.
                const QUrl target = page.resolved(QUrl(strHref));
                // The scheme check makes a link to a web address fail, so the help has to be
                // complete without a network.
                QVERIFY2(target.scheme() == QLatin1String("qrc") && QFile::exists(ResourcePath(target)),
                    qPrintable(page.toString() + " -> " + strHref));
                links.append({page, target});
                toVisit.append(WithoutFragment(target));
            }
        }
        // Anchors are checked only after the walk, because a link may point into a page that had
        // not been loaded when the link was found.
        for (const auto& [from, to] : std::as_const(links)) {
            if (to.hasFragment()) {
                QVERIFY2(anchors.value(WithoutFragment(to)).contains(to.fragment()),
                    qPrintable(from.toString() + " -> " + to.toString()));
            }
        }
        // Now the other way round, from the files to the visited pages. The iterator gives
        // :/help/index.html, and qrc in front makes it the address used in the walk.
        QDirIterator it(QStringLiteral(":/help"), {QStringLiteral("*.html")});
        while (it.hasNext()) {
            const QUrl page(QStringLiteral("qrc") + it.next());
            QVERIFY2(visited.contains(page), qPrintable(page.toString() + " is not reachable from the contents"));
        }
    }

    void backAndForward()
    {
        QAction* pBack = Action("actionBack");
        QAction* pForward = Action("actionForward");
        const QUrl index("qrc:/help/index.html");
        const QUrl newTopic(CHelpWindow::PageForTopic(HelpTopicOfCommand(ID_FILE_NEW)));
        const QUrl dialogTopic(CHelpWindow::PageForTopic(HelpTopicOfResource(IDD_MUD_DEFINITION)));

        m_pHelp->ShowIndex();
        // The first page shown must not leave a blank entry behind it that back could reach.
        QVERIFY(!pBack->isEnabled());
        QVERIFY(!pForward->isEnabled());
        m_pHelp->ShowTopic(HelpTopicOfCommand(ID_FILE_NEW));
        m_pHelp->ShowTopic(HelpTopicOfResource(IDD_MUD_DEFINITION));
        QVERIFY(pBack->isEnabled());

        // The history is now index, new topic, dialog topic, with the last one current. Two steps
        // back reach the index and two steps forward return to the dialog topic.
        pBack->trigger();
        QCOMPARE(m_pHelp->CurrentPage(), newTopic);
        QVERIFY(pForward->isEnabled());
        pBack->trigger();
        QCOMPARE(m_pHelp->CurrentPage(), index);
        QVERIFY(!pBack->isEnabled());
        pForward->trigger();
        pForward->trigger();
        QCOMPARE(m_pHelp->CurrentPage(), dialogTopic);
        QVERIFY(!pForward->isEnabled());

        // A new topic after going back starts a new way forward.
        pBack->trigger();
        // The current page is the new topic with the dialog topic ahead of it. Contents drops what
        // lies ahead and adds the index, so a single step back gives the new topic again.
        Action("actionContents")->trigger();
        QCOMPARE(m_pHelp->CurrentPage(), index);
        QVERIFY(!pForward->isEnabled());
        pBack->trigger();
        QCOMPARE(m_pHelp->CurrentPage(), newTopic);
    }

    void linkFollowedFromTheKeyboard()
    {
        m_pHelp->ShowIndex();
        QVERIFY(QTest::qWaitForWindowExposed(m_pHelp));
        Browser()->setFocus();
        const QString strFirst = LinksOf(Browser()->document()).hrefs.value(0);
        // Tab moves to the first link in the document and Return follows it, so the page expected
        // is the first href resolved against the index.
        QTest::keyClick(Browser(), Qt::Key_Tab);
        QTest::keyClick(Browser(), Qt::Key_Return);
        QCOMPARE(m_pHelp->CurrentPage(), QUrl("qrc:/help/index.html").resolved(QUrl(strFirst)));
        QTest::keyClick(Browser(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(m_pHelp->CurrentPage(), QUrl("qrc:/help/index.html"));
    }

    void usableBesideTheModalDialogThatAsked()
    {
        m_pHelp->ShowIndex();
        BlockWatcher watcher(m_pHelp);
        QDialog dialog;
        // Both flags start at the value that fails, so a timer that did not run cannot let the
        // test pass.
        bool bBlockedByDialog = false;
        bool bBlockedAfterHelp = true;
        // exec returns only when the dialog has closed, so what happens while it is open has to
        // run from inside its event loop. The zero timer fires there.
        QTimer::singleShot(0, &dialog, [&] {
            bBlockedByDialog = watcher.m_bBlocked;
            m_pHelp->ShowTopic(HelpTopicOfResource(IDD_MUD_DEFINITION));
            bBlockedAfterHelp = watcher.m_bBlocked;
            // Ends the event loop of the dialog. Without it exec would wait for a user.
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(bBlockedByDialog);
        QVERIFY(!bBlockedAfterHelp);
        QVERIFY(!watcher.m_bBlocked);
        // The window goes its own way again once the dialog is gone.
        QVERIFY(m_pHelp->isVisible());
        // A window whose transient parent is the modal dialog counts as the dialog's own and is
        // not blocked. That tie must not outlast the dialog.
        QVERIFY(!m_pHelp->windowHandle()->transientParent());
    }

    void whatsThisForEveryCommand_data()
    {
        QTest::addColumn<int>("nID");
        for (const CommandTable::Command& command : CommandTable::Commands())
            QTest::addRow("%d", command.nID) << command.nID;
    }

    void whatsThisForEveryCommand()
    {
        QFETCH(int, nID);
        const QString strText = CHelpWindow::WhatsThisFor(nID);
        QVERIFY(!strText.isEmpty());
        // The text is expected to be plain, so a tag or a line break in it fails the row.
        QVERIFY2(!strText.contains(QLatin1Char('<')) && !strText.contains(QLatin1Char('\n')), qPrintable(strText));
        QVERIFY2(strText.endsWith(QLatin1Char('.')), qPrintable(strText));
        QVERIFY2(strText.size() < 240, qPrintable(strText));
    }

    void noWhatsThisForOtherIds()
    {
        QVERIFY(CHelpWindow::WhatsThisFor(0).isEmpty());
        QVERIFY(CHelpWindow::WhatsThisFor(12345).isEmpty());
        // The dialog has a help topic, but its id is not that of a command, so it gets no text
        // here.
        QVERIFY(CHelpWindow::WhatsThisFor(IDD_MUD_DEFINITION).isEmpty());
    }
};

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
