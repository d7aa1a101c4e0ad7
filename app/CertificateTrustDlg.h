#pragma once

#include <QDialog>

struct CertificateInfo;

// Shows a host's certificate that could not be verified, why, and asks
// whether to trust it for this server: Yes accepts, No (the default) rejects.
class CertificateTrustDlg : public QDialog
{
    Q_OBJECT

public:
    CertificateTrustDlg(const CertificateInfo& certificate, QWidget* pParent = nullptr);

    // True for Yes.
    static bool Ask(const CertificateInfo& certificate, QWidget* pParent);
};
