// The application's own dialogs: they open over the window that asks for
// them, and choosing the file of a session log asks no question about
// replacing a file that exists, since logging appends to it.

#include "app/DialogSettingsEditor.h"
#include "app/MessageBoxPrompter.h"
#include "session/SettingsEditor.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestAppDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The mud definition dialog belongs to the main window: it opens
    // centred over it and stays above it, as the other dialogs do.
    void settingsDialogOpensOverItsOwner()
    {
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        QWidget* pParent = nullptr;
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, this, [&] {
            if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                pParent = pDialog->parentWidget();
                pDialog->reject();
            }
        });
        driver.start();
        DialogSettingsEditor editor(&owner);
        MudSettings settings;
        QVERIFY(!editor.Edit(settings));
        QCOMPARE(pParent, &owner);
    }

    void existingFileIsChosenWithoutQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text log") << "Dark Keep 2026-12-18.txt";
        QTest::newRow("HTML log") << "Dark Keep 2026-12-18.html";
    }
    void existingFileIsChosenWithoutQuestion()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(name);
        QFile existing(strPath);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("Logging started 2026-12-17 21:00:00\n");
        existing.close();

        // Accept the dialog as the user would with the existing name; a
        // question that pops up on top of it is noted and answered No, and
        // the dialog is then cancelled.
        QStringList questions;
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, this, [&] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << pBox->text();
                if (QAbstractButton* pNo = pBox->button(QMessageBox::No))
                    pNo->click();
                else
                    pBox->reject();
            } else if (auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                if (!questions.isEmpty()) {
                    pDialog->reject();
                    return;
                }
                auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(pEdit);
                pEdit->setText(strPath);
                // Queued, so that a question it raises runs outside this
                // timer's slot and the timer can answer it.
                QMetaObject::invokeMethod(pEdit, [pEdit] { QTest::keyClick(pEdit, Qt::Key_Return); },
                                          Qt::QueuedConnection);
            }
        });
        driver.start();
        QWidget owner;
        MessageBoxPrompter prompter(&owner);
        const QString strChosen = prompter.AskLogFileName(dir.filePath(QStringLiteral("proposed.txt")));
        driver.stop();

        QVERIFY2(questions.isEmpty(), qPrintable(questions.join(QLatin1Char('\n'))));
        QCOMPARE(strChosen, strPath);
    }
};

QTEST_MAIN(TestAppDialogs)
#include "tst_appdialogs.moc"
