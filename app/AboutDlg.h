#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CAboutDlg;
}

// The About box: the program's icon, name and version, and OK.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    enum { IDD = 100 };
    // The results of DoModal.
    enum { IDOK = 1, IDCANCEL = 2 };

    explicit CAboutDlg(QWidget* pParent = nullptr);
    ~CAboutDlg() override;

    int DoModal();
    // Shows the box modally over pParent and discards the answer.
    static void Show(QWidget* pParent);

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};
