#pragma once

#include "framework/CommandTarget.h"
#include "framework/View.h"
#include "session/OutputPane.h"
#include "views/OutputTextView.h"

class CChildFrame;
class FindBar;
class QMenu;
class CTavrinDoc;
class PaneEnvironment;

// The output pane: shows what the host sends, keeps the newest lines, and is
// read-only. Keys typed here go on to the session's input pane.
class CTavrinView : public OutputTextView, public View, public OutputPane, public CommandTarget
{
    Q_OBJECT

public:
    explicit CTavrinView(QWidget* pParent = nullptr);

    CTavrinDoc* GetDocument() const;
    void AppendText(const QString& strText) override;
    void AppendStyledText(const QString& strText, const StyleRuns& runs) override;
    // View > Colour: every output pane shows colours, or none does.
    static void SetColourForAll(bool bColour);
    // Back to following the end (a line was sent); public for the input pane.
    void FollowEnd() { followEnd(); }
    // The output pane of the session window that holds pPane follows the end.
    static void FollowEndFor(QWidget* pPane);
    void OnUpdate(View* pSender, qintptr lHint, QObject* pHint) override;
    // Copy, Print and Print Preview; Undo, Cut and Paste are offered but
    // disabled, since the pane is read-only.
    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;
    // Edit > Find...: the find bar above the pane; closing it puts the focus
    // back into the input pane.
    void OnEditFind();
    FindBar* GetFindBar() const { return m_pFindBar; }
    // The pane's context menu: Copy, Select All, Find..., Clear Window.
    QMenu* CreateContextMenu();
    void OnInitialUpdate() override;

    PaneEnvironment* const m_pApp;

protected:
    bool handleTypedText(QKeyEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

    void resizeEvent(QResizeEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    CChildFrame* GetParentFrame() const;
    void PlaceFindBar();
    QString PrintTitle() const;

    FindBar* m_pFindBar = nullptr;
    // Tells the session this pane's size in characters, if its window is
    // the active one.
    void ReportWindowSize();
};
