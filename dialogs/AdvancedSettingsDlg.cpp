#include "dialogs/AdvancedSettingsDlg.h"

#include "ui_AdvancedSettingsDlg.h"

CAdvancedSettingsDlg::CAdvancedSettingsDlg(QWidget* pParent)
    : QDialog(pParent)
    , m_ui(std::make_unique<Ui::CAdvancedSettingsDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->IDOK, &QPushButton::clicked, this, &CAdvancedSettingsDlg::OnOK);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

CAdvancedSettingsDlg::~CAdvancedSettingsDlg() = default;

int CAdvancedSettingsDlg::DoModal()
{
    DoDataExchange(false);
    m_ui->IDC_SECURE->setFocus();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAdvancedSettingsDlg::OnOK()
{
    DoDataExchange(true);
    accept();
}

// The first entry of the list stands for automatic, the empty name. A name
// the list does not hold (from a file of a later version) is offered as it
// is, so that OK keeps it.
void CAdvancedSettingsDlg::DoDataExchange(bool bSaveAndValidate)
{
    QComboBox* pCharset = m_ui->IDC_CHARSET;
    if (bSaveAndValidate) {
        m_bSecure = m_ui->IDC_SECURE->isChecked();
        m_strCharset = pCharset->currentIndex() <= 0 ? QString() : pCharset->currentText();
        return;
    }
    m_ui->IDC_SECURE->setChecked(m_bSecure);
    int nIndex = m_strCharset.isEmpty() ? 0 : pCharset->findText(m_strCharset);
    if (nIndex < 0) {
        pCharset->addItem(m_strCharset);
        nIndex = pCharset->count() - 1;
    }
    pCharset->setCurrentIndex(nIndex);
}
