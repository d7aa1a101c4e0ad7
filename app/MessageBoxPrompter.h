#pragma once

#include "framework/Prompter.h"

class QWidget;

// Asks the user with real message boxes and file dialogs, owned by the main window.
class MessageBoxPrompter final : public Prompter
{
public:
    explicit MessageBoxPrompter(QWidget* pOwner);

    Answer MessageBox(const QString& strText, Buttons buttons, Icon icon) override;
    QString AskSaveFileName(const QString& strProposed) override;
    bool AskTrustCertificate(const CertificateInfo& certificate) override;
    QString AskLogFileName(const QString& strProposed) override;

private:
    QWidget* m_pOwner;
};
