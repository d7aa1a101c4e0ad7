/*
 * Puts questions to the user in modal dialogs and turns the user's choice into a plain return
 * value. A message becomes a QMessageBox whose result is mapped to an Answer, while the file
 * questions return a path, empty when the dialog is cancelled. The log dialog is built here; the
 * other two questions are passed on to their own dialogs, with the same owner window.
 */
#include "app/MessageBoxPrompter.h"

#include "app/CertificateTrustDlg.h"
#include "app/MudFileDialog.h"
#include "framework/StringTable.h"

#include <QFileDialog>
#include <QMessageBox>

MessageBoxPrompter::MessageBoxPrompter(QWidget* pOwner)
    : m_pOwner(pOwner)
{
}

Prompter::Answer MessageBoxPrompter::MessageBox(const QString& strText, Buttons buttons, Icon icon)
{
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::Warning,
                    LoadString(IDR_MAINFRAME), strText, QMessageBox::NoButton, m_pOwner);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    // A result that is none of these three buttons falls to the default. There a Yes/No caller
    // gets No, so it never has to deal with a Cancel it did not offer.
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString MessageBoxPrompter::AskLogFileName(const QString& strProposed)
{
    QFileDialog dialog(m_pOwner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A log is appended to, never replaced, so an existing file needs no warning.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString strText = LoadString(IDS_LOG_FILTER_TEXT);
    const QString strHtml = LoadString(IDS_LOG_FILTER_HTML);
    // The first filter is the one selected at the start, so the suffix begins as txt and changes
    // only when filterSelected reports another choice.
    dialog.setNameFilters({ strText, strHtml });
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The suffix follows the chosen type while the name has none of its own.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, strHtml](const QString& strFilter) {
        dialog.setDefaultSuffix(strFilter == strHtml ? QStringLiteral("html") : QStringLiteral("txt"));
    });
    dialog.selectFile(strProposed);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString MessageBoxPrompter::AskSaveFileName(const QString& strProposed)
{
    return GetSaveMudFileName(m_pOwner, strProposed);
}

bool MessageBoxPrompter::AskTrustCertificate(const CertificateInfo& certificate)
{
    return CertificateTrustDlg::Ask(certificate, m_pOwner);
}
