#pragma once

#include "framework/FileMessages.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// Replaces a file with new bytes, all or nothing. The bytes go to a temporary
// file beside the old one, unbuffered, so that every write is checked where
// it happens (a buffered write that fails only on the final flush would still
// be renamed over the old file). Only a complete copy, flushed and synced, is
// renamed into place; a failure at any step leaves the old file as it was and
// removes the temporary one. Every file the program writes goes through it:
//
//     SafeFileWriter writer(strPath);
//     if (!writer.Write(bytes))
//         TavrinMessageBox(writer.Message());
//
// or, for a file written in pieces: Open(), Append() for each piece, Commit().
// After the first failure every later step fails too and keeps its cause.
class SafeFileWriter
{
public:
    // Who may read a file the writer creates; a file that is there keeps
    // its own permissions.
    enum class Access { Shared, Private };

    explicit SafeFileWriter(const QString& strPath, Access access = Access::Shared);
    // Discards a file that was not committed.
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool Open();
    bool Append(QByteArrayView data);
    // Renames the new file over the old one.
    bool Commit();
    // Open, Append and Commit in one.
    bool Write(QByteArrayView data) { return Open() && Append(data) && Commit(); }

    bool Failed() const { return m_bFailed; }
    // Why it failed, and the text the user is told.
    FileFailure Failure() const { return m_failure; }
    QString Message() const;

private:
    bool Fail(int nErrno);

    QString m_strPath;
    Access m_access;
    QSaveFile m_file;
    bool m_bFailed = false;
    FileFailure m_failure = FileFailure::Generic;
};
