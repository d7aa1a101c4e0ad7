#pragma once

#include "framework/DocFrame.h"

#include <QIcon>

class CSendView;
class CTavrinView;
class QSplitter;

// The window of one session: the output pane above and the input pane, 40
// pixels high, below. Every relayout (a resize) restores the 40 pixels; a
// bar the user dragged keeps its place until then.
class CChildFrame : public DocFrame
{
    Q_OBJECT

public:
    static constexpr int kSendViewHeight = 40;

    explicit CChildFrame(Document* pDocument);

    bool OnCreateClient(Document* pDocument) override;
    void RecalcLayout() override;

    CSendView* GetSendView() const { return m_pSendView; }
    CTavrinView* GetOutputView() const { return m_pOutputView; }
    QSplitter* GetSplitter() const { return m_pSplitter; }
    void OnEditClearWindow();
    // The icon the window shows (in its title bar, and when minimised).
    void SetSessionIcon(const QIcon& icon);
    QIcon m_hIcon;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    QSplitter* m_pSplitter = nullptr;
    CTavrinView* m_pOutputView = nullptr;
    CSendView* m_pSendView = nullptr;
};
