// The session window as a player uses it: panes, keys, layout, icons, closing.

#include "framework/DocTemplate.h"
#include "framework/StringTable.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/fixtures/SessionWindows.h"
#include "tests/support/FakeHost.h"
#include "res/CommandIds.h"
#include "views/ChildFrame.h"
#include "views/FindBar.h"
#include "views/PaneEnvironment.h"
#include "views/SendView.h"
#include "views/TavrinView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QPixmap>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sends the press and the release straight to the widget, whether or not it has the focus. The
// events are built by hand because nCount goes into their repeat count, which QTest::keyClick
// offers no way to set.
void PressEnter(QWidget* pWidget, int nCount = 1)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, ushort(nCount));
    QApplication::sendEvent(pWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, ushort(nCount));
    QApplication::sendEvent(pWidget, &release);
}

} // namespace

// Every test gets a new SessionWindows from init, with its own fake host, prompter, template and
// environment, and cleanup deletes it. Input goes in as key, mouse and resize events or as bytes
// from the host; results are read from the panes or from what the host received. Layout, focus and
// network traffic need the event loop, so checks that depend on them wait with QTRY macros.
class TestSessionWindow : public QObject
{
    Q_OBJECT

private:
    // Owned by this class and valid only from init to cleanup, so nothing may hold on to its parts
    // from one test to the next.
    SessionWindows* m_pWin = nullptr;

    // Opens a session on the fake host that connects as it opens.
    CTavrinDoc* OpenSession(bool bAutoConnect = true)
    {
        // Tests that look only at layout or settings pass false and do without a connection.
        return m_pWin->OpenSession(QStringLiteral("session.mud"), bAutoConnect);
    }
    CChildFrame* Frame(CTavrinDoc* pDoc, int nIndex = 0) const { return m_pWin->Frame(pDoc, nIndex); }

private slots:
    void init()
    {
        m_pWin = new SessionWindows;
        QVERIFY(m_pWin->Show());
    }
    void cleanup()
    {
        delete m_pWin;
        m_pWin = nullptr;
    }

    void newFrameTypesIntoTheInputPane()
    {
        CTavrinDoc* pDoc = OpenSession();
        QVERIFY(pDoc);
        CChildFrame* pFrame = Frame(pDoc);
        QVERIFY(pFrame);
        QCOMPARE(pFrame->windowTitle(), QStringLiteral("Keep"));
        QSplitter* pSplitter = pFrame->GetSplitter();
        // QCOMPARE wants both sides to have the same type, hence the casts to QWidget*.
        QCOMPARE(pSplitter->widget(0), static_cast<QWidget*>(pFrame->GetOutputView()));
        QCOMPARE(pSplitter->widget(1), static_cast<QWidget*>(pFrame->GetSendView()));
        QTRY_COMPARE(pFrame->GetSendView()->height(), CChildFrame::kSendViewHeight);
        QTRY_VERIFY(pFrame->GetSendView()->hasFocus());
        // The keys go to whatever has the focus, not to the input pane by name, which shows where
        // a player's typing lands in a new window.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("look"));
        QCOMPARE(pFrame->GetSendView()->toPlainText(), QStringLiteral("look"));
        QCOMPARE(pDoc->GetViews().size(), 2);
    }

    void resizeRestoresTheInputPaneHeight()
    {
        CTavrinDoc* pDoc = OpenSession(false);
        CChildFrame* pFrame = Frame(pDoc);
        QSplitter* pSplitter = pFrame->GetSplitter();
        QTRY_COMPARE(pSplitter->sizes().value(1), CChildFrame::kSendViewHeight);
        // Drag the bar up by 100 pixels, as a player would.
        QSplitterHandle* pHandle = pSplitter->handle(1);
        const QPoint grip = pHandle->rect().center();
        QTest::mousePress(pHandle, Qt::LeftButton, {}, grip);
        // The move is built by hand so that it carries the held left button; a splitter handle
        // ignores moves without it. The button argument is NoButton because a move neither presses
        // nor releases anything.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(0, 100)), pHandle->mapToGlobal(QPointF(grip - QPoint(0, 100))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pHandle, &move);
        QTest::mouseRelease(pHandle, Qt::LeftButton, {}, grip - QPoint(0, 100));
        QTRY_COMPARE(pSplitter->sizes().value(1), CChildFrame::kSendViewHeight + 100);
        pFrame->resize(pFrame->width() + 30, pFrame->height() + 50);
        // Resizing the window discards the height set by dragging: the additional 100 pixels go
        // back to the output pane.
        QTRY_COMPARE(pSplitter->sizes().value(1), CChildFrame::kSendViewHeight);
        pFrame->resize(pFrame->width(), 60);
        // In a window this low the input pane cannot have its full height. It takes everything
        // except the handle, and the output pane shrinks to nothing.
        QTRY_COMPARE(pSplitter->sizes().value(1), pSplitter->height() - pSplitter->handleWidth());
        QCOMPARE(pSplitter->sizes().value(0), 0);
    }

    void inputPaneHoldsOneLineOfItsFont_data()
    {
        QTest::addColumn<int>("nPixelSize");
        // The small font fits into kSendViewHeight, which must then be the exact height; the large
        // one needs the pane to grow.
        QTest::newRow("pane font") << 10;
        QTest::newRow("large font") << 36;
    }
    void inputPaneHoldsOneLineOfItsFont()
    {
        QFETCH(int, nPixelSize);
        CChildFrame* pFrame = Frame(OpenSession(false));
        CSendView* pSend = pFrame->GetSendView();
        QFont font = PaneEnvironment::DefaultPaneFont();
        font.setPixelSize(nPixelSize);
        pSend->setFont(font);
        QTest::keyClicks(pSend, QStringLiteral("look"));
        // The caret's line is wholly inside the pane, which is never below 40 pixels.
        QTRY_VERIFY(pSend->cursorRect().top() >= 0 && pSend->cursorRect().bottom() < pSend->viewport()->height());
        QVERIFY(pSend->height() >= CChildFrame::kSendViewHeight);
        if (nPixelSize == 10)
            QCOMPARE(pSend->height(), CChildFrame::kSendViewHeight);
        pFrame->resize(pFrame->width() + 20, pFrame->height() + 20);
        // After a resize the height comes from SendViewHeight(), so the room made for a large font
        // is not lost to the fixed minimum.
        QTRY_COMPARE(pSend->height(), pFrame->SendViewHeight());
    }

    void enterSendsTheWholeText_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("left");
        // A step is text to type, "<enter>" or "<enter x2>" (a repeat count of two).
        QTest::newRow("command") << QStringList{"look", "<enter>"} << QByteArray("look\n") << "look";
        QTest::newRow("empty pane") << QStringList{"<enter>"} << QByteArray("\n") << "";
        // The text stays in the pane, selected, once it has been sent. A second Enter therefore
        // sends it again, while typing replaces it, as the next row shows with "n" and "s".
        QTest::newRow("again") << QStringList{"say hi", "<enter>", "<enter>"} << QByteArray("say hi\nsay hi\n") << "say hi";
        QTest::newRow("typing replaces") << QStringList{"n", "<enter>", "s", "<enter>"} << QByteArray("n\ns\n") << "s";
        // A repeat count of two sends nothing and breaks the line instead. The following Enter
        // sends both lines at once, with "\r\n" between them and "\n" at the end.
        QTest::newRow("two lines") << QStringList{"a", "<enter x2>", "b", "<enter>"} << QByteArray("a\r\nb\n") << "a\nb";
    }
    void enterSendsTheWholeText()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, sent);
        QFETCH(QString, left);
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Frame(pDoc)->GetSendView();
        for (const QString& strStep : steps) {
            if (strStep == QLatin1String("<enter>"))
                PressEnter(pSend);
            else if (strStep == QLatin1String("<enter x2>"))
                PressEnter(pSend, 2);
            else
                QTest::keyClicks(pSend, strStep);
        }
        QVERIFY(m_pWin->host.waitForReceivedBytes(sent.size()));
        QCOMPARE(m_pWin->host.received(), sent);
        QCOMPARE(pSend->toPlainText(), left);
        // QTextCursor gives line breaks as U+2029, so they are turned into "\n" before the
        // comparison. All of the text must be selected, or the next key would add to it instead of
        // replacing it.
        QCOMPARE(pSend->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')), left);
        QVERIFY(!Frame(pDoc)->GetOutputView()->text().contains(QLatin1String("look")));
    }

    void keysInTheOutputPaneGoToTheInputPane()
    {
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFrame = Frame(pDoc);
        CSendView* pSend = pFrame->GetSendView();
        CTavrinView* pOutput = pFrame->GetOutputView();
        QTest::keyClicks(pSend, QStringLiteral("old"));
        // With "old" selected, the first key passed on from the output pane replaces it, just as
        // if it had been typed in the input pane.
        pSend->selectAll();
        QTest::mouseClick(pOutput->viewport(), Qt::LeftButton);
        QTRY_VERIFY(pOutput->hasFocus());
        QTest::keyClicks(pOutput, QStringLiteral("hi"));
        QCOMPARE(pSend->toPlainText(), QStringLiteral("hi"));
        // The keys are passed on without moving the focus, so Enter below is also pressed in the
        // output pane and still sends the input pane's text.
        QVERIFY(pOutput->hasFocus());
        QTest::keyClick(pOutput, Qt::Key_Return);
        QVERIFY(m_pWin->host.waitForReceived("hi\n"));
        QVERIFY(pOutput->hasFocus());
    }

    void twoWindowsShareTheSession()
    {
        CTavrinDoc* pDoc = OpenSession();
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        CChildFrame* pFirst = Frame(pDoc, 0);
        CChildFrame* pSecond = Frame(pDoc, 1);
        QVERIFY(pFirst && pSecond);
        // The number appears only while the session has more than one window; further down,
        // closing the second takes the title back to plain "Keep".
        QCOMPARE(pFirst->windowTitle(), QStringLiteral("Keep:1"));
        QCOMPARE(pSecond->windowTitle(), QStringLiteral("Keep:2"));
        m_pWin->host.send("one\r\n");
        QTRY_COMPARE(pSecond->GetOutputView()->text(), QStringLiteral("one\n"));
        QCOMPARE(pFirst->GetOutputView()->text(), QStringLiteral("one\n"));

        QTest::keyClicks(pFirst->GetSendView(), QStringLiteral("typed"));
        // Clears the output of this window alone. The other window's output, the typed text and
        // the document's changed flag must stay as they are.
        pFirst->OnEditClearWindow();
        QCOMPARE(pFirst->GetOutputView()->text(), QString());
        QCOMPARE(pSecond->GetOutputView()->text(), QStringLiteral("one\n"));
        QCOMPARE(pFirst->GetSendView()->toPlainText(), QStringLiteral("typed"));
        QVERIFY(!pDoc->m_bChanged);
        m_pWin->host.send("two");
        QTRY_COMPARE(pFirst->GetOutputView()->text(), QStringLiteral("two"));
        QCOMPARE(pSecond->GetOutputView()->text(), QStringLiteral("one\ntwo"));

        // Closing one of the two windows leaves the session as it is.
        pSecond->close();
        // The window leaves the template's list through the event loop, so its going is waited
        // for. No question may be asked, since the session still has a window.
        QTRY_COMPARE(m_pWin->pTemplate->GetFrames(pDoc).size(), 1);
        QCOMPARE(pFirst->windowTitle(), QStringLiteral("Keep"));
        QVERIFY(pDoc->IsConnected());
        QVERIFY(m_pWin->prompter.m_asked.isEmpty());
    }

    // Scrolled back, the reader keeps the place while the host talks; sending
    // a line follows the end again.
    void sendingFollowsTheEndAgain()
    {
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFrame = Frame(pDoc);
        CTavrinView* pOutput = pFrame->GetOutputView();
        QByteArray lines;
        for (int n = 0; n < 300; ++n)
            lines += "line " + QByteArray::number(n) + "\r\n";
        m_pWin->host.send(lines);
        // 300 lines that each end in a line break leave an empty line after them, which makes 301.
        QTRY_COMPARE(pOutput->lineCount(), 301);
        // Ctrl+Home is pressed in the input pane but scrolls the output pane to its top, which
        // stops it following the end.
        QTest::keyClick(pFrame->GetSendView(), Qt::Key_Home, Qt::ControlModifier);
        QTRY_VERIFY(!pOutput->followsEnd());
        m_pWin->host.send("more\r\n");
        QTRY_COMPARE(pOutput->lineCount(), 302);
        QVERIFY(!pOutput->followsEnd());
        // Still at the very top after the new line, so arriving text did not move the view.
        QCOMPARE(pOutput->verticalScrollBar()->value(), 0);
        QTest::keyClicks(pFrame->GetSendView(), QStringLiteral("look"));
        PressEnter(pFrame->GetSendView());
        QVERIFY(m_pWin->host.waitForReceived("look\n"));
        QVERIFY(pOutput->followsEnd());
    }

    // Ctrl+F in the session window opens the find bar; Enter and Shift+F3
    // step through the matches, Escape closes the bar into the input pane.
    void findBarSearchesTheOutput()
    {
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFrame = Frame(pDoc);
        CTavrinView* pOutput = pFrame->GetOutputView();
        m_pWin->host.send("A goblin.\r\nAnother goblin!\r\nGoblins everywhere.\r\n");
        QTRY_COMPARE(pOutput->lineCount(), 4);
        QTRY_VERIFY(pFrame->GetSendView()->hasFocus());
        pFrame->OnCmdMsg(ID_EDIT_FIND, nullptr);
        FindBar* pBar = pOutput->GetFindBar();
        QVERIFY(pBar && pBar->isVisible());
        QTRY_VERIFY(pBar->edit()->hasFocus());
        QVERIFY(pBar->geometry().bottom() < pOutput->viewport()->geometry().top());
        // Across the whole pane from the first time it opens.
        QCOMPARE(pBar->geometry().width(), pOutput->contentsRect().width());
        QTest::keyClicks(pBar->edit(), QStringLiteral("goblin"));
        // The search ignores case and starts from the end, so the newest match, "Goblin" in the
        // third line, is the current one.
        QCOMPARE(pBar->countText(), QStringLiteral("3 of 3"));
        QCOMPARE(pOutput->selectedText(), QStringLiteral("Goblin"));
        // Enter goes forward and wraps from the last match to the first; Shift+F3 goes back and
        // wraps the other way.
        QTest::keyClick(pBar->edit(), Qt::Key_Return);
        QCOMPARE(pBar->countText(), QStringLiteral("1 of 3"));
        QTest::keyClick(pBar->edit(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(pBar->countText(), QStringLiteral("3 of 3"));
        // Matches that arrive count at once.
        m_pWin->host.send("A goblin king.\r\n");
        // The total grows to 4, but the current match stays the third, so new text does not move
        // the reader.
        QTRY_COMPARE(pBar->countText(), QStringLiteral("3 of 4"));
        QTest::keyClick(pBar->edit(), Qt::Key_Escape);
        QVERIFY(!pBar->isVisible());
        QTRY_VERIFY(pFrame->GetSendView()->hasFocus());
        QVERIFY(!pOutput->finder().isActive());
    }

    void contextMenuOfTheOutputPane()
    {
        CTavrinDoc* pDoc = OpenSession();
        // The second window is there to show at the end that clearing from the menu affects only
        // the pane it was opened on.
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        CTavrinView* pOutput = Frame(pDoc, 0)->GetOutputView();
        m_pWin->host.send("Hello there.\r\n");
        QTRY_COMPARE(pOutput->text(), QStringLiteral("Hello there.\n"));
        // The caller owns the menu, and the unique_ptr deletes it when the test ends.
        std::unique_ptr<QMenu> pMenu(pOutput->CreateContextMenu());
        QStringList texts;
        for (QAction* pAction : pMenu->actions())
            texts << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
        // Separators count as actions, so Find is at index 3 and Clear Window at 4 in the calls
        // below. The additional parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(texts, (QStringList{"&Copy\tCtrl+C", "Select &All\tCtrl+A", "-", "&Find...\tCtrl+F",
                                     "C&lear Window\tCtrl+Del"}));
        // Nothing was selected when the menu was made, so Copy is disabled.
        QVERIFY(!pMenu->actions().at(0)->isEnabled());
        pMenu->actions().at(1)->trigger();
        QCOMPARE(pOutput->selectedText(), QStringLiteral("Hello there.\n"));
        pMenu->actions().at(3)->trigger();
        QVERIFY(pOutput->GetFindBar()->isVisible());
        pMenu->actions().at(4)->trigger();
        QCOMPARE(pOutput->text(), QString());
        QCOMPARE(Frame(pDoc, 1)->GetOutputView()->text(), QStringLiteral("Hello there.\n"));
    }

    void hostLearnsTheActivePanesSize()
    {
        // The size in characters that the host is told for a pane: IAC SB
        // NAWS width height IAC SE.
        const auto sizeOf = [](CTavrinView* pView) {
            // Whole characters only: a viewport 645 pixels wide with characters 8 wide gives 80
            // columns. Each number is sent as two bytes, high byte first, so 80 becomes 0x00 0x50.
            const QFontMetrics metrics(pView->font());
            const int nColumns = pView->viewport()->width() / metrics.averageCharWidth();
            const int nRows = pView->viewport()->height() / metrics.lineSpacing();
            return QByteArray("\xff\xfa\x1f") + char(nColumns >> 8) + char(nColumns & 0xFF) + char(nRows >> 8)
                + char(nRows & 0xFF) + "\xff\xf0";
        };
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFirst = Frame(pDoc, 0);
        // The host asks with IAC DO NAWS. The answer is IAC WILL NAWS, followed at once by the
        // first size.
        m_pWin->host.send("\xff\xfd\x1f");
        QVERIFY(m_pWin->host.waitForReceived("\xff\xf0"));
        QCOMPARE(m_pWin->host.received(), "\xff\xfb\x1f" + sizeOf(pFirst->GetOutputView()));

        m_pWin->host.clearReceived();
        pFirst->resize(pFirst->width() + 200, pFirst->height() + 100);
        QVERIFY(m_pWin->host.waitForReceived("\xff\xf0"));
        // One size message is nine bytes: three to open it, four for the numbers and two to close
        // it. A resize may send several, so only the last one is compared.
        QTRY_COMPARE(m_pWin->host.received().right(9), sizeOf(pFirst->GetOutputView()));

        // A new window tells the host its pane's size once it is laid out,
        // never the size of a pane nobody has placed yet.
        m_pWin->host.clearReceived();
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        CChildFrame* pSecond = Frame(pDoc, 1);
        QTRY_COMPARE(m_pWin->host.received().right(9), sizeOf(pSecond->GetOutputView()));
        // Compares everything received, not just the end, so an earlier message with a provisional
        // size would fail here.
        QCOMPARE(m_pWin->host.received(), sizeOf(pSecond->GetOutputView()));
        m_pWin->pMdiArea->setActiveSubWindow(pSecond);
        pSecond->resize(300, 250);
        QTRY_COMPARE(m_pWin->host.received().right(9), sizeOf(pSecond->GetOutputView()));
        // A pane in a window in the background tells the host nothing.
        m_pWin->host.clearReceived();
        pFirst->resize(pFirst->width() - 50, pFirst->height());
        // A message that must not come cannot be waited for, so this gives an unwanted one some
        // time to arrive.
        QTest::qWait(50);
        QVERIFY(m_pWin->host.received().isEmpty());
        // Making the window active is enough to send its size; the resize it went through in the
        // background is told now.
        m_pWin->pMdiArea->setActiveSubWindow(pFirst);
        QTRY_COMPARE(m_pWin->host.received().right(9), sizeOf(pFirst->GetOutputView()));
    }

    void wordWrapAppliesToPanesMadeAfterwards()
    {
        CTavrinDoc* pDoc = OpenSession(false);
        QVERIFY(Frame(pDoc)->GetOutputView()->wordWrap());
        m_pWin->environment.m_bWordWrap = false;
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        // The first pane keeps the setting it was made with; only the pane made after the change
        // goes without wrapping.
        QVERIFY(Frame(pDoc, 0)->GetOutputView()->wordWrap());
        QVERIFY(!Frame(pDoc, 1)->GetOutputView()->wordWrap());
    }

    void iconFollowsTheConnection()
    {
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFrame = Frame(pDoc);
        // QIcon has no comparison operator, so the cache keys show whether it is the same icon.
        QCOMPARE(pFrame->windowIcon().cacheKey(), m_pWin->environment.m_connected.cacheKey());
        pFrame->showMinimized();
        // The same command works both ways: it disconnects a connected session, and the second
        // call connects it again. The window is minimised meanwhile, and its icon has to follow
        // all the same.
        pDoc->OnSessionConnect();
        QCOMPARE(pFrame->windowIcon().cacheKey(), m_pWin->environment.m_disconnected.cacheKey());
        pDoc->OnSessionConnect();
        QCOMPARE(pFrame->windowIcon().cacheKey(), m_pWin->environment.m_connected.cacheKey());
        m_pWin->host.closeClient();
        QTRY_COMPARE(pFrame->windowIcon().cacheKey(), m_pWin->environment.m_disconnected.cacheKey());
    }

    void closingTheLastWindowAsksAndDisconnects()
    {
        CTavrinDoc* pDoc = OpenSession();
        // Only a changed document makes closing ask whether to save.
        pDoc->m_bChanged = true;
        // Becomes null when the document is destroyed, so the check at the end never touches a
        // deleted object.
        QPointer<CTavrinDoc> pWatch = pDoc;
        m_pWin->prompter.Reply(Prompter::Answer::Cancel);
        QVERIFY(!Frame(pDoc)->close());
        QCOMPARE(m_pWin->pTemplate->GetFrames(pDoc).size(), 1);
        QVERIFY(pDoc->IsConnected());

        // Answering No closes without saving, whereas Cancel above kept both the window and the
        // connection. Each attempt to close asks once, hence two questions in the list.
        m_pWin->prompter.Reply(Prompter::Answer::No);
        QVERIFY(Frame(pDoc)->close());
        QCOMPARE(m_pWin->prompter.m_asked, (QStringList{LoadString(IDP_ASK_TO_SAVE), LoadString(IDP_ASK_TO_SAVE)}));
        QVERIFY(m_pWin->host.waitForClientDisconnected());
        QTRY_VERIFY(!pWatch);
        QVERIFY(m_pWin->pTemplate->GetDocuments().isEmpty());
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestSessionWindow)
#include "tst_sessionwindow.moc"
