#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CommandHistory;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;

// Ctrl+R in the input pane: a search backwards through the command history.
// Typing extends the search text and shows the newest line that holds it,
// Ctrl+R again an older one, Backspace shortens the search; Escape puts the
// pane's text back as it was before the search. A small label in the pane
// shows what is searched for.
class HistorySearch : public QObject
{
    Q_OBJECT

public:
    explicit HistorySearch(QPlainTextEdit* pEdit);

    bool IsActive() const { return m_bActive; }
    void Start(const CommandHistory* pHistory);
    // A key while the search is on: true when the search took it. Other
    // keys (Enter among them) are the caller's, who ends the search first.
    bool HandleKey(QKeyEvent* pEvent);
    // Ends the search, leaving the line found in the pane.
    void Accept();
    // Ends the search, with the pane's text as it was before.
    void Cancel();

private:
    void Find(qsizetype nBefore);
    void SetText(const QString& strText);
    void ShowLabel();

    QPlainTextEdit* m_pEdit;
    QLabel* m_pLabel;
    QPointer<const CommandHistory> m_pHistory;
    QString m_strSaved;
    QString m_strQuery;
    qsizetype m_nMatch = -1;
    bool m_bFailing = false;
    bool m_bActive = false;
};
