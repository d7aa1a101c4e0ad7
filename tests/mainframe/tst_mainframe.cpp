// The main window: its menus and toolbar in both states, routing, start-up,
// recent files, printing and the hand-off to a running instance.

#include "app/HandOffQueue.h"
#include "app/HelpWindow.h"
#include "app/MainFrame.h"
#include "app/MudFileDialog.h"
#include "app/TavrinApp.h"
#include "framework/CmdUI.h"
#include "framework/CommandRouter.h"
#include "framework/DocTemplate.h"
#include "framework/Printing.h"
#include "framework/Profile.h"
#include "framework/View.h"
#include "framework/StringTable.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "framework/BlockingWait.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/RunningApp.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/support/FakeHost.h"
#include "views/ChildFrame.h"
#include "views/SendView.h"
#include "views/TavrinView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

#include <sys/resource.h>
#include <utility>

namespace {

// Reads the titles with their mnemonic ampersands, so callers compare against "&File" and not
// "File". Unlike MenuItems it doesn't test visibility: a hidden title would still be in the list.
QStringList MenuTitles(QMainWindow* pWindow)
{
    QStringList titles;
    for (QAction* pAction : pWindow->menuBar()->actions())
        titles.append(pAction->text());
    return titles;
}

// The items of a menu as shown: texts, "-" for separators, visible only.
QStringList MenuItems(QMainWindow* pWindow, const QString& strTitle)
{
    // A title that isn't on the menu bar gives an empty list, so a renamed menu shows up as a
    // failed comparison in the calling test.
    QStringList items;
    for (QAction* pAction : pWindow->menuBar()->actions()) {
        if (pAction->text() != strTitle)
            continue;
        for (QAction* pItem : pAction->menu()->actions()) {
            // Hidden separators are dropped along with hidden items, so the "-" entries in an
            // expected list are the dividers a user sees between groups.
            if (pItem->isVisible())
                items.append(pItem->isSeparator() ? QStringLiteral("-") : pItem->text());
        }
    }
    return items;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so a row starts
// with its own RunningApp. A test writes session files through it, calls Start() with what would
// be the command line, and then drives the window through the command router, key events or a
// second process. The hand-off and core dump tests launch the real program, whose path they take
// from the environment variable TAVRIN_BINARY.
class TestMainFrame : public QObject
{
    Q_OBJECT

private:
    RunningApp* m_pRun = nullptr;

    // Auto-connect is on unless a test passes false. Tests that take the defaults wait for
    // m_pRun->host to see the connection before they look at the window, since menus and text
    // depend on it.
    QString WriteSession(const QString& strFileName, bool bAutoConnect = true, quint16 nPort = 0)
    {
        return m_pRun->WriteSession(strFileName, bAutoConnect, nPort);
    }
    bool Start(const QStringList& arguments = {}) { return m_pRun->Start(arguments); }
    CMainFrame* Frame() const { return m_pRun->Frame(); }
    // Runs an update pass before it reads the flag, so the answer reflects the current document
    // and focused pane and not the state an earlier pass left behind.
    bool Enabled(int nID) const
    {
        Frame()->GetRouter()->UpdateAll();
        return Frame()->GetRouter()->Action(nID)->isEnabled();
    }

private slots:
    void init() { m_pRun = new RunningApp; }
    // Destroys the application with its window, so documents and focus can't carry over into the
    // next row.
    void cleanup()
    {
        delete m_pRun;
        m_pRun = nullptr;
    }

    void noSessionOffersFileViewHelp()
    {
        QVERIFY(Start());
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin"));
        QCOMPARE(MenuTitles(Frame()), (QStringList{"&File", "&View", "&Help"}));
        // The whole list is compared, so order and dividers count as well as texts. The tab splits
        // an item into its label and its shortcut column.
        QCOMPARE(MenuItems(Frame(), "&File"),
                 (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "-", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
        QCOMPARE(MenuItems(Frame(), "&View"),
                 (QStringList{"&Toolbar", "&Status Bar", "-", "&Font...", "&Word wrap", "C&olour", "&Echo Commands"}));
        QCOMPARE(MenuItems(Frame(), "&Help"), (QStringList{"&Index", "&Using Help", "-", "&About Tavrin..."}));
        // The ID goes into the failure message because the loop would otherwise hide which command
        // was in the wrong state.
        for (int nID : {ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEARWINDOW, ID_SESSION_CONNECT, ID_FILE_PRINT})
            QVERIFY2(!Enabled(nID), qPrintable(QString::number(nID)));
        for (int nID : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT, ID_CONTEXT_HELP, ID_VIEW_WORDWRAP, ID_VIEW_FONT})
            QVERIFY2(Enabled(nID), qPrintable(QString::number(nID)));
        // With no files to offer, the slot still appears in the File menu as "Recent File", but it
        // must not be clickable.
        QVERIFY(!Enabled(ID_FILE_MRU_FILE1));
        QCOMPARE(Frame()->GetMessagePane()->text(), QStringLiteral("For Help, press F1"));
        // actions() counts separators as well as buttons, so adding a divider to the toolbar
        // changes this number too.
        QCOMPARE(Frame()->GetToolBar()->actions().size(), 14);
        QCOMPARE(Frame()->GetToolBar()->allowedAreas(), Qt::AllToolBarAreas);
        QVERIFY(Frame()->GetToolBar()->isFloatable() && Frame()->GetToolBar()->isMovable());
    }

    void sessionMenusAndConnectText()
    {
        const QString strPath = WriteSession("keep.mud");
        QVERIFY(Start({strPath}));
        // The Session menu reads "Disconnect" only once the link is up, so the menus are read
        // after the host has seen the client.
        QVERIFY(m_pRun->host.waitForConnection());
        QCOMPARE(MenuTitles(Frame()), (QStringList{"&File", "&Edit", "&View", "&Session", "&Window", "&Help"}));
        // The recent entry is built with DisplayName because the run's directory can make the path
        // long enough to be shortened. Comparing with the plain path would then fail.
        QCOMPARE(MenuItems(Frame(), "&File"),
                 (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "&Save\tCtrl+S", "Save &As...", "-",
                              "Settings...", "-", "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...", "-",
                              QStringLiteral("&1 ") + RecentFileList::DisplayName(strPath), "-", "E&xit"}));
        QCOMPARE(MenuItems(Frame(), "&Edit"),
                 (QStringList{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "-", "&Find...\tCtrl+F", "C&lear\tCtrl+Del"}));
        // "Word wrap" comes before "Font..." here, while the View menu without a session has them
        // the other way round. The two menus are checked as separate lists.
        QCOMPARE(MenuItems(Frame(), "&View"),
                 (QStringList{"&Toolbar", "&Status Bar", "-", "&Word wrap", "&Font...", "C&olour", "&Echo Commands"}));
        QCOMPARE(MenuItems(Frame(), "&Session"), (QStringList{"Disconnect", "Log to File..."}));
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin - Keep"));
        QVERIFY(Enabled(ID_SESSION_CONNECT));
        QVERIFY(Enabled(ID_EDIT_CLEARWINDOW));
        // One command serves both directions: run while connected, it disconnects. The next check
        // reads the menu without an update pass of its own, so the text must have changed by the
        // time Execute returns.
        Frame()->GetRouter()->Execute(ID_SESSION_CONNECT);
        QCOMPARE(MenuItems(Frame(), "&Session"), (QStringList{"Connect", "Log to File..."}));
        // The changed menu text alone would not prove that the link was dropped, so the host must
        // also see the client go.
        QVERIFY(m_pRun->host.waitForClientDisconnected());
    }

    // Each row names a command, the profile key it is stored under and the state expected before
    // anything has been stored.
    void preferenceCheckMarks_data()
    {
        QTest::addColumn<int>("nID");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("bDefault");
        QTest::newRow("word wrap") << int(ID_VIEW_WORDWRAP) << "WordWrap" << true;
        QTest::newRow("echo commands") << int(ID_VIEW_ECHOCOMMANDS) << "EchoCommands" << false;
        QTest::newRow("colour") << int(ID_VIEW_COLOUR) << "Colour" << true;
    }
    void preferenceCheckMarks()
    {
        QFETCH(int, nID);
        QFETCH(QString, key);
        QFETCH(bool, bDefault);
        QVERIFY(Start());
        QAction* pItem = Frame()->GetRouter()->Action(nID);
        Frame()->GetRouter()->UpdateAll();
        QCOMPARE(pItem->isChecked(), bDefault);
        // trigger() takes the path of a menu click. No update pass follows in the test, so the
        // check mark must already be flipped when it returns.
        pItem->trigger();
        QCOMPARE(pItem->isChecked(), !bDefault);
        // The fallback of -1 tells a missing key from a stored 0. Word wrap starts on, so one
        // click must store 0; echo starts off, so one click must store 1.
        QCOMPARE(Profile::GetProfileInt("Preferences", key, -1), bDefault ? 0 : 1);
    }

    void maskMarkFollowsTheActiveSession()
    {
        QVERIFY(Start({WriteSession("keep.mud")}));
        QVERIFY(m_pRun->host.waitForConnection());
        CTavrinDoc* pFirst = Frame()->GetActiveDocument();
        QLabel* pMark = nullptr;
        // The label is found by its text. findChildren also returns hidden widgets, which matters
        // because the mark isn't showing at this point.
        for (QLabel* pLabel : Frame()->statusBar()->findChildren<QLabel*>()) {
            if (pLabel->text() == QLatin1String("Input hidden by the host"))
                pMark = pLabel;
        }
        QVERIFY(pMark);
        QVERIFY(!pMark->isVisible());
        pFirst->SetInputMasked(true);
        QVERIFY(pMark->isVisible());
        // The second session doesn't auto-connect, so opening it changes the active document
        // without bringing another connection into the test.
        m_pRun->pApp->OpenDocumentFile(WriteSession("other.mud", false));
        QTRY_VERIFY(Frame()->GetActiveDocument() != pFirst);
        QVERIFY(!pMark->isVisible());
        // With two windows open, going one back from the second reaches the first.
        Frame()->GetMdiArea()->activatePreviousSubWindow();
        QTRY_COMPARE(Frame()->GetActiveDocument(), pFirst);
        // The masked state belongs to the document: the mark comes back on activation, without
        // another call to SetInputMasked.
        QVERIFY(pMark->isVisible());
        pFirst->SetInputMasked(false);
        QVERIFY(!pMark->isVisible());
    }

    void printFollowsTheActivePane()
    {
        QVERIFY(Start({WriteSession("keep.mud")}));
        QVERIFY(m_pRun->host.waitForConnection());
        CChildFrame* pChild = Frame()->GetActiveFrame();
        QVERIFY(pChild);
        QTRY_VERIFY(pChild->GetSendView()->hasFocus());
        // The chain holds CommandTarget pointers. The cast converts the view to that base, which
        // may lie at another address within the object, and gives QCOMPARE two operands of one
        // type.
        QCOMPARE(Frame()->GetCommandChain().first(), static_cast<CommandTarget*>(pChild->GetSendView()));
        QVERIFY(Enabled(ID_FILE_PRINT));
        // Print is enabled from the input pane but preview is not. After F6 moves the focus to the
        // output pane, preview must become available.
        QVERIFY(!Enabled(ID_FILE_PRINT_PREVIEW));
        QTest::keyClick(pChild->GetSendView(), Qt::Key_F6);
        QTRY_VERIFY(pChild->GetOutputView()->hasFocus());
        QCOMPARE(Frame()->GetCommandChain().first(), static_cast<CommandTarget*>(pChild->GetOutputView()));
        QVERIFY(Enabled(ID_FILE_PRINT_PREVIEW));
    }

    void menuMnemonicsWorkFromBothPanes()
    {
        QVERIFY(Start({WriteSession("keep.mud", false)}));
        CChildFrame* pChild = Frame()->GetActiveFrame();
        QMenu* pSession = nullptr;
        for (QAction* pAction : Frame()->menuBar()->actions()) {
            if (pAction->text() == QLatin1String("&Session"))
                pSession = pAction->menu();
        }
        QVERIFY(pSession);
        // The casts give both panes one element type for the list; the dynamic_cast in the loop
        // then recovers the View that SetActiveView takes.
        for (QWidget* pPane : {static_cast<QWidget*>(pChild->GetSendView()), static_cast<QWidget*>(pChild->GetOutputView())}) {
            pChild->SetActiveView(dynamic_cast<View*>(pPane));
            QTRY_VERIFY(pPane->hasFocus());
            QTest::keyClick(pPane, Qt::Key_S, Qt::AltModifier);
            QTRY_VERIFY(pSession->isVisible());
            // Two Escapes are needed: the first closes the popup, the second takes the menu bar
            // out of keyboard mode. Without the second, the next round could start with the bar
            // still holding the keys.
            QTest::keyClick(pSession, Qt::Key_Escape);
            QTest::keyClick(Frame()->menuBar(), Qt::Key_Escape);
            QTRY_VERIFY(!pSession->isVisible());
        }
        // Alt+S was pressed with the input pane focused, so the letter must have been taken as a
        // mnemonic and not typed into the pane.
        QCOMPARE(pChild->GetSendView()->toPlainText(), QString());
    }

    void helpKeys()
    {
        QVERIFY(Start({WriteSession("keep.mud", false)}));
        CChildFrame* pChild = Frame()->GetActiveFrame();
        QTRY_VERIFY(pChild->GetSendView()->hasFocus());
        QTest::keyClick(pChild->GetSendView(), Qt::Key_F1);
        QTRY_VERIFY(CHelpWindow::Instance()->isVisible());
        // Only the file names are compared, so the check does not depend on how the help window
        // spells the rest of the address.
        QCOMPARE(CHelpWindow::Instance()->CurrentPage().fileName(),
                 QUrl(CHelpWindow::PageForTopic(HelpTopicOfResource(IDR_MUDTYPE))).fileName());
        CHelpWindow::Instance()->hide();
        // Showing the help window may have taken activation from the main window. The focus must
        // be back in the input pane before Shift+F1 is sent to it.
        QApplication::setActiveWindow(Frame());
        QTRY_VERIFY(pChild->GetSendView()->hasFocus());
        QTest::keyClick(pChild->GetSendView(), Qt::Key_F1, Qt::ShiftModifier);
        QTRY_VERIFY(QWhatsThis::inWhatsThisMode());
        QCOMPARE(Frame()->statusBar()->currentMessage(), QStringLiteral("Select an object on which to get Help"));
        QWhatsThis::leaveWhatsThisMode();
        // currentMessage() returns the temporary message, so an empty string means the prompt was
        // removed when the help mode ended.
        QTRY_COMPARE(Frame()->statusBar()->currentMessage(), QString());
    }

    void printingWritesThePaneText()
    {
        QVERIFY(Start({WriteSession("keep.mud")}));
        QVERIFY(m_pRun->host.waitForConnection());
        CChildFrame* pChild = Frame()->GetActiveFrame();
        m_pRun->host.send("The Gate of the Keep\r\nA heavy portcullis bars the way north.\r\n");
        QTRY_VERIFY(pChild->GetOutputView()->text().contains("portcullis"));
        // Printing takes the active pane, so the output pane is activated first; otherwise the
        // input pane, which doesn't hold the host's text, would be printed.
        pChild->SetActiveView(pChild->GetOutputView());
        QTRY_VERIFY(pChild->GetOutputView()->hasFocus());
        const QString strPdf = m_pRun->dir.filePath("pane.pdf");
        Printing::Printer()->setOutputFormat(QPrinter::PdfFormat);
        Printing::Printer()->setOutputFileName(strPdf);
        QVERIFY(Frame()->GetRouter()->Execute(ID_FILE_PRINT));
        // The printer object outlives this command, so the name is cleared at once. A later print
        // in the same process would otherwise write to pane.pdf again.
        Printing::Printer()->setOutputFileName(QString());
        // Checked before the text is extracted, so a machine without pdftotext still verifies that
        // a file was written.
        QVERIFY(QFileInfo(strPdf).size() > 0);
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {strPdf, QStringLiteral("-")});
        if (!pdftotext.waitForFinished(10000) || pdftotext.exitCode() != 0)
            QSKIP("pdftotext is not available");
        const QString strText = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(strText.contains("A heavy portcullis bars the way north."), qPrintable(strText));
    }

    void recentFilesFollowOpenAndSave()
    {
        const QString strFirst = WriteSession("first.mud", false);
        QVERIFY(Start({strFirst}));
        QCOMPARE(m_pRun->pApp->GetRecentFileList().GetFiles(), QStringList{strFirst});
        CTavrinDoc* pDoc = Frame()->GetActiveDocument();
        const QString strSecond = m_pRun->dir.filePath("second.mud");
        QVERIFY(pDoc->DoSave(strSecond));
        // Saving under a new name puts that name in front, and the name the document was opened
        // with moves down to second place.
        QCOMPARE(m_pRun->pApp->GetRecentFileList().GetFiles(), (QStringList{strSecond, strFirst}));
        QFile ini(Profile::FilePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // Matches the raw file text, so it pins the section name, numbering from 1, no spaces
        // around the equals sign and paths written as they are.
        QVERIFY2(text.contains("[Recent File List]\nFile1=" + strSecond.toUtf8() + "\nFile2=" + strFirst.toUtf8()),
                 text.constData());
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "/home/a/x.mud" << "/home/a/x.mud";
        // The path has 32 characters, over the limit of 30 that the test below checks. Replacing
        // "/player" with "/..." leaves 29, so the folders after it can stay.
        QTest::newRow("middle folders go") << "/home/player/games/muds/dark.mud" << "/home/.../games/muds/dark.mud";
        // Keeping "/adventures" would still give 34 characters, so that folder goes too and 23
        // remain.
        QTest::newRow("only the last folder fits") << "/home/player/adventures/dark-keep.mud" << "/home/.../dark-keep.mud";
        // The file name alone has 35 characters. It is shown whole and without a folder, which is
        // the one case allowed past the limit.
        QTest::newRow("long name stays whole") << "/home/p/a-very-long-name-for-a-mud-file.mud"
                                               << "a-very-long-name-for-a-mud-file.mud";
        // Outside characters may neither open a shortcut column, break the
        // line nor reverse what follows; the cut counts the escapes.
        QTest::newRow("tab") << "/a/x\tCtrl+Q.mud" << "/a/x\\tCtrl+Q.mud";
        QTest::newRow("line break") << "/a/x\n[P].mud" << "/a/x\\n[P].mud";
        QTest::newRow("right-to-left override") << QString::fromUtf16(u"/a/x\u202Edum.exe")
                                                << "/a/x\\u202Edum.exe";
        // The raw path has 24 characters and would fit, but each control character is shown as
        // four, which makes 33. Keeping "/dark" would give 31, one too many, so 26 characters are
        // left.
        QTest::newRow("escapes make it long") << "/home/games/dark/\x1b\x1b\x1b.mud"
                                              << "/home/.../\\x1B\\x1B\\x1B.mud";
    }
    void displayNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(RecentFileList::DisplayName(path), shown);
        // Guards the table as well as the function: a result is at most 30 characters long or is a
        // bare file name.
        QVERIFY(shown.size() <= 30 || !shown.contains(QLatin1Char('/')));
    }

    void commandLineWithSpacesIsOneName()
    {
        const QString strPath = WriteSession("with spaces/Dark Keep.mud", false);
        // Passes the path as a shell would if it were typed without quotes: the written part
        // arrives as "with", "spaces/Dark" and "Keep.mud". The program has to join the pieces
        // again.
        QVERIFY(Start(strPath.split(QLatin1Char(' '))));
        QVERIFY(Frame()->GetActiveDocument());
        QCOMPARE(Frame()->GetActiveDocument()->GetPathName(), strPath);
    }

    // The program holds passwords in memory: it must never leave a core dump.
    void programTurnsCoreDumpsOff()
    {
        rlimit limit {};
        getrlimit(RLIMIT_CORE, &limit);
        // An unprivileged process can't raise a hard limit of 0, so the program would inherit 0
        // and the test would pass whatever the program did.
        if (limit.rlim_max == 0)
            QSKIP("core dumps are off for this test already");
        // The program starts with core dumps allowed, as a user's shell may.
        const rlimit old = limit;
        limit.rlim_cur = limit.rlim_max;
        // A child inherits the limits in force when it is started. They are raised just for
        // start() and put back right after it, so the test process keeps its own.
        setrlimit(RLIMIT_CORE, &limit);
        QProcess program;
        program.start(qEnvironmentVariable("TAVRIN_BINARY"), QStringList());
        setrlimit(RLIMIT_CORE, &old);
        QVERIFY(program.waitForStarted());
        // The program has no reason to exit by itself. The guard ends it on every way out of the
        // function, including the early return of a failed check.
        const auto stop = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        const QString strLimits = QStringLiteral("/proc/%1/limits").arg(program.processId());
        // Reads the file anew on each call, because the poll below has to see the limit change. A
        // file that can't be opened gives an empty array, which counts as "not yet".
        const auto coreLimit = [&strLimits] {
            QFile file(strLimits);
            if (!file.open(QIODevice::ReadOnly))
                return QByteArray();
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("Max core file size"))
                    return line.simplified();
            return QByteArray();
        };
        // Both the soft and the hard limit must be 0. The program needs a moment after its start
        // to set them, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(coreLimit(), QByteArray("Max core file size 0 0 bytes"), 10000);
    }

    void secondStartHandsTheFileOver()
    {
        QVERIFY(Start());
        const QString strPath = WriteSession("handed over.mud", false);
        QProcess second;
        second.start(qEnvironmentVariable("TAVRIN_BINARY"), strPath.split(QLatin1Char(' ')));
        QVERIFY(second.waitForStarted());
        // The first instance lives in this process and needs its event loop to take the file. QTRY
        // keeps that loop running, while waitForFinished() would block it and leave the second
        // process without an answer.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY(Frame()->GetActiveDocument());
        QCOMPARE(Frame()->GetActiveDocument()->GetPathName(), strPath);
    }

    // While the auto-connect of keep.mud waits at its retry prompt, files
    // are handed over, dropped or opened: none opens inside the wait, and
    // keep.mud itself is activated, never opened twice.
    void fileAskedForDuringItsConnect_data()
    {
        // The file names are relative to the run's directory. The document count includes
        // keep.mud, which is already open, and the active file is the last one asked for.
        QTest::addColumn<QString>("strHow");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("nDocuments");
        QTest::addColumn<QString>("strActive");
        QTest::newRow("handed over again") << "hand over" << QStringList{"keep.mud"} << 1 << "keep.mud";
        // The link leads to keep.mud, so it must be recognised as the open file: still one
        // document, and the path shown is that of keep.mud.
        QTest::newRow("handed over by a link") << "hand over" << QStringList{"link.mud"} << 1 << "keep.mud";
        QTest::newRow("another handed over") << "hand over" << QStringList{"other.mud"} << 2 << "other.mud";
        QTest::newRow("another, then it again") << "hand over" << QStringList{"other.mud", "keep.mud"} << 2
                                                << "keep.mud";
        QTest::newRow("dropped again") << "drop" << QStringList{"keep.mud"} << 1 << "keep.mud";
        QTest::newRow("dropped with another") << "drop" << QStringList{"keep.mud", "other.mud"} << 2 << "other.mud";
        QTest::newRow("opened again from inside") << "open" << QStringList{"keep.mud"} << 1 << "keep.mud";
    }
    void fileAskedForDuringItsConnect()
    {
        QFETCH(QString, strHow);
        QFETCH(QStringList, files);
        QFETCH(int, nDocuments);
        QFETCH(QString, strActive);
        QVERIFY(Start());
        // Nothing listens on this port, so the automatic connect fails and the retry prompt
        // appears. That prompt is the wait in which the files are asked for.
        const QString strKeep = WriteSession("keep.mud", true, FakeHost::unusedPort());
        QVERIFY(!WriteSession("other.mud", false).isEmpty());
        QVERIFY(QFile::link(strKeep, m_pRun->dir.filePath("link.mud")));
        DocTemplate* pTemplate = m_pRun->pApp->GetDocTemplate();

        ScriptedPrompter prompter;
        // Stays -1 if the callback is not reached or stops early. A failed QVERIFY in the lambda
        // returns from the lambda alone, so the comparison after the wait is what catches that.
        int nDocumentsDuringWait = -1;
        bool bAsked = false;
        prompter.m_onAsk = [&](const QString&) {
            // exchange() returns the old value, so the first prompt does the work and a further
            // one returns at once. A further prompt is still caught by the check on m_asked.
            if (std::exchange(bAsked, true))
                return;
            QVERIFY(BlockingWait::IsActive());
            if (strHow == "hand over") {
                for (const QString& strFile : files) {
                    QProcess second;
                    second.start(qEnvironmentVariable("TAVRIN_BINARY"), {m_pRun->dir.filePath(strFile)});
                    QVERIFY(second.waitForStarted());
                    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
                    QCOMPARE(second.exitCode(), 0);
                }
            } else if (strHow == "drop") {
                QMimeData data;
                QList<QUrl> urls;
                for (const QString& strFile : files)
                    urls.append(QUrl::fromLocalFile(m_pRun->dir.filePath(strFile)));
                data.setUrls(urls);
                // Qt hands a drop only to the widget that took the drag's entry.
                QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(Frame(), &enter);
                QVERIFY(enter.isAccepted());
                QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(Frame(), &drop);
                QVERIFY(drop.isAccepted());
            } else {
                m_pRun->pApp->OpenDocumentFile(m_pRun->dir.filePath(files.first()));
            }
            // Waits for twice the queue's quiet period, long enough for a file wrongly released
            // during the wait to be opened and counted.
            QTest::qWait(2 * HandOffQueue::kQuietMs);
            nDocumentsDuringWait = int(pTemplate->GetDocuments().size());
        };
        QVERIFY(m_pRun->pApp->OpenDocumentFile(strKeep)); // the prompt's scripted answer: no retry
        // The held files are dealt with after the prompt has ended, so the totals below are read
        // once the queue has emptied.
        QTRY_VERIFY(m_pRun->pApp->GetHandOffQueue()->IsIdle());

        QCOMPARE(nDocumentsDuringWait, 1);
        QCOMPARE(prompter.m_asked, QStringList{LoadString(IDS_CONNECT_RETRY)});
        QCOMPARE(pTemplate->GetDocuments().size(), nDocuments);
        // Windows are counted as well as documents, because a second window on keep.mud would
        // leave the document count unchanged.
        QCOMPARE(Frame()->GetMdiArea()->subWindowList().size(), nDocuments);
        QTRY_VERIFY(Frame()->GetActiveDocument());
        QCOMPARE(Frame()->GetActiveDocument()->GetPathName(), m_pRun->dir.filePath(strActive));
    }

    void openDialogListsEveryCase()
    {
        QDir dir(m_pRun->dir.filePath("listing"));
        QVERIFY(dir.mkpath("."));
        // The temporary QFile closes itself at the end of the statement, leaving an empty file.
        // The names cover lower, upper and mixed case, and one other extension.
        for (const char* pszName : {"a.mud", "Dark.MUD", "mixed.Mud", "notes.txt"})
            QFile(dir.filePath(pszName)).open(QIODevice::WriteOnly);
        QFileDialog dialog;
        ConfigureMudFileDialog(dialog);
        dialog.setDirectory(dir);
        dialog.show();
        // "listView" is the object name inside Qt's own dialog. A native dialog has no such child,
        // so the check below also shows that Qt's version is in use.
        auto* pList = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(pList);
        auto shown = [pList] {
            QStringList names;
            QAbstractItemModel* pModel = pList->model();
            for (int i = 0; i < pModel->rowCount(pList->rootIndex()); ++i)
                names.append(pModel->index(i, 0, pList->rootIndex()).data().toString());
            // Sorting goes by character code, which puts "Dark.MUD" before "a.mud" and makes the
            // result independent of the view's own order.
            names.sort();
            return names;
        };
        // The file model fills in the background, so the list may be empty or partial at first.
        QTRY_COMPARE(shown(), (QStringList{"Dark.MUD", "a.mud", "mixed.Mud"}));
        QCOMPARE(dialog.nameFilters().size(), 1);
    }
};

// The class has Q_OBJECT and is defined in this source file, so the generated .moc must be
// included after it.
QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
