#include "views/SendView.h"

#include "framework/CmdUI.h"
#include "framework/Printing.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"
#include "views/PaneEnvironment.h"
#include "views/TavrinView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QMimeData>
#include <QScrollBar>

namespace {

bool IsEnter(const QKeyEvent* pEvent)
{
    return (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        && !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Page Up/Down and Ctrl+Home/End scroll the output pane, so that reading
// back never needs the focus to leave the input pane.
bool IsOutputScrollKey(const QKeyEvent* pEvent)
{
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
    switch (pEvent->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Home:
    case Qt::Key_End:
        return modifiers == Qt::ControlModifier;
    default:
        return false;
    }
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

    // A real password field, so that bullets, the clipboard, undo and
    // accessibility ("password text", no text exposed) behave as the
    // platform's own password fields do.
    m_pMaskedEdit = new QLineEdit(this);
    m_pMaskedEdit->setEchoMode(QLineEdit::Password);
    m_pMaskedEdit->setFrame(false);
    m_pMaskedEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_pMaskedEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pMaskedEdit->installEventFilter(this);
    m_pMaskedEdit->hide();
}

CTavrinDoc* CSendView::GetDocument() const
{
    return static_cast<CTavrinDoc*>(View::GetDocument());
}

void CSendView::OnInitialUpdate()
{
    // Called again for every new window on the session; connect once.
    if (CTavrinDoc* pDoc = GetDocument()) {
        connect(pDoc, &CTavrinDoc::InputMaskedChanged, this, &CSendView::SetMasked, Qt::UniqueConnection);
        SetMasked(pDoc->IsInputMasked());
    }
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

void CSendView::resizeEvent(QResizeEvent* pEvent)
{
    QPlainTextEdit::resizeEvent(pEvent);
    m_pMaskedEdit->setGeometry(contentsRect());
}

void CSendView::SetMasked(bool bMasked)
{
    if (m_bMasked == bMasked)
        return;
    m_bMasked = bMasked;
    const bool bHadFocus = hasFocus();
    // Either way the pane starts empty, with nothing to undo.
    m_pMaskedEdit->setText(QString());
    setPlainText(QString());
    if (bMasked) {
        m_pMaskedEdit->setGeometry(contentsRect());
        m_pMaskedEdit->show();
        m_pMaskedEdit->raise();
        setFocusProxy(m_pMaskedEdit);
    } else {
        setFocusProxy(nullptr);
        m_pMaskedEdit->hide();
    }
    if (bHadFocus)
        setFocus();
}

void CSendView::ProcessChar(QKeyEvent* pEvent)
{
    if (m_bMasked) {
        // The field's own filter (below) takes Enter and the scroll keys.
        QCoreApplication::sendEvent(m_pMaskedEdit, pEvent);
        return;
    }
    OnChar(pEvent);
}

void CSendView::keyPressEvent(QKeyEvent* pEvent)
{
    OnChar(pEvent);
}

bool CSendView::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == m_pMaskedEdit && pEvent->type() == QEvent::KeyPress)
        return HandlePaneKey(static_cast<QKeyEvent*>(pEvent));
    return QPlainTextEdit::eventFilter(pObject, pEvent);
}

void CSendView::OnChar(QKeyEvent* pEvent)
{
    if (HandlePaneKey(pEvent))
        return;
    QPlainTextEdit::keyPressEvent(pEvent);
}

bool CSendView::HandlePaneKey(QKeyEvent* pEvent)
{
    // Keys reported with a repeat count above one insert a line break instead.
    if (IsEnter(pEvent) && (pEvent->count() == 1 || m_bMasked)) {
        SendInput();
        pEvent->accept();
        return true;
    }
    if (IsOutputScrollKey(pEvent)) {
        CChildFrame* pFrame = nullptr;
        for (QWidget* p = parentWidget(); p && !pFrame; p = p->parentWidget())
            pFrame = qobject_cast<CChildFrame*>(p);
        if (pFrame && pFrame->GetOutputView()) {
            QCoreApplication::sendEvent(pFrame->GetOutputView(), pEvent);
            pEvent->accept();
            return true;
        }
    }
    return false;
}

void CSendView::SendInput()
{
    CTavrinDoc* pDoc = GetDocument();
    if (m_bMasked) {
        const QString strLine = m_pMaskedEdit->text();
        // Setting the text also forgets the field's undo history.
        m_pMaskedEdit->setText(QString());
        if (pDoc)
            pDoc->SendCommand(strLine, false);
        return;
    }
    if (pDoc)
        pDoc->SendCommand(GetWindowText(), PaneEnvironment::Current()->GetEchoCommands());
    selectAll();
    ensureCursorVisible();
}

bool CSendView::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    // Nothing typed while masked may leave the pane: no undo, cut or copy.
    const bool bSelection = !m_bMasked && textCursor().hasSelection();
    switch (nID) {
    case ID_EDIT_UNDO:
        if (pCmdUI)
            pCmdUI->Enable(!m_bMasked && document()->isUndoAvailable());
        else if (!m_bMasked)
            undo();
        return true;
    case ID_EDIT_CUT:
        if (pCmdUI)
            pCmdUI->Enable(bSelection);
        else if (bSelection)
            cut();
        return true;
    case ID_EDIT_COPY:
        if (pCmdUI)
            pCmdUI->Enable(bSelection);
        else if (bSelection)
            copy();
        return true;
    case ID_EDIT_PASTE:
        if (pCmdUI) {
            const QMimeData* pData = QApplication::clipboard()->mimeData();
            pCmdUI->Enable(pData && pData->hasText());
        } else if (m_bMasked) {
            m_pMaskedEdit->paste();
        } else {
            paste();
        }
        return true;
    case ID_FILE_PRINT:
        if (!pCmdUI && !m_bMasked)
            Printing::Print(this, [this](QPrinter* pPrinter) { print(pPrinter); });
        return true;
    default:
        return false;
    }
}
