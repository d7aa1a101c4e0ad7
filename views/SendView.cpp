#include "views/SendView.h"

#include "framework/CmdUI.h"
#include "framework/Printing.h"
#include "framework/SecretWipe.h"
#include "res/CommandIds.h"
#include "session/TavrinDoc.h"
#include "views/ChildFrame.h"
#include "views/HistorySearch.h"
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
bool IsPlainKey(const QKeyEvent* pEvent, int nKey)
{
    return pEvent->key() == nKey && (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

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

    m_pSearch = new HistorySearch(this);
    // Editing ends browsing: the next Up keeps the edited text as the draft.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bRecalling)
            m_nHistoryPos = -1;
    });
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

void CSendView::focusOutEvent(QFocusEvent* pEvent)
{
    if (m_pSearch->IsActive())
        m_pSearch->Accept();
    QPlainTextEdit::focusOutEvent(pEvent);
}

bool CSendView::IsSearching() const
{
    return m_pSearch->IsActive();
}

void CSendView::SetMasked(bool bMasked)
{
    if (m_bMasked == bMasked)
        return;
    m_bMasked = bMasked;
    if (m_pSearch->IsActive())
        m_pSearch->Cancel();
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
    if (m_pSearch->IsActive()) {
        if (m_pSearch->HandleKey(pEvent))
            return;
        // Any other key takes the line found, as it stands, and goes on.
        m_pSearch->Accept();
    }
    if (HandlePaneKey(pEvent))
        return;
    if (pEvent->key() == Qt::Key_R && (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        m_pSearch->Start(GetHistory());
        pEvent->accept();
        return;
    }
    const QTextCursor cursor = textCursor();
    if ((IsPlainKey(pEvent, Qt::Key_Up) && cursor.blockNumber() == 0 && RecallOlder())
        || (IsPlainKey(pEvent, Qt::Key_Down) && cursor.blockNumber() == blockCount() - 1 && RecallNewer())) {
        pEvent->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(pEvent);
}

CommandHistory* CSendView::GetHistory() const
{
    CTavrinDoc* pDoc = GetDocument();
    return pDoc ? &pDoc->GetHistory() : nullptr;
}

bool CSendView::RecallOlder()
{
    CommandHistory* pHistory = GetHistory();
    if (!pHistory || pHistory->GetCount() == 0)
        return false;
    if (m_nHistoryPos < 0 || m_nHistoryPos >= pHistory->GetCount()) {
        m_strDraft = toPlainText();
        m_nHistoryPos = pHistory->GetCount();
    }
    if (m_nHistoryPos > 0)
        ShowRecalled(pHistory->GetLines().at(--m_nHistoryPos));
    return true;
}

bool CSendView::RecallNewer()
{
    CommandHistory* pHistory = GetHistory();
    if (!pHistory || m_nHistoryPos < 0)
        return false;
    if (m_nHistoryPos + 1 < pHistory->GetCount()) {
        ShowRecalled(pHistory->GetLines().at(++m_nHistoryPos));
    } else {
        ShowRecalled(m_strDraft);
        m_nHistoryPos = -1;
    }
    return true;
}

void CSendView::ShowRecalled(const QString& strText)
{
    // Through the cursor, so that Undo can take the recall back.
    m_bRecalling = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString(strText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    setTextCursor(cursor);
    ensureCursorVisible();
    m_bRecalling = false;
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
    CTavrinView::FollowEndFor(this);
    CTavrinDoc* pDoc = GetDocument();
    if (m_bMasked) {
        QString strLine = m_pMaskedEdit->text();
        // Setting the text also forgets the field's undo history.
        m_pMaskedEdit->setText(QString());
        if (pDoc)
            pDoc->SendCommand(strLine, false);
        WipeSecret(strLine);
        return;
    }
    const QString strLine = GetWindowText();
    if (pDoc)
        pDoc->SendCommand(strLine, PaneEnvironment::Current()->GetEchoCommands());
    selectAll();
    ensureCursorVisible();
    // The line sent stands in the pane as the newest of the history: Up
    // goes on to the one before it, Down past it to an empty pane.
    m_strDraft.clear();
    CommandHistory* pHistory = GetHistory();
    m_nHistoryPos = pHistory && !strLine.isEmpty() && pHistory->GetLines().value(pHistory->GetCount() - 1) == strLine
                      ? pHistory->GetCount() - 1
                      : -1;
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
