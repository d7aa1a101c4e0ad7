/*
 * Turns low-level file errors into a FileFailure and that into the text shown to the user. Two
 * classifiers feed the same enum: one starts from Qt's error code and looks at the file system
 * when an open failed, the other maps errno values. FileFailureMessage then picks a string by
 * cause and by direction, since reading and writing have separate texts for some causes.
 */
#include "framework/FileMessages.h"

#include "framework/DisplayText.h"
#include "framework/StringTable.h"

#include <QFileInfo>

#include <cerrno>

namespace {

FileFailure ClassifyOpenError(FileOperation operation, const QString& strPath)
{
    const QFileInfo info(strPath);
    if (operation == FileOperation::Read) {
        if (!info.exists())
            return FileFailure::NotFound;
        if (!info.isReadable())
            return FileFailure::AccessDenied;
        return FileFailure::IoError;
    }
    // For writing, the tests go from the folder to the file: a missing folder is a bad path, an
    // existing folder of that name is a bad name, and only then do permissions count. What passes
    // them all is put down to the name.
    const QFileInfo folder(info.absolutePath());
    if (strPath.isEmpty() || !folder.isDir())
        return FileFailure::NotFound;
    if (info.isDir())
        return FileFailure::InvalidName;
    if ((info.exists() && !info.isWritable()) || !folder.isWritable())
        return FileFailure::AccessDenied;
    return FileFailure::InvalidName;
}

} // namespace

FileFailure ClassifyFileError(QFileDevice::FileError error, FileOperation operation, const QString& strPath)
{
    switch (error) {
    case QFileDevice::OpenError:
        return ClassifyOpenError(operation, strPath);
    case QFileDevice::PermissionsError:
        return FileFailure::AccessDenied;
    case QFileDevice::ResourceError:
        // Qt reports a full disk (ENOSPC) as a resource error.
        return operation == FileOperation::Write ? FileFailure::DiskFull : FileFailure::IoError;
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
    case QFileDevice::RenameError:
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
        return FileFailure::IoError;
    default:
        return FileFailure::Generic;
    }
}

// ReadDocumentFile turns an empty result into IoError, so an errno left out here still gives the
// user a message.
std::optional<FileFailure> ClassifyErrno(int nErrno, FileOperation operation)
{
    switch (nErrno) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return FileFailure::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return operation == FileOperation::Write ? FileFailure::DiskFull : FileFailure::IoError;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileFailure::NotFound;
    // A folder in the file's place means a bad name only when saving; on reading it has no cause
    // of its own.
    case EISDIR:
        return operation == FileOperation::Write ? std::optional(FileFailure::InvalidName) : std::nullopt;
    case EIO:
    case EFBIG:
        return FileFailure::IoError;
    default:
        return std::nullopt;
    }
}

QString FileFailureMessage(FileFailure failure, FileOperation operation, const QString& strPath)
{
    const bool bRead = operation == FileOperation::Read;
    // The general text for the direction stands unless a case below replaces it; Generic keeps it.
    int nID = bRead ? IDP_FAILED_TO_OPEN_DOC : IDP_FAILED_TO_SAVE_DOC;
    switch (failure) {
    case FileFailure::InvalidFormat: nID = IDP_INVALID_FORMAT; break;
    case FileFailure::NotFound: nID = IDP_INVALID_PATH; break;
    case FileFailure::AccessDenied: nID = bRead ? IDP_ACCESS_READ : IDP_ACCESS_WRITE; break;
    case FileFailure::DiskFull: nID = IDP_DISK_FULL; break;
    case FileFailure::IoError: nID = bRead ? IDP_IO_ERROR_READ : IDP_IO_ERROR_WRITE; break;
    case FileFailure::InvalidName: nID = IDP_INVALID_FILENAME; break;
    case FileFailure::Generic: break;
    }
    QString strText = LoadString(nID);
    // Tested first because arg warns when the text has no place marker.
    if (strText.contains(QLatin1String("%1")))
        strText = strText.arg(DisplayText::Safe(QFileInfo(strPath).fileName()));
    return strText;
}
