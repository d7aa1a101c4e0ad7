#pragma once

#include <QMainWindow>

class CChildFrame;
class CTavrinDoc;
class QMdiArea;

// The main window: the session windows in an MDI area.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    CMainFrame();

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    CChildFrame* GetActiveFrame() const;
    CTavrinDoc* GetActiveDocument() const;

signals:
    // The user asked to close the main window; the application decides.
    void closeRequested(bool* pbAccept);

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QMdiArea* m_pMdiArea;
};
