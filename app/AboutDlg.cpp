#include "app/AboutDlg.h"

#include "ui_AboutDlg.h"

// The icon lives in a static library's resources, which the linker keeps only
// when something refers to them.
static void InitIconResources()
{
    static const bool bDone = [] {
        Q_INIT_RESOURCE(tavrin);
        return true;
    }();
    Q_UNUSED(bDone);
}

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::CAboutDlg>())
{
    InitIconResources();
    m_ui->setupUi(this);
}

CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAboutDlg::Show(QWidget* pParent)
{
    CAboutDlg dlg(pParent);
    dlg.DoModal();
}
