#include "framework/Document.h"

#include "framework/Archive.h"
#include "framework/CmdUI.h"
#include "framework/FileMessages.h"
#include "framework/Prompter.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "res/CommandIds.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

void ReportFailure(FileFailure failure, FileOperation operation, const QString& strPath)
{
    TavrinMessageBox(FileFailureMessage(failure, operation, strPath));
}

} // namespace

Document::Document(QObject* pParent)
    : QObject(pParent)
{
}

Document::~Document()
{
    for (View* pView : std::as_const(m_views))
        pView->m_pDocument = nullptr;
}

void Document::SetTitle(const QString& strTitle)
{
    m_strTitle = strTitle;
    emit titleChanged(m_strTitle);
}

void Document::SetPathName(const QString& strPathName)
{
    m_strPathName = QFileInfo(strPathName).absoluteFilePath();
    SetTitle(QFileInfo(strPathName).fileName());
    emit pathNameChanged(m_strPathName);
}

void Document::AddView(View* pView)
{
    if (pView->m_pDocument == this)
        return;
    if (pView->m_pDocument)
        pView->m_pDocument->RemoveView(pView);
    m_views.append(pView);
    pView->m_pDocument = this;
}

void Document::RemoveView(View* pView)
{
    if (m_views.removeOne(pView))
        pView->m_pDocument = nullptr;
}

void Document::UpdateAllViews(View* pSender, qintptr lHint, QObject* pHint)
{
    // A view may go away while others are told; work on a copy.
    const QList<View*> views = m_views;
    for (View* pView : views) {
        if (pView != pSender && m_views.contains(pView))
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void Document::Serialize(Archive&)
{
}

bool Document::OnNewDocument()
{
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& strPathName)
{
    QFile file(strPathName);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportFailure(ClassifyFileError(file.error(), FileOperation::Read, strPathName),
                      FileOperation::Read, strPathName);
        return false;
    }
    // A mapped file costs no copy; a file that cannot be mapped (an empty one,
    // or one on a file system without mapping) is read instead.
    QByteArray contents;
    QByteArrayView data;
    const qint64 nSize = file.size();
    if (const uchar* pMapped = nSize > 0 ? file.map(0, nSize) : nullptr) {
        data = QByteArrayView(reinterpret_cast<const char*>(pMapped), nSize);
    } else {
        contents = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            ReportFailure(ClassifyFileError(file.error(), FileOperation::Read, strPathName),
                          FileOperation::Read, strPathName);
            return false;
        }
        data = contents;
    }
    Archive ar(data);
    Serialize(ar);
    if (ar.Failed()) {
        ReportFailure(FileFailure::InvalidFormat, FileOperation::Read, strPathName);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString& strPathName)
{
    Archive ar;
    Serialize(ar);
    if (QFileInfo(strPathName).isDir()) {
        ReportFailure(FileFailure::InvalidName, FileOperation::Write, strPathName);
        return false;
    }
    QSaveFile file(strPathName);
    if (!file.open(QIODevice::WriteOnly)) {
        ReportFailure(ClassifyFileError(file.error(), FileOperation::Write, strPathName),
                      FileOperation::Write, strPathName);
        return false;
    }
    const QByteArray& data = ar.Data();
    errno = 0;
    if (file.write(data) != data.size()) {
        // A short write carries no Qt error of its own; errno tells a full disk.
        const int nErrno = errno;
        FileFailure failure = ClassifyFileError(file.error(), FileOperation::Write, strPathName);
        if (file.error() == QFileDevice::NoError)
            failure = nErrno == ENOSPC ? FileFailure::DiskFull : FileFailure::IoError;
        file.cancelWriting();
        ReportFailure(failure, FileOperation::Write, strPathName);
        return false;
    }
    if (!file.commit()) {
        ReportFailure(ClassifyFileError(file.error(), FileOperation::Write, strPathName),
                      FileOperation::Write, strPathName);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void Document::OnCloseDocument()
{
    emit closing();
    const QList<View*> views = m_views;
    for (View* pView : views)
        RemoveView(pView);
    if (m_bAutoDelete)
        deleteLater();
}

bool Document::SaveModified()
{
    return !IsModified() || AskToSave();
}

bool Document::AskToSave()
{
    switch (TavrinMessageBox(IDP_ASK_TO_SAVE, Prompter::Buttons::YesNoCancel)) {
    case Prompter::Answer::Yes: return DoFileSave();
    case Prompter::Answer::No: return true;
    default: return false;
    }
}

bool Document::DoFileSave()
{
    const QFileInfo info(m_strPathName);
    if (m_strPathName.isEmpty() || !info.exists() || !info.isWritable())
        return DoSave(QString());
    return DoSave(m_strPathName);
}

bool Document::DoSave(QString strPathName)
{
    if (strPathName.isEmpty()) {
        strPathName = Prompter::Current()->AskSaveFileName(ProposedFileName());
        if (strPathName.isEmpty())
            return false;
    }
    if (!OnSaveDocument(strPathName))
        return false;
    SetPathName(strPathName);
    return true;
}

QString Document::ProposedFileName() const
{
    if (!m_strPathName.isEmpty())
        return m_strPathName;
    QString strName = m_strTitle.left(8);
    static const QString strBad = QStringLiteral(" #%;/\\");
    for (qsizetype i = 0; i < strName.size(); ++i) {
        if (strBad.contains(strName[i])) {
            strName.truncate(i);
            break;
        }
    }
    return strName + GetDefaultExtension();
}

QString Document::GetDefaultExtension() const
{
    return QString();
}

bool Document::OnCmdMsg(int nID, CmdUI* pCmdUI)
{
    switch (nID) {
    case ID_FILE_CLOSE:
        if (!pCmdUI && SaveModified())
            OnCloseDocument();
        return true;
    case ID_FILE_SAVE:
        if (!pCmdUI)
            DoFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        if (!pCmdUI)
            DoSave(QString());
        return true;
    default:
        return false;
    }
}
