#include "app/MessageBoxPrompter.h"

#include "app/CertificateTrustDlg.h"
#include "app/MudFileDialog.h"
#include "framework/StringTable.h"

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
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString MessageBoxPrompter::AskSaveFileName(const QString& strProposed)
{
    return GetSaveMudFileName(m_pOwner, strProposed);
}

bool MessageBoxPrompter::AskTrustCertificate(const CertificateInfo& certificate)
{
    return CertificateTrustDlg::Ask(certificate, m_pOwner);
}
