// The About box: its texts, the program's icon and OK as the default button.

#include "app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Builds a fresh About box in each test and looks up its parts by object name, so those names must
// stay as they are in the dialog. The texts and the icon are read without showing it, the layout
// is measured once it is on screen, and the keys are tried while it runs modally.
class TestAboutDlg : public QObject
{
    Q_OBJECT

private slots:
    void showsNameVersionAndIcon()
    {
        CAboutDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("About Tavrin"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("IDC_VERSION"))->text(), QStringLiteral("Tavrin Version 2.0"));
        const QLabel* pIcon = dlg.findChild<QLabel*>(QStringLiteral("IDC_ICON"));
        QCOMPARE(pIcon->pixmap().size(), QSize(32, 32));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    void iconTopLeftButtonTopRight()
    {
        CAboutDlg dlg;
        dlg.show();
        // Positions are reliable only once the window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QWidget* pIcon = dlg.findChild<QLabel*>(QStringLiteral("IDC_ICON"));
        const QWidget* pText = dlg.findChild<QLabel*>(QStringLiteral("IDC_VERSION"));
        const QWidget* pOk = dlg.findChild<QPushButton*>(QStringLiteral("IDOK"));
        QVERIFY(pIcon->geometry().right() < pText->geometry().left());
        QVERIFY(pText->geometry().right() < pOk->geometry().left());
        QVERIFY(pIcon->y() < dlg.height() / 2 && pOk->y() < dlg.height() / 2);
    }

    void enterAndEscapeClose_data()
    {
        QTest::addColumn<int>("nKey");
        QTest::addColumn<int>("nResult");
        QTest::newRow("Enter presses OK") << int(Qt::Key_Return) << int(CAboutDlg::IDOK);
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << int(CAboutDlg::IDCANCEL);
    }
    void enterAndEscapeClose()
    {
        QFETCH(int, nKey);
        QFETCH(int, nResult);
        CAboutDlg dlg;
        // DoModal blocks until the box closes, so the key press is queued beforehand and runs from
        // the dialog's own event loop. Without it the test would hang.
        QTimer::singleShot(0, &dlg, [&dlg, nKey] {
            QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("IDOK"))->isDefault());
            QTest::keyClick(&dlg, Qt::Key(nKey));
        });
        // Return gives IDOK through the default button, Escape gives IDCANCEL.
        QCOMPARE(dlg.DoModal(), nResult);
    }
};

QTEST_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
