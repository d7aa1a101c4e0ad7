#pragma once

#include <QtGlobal>

class Document;
class QObject;

// A view of a document. The document keeps its views in the order they were
// attached and tells each of them about changes through OnUpdate. A view
// detaches itself when it is destroyed.
class View
{
public:
    View() = default;
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Document* GetDocument() const { return m_pDocument; }

    // Called by Document::UpdateAllViews for every view but the sender.
    virtual void OnUpdate(View* pSender, qintptr lHint, QObject* pHint);
    // Called once when the view's frame is first shown.
    virtual void OnInitialUpdate();

private:
    friend class Document;
    Document* m_pDocument = nullptr;
};
