/*
 * Builds a modal warning about a host's certificate and turns the user's answer into a bool. Ask
 * creates the dialog for one question, and the constructor lays out the reason, the certificate's
 * details and the question as labels. Nothing is remembered here, so acting on a Yes is up to the
 * caller.
 */
#include "app/CertificateTrustDlg.h"

#include "framework/CertificateInfo.h"
#include "framework/StringTable.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel* MakeLabel(const QString& strText, const char* pszName, QWidget* pParent)
{
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    // The subject and issuer are text from the host's certificate. As plain text, markup in them
    // is shown literally, whereas QLabel's default guesses the format from the content.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(true);
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return pLabel;
}

QString DateText(const QDateTime& when)
{
    // Converted to the user's time zone, so the day may differ from the one in UTC: 23:30 UTC
    // reads as 01:30 the next day two hours further east.
    return QLocale().toString(when.toLocalTime(), QLocale::LongFormat);
}

} // namespace

CertificateTrustDlg::CertificateTrustDlg(const CertificateInfo& certificate, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(LoadString(IDR_MAINFRAME));

    auto* pIcon = new QLabel(this);
    const int nIconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(nIconSize));
    pIcon->setAlignment(Qt::AlignTop);

    auto* pText = new QVBoxLayout;
    // Only this opening line depends on bChanged; the rows below are the same in both cases.
    pText->addWidget(MakeLabel(LoadString(certificate.bChanged ? IDS_CERT_CHANGED : IDS_CERT_NOT_VERIFIED),
                               "intro", this));
    pText->addWidget(MakeLabel(certificate.strReason, "reason", this));

    auto* pDetails = new QFormLayout;
    pDetails->addRow(LoadString(IDS_CERT_SUBJECT), MakeLabel(certificate.strSubject, "subject", this));
    pDetails->addRow(LoadString(IDS_CERT_ISSUER), MakeLabel(certificate.strIssuer, "issuer", this));
    pDetails->addRow(LoadString(IDS_CERT_VALID_FROM), MakeLabel(DateText(certificate.validFrom), "validFrom", this));
    pDetails->addRow(LoadString(IDS_CERT_VALID_UNTIL),
                     MakeLabel(DateText(certificate.validUntil), "validUntil", this));
    QLabel* pFingerprint = MakeLabel(certificate.FingerprintText(), "fingerprint", this);
    pFingerprint->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pDetails->addRow(LoadString(IDS_CERT_FINGERPRINT), pFingerprint);
    pText->addLayout(pDetails);
    pText->addWidget(MakeLabel(LoadString(IDS_CERT_TRUST_QUESTION), "question", this));

    auto* pBody = new QHBoxLayout;
    pBody->addWidget(pIcon);
    pBody->addLayout(pText, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Trusting is never what Enter alone does.
    QPushButton* pNo = pButtons->button(QDialogButtonBox::No);
    // Both calls are needed: a focused auto-default button takes Enter in place of the default
    // one, so Yes must not start with the focus.
    pNo->setDefault(true);
    pNo->setFocus();

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pBody);
    pLayout->addWidget(pButtons);
}

bool CertificateTrustDlg::Ask(const CertificateInfo& certificate, QWidget* pParent)
{
    CertificateTrustDlg dlg(certificate, pParent);
    // Escape and the window's close button end in reject, so they count as No.
    return dlg.exec() == QDialog::Accepted;
}
