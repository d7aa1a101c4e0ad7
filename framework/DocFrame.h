#pragma once

#include <QMdiSubWindow>

class DocTemplate;
class Document;
class View;

// A frame of one document inside the main window. A subclass builds its panes
// in OnCreateClient and lays them out in RecalcLayout. Closing a document's
// last frame asks the document whether it may close, then closes it;
// closing any other frame closes only that frame.
class DocFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit DocFrame(Document* pDocument);

    Document* GetDocument() const { return m_pDocument; }
    // The view that has (or last had) the focus within this frame.
    View* GetActiveView() const;
    void SetActiveView(View* pView);

    // Builds the frame's client area: the panes, each a view of pDocument.
    virtual bool OnCreateClient(Document* pDocument) = 0;
    // Lays the client area out; called on every resize.
    virtual void RecalcLayout();

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    friend class DocTemplate;
    Document* m_pDocument;
    DocTemplate* m_pTemplate = nullptr;
    View* m_pActiveView = nullptr;
    bool m_bDocumentClosing = false;
    bool m_bClosed = false;
};
