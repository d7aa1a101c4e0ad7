#pragma once

#include "framework/CommandTarget.h"
#include "framework/DocFrame.h"

#include <QIcon>

class CSendView;
class CTavrinView;
class QSplitter;

// The window of one session: the output pane above and the input pane, 40
// pixels high (or one line of a larger font), below. Every relayout (a resize) restores the 40 pixels; a
// bar the user dragged keeps its place until then.
class CChildFrame : public DocFrame, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int kSendViewHeight = 40;
    // The input pane's height: 40 pixels, or one line of its font with its
    // frame and margins when that is taller.
    int SendViewHeight() const;

    explicit CChildFrame(Document* pDocument);
    ~CChildFrame() override;

    bool OnCreateClient(Document* pDocument) override;
    void RecalcLayout() override;

    CSendView* GetSendView() const { return m_pSendView; }
    CTavrinView* GetOutputView() const { return m_pOutputView; }
    QSplitter* GetSplitter() const { return m_pSplitter; }
    void OnEditClearWindow();
    // Clear, Split, and the keys that move between the panes.
    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;
    // Window > Split: the bar between the panes follows the mouse or the
    // Up and Down keys until a click or Enter; Escape puts it back.
    void StartSplitTracking();
    bool IsSplitTracking() const { return m_bTracking; }
    // The icon the window shows (in its title bar, and when minimised).
    void SetSessionIcon(const QIcon& icon);
    QIcon m_hIcon;

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    bool TrackSplit(QEvent* pEvent);
    void EndSplitTracking(bool bKeep);
    void MoveBarTo(int nY);
    void ActivateOtherPane();

    QSplitter* m_pSplitter = nullptr;
    bool m_bTracking = false;
    QList<int> m_savedSizes;
    CTavrinView* m_pOutputView = nullptr;
    CSendView* m_pSendView = nullptr;
};
