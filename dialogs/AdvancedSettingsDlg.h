#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class CAdvancedSettingsDlg;
}

// The modal dialog behind the mud definition dialog's Advanced button: the
// secure connection flag and the session's character set. Like the mud
// definition dialog, the caller fills the members, runs DoModal and, after
// IDOK, copies the members back.
class CAdvancedSettingsDlg : public QDialog
{
    Q_OBJECT

public:
    enum { IDOK = 1, IDCANCEL = 2 };

    explicit CAdvancedSettingsDlg(QWidget* pParent = nullptr);
    ~CAdvancedSettingsDlg() override;

    bool m_bSecure = false;
    QString m_strCharset; // empty: automatic

    int DoModal();

private:
    void DoDataExchange(bool bSaveAndValidate);
    void OnOK();

    std::unique_ptr<Ui::CAdvancedSettingsDlg> m_ui;
};
