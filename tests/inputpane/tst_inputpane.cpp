// What the user types into the input pane: the masked pane at a host's
// password prompt, the echo of sent commands, the keys that scroll the
// output pane, the command history and its search.

#include "framework/CmdUI.h"
#include "framework/DocTemplate.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/RecordingPane.h"
#include "tests/fixtures/ScriptedPrompter.h"
#include "tests/fixtures/SessionWindows.h"
#include "tests/support/FakeHost.h"
#include "views/ChildFrame.h"
#include "views/PaneEnvironment.h"
#include "views/SendView.h"
#include "views/TavrinView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Plays steps into a widget: "<enter>", "<up>", "<down>", "<ctrl+r>",
// "<esc>", "<bs>", or text to type.
void Play(QWidget* pWidget, const QStringList& steps)
{
    // A step is looked up as a whole, so <up> presses a key, while a<up> or a name not in the
    // table is typed letter by letter.
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {"<enter>", {Qt::Key_Return, Qt::NoModifier}}, {"<up>", {Qt::Key_Up, Qt::NoModifier}},
        {"<down>", {Qt::Key_Down, Qt::NoModifier}},   {"<ctrl+r>", {Qt::Key_R, Qt::ControlModifier}},
        {"<esc>", {Qt::Key_Escape, Qt::NoModifier}},  {"<bs>", {Qt::Key_Backspace, Qt::NoModifier}},
        {"<left>", {Qt::Key_Left, Qt::NoModifier}},
    };
    for (const QString& strStep : steps) {
        if (keys.contains(strStep))
            QTest::keyClick(pWidget, keys[strStep].first, keys[strStep].second);
        else
            QTest::keyClicks(pWidget, strStep);
    }
}

bool Enabled(CSendView* pSend, int nID)
{
    // Passing a CmdUI asks for the state of the command. The tests below pass null instead to
    // carry it out.
    CmdUI cmdUI(nID);
    pSend->OnCmdMsg(nID, &cmdUI);
    return cmdUI.m_bEnabled;
}

} // namespace

// The tests type into real windows and look at both ends: what the host on the other side of the
// connection received, and what the input and output panes show.
class TestInputPane : public QObject
{
    Q_OBJECT

private:
    // Made by init and deleted by cleanup for each test and data row. Documents, frames and views
    // obtained through it must not be used after that.
    SessionWindows* m_pWin = nullptr;

    // A session on the fake host, connected, with the password "hunter2".
    CTavrinDoc* OpenSession(const QString& strFile = QStringLiteral("session.mud"))
    {
        return m_pWin->OpenSession(strFile, true, QStringLiteral("bob"), QStringLiteral("hunter2"));
    }
    // A session can have several windows, and the index picks one of them. Tests with a second
    // window use 1 for it.
    CChildFrame* Frame(CTavrinDoc* pDoc, int nIndex = 0) const { return m_pWin->Frame(pDoc, nIndex); }
    // This is the input pane of the first window only.
    CSendView* Send(CTavrinDoc* pDoc) const { return Frame(pDoc)->GetSendView(); }

private slots:
    void init()
    {
        // The history files go to a folder of each test.
        m_pWin = new SessionWindows;
        // Focus and keys need windows on the screen, so a test does not start without them.
        QVERIFY(m_pWin->Show());
    }
    void cleanup()
    {
        delete m_pWin;
        m_pWin = nullptr;
    }

    void maskedPaneHidesWhatIsTyped()
    {
        // With a known text on the clipboard, any copy made later shows up as a change.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Send(pDoc);
        // Text half typed when the prompt arrives. Masking has to clear it from the plain pane.
        QTest::keyClicks(pSend, QStringLiteral("connect bob"));
        pDoc->SetInputMasked(true);
        QVERIFY(pSend->IsMasked());
        QCOMPARE(pSend->toPlainText(), QString());
        QLineEdit* pField = pSend->GetMaskedEdit();
        // While masked, typing goes into a separate line edit inside the pane. The focus may move
        // to it only after events have run, hence the wait.
        QTRY_COMPARE(QApplication::focusWidget(), pField);

        // The keys go to whatever has the focus and not to the field by name, which is what a
        // user's keyboard does.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s3cret"));
        const QString strShown = pField->displayText();
        QCOMPARE(strShown.size(), 6);
        // Six characters typed, six shown, all the same and none of them an s.
        QVERIFY(!strShown.contains(QLatin1Char('s')) && strShown.count(strShown.at(0)) == 6);

        // Screen readers get at text through these interfaces and not through the display, so the
        // masking has to hold there as well.
        QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pField);
        QVERIFY(pAccessible);
        QVERIFY(pAccessible->state().passwordEdit);
        QCOMPARE(pAccessible->role(), QAccessible::EditableText);
        QVERIFY(!pAccessible->text(QAccessible::Value).contains(QLatin1String("s3cret")));
        QAccessibleTextInterface* pText = pAccessible->textInterface();
        QVERIFY(pText);
        // The text interface gives nothing at all, not even a row of mask characters.
        QCOMPARE(pText->text(0, pText->characterCount()), QString());
        // The plain pane around the field is a second accessible object and has to be empty too.
        QAccessibleInterface* pPane = QAccessible::queryAccessibleInterface(pSend);
        QVERIFY(pPane->textInterface());
        QCOMPARE(pPane->textInterface()->text(0, pPane->textInterface()->characterCount()), QString());

        // Nothing reaches the clipboard, neither by keys nor by the Edit menu.
        QTest::keyClick(pField, Qt::Key_A, Qt::ControlModifier);
        // Everything is selected by now, so a copy would have something to take. Ctrl+Insert is
        // the second shortcut for copying.
        QTest::keyClick(pField, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(pField, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(!Enabled(pSend, ID_EDIT_COPY));
        QVERIFY(!Enabled(pSend, ID_EDIT_CUT));
        QVERIFY(!Enabled(pSend, ID_EDIT_UNDO));
        // The commands are run although they are disabled. The pane itself has to refuse them and
        // not depend on the menu to hold them back.
        pSend->OnCmdMsg(ID_EDIT_COPY, nullptr);
        pSend->OnCmdMsg(ID_EDIT_CUT, nullptr);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        // A cut that left the clipboard alone could still have taken the text out of the field.
        QCOMPARE(pField->text(), QStringLiteral("s3cret"));

        // Enter sends it and empties the field for good: undo brings nothing back.
        QTest::keyClick(pField, Qt::Key_Return);
        QVERIFY(m_pWin->host.waitForReceived("s3cret\n"));
        QCOMPARE(pField->text(), QString());
        QTest::keyClick(pField, Qt::Key_Z, Qt::ControlModifier);
        pSend->OnCmdMsg(ID_EDIT_UNDO, nullptr);
        QCOMPARE(pField->text(), QString());
        QCOMPARE(pSend->toPlainText(), QString());
        QTest::keyClick(pField, Qt::Key_Return);
        // The second Enter sends an empty line, so the host has s3cret, a line break and one more
        // line break. Had undo restored the text, it would have been sent twice.
        QVERIFY(m_pWin->host.waitForReceived("s3cret\n\n"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void maskedPaneTakesKeysFromTheOutputPane()
    {
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFrame = Frame(pDoc);
        pDoc->SetInputMasked(true);
        // The click takes the focus to the output pane, so the keys that follow really start there
        // and have to be passed on.
        QTest::mouseClick(pFrame->GetOutputView()->viewport(), Qt::LeftButton);
        QTRY_VERIFY(pFrame->GetOutputView()->hasFocus());
        QTest::keyClicks(pFrame->GetOutputView(), QStringLiteral("pw"));
        QCOMPARE(pFrame->GetSendView()->GetMaskedEdit()->text(), QStringLiteral("pw"));
        // Return is passed on like the letters and sends the field.
        QTest::keyClick(pFrame->GetOutputView(), Qt::Key_Return);
        QVERIFY(m_pWin->host.waitForReceived("pw\n"));
        QCOMPARE(pFrame->GetSendView()->GetMaskedEdit()->text(), QString());
    }

    void unmaskingEmptiesThePane()
    {
        CTavrinDoc* pDoc = OpenSession();
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        CSendView* pFirst = Frame(pDoc, 0)->GetSendView();
        CSendView* pSecond = Frame(pDoc, 1)->GetSendView();
        // Masking is a state of the document, so one call has to reach both windows.
        pDoc->SetInputMasked(true);
        QVERIFY(pFirst->IsMasked() && pSecond->IsMasked());
        // The window opened last is the active one, and its field gets the focus.
        QTRY_COMPARE(QApplication::focusWidget(), pSecond->GetMaskedEdit());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("half"));
        pDoc->SetInputMasked(false);
        QVERIFY(!pFirst->IsMasked() && !pSecond->IsMasked());
        QVERIFY(!pSecond->GetMaskedEdit()->isVisible());
        QCOMPARE(pSecond->GetMaskedEdit()->text(), QString());
        // The field that had the focus is hidden now, so the plain pane has to take the focus back
        // or the next keys would be lost. The cast gives both sides of the comparison one type.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pSecond));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("look"));
        // The unsent half must not turn up in front of the new text.
        QCOMPARE(pSecond->toPlainText(), QStringLiteral("look"));
        QVERIFY(!QAccessible::queryAccessibleInterface(pSecond)->state().passwordEdit);
    }

    void echoShowsWhatWasTyped_data()
    {
        QTest::addColumn<bool>("bEcho");
        QTest::addColumn<bool>("bMasked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("off") << false << false << "look" << QByteArray("look\n") << "";
        // The host gets a plain line feed, while the echo ends with carriage return and line feed.
        QTest::newRow("on") << true << false << "look" << QByteArray("look\n") << "look\r\n";
        QTest::newRow("empty line") << true << false << "" << QByteArray("\n") << "\r\n";
        // The code is replaced by the password only in what goes to the host. The echo shows the
        // line as typed, so the password does not appear in the output.
        QTest::newRow("password code kept") << true << false << "say %password" << QByteArray("say hunter2\n")
                                            << "say %password\r\n";
        // Masking wins over the echo setting: the line is sent but not shown.
        QTest::newRow("masked") << true << true << "hunter2" << QByteArray("hunter2\n") << "";
    }
    void echoShowsWhatWasTyped()
    {
        QFETCH(bool, bEcho);
        QFETCH(bool, bMasked);
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QString, shown);
        m_pWin->environment.m_bEcho = bEcho;
        CTavrinDoc* pDoc = OpenSession();
        StyledPane recorder;
        // As a further view of the document the recorder gets the same text as the output pane,
        // together with its styles. It is a local object, so it is taken off the document again
        // below.
        pDoc->AddView(&recorder);
        pDoc->SetInputMasked(bMasked);
        // While masked, the keys belong in the field, as the pane around it does not show what is
        // typed.
        QWidget* pTarget = bMasked ? static_cast<QWidget*>(Send(pDoc)->GetMaskedEdit()) : Send(pDoc);
        QTest::keyClicks(pTarget, typed);
        QTest::keyClick(pTarget, Qt::Key_Return);
        QVERIFY(m_pWin->host.waitForReceived(sent));
        pDoc->RemoveView(&recorder);
        QCOMPARE(recorder.m_strText, shown);
        // The output pane ends its lines with a single line feed, so the expected text is
        // converted before the comparison.
        QCOMPARE(Frame(pDoc)->GetOutputView()->text(), QString(shown).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // Rows that show nothing, or only a line end, have no styled run to look at.
        if (!typed.isEmpty() && !shown.isEmpty()) {
            QCOMPARE(recorder.m_runs.size(), 1);
            QCOMPARE(recorder.m_runs[0].nStart, 0);
            // The echo style covers the typed text without the line end: for look the run has
            // length 4, while the recorded text has 6 characters.
            QCOMPARE(recorder.m_runs[0].nLength, typed.size());
            QVERIFY(recorder.m_runs[0].style.Has(TextStyle::Echo));
        }
    }

    void echoGoesToEveryWindowOfTheSession()
    {
        m_pWin->environment.m_bEcho = true;
        CTavrinDoc* pDoc = OpenSession();
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        m_pWin->host.send("> ");
        // The prompt has to arrive before anything is typed. Otherwise the echo could come first
        // and the text would read in another order.
        QTRY_COMPARE(Frame(pDoc, 1)->GetOutputView()->text(), QStringLiteral("> "));
        QTest::keyClicks(Frame(pDoc, 0)->GetSendView(), QStringLiteral("north"));
        QTest::keyClick(Frame(pDoc, 0)->GetSendView(), Qt::Key_Return);
        // The echo is made locally when the line is sent, so it is there at once and needs no
        // waiting.
        QCOMPARE(Frame(pDoc, 0)->GetOutputView()->text(), QStringLiteral("> north\n"));
        QCOMPARE(Frame(pDoc, 1)->GetOutputView()->text(), QStringLiteral("> north\n"));
    }

    void scrollKeysReachTheOutputPane_data()
    {
        QTest::addColumn<bool>("bMasked");
        QTest::addRow("plain") << false;
        QTest::addRow("masked") << true;
    }
    void scrollKeysReachTheOutputPane()
    {
        QFETCH(bool, bMasked);
        CTavrinDoc* pDoc = OpenSession();
        CChildFrame* pFrame = Frame(pDoc);
        QByteArray lines;
        for (int i = 0; i < 300; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        m_pWin->host.send(lines);
        QScrollBar* pBar = pFrame->GetOutputView()->verticalScrollBar();
        // The lines come in over the connection, so the test waits until there is enough to scroll
        // by several pages and the pane has followed to the bottom.
        QTRY_VERIFY(pBar->maximum() > 100);
        QTRY_COMPARE(pBar->value(), pBar->maximum());
        pDoc->SetInputMasked(bMasked);
        QTRY_VERIFY(pFrame->GetSendView()->hasFocus());
        // In the plain row this is the input pane and in the masked row the field inside it, so
        // one set of steps serves both.
        QWidget* pInput = QApplication::focusWidget();
        QTest::keyClicks(pInput, QStringLiteral("ab"));

        QTest::keyClick(pInput, Qt::Key_PageUp);
        // The page step depends on font and window height, so it is measured. With a maximum of
        // 280 and a value of 250 it is 30; the next page up must then give 220 and page down 250
        // again.
        const int nPage = pBar->maximum() - pBar->value();
        QVERIFY(nPage > 0);
        QTest::keyClick(pInput, Qt::Key_PageUp);
        QCOMPARE(pBar->value(), pBar->maximum() - 2 * nPage);
        QTest::keyClick(pInput, Qt::Key_PageDown);
        QCOMPARE(pBar->value(), pBar->maximum() - nPage);
        // In a text field this key would normally move the caret to the start. Here it has to
        // scroll the output instead.
        QTest::keyClick(pInput, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(pBar->value(), 0);
        QTest::keyClick(pInput, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pBar->value(), pBar->maximum());

        // The input pane keeps its text, its caret and the focus.
        QCOMPARE(QApplication::focusWidget(), pInput);
        if (bMasked) {
            QCOMPARE(pFrame->GetSendView()->GetMaskedEdit()->text(), QStringLiteral("ab"));
        } else {
            QCOMPARE(pFrame->GetSendView()->toPlainText(), QStringLiteral("ab"));
            // Position 2 is behind ab, so neither Ctrl+Home nor the page keys have moved the
            // caret.
            QCOMPARE(pFrame->GetSendView()->textCursor().position(), 2);
        }
    }

    void upAndDownRecall_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        const QStringList sent{"north", "<enter>", "east", "<enter>", "look", "<enter>"};
        // A sent line stays in the pane until typing replaces it. look is still shown, so the
        // first step up goes past it to east.
        QTest::newRow("up after a send") << sent + QStringList{"<up>"} << "east";
        QTest::newRow("up twice") << sent + QStringList{"<up>", "<up>"} << "north";
        // Further steps up at the oldest line change nothing and do not wrap round to the newest.
        QTest::newRow("up stops at the oldest") << sent + QStringList{"<up>", "<up>", "<up>", "<up>"} << "north";
        QTest::newRow("down again") << sent + QStringList{"<up>", "<up>", "<down>"} << "east";
        // Up gives east, down gives look, and one more step down leaves the history. Nothing was
        // being typed, so the pane is empty there.
        QTest::newRow("past the newest is empty") << sent + QStringList{"<up>", "<down>", "<down>"} << "";
        // The unsent text has its place after the newest line. The steps show look, east, look and
        // then ki again.
        QTest::newRow("draft kept") << sent + QStringList{"ki", "<up>", "<up>", "<down>", "<down>"} << "ki";
        QTest::newRow("draft then up") << sent + QStringList{"ki", "<up>"} << "look";
        // Up shows east, and typing makes it east!, which is now the unsent text. The next up
        // therefore starts over at look, and down returns to the edited line.
        QTest::newRow("edited recall is the draft")
            << sent + QStringList{"<up>", "!", "<up>", "<down>"} << "east!";
        // Enter on the line still in the pane sends it again, but the three n are kept as one. The
        // history is n, s, and up from s gives n.
        QTest::newRow("repeats once") << QStringList{"n", "<enter>", "<enter>", "<enter>", "s", "<enter>", "<up>"}
                                      << "n";
        // Backspace empties the pane, so the second Enter sends an empty line. Were it kept, the
        // first step up would not reach n.
        QTest::newRow("empty lines not kept") << QStringList{"n", "<enter>", "<bs>", "<enter>", "<up>", "<up>"} << "n";
        // x has not been sent, so there is nothing to recall, and the key must not clear it.
        QTest::newRow("no history") << QStringList{"x", "<up>"} << "x";
    }
    void upAndDownRecall()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Send(pDoc);
        Play(pSend, steps);
        QCOMPARE(pSend->toPlainText(), shown);
        // The caret ends the line recalled, ready for editing.
        if (!shown.isEmpty() && steps.last() != QLatin1String("<enter>"))
            QCOMPARE(pSend->textCursor().position(), shown.size());
    }

    void upRecallsOnlyOnTheFirstLine()
    {
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Send(pDoc);
        Play(pSend, {"old", "<enter>"});
        pSend->setPlainText(QStringLiteral("one\ntwo"));
        pSend->moveCursor(QTextCursor::End);
        // From the last line, Up is plain caret movement and takes the caret to the first line.
        // Only the next Up, with no line above, recalls from the history.
        QTest::keyClick(pSend, Qt::Key_Up);
        QCOMPARE(pSend->toPlainText(), QStringLiteral("one\ntwo"));
        QCOMPARE(pSend->textCursor().blockNumber(), 0);
        QTest::keyClick(pSend, Qt::Key_Up);
        QCOMPARE(pSend->toPlainText(), QStringLiteral("old"));
    }

    void windowsShareTheHistory()
    {
        CTavrinDoc* pDoc = OpenSession();
        m_pWin->pTemplate->OpenNewWindow(pDoc);
        Play(Frame(pDoc, 0)->GetSendView(), {"from one", "<enter>"});
        // The history belongs to the document. This window has sent nothing and its pane is empty,
        // so the first step up gives the newest line itself.
        Play(Frame(pDoc, 1)->GetSendView(), {"<up>"});
        QCOMPARE(Frame(pDoc, 1)->GetSendView()->toPlainText(), QStringLiteral("from one"));
    }

    void maskedAndPasswordLinesAreNeverKept()
    {
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Send(pDoc);
        Play(pSend, {"connect bob", "<enter>"});
        pDoc->SetInputMasked(true);
        Play(pSend->GetMaskedEdit(), {"s3cret", "<enter>"});
        pDoc->SetInputMasked(false);
        // The stored password typed out in the clear is not kept either.
        Play(pSend, {"connect bob hunter2", "<enter>", "say %password", "<enter>"});
        // Waiting for the last line makes sure that all the steps were carried out, and shows that
        // the code was replaced on the way to the host.
        QVERIFY(m_pWin->host.waitForReceived("say hunter2\n"));
        // The line with the password in it is left out as a whole, though it was sent. The line
        // with the code is kept as typed, as it does not hold the password itself.
        QCOMPARE(pDoc->GetHistory().GetLines(), (QStringList{"connect bob", "say %password"}));
        const QString strFile = pDoc->GetHistory().GetFilePath();
        QVERIFY(pDoc->GetHistory().Flush());
        QFile file(strFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // Checked first, because an empty file would also pass the check that the passwords are
        // absent.
        QVERIFY(stored.contains("connect bob"));
        QVERIFY(!stored.contains("s3cret") && !stored.contains("hunter2"));
    }

    void historySurvivesARestart()
    {
        CTavrinDoc* pDoc = OpenSession();
        Play(Send(pDoc), {"north", "<enter>", "look", "<enter>"});
        // The path is taken now because the document is gone after CloseAllDocuments.
        const QString strFile = pDoc->GetHistory().GetFilePath();
        // The files have to stay in the folder of the test and out of the user's own data.
        QVERIFY(strFile.startsWith(m_pWin->dir.filePath(QStringLiteral("data"))));
        m_pWin->pTemplate->CloseAllDocuments();
        // Closing the session has to write what is pending, as nothing here flushes the history.
        QVERIFY(QFile::exists(strFile));
        // The same definition, moved: its history comes with it.
        QVERIFY(QFile::rename(m_pWin->dir.filePath(QStringLiteral("session.mud")), m_pWin->dir.filePath(QStringLiteral("moved.mud"))));
        pDoc = OpenSession(QStringLiteral("moved.mud"));
        QVERIFY(pDoc);
        QCOMPARE(pDoc->GetHistory().GetLines(), (QStringList{"north", "look"}));
        // The new pane starts empty, so the first step up gives look and the second north.
        Play(Send(pDoc), {"<up>", "<up>"});
        QCOMPARE(Send(pDoc)->toPlainText(), QStringLiteral("north"));
        QFile::remove(m_pWin->dir.filePath(QStringLiteral("moved.mud")));
    }

    void corruptHistoryFileIsIgnored()
    {
        CTavrinDoc* pDoc = OpenSession();
        const QString strFile = pDoc->GetHistory().GetFilePath();
        // The session is closed before the file is spoilt. Otherwise its history could be written
        // over the bad content, and only a new session reads the file.
        m_pWin->pTemplate->CloseAllDocuments();
        // No line has been sent yet, so the folder for the histories may not exist.
        QVERIFY(QDir().mkpath(QFileInfo(strFile).absolutePath()));
        QFile file(strFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\":\"tavrin-history\",\"lines\":[\"a\"");
        // Closing brings the buffered bytes to disk before the next session reads them.
        file.close();
        pDoc = OpenSession();
        QCOMPARE(pDoc->GetHistory().GetCount(), 0);
        // A bad history file must not cost the user a question or a message.
        QVERIFY(m_pWin->prompter.m_asked.isEmpty());
        Play(Send(pDoc), {"x", "<up>"});
        QCOMPARE(Send(pDoc)->toPlainText(), QStringLiteral("x"));
    }

    void reverseSearch_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("newest match") << QStringList{"<ctrl+r>", "say"} << "say bye" << QByteArray();
        QTest::newRow("ignores case") << QStringList{"<ctrl+r>", "SAY"} << "say bye" << QByteArray();
        // Pressing the key again goes on from the match shown to the next older one, from say bye
        // to say hello.
        QTest::newRow("older") << QStringList{"<ctrl+r>", "say", "<ctrl+r>"} << "say hello" << QByteArray();
        QTest::newRow("no older stays") << QStringList{"<ctrl+r>", "say", "<ctrl+r>", "<ctrl+r>"} << "say hello"
                                        << QByteArray();
        // The letter o alone finds look, the newest line that has it. With r added the text is or,
        // which look lacks, so the search moves on to north.
        QTest::newRow("longer text") << QStringList{"<ctrl+r>", "o", "r"} << "north" << QByteArray();
        // say h finds say hello. Two backspaces leave say, and the result is say bye again, so
        // shortening the text brings back newer matches.
        QTest::newRow("backspace") << QStringList{"<ctrl+r>", "say h", "<bs>", "<bs>"} << "say bye" << QByteArray();
        // With no match for noxyz, the last line found stays in the pane.
        QTest::newRow("not found keeps") << QStringList{"<ctrl+r>", "no", "xyz"} << "north" << QByteArray();
        QTest::newRow("escape restores") << QStringList{"dra", "<ctrl+r>", "say", "<esc>"} << "dra" << QByteArray();
        QTest::newRow("enter sends") << QStringList{"<ctrl+r>", "hel", "<enter>"} << "say hello"
                                     << QByteArray("say hello\n");
        // The search ends with the caret behind north, at 5. The Left key still does its own work
        // and moves it to 4, so X lands between t and h.
        QTest::newRow("a key ends the search") << QStringList{"<ctrl+r>", "nor", "<left>", "X"} << "nortXh"
                                               << QByteArray();
    }
    void reverseSearch()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QByteArray, sent);
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Send(pDoc);
        Play(pSend, {"say hello", "<enter>", "north", "<enter>", "say bye", "<enter>", "look", "<enter>"});
        // The lines that fill the history have to reach the host before its record is cleared, or
        // late ones would count as sent by the row.
        QVERIFY(m_pWin->host.waitForReceived("look\n"));
        m_pWin->host.clearReceived();
        // The line last sent is still in the pane and would otherwise be the unsent text that
        // Escape brings back.
        pSend->clear();
        Play(pSend, steps);
        QCOMPARE(pSend->toPlainText(), shown);
        if (!sent.isEmpty())
            QVERIFY(m_pWin->host.waitForReceived(sent));
        // Most rows expect nothing to be sent. The short wait gives an unwanted line time to
        // arrive before the comparison.
        QTest::qWait(20);
        QCOMPARE(m_pWin->host.received(), sent);
    }

    void reverseSearchShowsWhatIsSearched()
    {
        CTavrinDoc* pDoc = OpenSession();
        CSendView* pSend = Send(pDoc);
        Play(pSend, {"north", "<enter>", "<ctrl+r>", "no"});
        QVERIFY(pSend->IsSearching());
        QLabel* pLabel = nullptr;
        // The pane may have other labels that are hidden, so the visible one is taken as the
        // search line.
        for (QLabel* p : pSend->findChildren<QLabel*>()) {
            if (p->isVisible())
                pLabel = p;
        }
        QVERIFY(pLabel);
        QCOMPARE(pLabel->text(), QStringLiteral("Search history: no"));
        // The part of north that matches is selected, which shows the user why the line was found.
        QCOMPARE(pSend->textCursor().selectedText(), QStringLiteral("no"));
        Play(pSend, {"x"});
        // The label shows the whole text typed, with the letter that made the search fail.
        QCOMPARE(pLabel->text(), QStringLiteral("Not in history: nox"));
        Play(pSend, {"<esc>"});
        QVERIFY(!pSend->IsSearching());
        QVERIFY(!pLabel->isVisible());
    }
};

// These tests use widgets, focus and the clipboard, so they need a full QApplication.
QTEST_MAIN(TestInputPane)
#include "tst_inputpane.moc"
