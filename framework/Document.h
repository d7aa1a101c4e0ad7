#pragma once

#include "framework/CommandTarget.h"

#include <QList>
#include <QObject>
#include <QString>

class Archive;
class View;

// A document: data kept in a file and shown in views. The open, save and
// close steps are virtual so that a document type adds its own around them.
class Document : public QObject, public CommandTarget
{
    Q_OBJECT

public:
    explicit Document(QObject* pParent = nullptr);
    ~Document() override;

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& strTitle);
    const QString& GetPathName() const { return m_strPathName; }
    // Records the file the document belongs to, and titles the document after it.
    virtual void SetPathName(const QString& strPathName);

    // The document's views, in the order they were attached.
    const QList<View*>& GetViews() const { return m_views; }
    void AddView(View* pView);
    void RemoveView(View* pView);
    // Calls OnUpdate of every view but pSender.
    void UpdateAllViews(View* pSender, qintptr lHint = 0, QObject* pHint = nullptr);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
    // Whether OnCloseDocument deletes the document (documents made by the
    // program do; one on the stack does not).
    void SetAutoDelete(bool bAutoDelete) { m_bAutoDelete = bAutoDelete; }

    // Reads or writes the document's data.
    virtual void Serialize(Archive& ar);

    virtual bool OnNewDocument();
    // Reads the file through Serialize; a failure is reported to the user.
    virtual bool OnOpenDocument(const QString& strPathName);
    // Writes the file through Serialize. The old file is replaced only by a
    // complete new one; a failure is reported and leaves the old file whole.
    virtual bool OnSaveDocument(const QString& strPathName);
    // Closes the document's frames, then deletes the document.
    virtual void OnCloseDocument();
    // Asked before the document closes: may it close? May save first.
    virtual bool SaveModified();

    // File > Save: to the document's own file, or as Save As when it has
    // none, or its file is gone or read-only.
    bool DoFileSave();
    // Saves to strPathName, or, when that is empty, asks for a name first.
    bool DoSave(QString strPathName);
    // The name Save As proposes for a document that has no file yet.
    QString ProposedFileName() const;
    // The extension of the document type's files, with its dot.
    virtual QString GetDefaultExtension() const;

    // File > Close, Save and Save As.
    bool OnCmdMsg(int nID, CmdUI* pCmdUI) override;

protected:
    // "Do you want to save your changes?": Yes saves (false if that fails
    // or is cancelled), No lets the document close, Cancel keeps it open.
    bool AskToSave();

signals:
    // The document is closing: its frames close now.
    void closing();
    void titleChanged(const QString& strTitle);
    // The document was saved to or opened from strPathName.
    void pathNameChanged(const QString& strPathName);

private:
    QString m_strTitle;
    QString m_strPathName;
    QList<View*> m_views;
    bool m_bModified = false;
    bool m_bAutoDelete = true;
};
