#pragma once

#include "framework/CommandTarget.h"
#include "framework/View.h"

#include <QPlainTextEdit>

class CTavrinDoc;
class CommandHistory;
class HistorySearch;
class QKeyEvent;
class QLineEdit;

// The input pane: the user types a command here and Enter sends it. The
// text then stays, all selected, so that typing replaces it and Enter alone
// sends it again. The pane never wraps: a long line scrolls sideways.
//
// Up on the first line and Down on the last go through the session's
// command history (what was typed before is kept and comes back past the
// newest line); Ctrl+R searches it.
//
// While the host echoes for us (a password prompt) the pane is masked: a
// password field takes its place, shows bullets, keeps nothing after Enter
// and gives nothing to the clipboard or to accessibility.
class CSendView : public QPlainTextEdit, public View, public CommandTarget
{
    Q_OBJECT

public:
    explicit CSendView(QWidget* pParent = nullptr);

    CTavrinDoc* GetDocument() const;
    // Handles a key typed in either pane: a single Enter sends the text, any
    // other key is taken as if typed here.
    void ProcessChar(QKeyEvent* pEvent);
    // The whole text, lines joined by CR LF.
    QString GetWindowText() const;

    bool IsMasked() const { return m_bMasked; }
    // The field that takes typed input while the pane is masked.
    QLineEdit* GetMaskedEdit() const { return m_pMaskedEdit; }
    bool IsSearching() const;

    // Undo, Cut, Copy, Paste and Print.
    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;
    void OnInitialUpdate() override;

    // The frame decides the pane's height (one line); it asks for no minimum.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void OnChar(QKeyEvent* pEvent);
    // Keys the pane handles itself in either state; true when taken.
    bool HandlePaneKey(QKeyEvent* pEvent);
    void SendInput();
    void SetMasked(bool bMasked);
    CommandHistory* GetHistory() const;
    bool RecallOlder();
    bool RecallNewer();
    void ShowRecalled(const QString& strText);

    QLineEdit* m_pMaskedEdit = nullptr;
    bool m_bMasked = false;
    HistorySearch* m_pSearch = nullptr;
    // The history line on show while browsing with Up and Down, or -1.
    qsizetype m_nHistoryPos = -1;
    // What was in the pane when browsing began.
    QString m_strDraft;
    bool m_bRecalling = false;
};
