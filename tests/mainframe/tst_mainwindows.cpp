// The main window and its session windows: titles, the Window menu, context
// help on a window, the font, print set-up, and closing during a wait.

#include "app/HelpWindow.h"
#include "app/MainFrame.h"
#include "app/TavrinApp.h"
#include "framework/BlockingWait.h"
#include "framework/CommandRouter.h"
#include "framework/DocTemplate.h"
#include "framework/Printing.h"
#include "framework/Profile.h"
#include "framework/StringTable.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/RunningApp.h"
#include "tests/fixtures/WhenModal.h"
#include "tests/support/FakeHost.h"
#include "views/ChildFrame.h"
#include "views/SendView.h"
#include "views/TavrinView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>

#include <algorithm>
#include <functional>
#include <utility>

#include <sys/socket.h>

namespace {

// Opens the menu from the keyboard, sending Alt and the key to the focused widget, so some widget
// must have the focus. Returns null if the title isn't on the bar or the menu doesn't appear in
// time. The menu stays open, and the caller has to close it.
QMenu* OpenMenu(QMainWindow* pWindow, Qt::Key key, const QString& strTitle)
{
    QMenu* pMenu = nullptr;
    for (QAction* pAction : pWindow->menuBar()->actions()) {
        if (pAction->text() == strTitle)
            pMenu = pAction->menu();
    }
    if (!pMenu)
        return nullptr;
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    return QTest::qWaitFor([pMenu] { return pMenu->isVisible(); }) ? pMenu : nullptr;
}

// The point at the middle of a session window's title bar.
QPoint TitleBarCentre(QMdiSubWindow* pWindow)
{
    // The height is asked of the window's own style, so the point stays inside the title bar when
    // the style changes. It is in the sub-window's coordinates, as the mouse functions expect.
    QStyleOptionTitleBar option;
    option.initFrom(pWindow);
    const int nHeight = pWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, pWindow);
    return QPoint(pWindow->width() / 2, nHeight / 2);
}

} // namespace

// As with the other window tests, each row runs against its own RunningApp. Most start with
// keep.mud offline and work on its session windows; tests of placement stop and restart the
// application on the same fixture, so what the first run stored is there for the second. Modal
// dialogs are answered by WhenModal handlers, which must be set up before the call that opens the
// dialog.
class TestMainWindows : public QObject
{
    Q_OBJECT

private:
    RunningApp* m_pRun = nullptr;

    // Auto-connect is off by default, since most of these tests need a window but no host.
    QString WriteSession(const QString& strFileName, bool bAutoConnect = false)
    {
        return m_pRun->WriteSession(strFileName, bAutoConnect);
    }
    bool Start(const QStringList& arguments = {}) { return m_pRun->Start(arguments); }
    CMainFrame* Frame() const { return m_pRun->Frame(); }
    // A session with two windows on it, the second one active.
    CTavrinDoc* StartWithTwoWindows()
    {
        if (!Start({WriteSession(QStringLiteral("keep.mud"))}))
            return nullptr;
        Frame()->GetRouter()->Execute(ID_WINDOW_NEW);
        return Frame()->GetMdiArea()->subWindowList().size() == 2 ? Frame()->GetActiveDocument() : nullptr;
    }

private slots:
    void init() { m_pRun = new RunningApp; }
    void cleanup()
    {
        delete m_pRun;
        m_pRun = nullptr;
    }

    void maximisedWindowKeepsOneNameInTheTitle()
    {
        QVERIFY(StartWithTwoWindows());
        auto* pActive = Frame()->GetMdiArea()->activeSubWindow();
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin - Keep:2"));
        QTest::mouseMove(pActive, TitleBarCentre(pActive));
        QTest::mouseDClick(pActive, Qt::LeftButton, {}, TitleBarCentre(pActive));
        QTRY_VERIFY(pActive->isMaximized());
        // By default Qt adds a maximised child's title to that of its main window. Here the title
        // already holds the session name, so it must stay as it was.
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin - Keep:2"));
        Frame()->GetMdiArea()->activatePreviousSubWindow();
        QTRY_COMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin - Keep:1"));
        // Restoring is checked too, because Qt also touches the main window's title when a child
        // leaves the maximised state.
        Frame()->GetMdiArea()->activeSubWindow()->showNormal();
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin - Keep:1"));
    }

    void newWindowsOpenInsideTheArea()
    {
        // The first window opens before the main window shows, the others after.
        QVERIFY(Start({WriteSession(QStringLiteral("keep.mud"))}));
        for (int i = 0; i < 5; ++i)
            Frame()->GetRouter()->Execute(ID_WINDOW_NEW);
        const QRect area = Frame()->GetMdiArea()->viewport()->rect();
        // Creation order makes index 0 the window opened before the main window was shown. The
        // default order would not promise that.
        const QList<QMdiSubWindow*> windows = Frame()->GetMdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 6);
        QCOMPARE(windows[0]->pos(), QPoint(0, 0));
        for (qsizetype i = 0; i < windows.size(); ++i) {
            QVERIFY2(area.contains(windows[i]->geometry()), qPrintable(QString::number(i)));
            auto* pChild = qobject_cast<CChildFrame*>(windows[i]);
            // The input pane's rectangle is mapped to the sub-window's coordinates, to show that
            // the pane isn't pushed out of the bottom of a window that itself fits the area.
            const QRect input(pChild->GetSendView()->mapTo(windows[i], QPoint(0, 0)), pChild->GetSendView()->size());
            QVERIFY(windows[i]->rect().contains(input));
            QVERIFY(input.height() >= CChildFrame::kSendViewHeight);
        }
        // The second window must lie further right and further down than the first, so that it
        // doesn't hide the first one's title bar.
        QVERIFY(windows[1]->pos().x() > windows[0]->pos().x() && windows[1]->pos().y() > windows[0]->pos().y());
    }

    void cascadeAndTile_data()
    {
        QTest::addColumn<int>("nCommand");
        QTest::newRow("cascade") << int(ID_WINDOW_CASCADE);
        QTest::newRow("tile") << int(ID_WINDOW_TILE_HORZ);
    }
    void cascadeAndTile()
    {
        QFETCH(int, nCommand);
        QVERIFY(Start({WriteSession(QStringLiteral("keep.mud"))}));
        Frame()->GetRouter()->Execute(ID_WINDOW_NEW);
        Frame()->GetRouter()->Execute(ID_WINDOW_NEW);
        QMdiArea* pArea = Frame()->GetMdiArea();
        // Starts with one window maximised, so that arranging has to restore it first; otherwise
        // it would go on covering the others.
        pArea->subWindowList().first()->showMaximized();
        Frame()->GetRouter()->Execute(nCommand);
        const QRect area = pArea->viewport()->rect();
        const QList<QMdiSubWindow*> windows = pArea->subWindowList(QMdiArea::CreationOrder);
        int nBottom = 0;
        for (QMdiSubWindow* pWindow : windows) {
            QVERIFY(!pWindow->isMaximized());
            QVERIFY(area.contains(pWindow->geometry()));
            if (nCommand == ID_WINDOW_CASCADE) {
                // Asks for at least two thirds of the area each way, without division. In an area
                // 800 wide, 534 passes (1602 against 1600) and 533 fails (1599).
                QVERIFY(pWindow->width() * 3 >= area.width() * 2 && pWindow->height() * 3 >= area.height() * 2);
            } else {
                QCOMPARE(pWindow->width(), area.width());
                QCOMPARE(pWindow->y(), nBottom);
                // QRect::bottom() is the last row inside the rectangle, so the next window starts
                // one below. A window 200 high at the top ends at 199, and the next must begin at
                // 200.
                nBottom = pWindow->geometry().bottom() + 1;
            }
        }
        if (nCommand == ID_WINDOW_CASCADE) {
            // One title bar apart, the active window on top.
            QList<int> tops;
            for (QMdiSubWindow* pWindow : windows)
                tops.append(pWindow->y());
            // Creation order need not be the order of the cascade, so the positions are sorted
            // before the steps between them are checked.
            std::sort(tops.begin(), tops.end());
            QVERIFY(tops[0] == 0 && tops[1] > tops[0] && tops[2] > tops[1]);
            QCOMPARE(pArea->activeSubWindow()->y(), tops[2]);
        } else {
            // The rows must fill the area down to its last line, with no strip left over from
            // rounding.
            QCOMPARE(nBottom, area.height());
        }
    }

    void placementIsKeptFromRunToRun_data()
    {
        QTest::addColumn<bool>("bMaximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void placementIsKeptFromRunToRun()
    {
        QFETCH(bool, bMaximized);
        QVERIFY(Start());
        Frame()->resize(620, 410);
        Frame()->move(35, 25);
        // Maximising after the resize means the normal geometry has to be stored apart from the
        // maximised state, as the second run checks both.
        if (bMaximized)
            Frame()->showMaximized();
        QTRY_COMPARE(Frame()->isMaximized(), bMaximized);
        QVERIFY(Frame()->close());
        // Stop() ends the first run but keeps the fixture, so the next Start() reads the placement
        // that closing the window has stored.
        m_pRun->Stop();

        QVERIFY(Start());
        QCOMPARE(Frame()->isMaximized(), bMaximized);
        // The restored window must return to 620 by 410, not to the size it had while maximised.
        if (bMaximized)
            Frame()->showNormal();
        QTRY_COMPARE(Frame()->size(), QSize(620, 410));
        QCOMPARE(Frame()->pos(), QPoint(35, 25));
    }

    void offScreenPositionFallsBack_data()
    {
        QTest::addColumn<int>("nLeft");
        QTest::addColumn<int>("nTop");
        QTest::newRow("off every screen") << 5000 << -3000;
        // Close enough to the largest int, 2147483647, that adding the width of 600 gives
        // 2147484200 and would overflow. A test for being on screen has to cope with that.
        QTest::newRow("near the integer limit") << 2147483600 << 2147483600;
    }
    void offScreenPositionFallsBack()
    {
        QFETCH(int, nLeft);
        QFETCH(int, nTop);
        QVERIFY(Start());
        // The first run has no stored placement, so its position is the default the second run
        // must fall back to.
        const QPoint defaultPos = Frame()->pos();
        m_pRun->Stop();
        for (const auto& [strKey, nValue] : {std::pair{"Left", nLeft}, {"Top", nTop}, {"Width", 600}, {"Height", 400}})
            Profile::WriteProfileInt(QStringLiteral("Window"), QLatin1String(strKey), nValue);
        QVERIFY(Start());
        // Just the position is unusable: the stored size is valid and must still be applied.
        QCOMPARE(Frame()->size(), QSize(600, 400));
        QCOMPARE(Frame()->pos(), defaultPos);
    }

    void longNameIsCutInTitlesAndMenus()
    {
        CTavrinDoc* pDoc = StartWithTwoWindows();
        QVERIFY(pDoc);
        // As the settings dialog would leave it: a name of 17 million characters.
        pDoc->m_strName = QString(17'000'000, QLatin1Char('x')) + QStringLiteral("\n[Preferences]");
        // Assigning the name doesn't change the titles; SetTitle passes it on to the windows.
        pDoc->SetTitle(pDoc->m_strName);
        // The name is cut to 255 characters and the window number is added after the cut, so ":1"
        // and ":2" still tell the windows apart. The line break and "[Preferences]" lie beyond the
        // cut.
        const QString strShown(255, QLatin1Char('x'));
        const QList<QMdiSubWindow*> windows = Frame()->GetMdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows[0]->windowTitle(), strShown + QStringLiteral(":1"));
        QCOMPARE(windows[1]->windowTitle(), strShown + QStringLiteral(":2"));
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Tavrin - ") + strShown + QStringLiteral(":2"));
        QMenu* pWindowMenu = OpenMenu(Frame(), Qt::Key_W, QStringLiteral("&Window"));
        QVERIFY(pWindowMenu);
        QCOMPARE(pWindowMenu->actions().constLast()->text(), QStringLiteral("&2 ") + strShown + QStringLiteral(":2"));
        pWindowMenu->close();

        pDoc->m_strName = QStringLiteral("Dark\tKeep\u202E");
        pDoc->SetTitle(pDoc->m_strName);
        // Control and direction characters appear as visible escapes, so a name can't break the
        // title or reverse the ":1" that follows it.
        QCOMPARE(windows[0]->windowTitle(), QStringLiteral("Dark\\tKeep\\u202E:1"));
    }

    void windowMenuChecksOnlyTheActiveWindow()
    {
        QVERIFY(StartWithTwoWindows());
        QMenu* pMenu = OpenMenu(Frame(), Qt::Key_W, QStringLiteral("&Window"));
        QVERIFY(pMenu);
        QStringList entries;
        for (QAction* pAction : pMenu->actions()) {
            // Picks out the window entries, which begin with a numbered mnemonic and contain the
            // session name; the menu's fixed commands don't match both.
            if (pAction->text().startsWith(QLatin1Char('&')) && pAction->text().contains(QLatin1String("Keep"))) {
                entries.append(QStringLiteral("%1 %2 %3").arg(pAction->text()).arg(pAction->isCheckable()).arg(pAction->isChecked()));
            }
        }
        // The two digits are checkable and checked. The entry of the inactive window is not even
        // checkable, so it can't show an empty check box.
        QCOMPARE(entries, (QStringList{"&1 Keep:1 0 0", "&2 Keep:2 1 1"}));
        pMenu->close();
    }

    void contextHelpOnAWindow_data()
    {
        QTest::addColumn<QString>("strClicked");
        QTest::addColumn<int>("nResource");
        QTest::newRow("output pane") << "output" << int(IDR_MUDTYPE);
        QTest::newRow("input pane") << "input" << int(IDR_MUDTYPE);
        QTest::newRow("empty area") << "area" << int(IDR_MAINFRAME);
    }
    void contextHelpOnAWindow()
    {
        QFETCH(QString, strClicked);
        QFETCH(int, nResource);
        QVERIFY(Start({WriteSession(QStringLiteral("keep.mud"))}));
        CChildFrame* pChild = Frame()->GetActiveFrame();
        // Shrinks the session window so that the point (400, 300), clicked in the "area" row,
        // falls on the empty background.
        pChild->resize(200, 150);
        QTRY_VERIFY(pChild->GetSendView()->hasFocus());
        QTest::keyClick(pChild->GetSendView(), Qt::Key_F1, Qt::ShiftModifier);
        QTRY_VERIFY(QWhatsThis::inWhatsThisMode());
        if (strClicked == QLatin1String("output"))
            QTest::mouseClick(pChild->GetOutputView()->viewport(), Qt::LeftButton);
        else if (strClicked == QLatin1String("input"))
            QTest::mouseClick(pChild->GetSendView()->viewport(), Qt::LeftButton);
        else
            QTest::mouseClick(Frame()->GetMdiArea()->viewport(), Qt::LeftButton, {}, QPoint(400, 300));
        QTRY_VERIFY(CHelpWindow::Instance()->isVisible());
        QCOMPARE(CHelpWindow::Instance()->CurrentPage().fileName(),
                 QUrl(CHelpWindow::PageForTopic(HelpTopicOfResource(nResource))).fileName());
        // One click both opens the page and ends the help mode, so the next click acts normally
        // again.
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        // The help window is a shared instance, so it is hidden before the next row waits for it
        // to become visible.
        CHelpWindow::Instance()->hide();
    }

    void fontDialogStartsFromThePanesFont_data()
    {
        QTest::addColumn<QString>("strSize"); // typed into the size field; empty: OK at once
        QTest::newRow("unchanged") << QString();
        QTest::newRow("size only") << QStringLiteral("14");
    }
    void fontDialogStartsFromThePanesFont()
    {
        QFETCH(QString, strSize);
        QVERIFY(Start({WriteSession(QStringLiteral("keep.mud"))}));
        const QFont before = m_pRun->pApp->GetPaneFont();
        // QFontInfo gives the family really in use, which can differ from the one asked for. The
        // dialog has to start from the real one.
        const QString strFamily = QFontInfo(before).family();
        QString strStartFamily;
        WhenModal<QFontDialog>([&](QFontDialog* pDialog) {
            strStartFamily = pDialog->currentFont().family();
            for (QLineEdit* pEdit : pDialog->findChildren<QLineEdit*>()) {
                // Typing goes to the editable field, the size; the dialog's other line edits are
                // read-only. An empty strSize leaves the field alone, so OK is pressed on an
                // unchanged dialog.
                if (!pEdit->isReadOnly() && !strSize.isEmpty()) {
                    pEdit->selectAll();
                    QTest::keyClicks(pEdit, strSize);
                }
            }
            pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        Frame()->GetRouter()->Execute(ID_VIEW_FONT);
        QCOMPARE(strStartFamily, strFamily);
        CSendView* pSend = Frame()->GetActiveFrame()->GetSendView();
        QCOMPARE(QFontInfo(pSend->font()).family(), strFamily);
        if (strSize.isEmpty()) {
            // Accepting without a change must give back an equal font, not one rewritten with the
            // family and style the dialog resolved.
            QCOMPARE(m_pRun->pApp->GetPaneFont(), before);
        } else {
            QCOMPARE(m_pRun->pApp->GetPaneFont().pointSize(), strSize.toInt());
            // Changing the size must not lose the fixed pitch or turn the text italic.
            QVERIFY(QFontInfo(pSend->font()).fixedPitch() && !QFontInfo(pSend->font()).italic());
        }
    }

    void printSetupChoosesThePrinter()
    {
        QVERIFY(Start());
        Printing::SetDialogsEnabled(true);
        const QString strPdf = m_pRun->dir.filePath(QStringLiteral("setup.pdf"));
        QString strTitle;
        bool bPrinterChoice = false;
        WhenModal<QPrintDialog>([&](QPrintDialog* pDialog) {
            strTitle = pDialog->windowTitle();
            auto* pPrinters = pDialog->findChild<QComboBox*>(QStringLiteral("printers"));
            bPrinterChoice = pPrinters && pPrinters->isVisible();
            // The last choice is printing to a PDF file.
            if (pPrinters)
                pPrinters->setCurrentIndex(pPrinters->count() - 1);
            if (auto* pFile = pDialog->findChild<QLineEdit*>(QStringLiteral("filename"))) {
                pFile->selectAll();
                QTest::keyClicks(pFile, strPdf);
            }
            QPushButton* pOk = pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // With another button text the dialog is rejected, so nothing is printed and the
            // bAccepted check below fails.
            if (pOk->text() == QLatin1String("OK"))
                pOk->click();
            else
                pDialog->reject();
        });
        const bool bAccepted = Printing::PrintSetup(Frame());
        // The dialogs are switched off and the file name cleared before the first check, because a
        // failed check returns at once and would leave both set for later tests.
        Printing::SetDialogsEnabled(false);
        const QString strChosen = Printing::Printer()->outputFileName();
        Printing::Printer()->setOutputFileName(QString());
        QCOMPARE(strTitle, QStringLiteral("Print Setup"));
        QVERIFY(bPrinterChoice);
        QVERIFY(bAccepted);
        QCOMPARE(strChosen, strPdf);
        // Print set-up chooses where to print and must not print, so the chosen file may not exist
        // yet.
        QVERIFY(!QFile::exists(strPdf));
    }

    void closeDuringASendWaitsForIt_data()
    {
        QTest::addColumn<bool>("bChanged");
        QTest::newRow("saved") << false;
        QTest::newRow("changed, asks") << true;
    }
    void closeDuringASendWaitsForIt()
    {
        QFETCH(bool, bChanged);
        // A host that reads nothing until told, so that a long line's send waits.
        QTcpServer host;
        QVERIFY(host.listen(QHostAddress::LocalHost));
        // A small receive window that cannot grow: the line cannot vanish into buffers.
        const int nWindow = 4096;
        // Set on the listening socket so that accepted connections inherit it. A size set by hand
        // also stops the system from enlarging the buffer by itself.
        QCOMPARE(::setsockopt(int(host.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &nWindow, sizeof nWindow), 0);
        QPointer<QTcpSocket> pPeer;
        connect(&host, &QTcpServer::newConnection, this, [&] {
            pPeer = host.nextPendingConnection();
            // Caps Qt's own buffer as well; otherwise the event loop would keep draining the
            // socket and the send would finish without waiting.
            pPeer->setReadBufferSize(nWindow);
        });
        CTavrinDoc doc;
        doc.m_strName = QStringLiteral("Slow");
        doc.m_strHostName = QStringLiteral("127.0.0.1");
        doc.m_nPort = host.serverPort();
        doc.m_bAutoConnect = true;
        const QString strPath = m_pRun->dir.filePath(QStringLiteral("slow.mud"));
        QVERIFY(doc.OnSaveDocument(strPath));
        QVERIFY(Start({strPath}));
        QTRY_VERIFY(pPeer);
        CTavrinDoc* pDoc = Frame()->GetActiveDocument();
        // The changed mark is set by hand, so that closing must ask whether to save.
        pDoc->m_bChanged = bChanged;

        bool bInWait = false;
        bool bOpenInWait = false;
        // Started before SendLine, which doesn't return until the line is out. The timer therefore
        // fires inside that wait, when the window is closed and the host is then told to read.
        QTimer::singleShot(300, this, [&] {
            bInWait = BlockingWait::IsActive();
            Frame()->windowHandle()->close(); // the title bar's close button
            // During the send the window must stay and no save question may show, since a box
            // opened here would nest inside the wait.
            bOpenInWait = Frame()->isVisible() && !QApplication::activeModalWidget();
            // A size of 0 lifts the cap. What has already arrived is read by hand below, because
            // readyRead reports new data and might not come for bytes that are already buffered.
            pPeer->setReadBufferSize(0);
            connect(pPeer, &QTcpSocket::readyRead, pPeer, [&] { pPeer->readAll(); });
            pPeer->readAll();
        });
        QString strAsked;
        if (bChanged) {
            WhenModal<QMessageBox>([&](QMessageBox* pBox) {
                strAsked = pBox->text();
                pBox->button(QMessageBox::No)->click();
            });
        }
        // 16,777,216 characters against two limits of 4096 bytes: the line can't be absorbed, so
        // the send has to wait for the host.
        pDoc->SendLine(QString(16 * 1024 * 1024, QLatin1Char('x')));
        QVERIFY(bInWait);
        QVERIFY(bOpenInWait);
        // The close asked for during the wait is carried out afterwards, from the event loop, so
        // it has to be awaited.
        QTRY_VERIFY(!Frame()->isVisible());
        // In the saved row no handler was set up, and the text must still be empty. In the changed
        // row the answer No lets the close go on.
        QCOMPARE(strAsked, bChanged ? LoadString(IDP_ASK_TO_SAVE) : QString());
        QVERIFY(m_pRun->pApp->GetDocTemplate()->GetDocuments().isEmpty());
    }

    void closeDuringTheRetryPromptWaitsForIt()
    {
        // The document serves to write the file and is gone before the application starts, so the
        // session is loaded from disk.
        const QString strPath = m_pRun->dir.filePath(QStringLiteral("refused.mud"));
        {
            CTavrinDoc doc;
            doc.m_strName = QStringLiteral("Refused");
            doc.m_strHostName = QStringLiteral("127.0.0.1");
            doc.m_nPort = FakeHost::unusedPort();
            QVERIFY(doc.OnSaveDocument(strPath));
        }
        QVERIFY(Start({strPath}));
        QString strPrompt;
        bool bOpenInPrompt = false;
        WhenModal<QMessageBox>([&](QMessageBox* pBox) {
            strPrompt = pBox->text();
            Frame()->windowHandle()->close();
            // Closing while the prompt is up must leave the window in place, because the connect
            // command is still running beneath it.
            bOpenInPrompt = Frame()->isVisible();
            pBox->button(QMessageBox::No)->click();
        });
        Frame()->GetRouter()->Execute(ID_SESSION_CONNECT);
        QCOMPARE(strPrompt, LoadString(IDS_CONNECT_RETRY));
        QVERIFY(bOpenInPrompt);
        // Right after the command returns the window is still there: the close waits for the event
        // loop, so the command doesn't come back to a window that is gone.
        QVERIFY(Frame()->isVisible());
        QTRY_VERIFY(!Frame()->isVisible());
        QVERIFY(m_pRun->pApp->GetDocTemplate()->GetDocuments().isEmpty());
    }
};

// As the class is defined in this source file, its generated .moc has to be included after the
// definition.
QTEST_MAIN(TestMainWindows)
#include "tst_mainwindows.moc"
