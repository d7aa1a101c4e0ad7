/*
 * Creates documents with their frames, keeps the list of open documents and finds the frames of
 * each. Opening builds the document and frame first, then loads, and only after success places and
 * shows the frame; a failed load deletes both. Signals from the document drive the rest: closing
 * shuts its frames and takes it off the list, and a title change retitles them. The frames
 * themselves are not listed but looked up in the MDI area each time.
 */
#include "framework/DocTemplate.h"

#include "framework/DisplayText.h"
#include "framework/DocFrame.h"
#include "framework/Document.h"
#include "framework/MdiPlacement.h"
#include "framework/Prompter.h"
#include "framework/StringTable.h"
#include "framework/View.h"

#include <QFileInfo>
#include <QMdiArea>

namespace {

// Two names of one file (through a symlink, say) give the same key.
QString SameFileKey(const QString& strPathName)
{
    // canonicalFilePath is empty for a file that does not exist, so the absolute path serves as
    // the key instead.
    const QFileInfo info(strPathName);
    const QString strCanonical = info.canonicalFilePath();
    return strCanonical.isEmpty() ? info.absoluteFilePath() : strCanonical;
}

} // namespace

DocTemplate::DocTemplate(QMdiArea* pMdiArea, DocumentFactory makeDocument, FrameFactory makeFrame,
                         QObject* pParent)
    : QObject(pParent)
    , m_pMdiArea(pMdiArea)
    , m_makeDocument(std::move(makeDocument))
    , m_makeFrame(std::move(makeFrame))
{
}

Document* DocTemplate::OpenDocumentFile(const QString& strPathName)
{
    const QString strAbsolute = QFileInfo(strPathName).absoluteFilePath();
    const QString strSameFile = SameFileKey(strPathName);
    for (Document* pOpen : std::as_const(m_documents)) {
        // A document without a path names no file and cannot match.
        if (!pOpen->GetPathName().isEmpty() && SameFileKey(pOpen->GetPathName()) == strSameFile) {
            if (const QList<DocFrame*> frames = GetFrames(pOpen); !frames.isEmpty())
                m_pMdiArea->setActiveSubWindow(frames.first());
            return pOpen;
        }
    }
    // Asked again while its own open is still under way (from a message box
    // of that open, say): that open shows and activates it when it is done.
    if (Document* pOpening = m_opening.value(strSameFile))
        return pOpening;
    auto [pDocument, pFrame] = CreateDocument();
    if (!pDocument)
        return nullptr;
    // Registered before loading, because OnOpenDocument may run a nested event loop in which the
    // same file is requested again. The path is set only after success, so the search above cannot
    // be relied on to find it yet.
    m_opening.insert(strSameFile, pDocument);
    const bool bOpened = pDocument->OnOpenDocument(strAbsolute);
    m_opening.remove(strSameFile);
    if (!bOpened) {
        // The frame goes before the document, since its panes are views of that document.
        delete pFrame;
        DiscardDocument(pDocument);
        return nullptr;
    }
    pDocument->SetPathName(strAbsolute);
    InitialUpdateFrame(pFrame);
    return pDocument;
}

Document* DocTemplate::OpenNewDocument()
{
    auto [pDocument, pFrame] = CreateDocument();
    if (!pDocument)
        return nullptr;
    if (!pDocument->OnNewDocument()) {
        delete pFrame;
        DiscardDocument(pDocument);
        return nullptr;
    }
    InitialUpdateFrame(pFrame);
    return pDocument;
}

std::pair<Document*, DocFrame*> DocTemplate::CreateDocument()
{
    Document* pDocument = m_makeDocument();
    DocFrame* pFrame = CreateNewFrame(pDocument);
    if (!pFrame) {
        delete pDocument;
        TavrinMessageBox(IDP_FAILED_TO_CREATE_DOC);
        return {nullptr, nullptr};
    }
    // Listed only once the frame exists, so the failure path above has nothing to take back from
    // the list.
    AddDocument(pDocument);
    return {pDocument, pFrame};
}

DocFrame* DocTemplate::OpenNewWindow(Document* pDocument)
{
    DocFrame* pFrame = CreateNewFrame(pDocument);
    if (pFrame)
        InitialUpdateFrame(pFrame);
    return pFrame;
}

QList<DocFrame*> DocTemplate::GetFrames(const Document* pDocument) const
{
    QList<DocFrame*> frames;
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* pFrame = qobject_cast<DocFrame*>(pWindow);
        // A closed frame can stay in the area until its deferred deletion, so the flag leaves it
        // out of counts and titles.
        if (pFrame && pFrame->GetDocument() == pDocument && !pFrame->m_bClosed)
            frames.append(pFrame);
    }
    return frames;
}

bool DocTemplate::SaveAllModified()
{
    // Walks a copy, because asking about one document can close others and change m_documents. The
    // contains test compares pointers only, so a document already gone is skipped without being
    // touched.
    const QList<Document*> documents = m_documents;
    for (Document* pDocument : documents) {
        if (m_documents.contains(pDocument) && !pDocument->SaveModified())
            return false;
    }
    return true;
}

void DocTemplate::CloseAllDocuments()
{
    // A copy again: each closing document removes itself from m_documents through its closing
    // signal.
    const QList<Document*> documents = m_documents;
    for (Document* pDocument : documents) {
        if (m_documents.contains(pDocument))
            pDocument->OnCloseDocument();
    }
}

DocFrame* DocTemplate::CreateNewFrame(Document* pDocument)
{
    DocFrame* pFrame = m_makeFrame(pDocument);
    if (!pFrame)
        return nullptr;
    // Set before the panes are built, so that the frame knows its template during OnCreateClient.
    // If that fails only the frame is deleted; the document stays with the caller.
    pFrame->m_pTemplate = this;
    if (!pFrame->OnCreateClient(pDocument)) {
        delete pFrame;
        return nullptr;
    }
    connect(pDocument, &Document::closing, pFrame, [pFrame] {
        // The flag must be set before close, so that closeEvent neither asks about saving nor
        // closes the document a second time. With pFrame as context, the connection ends when the
        // frame is destroyed.
        pFrame->m_bDocumentClosing = true;
        pFrame->close();
    });
    connect(pDocument, &Document::titleChanged, pFrame, [this, pDocument] { UpdateFrameTitles(pDocument); });
    return pFrame;
}

void DocTemplate::InitialUpdateFrame(DocFrame* pFrame)
{
    // Added to the area first, since both the placement and the frame lookup for titles work on
    // the area's windows.
    m_pMdiArea->addSubWindow(pFrame);
    // A new frame takes most of the area, wholly inside it, as a player would size it.
    MdiPlacement::PlaceNew(m_pMdiArea, pFrame);
    // Goes through all views of the document, so a second window also calls OnInitialUpdate on the
    // views of the first.
    for (View* pView : pFrame->GetDocument()->GetViews())
        pView->OnInitialUpdate();
    UpdateFrameTitles(pFrame->GetDocument());
    pFrame->show();
    m_pMdiArea->setActiveSubWindow(pFrame);
    pFrame->RecalcLayout();
    // Hands the current view back in so that it takes the keyboard focus; with no active view, no
    // focus is moved.
    pFrame->SetActiveView(pFrame->GetActiveView());
}

void DocTemplate::AddDocument(Document* pDocument)
{
    m_documents.append(pDocument);
    // Covers a document deleted without closing. The pointer is only compared here, and removing
    // one that is no longer listed does nothing.
    connect(pDocument, &Document::destroyed, this, [this, pDocument] { m_documents.removeOne(pDocument); });
    connect(pDocument, &Document::closing, this, [this, pDocument] { m_documents.removeOne(pDocument); });
    connect(pDocument, &Document::pathNameChanged, this, &DocTemplate::documentFileUsed);
}

void DocTemplate::DiscardDocument(Document* pDocument)
{
    m_documents.removeOne(pDocument);
    delete pDocument;
}

void DocTemplate::UpdateFrameTitles(const Document* pDocument)
{
    // The name comes from the file: shown escaped and cut, so that no name
    // can break the title or be refused by the window system.
    const QList<DocFrame*> frames = GetFrames(pDocument);
    const QString strName = DisplayText::Safe(pDocument->GetTitle());
    // Numbers follow creation order and are given afresh each time: two frames of a.txt are
    // a.txt:1 and a.txt:2, and when one closes the other becomes plain a.txt.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QString strTitle = frames.size() == 1 ? strName : QStringLiteral("%1:%2").arg(strName).arg(i + 1);
        frames[i]->setWindowTitle(strTitle);
    }
}
