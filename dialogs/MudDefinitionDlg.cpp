#include "dialogs/MudDefinitionDlg.h"

#include "ui_MudDefinitionDlg.h"

#include "dialogs/AdvancedSettingsDlg.h"
#include "framework/Help.h"
#include "framework/Prompter.h"
#include "framework/StringTable.h"

#include <limits>
#include <optional>

namespace {

// Host name, name, password and persona are stored as counted 8-bit strings
// of at most this many bytes.
constexpr int kMaxTextBytes = 255;
constexpr quint32 kMaxPort = 99999;
// 0x20000 plus the dialog's resource number.
constexpr quint32 kHelpContext = 0x20000 + CMudDefinitionDlg::IDD;

bool isBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

bool isDecimalDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Reads the port the way the C runtime's unsigned conversion does, so that
// definitions keep meaning what they always meant: a value too large for 32
// bits saturates, and a minus sign wraps the value around. A result of 0 only
// counts when it was written with a leading 0 digit (so "+0" and "-0" are not
// numbers). No value means the text is not a number at all.
std::optional<quint32> parseUnsigned(const QString& strText)
{
    constexpr quint64 kMax32 = std::numeric_limits<quint32>::max();
    qsizetype i = 0;
    const qsizetype nSize = strText.size();
    while (i < nSize && isBlank(strText[i]))
        ++i;
    const qsizetype nFirst = i;
    const bool bNegative = i < nSize && strText[i] == u'-';
    if (i < nSize && (strText[i] == u'-' || strText[i] == u'+'))
        ++i;
    const qsizetype nDigits = i;
    quint64 nValue = 0;
    for (; i < nSize && isDecimalDigit(strText[i]); ++i) {
        if (nValue <= kMax32)
            nValue = nValue * 10 + quint64(strText[i].unicode() - u'0');
    }
    if (i == nDigits)
        return std::nullopt;
    while (i < nSize && isBlank(strText[i]))
        ++i;
    if (i != nSize)
        return std::nullopt;

    quint32 nResult = nValue > kMax32 ? quint32(kMax32) : quint32(nValue);
    if (bNegative && nValue <= kMax32)
        nResult = 0u - nResult;
    if (nResult == 0 && strText[nFirst] != u'0')
        return std::nullopt;
    return nResult;
}

} // namespace

CMudDefinitionDlg::CMudDefinitionDlg(QWidget* pParent)
    : QDialog(pParent)
    , m_ui(std::make_unique<Ui::CMudDefinitionDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->IDOK, &QPushButton::clicked, this, &CMudDefinitionDlg::OnOK);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->ID_HELP, &QPushButton::clicked, this, &CMudDefinitionDlg::OnHelp);
    connect(m_ui->IDC_ADVANCED, &QPushButton::clicked, this, &CMudDefinitionDlg::OnAdvanced);
}

CMudDefinitionDlg::~CMudDefinitionDlg() = default;

int CMudDefinitionDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Every time the dialog opens it starts from the members, as a freshly made
// dialog window would.
void CMudDefinitionDlg::setVisible(bool bVisible)
{
    if (bVisible && !isVisible())
        OnInitDialog();
    QDialog::setVisible(bVisible);
}

void CMudDefinitionDlg::OnInitDialog()
{
    DoDataExchange(false);
    m_ui->IDC_NAME->setFocus();
    m_ui->IDC_NAME->selectAll();
}

void CMudDefinitionDlg::OnOK()
{
    if (DoDataExchange(true))
        accept();
}

void CMudDefinitionDlg::OnHelp()
{
    RequestHelpTopic(kHelpContext);
}

// The advanced settings reach the members at once; whether they reach the
// definition is for this dialog's OK or Cancel to say.
void CMudDefinitionDlg::OnAdvanced()
{
    CAdvancedSettingsDlg dlg(this);
    dlg.m_bSecure = m_bSecure;
    dlg.m_strCharset = m_strCharset;
    if (dlg.DoModal() != CAdvancedSettingsDlg::IDOK)
        return;
    m_bSecure = dlg.m_bSecure;
    m_strCharset = dlg.m_strCharset;
}

bool CMudDefinitionDlg::DoDataExchange(bool bSaveAndValidate)
{
    const bool bOk = ExchangeText(bSaveAndValidate, m_ui->IDC_HOSTNAME, m_strHostName, kMaxTextBytes)
        && ExchangePort(bSaveAndValidate)
        && ExchangeText(bSaveAndValidate, m_ui->IDC_NAME, m_strName, kMaxTextBytes)
        && ExchangeText(bSaveAndValidate, m_ui->IDC_CONNECT_STRING, m_strConnectString)
        && ExchangeText(bSaveAndValidate, m_ui->IDC_PASSWORD, m_strPassword, kMaxTextBytes)
        && ExchangeText(bSaveAndValidate, m_ui->IDC_PERSONA, m_strPersona, kMaxTextBytes);
    if (bOk)
        ExchangeAutoConnect(bSaveAndValidate);
    return bOk;
}

// Lengths are counted in bytes of the 8-bit encoding, UTF-8, because that is
// what the .mud file stores.
bool CMudDefinitionDlg::ExchangeText(bool bSaveAndValidate, QLineEdit* pEdit, QString& strValue,
                                     int nMaxBytes)
{
    if (!bSaveAndValidate) {
        pEdit->setText(strValue);
        return true;
    }
    strValue = pEdit->text();
    if (nMaxBytes >= 0 && strValue.toUtf8().size() > nMaxBytes)
        return Fail(pEdit, LoadString(IDP_PARSE_STRING_SIZE).arg(nMaxBytes));
    return true;
}

bool CMudDefinitionDlg::ExchangePort(bool bSaveAndValidate)
{
    QLineEdit* pEdit = m_ui->IDC_PORT;
    if (!bSaveAndValidate) {
        pEdit->setText(QString::number(m_nPort));
        return true;
    }
    const std::optional<quint32> nPort = parseUnsigned(pEdit->text());
    if (!nPort)
        return Fail(pEdit, LoadString(IDP_PARSE_UINT));
    m_nPort = *nPort;
    if (m_nPort > kMaxPort)
        return Fail(pEdit, LoadString(IDP_PARSE_INT_RANGE).arg(0).arg(kMaxPort));
    return true;
}

// A stored 2 reads as on, as any nonzero flag does in the document; values
// beyond the check box's states are treated as off.
void CMudDefinitionDlg::ExchangeAutoConnect(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_bAutoConnect = m_ui->IDC_AUTO_CONNECT->isChecked() ? 1 : 0;
        return;
    }
    if (m_bAutoConnect < 0 || m_bAutoConnect > 2)
        m_bAutoConnect = 0;
    m_ui->IDC_AUTO_CONNECT->setChecked(m_bAutoConnect != 0);
}

// The message comes first; the focus then goes back to the field with all of
// its text selected, so that typing replaces it.
bool CMudDefinitionDlg::Fail(QLineEdit* pEdit, const QString& strMessage)
{
    TavrinMessageBox(strMessage);
    pEdit->setFocus();
    pEdit->selectAll();
    return false;
}
