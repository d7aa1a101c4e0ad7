#pragma once

#include <QAccessibleWidget>

class OutputTextView;

// What screen readers see of an output pane: read-only multi-line text,
// answered from the pane's line store so that no call copies the whole text
// unless it asks for all of it. Offsets are those of OutputTextView::text().
class OutputTextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit OutputTextViewAccessible(OutputTextView* pView);

    // For QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* pObject);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int nSelection, int* pStart, int* pEnd) const override;
    int selectionCount() const override;
    void addSelection(int nStart, int nEnd) override;
    void removeSelection(int nSelection) override;
    void setSelection(int nSelection, int nStart, int nEnd) override;
    int cursorPosition() const override;
    void setCursorPosition(int nPosition) override;
    QString text(int nStart, int nEnd) const override;
    QString textBeforeOffset(int nOffset, QAccessible::TextBoundaryType boundary, int* pStart,
                             int* pEnd) const override;
    QString textAfterOffset(int nOffset, QAccessible::TextBoundaryType boundary, int* pStart,
                            int* pEnd) const override;
    QString textAtOffset(int nOffset, QAccessible::TextBoundaryType boundary, int* pStart,
                         int* pEnd) const override;
    int characterCount() const override;
    QRect characterRect(int nOffset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int nStart, int nEnd) override;
    QString attributes(int nOffset, int* pStart, int* pEnd) const override;

private:
    OutputTextView* view() const;
    void unitAt(int nOffset, QAccessible::TextBoundaryType boundary, int* pStart, int* pEnd) const;
};
