#pragma once

#include <QWidget>

class OutputTextView;
class QLabel;
class QLineEdit;

// The find bar above an output pane: typing searches the pane, the count
// shows as "n of m", Enter or F3 goes to the next match and Shift with them
// to the previous one, Escape closes the bar.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(OutputTextView* pView, QWidget* pParent);

    // Shows the bar with its text selected, for typing over.
    void open();
    QLineEdit* edit() const { return m_pEdit; }
    QString countText() const;

signals:
    void closed();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void search();
    void step(bool bForward);
    void showCount();

    OutputTextView* m_pView;
    QLineEdit* m_pEdit;
    QLabel* m_pCount;
};
