#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class CMudDefinitionDlg;
}

// The modal dialog in which the user edits the seven settings of one mud
// definition, and through its Advanced button the advanced settings. It knows nothing of documents: the caller fills the members,
// runs DoModal and, after IDOK, copies the members back.
class CMudDefinitionDlg : public QDialog
{
    Q_OBJECT

public:
    enum { IDD = 131 };
    // The results of DoModal.
    enum { IDOK = 1, IDCANCEL = 2 };

    explicit CMudDefinitionDlg(QWidget* pParent = nullptr);
    ~CMudDefinitionDlg() override;

    QString m_strHostName;
    quint32 m_nPort = 0;
    QString m_strName;
    QString m_strConnectString;
    QString m_strPassword;
    QString m_strPersona;
    qint32 m_bAutoConnect = 0;
    // The advanced settings, edited in their own dialog.
    bool m_bSecure = false;
    QString m_strCharset; // empty: automatic

    // Shows the dialog modally; IDOK when OK was pressed and every check
    // passed, IDCANCEL otherwise.
    int DoModal();

    void setVisible(bool bVisible) override;

protected:
    // Moves the members into the controls (bSaveAndValidate false) or the
    // controls into the members, checking each as it goes. Stops at the first
    // field that fails, after telling the user and putting the focus on it.
    virtual bool DoDataExchange(bool bSaveAndValidate);

private:
    void OnInitDialog();
    void OnOK();
    void OnHelp();
    void OnAdvanced();

    bool ExchangeText(bool bSaveAndValidate, QLineEdit* pEdit, QString& strValue, int nMaxBytes = -1);
    bool ExchangePort(bool bSaveAndValidate);
    void ExchangeAutoConnect(bool bSaveAndValidate);
    bool Fail(QLineEdit* pEdit, const QString& strMessage);

    std::unique_ptr<Ui::CMudDefinitionDlg> m_ui;
};
