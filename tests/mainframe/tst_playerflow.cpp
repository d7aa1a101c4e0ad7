// One evening's play, driven by real key and mouse events: a new definition
// in the dialog, a command to the host, disconnect, close and save.

#include "app/MainFrame.h"
#include "app/TavrinApp.h"
#include "session/TavrinDoc.h"
#include "tests/fixtures/MemoryCredentialStore.h"
#include "tests/fixtures/WhenModal.h"
#include "tests/support/FakeHost.h"
#include "views/ChildFrame.h"
#include "views/SendView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Fills a field the way a player does, through key events. The target is passed in rather than
// looked up, so callers choose between a found widget and whatever holds the focus.
void TypeInto(QWidget* pField, const QString& strText)
{
    // Ctrl+A selects the text already in the field, so the first typed character replaces it.
    // Without this a default value would stay in front of the new one.
    QTest::keyClick(pField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pField, strText);
}

// Matches the raw action text, mnemonic ampersand included, so the caller must ask for "&Close"
// and not "Close". Gives nullptr when nothing matches, which the caller has to check before taking
// the action's geometry.
QAction* MenuItem(QMenu* pMenu, const QString& strText)
{
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->text() == strText)
            return pAction;
    }
    return nullptr;
}

} // namespace

class TestPlayerFlow : public QObject
{
    Q_OBJECT

private slots:
    void newSessionPlayDisconnectCloseSave()
    {
        QTemporaryDir dir;
        // The XDG variables must be set before InitInstance runs, so that paths derived from them
        // fall inside the temporary folder and not in the user's own settings.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
        MemoryCredentialStore store;
        FakeHost host;
        CTavrinApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame* pFrame = app.GetMainWnd();
        QApplication::setActiveWindow(pFrame);
        QVERIFY(QTest::qWaitForWindowActive(pFrame));

        // File > New (Ctrl+N) opens the dialog; fill it in as a player would.
        bool bDialogDone = false;
        // The handler is armed before Ctrl+N is sent: the key click does not return until the
        // modal dialog has closed, so nothing after it could fill in the dialog.
        WhenModal<QDialog>([&](QDialog* pDialog) {
            QWidget* pName = QApplication::focusWidget();
            QCOMPARE(pName->objectName(), QStringLiteral("IDC_NAME"));
            TypeInto(pName, QStringLiteral("Keep"));
            // The values follow the tab order after the name: host, port, persona, password,
            // connect string. One more Tab then reaches the control that Space toggles.
            const QStringList values = {QStringLiteral("127.0.0.1"), QString::number(host.port()),
                                        QStringLiteral("Bob"), QStringLiteral("pw"),
                                        QStringLiteral("connect %persona %password")};
            for (const QString& strValue : values) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                TypeInto(QApplication::focusWidget(), strValue);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(pDialog, Qt::Key_Return);
            // A failed QCOMPARE in the lambda leaves the lambda, not the test, so this flag is
            // what tells the test body that the handler ran to its end.
            bDialogDone = true;
        });
        QTest::keyClick(pFrame, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(bDialogDone);
        QVERIFY(host.waitForReceived("connect Bob pw\n"));
        CChildFrame* pChild = pFrame->GetActiveFrame();
        QVERIFY(pChild);
        QCOMPARE(pChild->windowTitle(), QStringLiteral("Keep"));

        // With no window manager offscreen, activation is handed back by hand.
        QApplication::setActiveWindow(pFrame);
        // A command, typed where the focus already is.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pChild->GetSendView()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("look"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The expected text holds everything received since the connection was made, login line
        // first, not just the latest command.
        QVERIFY(host.waitForReceived("connect Bob pw\nlook\n"));

        // Ctrl+Enter disconnects.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(host.waitForClientDisconnected());
        QVERIFY(!pFrame->GetActiveDocument()->IsConnected());

        // File > Close with the mouse; Yes to the save prompt; a name in the dialog.
        const QString strPath = dir.filePath("Keep.mud");
        bool bSaved = false;
        // The handlers are nested because clicking Yes opens the file dialog. Its handler has to
        // be waiting before that click, just as this one is armed before the menu is used.
        WhenModal<QMessageBox>([&](QMessageBox* pBox) {
            WhenModal<QFileDialog>([&](QFileDialog* pFiles) {
                auto* pName = pFiles->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* pButtons = pFiles->findChild<QDialogButtonBox*>();
                QVERIFY(pName && pButtons);
                TypeInto(pName, strPath);
                // A completion list may be open over the dialog: Escape closes it first.
                if (QWidget* pPopup = QApplication::activePopupWidget())
                    QTest::keyClick(pPopup, Qt::Key_Escape);
                QPushButton* pAccept = pButtons->button(QDialogButtonBox::Save);
                QVERIFY(pAccept && pAccept->isEnabled());
                QTest::mouseClick(pAccept, Qt::LeftButton);
                bSaved = true;
            });
            QTest::mouseClick(pBox->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QMenuBar* pBar = pFrame->menuBar();
        QAction* pFile = pBar->actions().first();
        QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->actionGeometry(pFile).center());
        QMenu* pMenu = pFile->menu();
        QTRY_VERIFY(pMenu->isVisible());
        QAction* pClose = MenuItem(pMenu, QStringLiteral("&Close"));
        QVERIFY(pClose);
        QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pClose).center());
        QTRY_VERIFY(bSaved);
        QTRY_VERIFY(!pFrame->GetMdiArea()->activeSubWindow());

        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 04 and 09 are the byte lengths of the two strings. The literal is split because a hex
        // escape would take the digits of the address as its own.
        QVERIFY(bytes.startsWith("\x04Keep\x09" "127.0.0.1"));
        // 1A is 26, the length of the connect string, which directly follows the password field. A
        // stored password would therefore show up as "pw" and then 1A.
        QVERIFY(!bytes.contains("pw\x1a"));
        QCOMPARE(store.m_secrets.value(QStringLiteral("Bob@127.0.0.1:%1").arg(host.port())), QStringLiteral("pw"));
    }
};

QTEST_MAIN(TestPlayerFlow)
#include "tst_playerflow.moc"
