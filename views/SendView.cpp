#include "views/SendView.h"

#include "session/TavrinDoc.h"
#include "views/PaneEnvironment.h"

#include <QKeyEvent>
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
