#pragma once

#include "framework/CommandTarget.h"
#include "framework/View.h"

#include <QPlainTextEdit>

class CTavrinDoc;
class QKeyEvent;

// The input pane: the user types a command here and Enter sends it. The
// text then stays, all selected, so that typing replaces it and Enter alone
// sends it again. The pane never wraps: a long line scrolls sideways.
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

    // Undo, Cut, Copy, Paste and Print.
    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;

    // The frame decides the pane's height (one line); it asks for no minimum.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnChar(QKeyEvent* pEvent);
};
