#include "views/SendView.h"

#include "framework/CmdUI.h"
#include "framework/Printing.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "views/PaneEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPrinter>
#include <QMimeData>
#include <QScrollBar>

namespace {

bool IsEnter(const QKeyEvent* pEvent)
{
    return (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        && !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

CSendView::CSendView(QWidget* pParent)
    : QPlainTextEdit(pParent)
{
    setFont(PaneEnvironment::Current()->GetPaneFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabStopDistance(8 * fontMetrics().averageCharWidth());
    setFrameShape(QFrame::Box);
    setUndoRedoEnabled(true);
}

CTavrinDoc* CSendView::GetDocument() const
{
    return static_cast<CTavrinDoc*>(View::GetDocument());
}

QString CSendView::GetWindowText() const
{
    return toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QSize CSendView::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), 40);
}

QSize CSendView::minimumSizeHint() const
{
    return QSize(0, 0);
}

void CSendView::ProcessChar(QKeyEvent* pEvent)
{
    OnChar(pEvent);
}

void CSendView::keyPressEvent(QKeyEvent* pEvent)
{
    OnChar(pEvent);
}

void CSendView::OnChar(QKeyEvent* pEvent)
{
    // Keys reported with a repeat count above one insert a line break instead.
    if (IsEnter(pEvent) && pEvent->count() == 1) {
        if (CTavrinDoc* pDoc = GetDocument())
            pDoc->SendLine(GetWindowText());
        selectAll();
        ensureCursorVisible();
        pEvent->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(pEvent);
}

bool CSendView::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    const bool bSelection = textCursor().hasSelection();
    switch (nID) {
    case ID_EDIT_UNDO:
        if (pCmdUI)
            pCmdUI->Enable(document()->isUndoAvailable());
        else
            undo();
        return true;
    case ID_EDIT_CUT:
        if (pCmdUI)
            pCmdUI->Enable(bSelection);
        else
            cut();
        return true;
    case ID_EDIT_COPY:
        if (pCmdUI)
            pCmdUI->Enable(bSelection);
        else
            copy();
        return true;
    case ID_EDIT_PASTE:
        if (pCmdUI) {
            const QMimeData* pData = QApplication::clipboard()->mimeData();
            pCmdUI->Enable(pData && pData->hasText());
        } else {
            paste();
        }
        return true;
    case ID_FILE_PRINT:
        if (!pCmdUI)
            Printing::Print(this, [this](QPrinter* pPrinter) { print(pPrinter); });
        return true;
    default:
        return false;
    }
}
