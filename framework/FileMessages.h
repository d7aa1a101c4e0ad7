#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

// Why reading or writing a document failed, and the text the user is told.
enum class FileFailure {
    InvalidFormat, // the data ends early or has a form that cannot be read
    NotFound,      // no such file, or a bad path
    AccessDenied,
    DiskFull,
    IoError,
    InvalidName,   // the file cannot be created for saving, for another cause
    Generic,
};

enum class FileOperation { Read, Write };

// The failure behind a Qt file error on path. Open errors carry no cause of
// their own here, so the file system is looked at to tell them apart.
FileFailure ClassifyFileError(QFileDevice::FileError error, FileOperation operation, const QString& strPath);

// The failure behind a system error number, when it names a cause the user
// is told apart (a permission, a read-only file system, a full disk, a
// missing path); none for 0 and for causes that carry no message of their own.
std::optional<FileFailure> ClassifyErrno(int nErrno, FileOperation operation);

// The message for a failure; %1 in it becomes the file's name without its path.
QString FileFailureMessage(FileFailure failure, FileOperation operation, const QString& strPath);
