/*
 * Moves a document's data between its file and memory, keeps its views attached, and carries out
 * File > Close, Save and Save As. Opening reads the whole file into a byte array, which Serialize
 * then takes apart; saving runs Serialize on an empty Archive and hands the bytes to
 * SafeFileWriter. Both clear the modified flag only on success. A save runs from OnCmdMsg through
 * DoFileSave and DoSave to OnSaveDocument, and false comes back on a cancel or failure, which lets
 * SaveModified stop a close. m_views and the views' m_pDocument mirror each other and must change
 * together.
 */
#include "framework/Document.h"

#include "framework/Archive.h"
#include "framework/CmdUI.h"
#include "framework/FileMessages.h"
#include "framework/Prompter.h"
#include "framework/SafeFileWriter.h"
#include "framework/StringTable.h"
#include "framework/View.h"
#include "res/CommandIds.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ReportFailure(FileFailure failure, FileOperation operation, const QString& strPath)
{
    TavrinMessageBox(FileFailureMessage(failure, operation, strPath));
}

// A document file is small; anything larger is not one.
constexpr qint64 kMaxDocumentBytes = 1024 * 1024;

bool IsDocumentFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_size <= kMaxDocumentBytes;
}

// Reads the whole of a document file. What is not a regular file (a device,
// a FIFO, a folder), or is larger than a document can be, is refused before
// anything is read, and opening never waits: a FIFO with no writer would
// block a plain open for good.
std::optional<FileFailure> ReadDocumentFile(const QString& strPath, QByteArray& data)
{
    const QByteArray path = QFile::encodeName(strPath);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return ClassifyErrno(errno, FileOperation::Read).value_or(FileFailure::IoError);
    if (!IsDocumentFile(info))
        return FileFailure::Generic;
    // O_NONBLOCK covers a FIFO put in place after the stat above; O_NOCTTY keeps a terminal from
    // becoming the process's controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return ClassifyErrno(errno, FileOperation::Read).value_or(FileFailure::IoError);
    // The name may have been pointed elsewhere since it was looked at.
    std::optional<FileFailure> failure;
    if (::fstat(fd, &info) != 0 || !IsDocumentFile(info)) {
        failure = FileFailure::Generic;
    } else {
        // One byte more than the limit shows a file that grew past it.
        data.resize(qsizetype(info.st_size) + 1);
        qsizetype nRead = 0;
        // One read may bring less than was asked, so this goes on to the end of the file or one
        // byte past the limit. A 100-byte file gets room for 101: once 100 are in, the next read
        // returns 0. Had it grown to 300 bytes, the buffer would go to 202, then 404, and at most
        // to 1048577.
        while (nRead < data.size()) {
            const ssize_t n = ::read(fd, data.data() + nRead, size_t(data.size() - nRead));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failure = ClassifyErrno(errno, FileOperation::Read).value_or(FileFailure::IoError);
                break;
            }
            if (n == 0)
                break;
            nRead += n;
            if (nRead == data.size() && nRead <= kMaxDocumentBytes)
                data.resize(qMin<qsizetype>(nRead * 2, kMaxDocumentBytes + 1));
        }
        if (!failure && nRead > kMaxDocumentBytes)
            failure = FileFailure::Generic;
        data.truncate(nRead);
    }
    ::close(fd);
    return failure;
}

} // namespace

Document::Document(QObject* pParent)
    : QObject(pParent)
{
}

// The views are not deleted with the document; their back pointers are cleared so that none is
// left dangling.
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
    // Stored before the title changes, so that a slot on titleChanged already finds the new path
    // in GetPathName.
    m_strPathName = QFileInfo(strPathName).absoluteFilePath();
    SetTitle(QFileInfo(strPathName).fileName());
    emit pathNameChanged(m_strPathName);
}

// A view belongs to one document at a time: attaching it here detaches it from its former
// document, and attaching it twice changes nothing.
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
    // The contains test compares pointers only, so a view removed by an earlier OnUpdate is
    // skipped without being touched. One added meanwhile is not told.
    for (View* pView : views) {
        if (pView != pSender && m_views.contains(pView))
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void Document::Serialize(Archive&)
{
}

// Clears the path directly instead of through SetPathName, so no signal is sent and the title
// stays as it was.
bool Document::OnNewDocument()
{
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& strPathName)
{
    QByteArray data;
    if (const std::optional<FileFailure> failure = ReadDocumentFile(strPathName, data)) {
        ReportFailure(*failure, FileOperation::Read, strPathName);
        return false;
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
    SafeFileWriter writer(strPathName);
    if (!writer.Write(ar.Data())) {
        ReportFailure(writer.Failure(), FileOperation::Write, strPathName);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void Document::OnCloseDocument()
{
    // The signal goes out while the views are still attached. deleteLater waits for the event
    // loop, so the document still exists when control returns to OnCmdMsg.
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

// A file that is gone or read-only leads to the name prompt, where ProposedFileName offers the
// same path again.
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
    // The path is recorded only after the file is written, so a failed Save As leaves the document
    // tied to its former file.
    if (!OnSaveDocument(strPathName))
        return false;
    SetPathName(strPathName);
    return true;
}

QString Document::ProposedFileName() const
{
    if (!m_strPathName.isEmpty())
        return m_strPathName;
    // Up to eight characters of the title, cut at the first one in strBad: "My Notes 1" gives "My
    // Notes", then "My". A title that starts with such a character leaves just the extension.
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

// With a pCmdUI the call only asks about the command, so nothing is carried out. True means the
// command belongs here, even if the user then cancels it.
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
