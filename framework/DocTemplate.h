#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class DocFrame;
class Document;
class QMdiArea;

// The one document type: makes its documents and their frames, and opens,
// creates and closes them in the main window's MDI area.
class DocTemplate : public QObject
{
    Q_OBJECT

public:
    using DocumentFactory = std::function<Document*()>;
    using FrameFactory = std::function<DocFrame*(Document*)>;

    DocTemplate(QMdiArea* pMdiArea, DocumentFactory makeDocument, FrameFactory makeFrame,
                QObject* pParent = nullptr);

    // Opens strPathName in a new frame, or activates the frame of the
    // document that already shows it (names are compared as canonical
    // paths); a file whose open is still under way is not opened twice. Null when the file cannot be opened:
    // the failure has been reported and nothing is left behind.
    Document* OpenDocumentFile(const QString& strPathName);
    // A new document in a new frame. Null when the document refused to be
    // made (its settings were cancelled, say).
    Document* OpenNewDocument();
    // Another frame on pDocument (Window > New Window).
    DocFrame* OpenNewWindow(Document* pDocument);

    QList<Document*> GetDocuments() const { return m_documents; }
    QList<DocFrame*> GetFrames(const Document* pDocument) const;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    // Asks every document whether it may close (each may save first). False
    // as soon as one says no: then nothing is closed.
    bool SaveAllModified();
    void CloseAllDocuments();

signals:
    // A document was opened from, or saved to, strPathName.
    void documentFileUsed(const QString& strPathName);

private:
    friend class DocFrame;
    // A new document with its first frame, not shown yet; nulls (after
    // telling the user) when the frame cannot be made.
    std::pair<Document*, DocFrame*> CreateDocument();
    DocFrame* CreateNewFrame(Document* pDocument);
    void InitialUpdateFrame(DocFrame* pFrame);
    void AddDocument(Document* pDocument);
    void DiscardDocument(Document* pDocument);
    void UpdateFrameTitles(const Document* pDocument);

    QMdiArea* m_pMdiArea;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    QList<Document*> m_documents;
    // Documents whose OnOpenDocument is running, by file.
    QHash<QString, Document*> m_opening;
};
