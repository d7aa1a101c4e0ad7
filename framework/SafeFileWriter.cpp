/*
 * Writes through a QSaveFile in the order Open, Append, Commit. Each step checks m_bFailed first
 * and reports errors through Fail, which records the cause and cancels the temporary file, so a
 * later Commit cannot replace the target.
 */
#include "framework/SafeFileWriter.h"

#include <QFileInfo>

#include <cerrno>

SafeFileWriter::SafeFileWriter(const QString& strPath, Access access)
    : m_strPath(strPath)
    , m_access(access)
    , m_file(strPath)
{
}

SafeFileWriter::~SafeFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool SafeFileWriter::Open()
{
    if (m_bFailed)
        return false;
    if (QFileInfo(m_strPath).isDir()) {
        m_bFailed = true;
        m_failure = FileFailure::InvalidName;
        return false;
    }
    const bool bNew = !QFileInfo::exists(m_strPath);
    // Cleared before each file operation so that an errno left by an earlier call is not taken for
    // this one's cause.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(errno);
    // The new file is still the temporary one: closed to others before a byte is in it.
    if (bNew && m_access == Access::Private && !m_file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return Fail(errno);
    return true;
}

bool SafeFileWriter::Append(QByteArrayView data)
{
    if (m_bFailed || !m_file.isOpen())
        return false;
    const char* p = data.data();
    qint64 nLeft = data.size();
    while (nLeft > 0) {
        errno = 0;
        const qint64 n = m_file.write(p, nLeft);
        // Zero counts as failure too, or the loop would never end; empty data skips the loop and
        // succeeds.
        if (n <= 0)
            return Fail(errno);
        // A short write is followed by one that says why it stopped.
        p += n;
        nLeft -= n;
    }
    return true;
}

bool SafeFileWriter::Commit()
{
    if (m_bFailed || !m_file.isOpen())
        return false;
    errno = 0;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return Fail(errno);
    errno = 0;
    if (!m_file.commit())
        return Fail(errno);
    return true;
}

QString SafeFileWriter::Message() const
{
    return FileFailureMessage(m_failure, FileOperation::Write, m_strPath);
}

bool SafeFileWriter::Fail(int nErrno)
{
    m_bFailed = true;
    // The file's error is read before cancelWriting, which sets an error of its own.
    m_failure = ClassifyErrno(nErrno, FileOperation::Write)
                    .value_or(ClassifyFileError(m_file.error(), FileOperation::Write, m_strPath));
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}
