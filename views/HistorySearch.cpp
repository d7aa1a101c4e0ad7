/*
 * Runs an incremental backward search through the command history inside a text edit. Start saves
 * the edit's text, HandleKey turns keys into changes of the query or the match, and Find shows the
 * result or marks the search as failing. Accept and Cancel both end the search; they differ in
 * which text remains. The history is held by a guarded pointer, so it may be destroyed while a
 * search is on, and each use checks for that.
 */
#include "views/HistorySearch.h"

#include "framework/StringTable.h"
#include "session/CommandHistory.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

HistorySearch::HistorySearch(QPlainTextEdit* pEdit)
    : QObject(pEdit)
    , m_pEdit(pEdit)
    , m_pLabel(new QLabel(pEdit))
{
    m_pLabel->setAutoFillBackground(true);
    m_pLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pLabel->setBackgroundRole(QPalette::ToolTipBase);
    m_pLabel->setForegroundRole(QPalette::ToolTipText);
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pLabel->hide();
}

void HistorySearch::Start(const CommandHistory* pHistory)
{
    m_pHistory = pHistory;
    m_strSaved = m_pEdit->toPlainText();
    m_strQuery.clear();
    m_nMatch = -1;
    m_bFailing = false;
    m_bActive = true;
    ShowLabel();
}

bool HistorySearch::HandleKey(QKeyEvent* pEvent)
{
    if (!m_bActive)
        return false;
    // Shift and the keypad flag are ignored, so capitals and keypad digits count as plain typing.
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (pEvent->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        // A modifier on its own is the start of a key, not one.
        return true;
    default:
        break;
    }
    if (pEvent->key() == Qt::Key_R && modifiers == Qt::ControlModifier) {
        if (m_nMatch >= 0)
            Find(m_nMatch);
        else if (!m_strQuery.isEmpty())
            m_bFailing = true;
    } else if (pEvent->key() == Qt::Key_Escape) {
        Cancel();
    } else if (pEvent->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        m_strQuery.chop(1);
        // A shorter query may match a newer line than the one shown, so the search starts again
        // from the newest.
        Find(m_pHistory ? m_pHistory->GetCount() : 0);
    } else if (modifiers == Qt::NoModifier && !pEvent->text().isEmpty() && pEvent->text().at(0).isPrint()) {
        m_strQuery += pEvent->text();
        // The line shown still holds the longer text: look from there.
        Find(m_nMatch >= 0 ? m_nMatch + 1 : (m_pHistory ? m_pHistory->GetCount() : 0));
    } else {
        return false;
    }
    pEvent->accept();
    // Escape has ended the search by now, and its label must stay hidden.
    if (m_bActive)
        ShowLabel();
    return true;
}

void HistorySearch::Find(qsizetype nBefore)
{
    if (m_strQuery.isEmpty()) {
        m_nMatch = -1;
        m_bFailing = false;
        SetText(m_strSaved);
        return;
    }
    const qsizetype nFound = m_pHistory ? m_pHistory->FindBackward(m_strQuery, nBefore) : -1;
    m_bFailing = nFound < 0;
    // A failed search leaves the last match and the pane's text alone, so later keys go on from
    // that line.
    if (m_bFailing)
        return;
    m_nMatch = nFound;
    const QString strLine = m_pHistory->GetLines().at(nFound);
    SetText(strLine);
    // The text searched for stands selected in the line.
    const qsizetype nAt = QString(strLine).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                              .lastIndexOf(m_strQuery, -1, Qt::CaseInsensitive);
    QTextCursor cursor = m_pEdit->textCursor();
    cursor.setPosition(int(nAt));
    cursor.setPosition(int(nAt + m_strQuery.size()), QTextCursor::KeepAnchor);
    m_pEdit->setTextCursor(cursor);
}

void HistorySearch::SetText(const QString& strText)
{
    QTextCursor cursor(m_pEdit->document());
    cursor.select(QTextCursor::Document);
    // Replacing a selection through a cursor keeps the edit's undo history, which setPlainText
    // would clear.
    cursor.insertText(QString(strText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_pEdit->setTextCursor(cursor);
}

void HistorySearch::Accept()
{
    m_bActive = false;
    m_pLabel->hide();
    QTextCursor cursor = m_pEdit->textCursor();
    // Also drops the selection made by Find, so that the next typed character does not replace the
    // found text.
    cursor.movePosition(QTextCursor::End);
    m_pEdit->setTextCursor(cursor);
}

void HistorySearch::Cancel()
{
    m_bActive = false;
    m_pLabel->hide();
    // Unchanged text is not inserted again, which would add an undo step and move the caret.
    if (m_pEdit->toPlainText() != m_strSaved)
        SetText(m_strSaved);
}

void HistorySearch::ShowLabel()
{
    m_pLabel->setText(LoadString(m_bFailing ? IDS_HISTORY_SEARCH_FAILING : IDS_HISTORY_SEARCH).arg(m_strQuery));
    m_pLabel->adjustSize();
    const QRect area = m_pEdit->viewport()->geometry();
    // Right-aligns the label in the viewport. QRect::right() is the last pixel inside, hence the
    // 1: with right 300 and a width of 80 the label covers 221 to 300.
    m_pLabel->move(area.right() - m_pLabel->width() + 1, area.top());
    m_pLabel->show();
    m_pLabel->raise();
}
