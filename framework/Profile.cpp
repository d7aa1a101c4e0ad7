#include "framework/Profile.h"

#include "framework/IniText.h"
#include "framework/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A profile this large was not written by us; it is left alone.
constexpr qint64 kMaxProfileBytes = 1024 * 1024;

enum class FileState { Missing, Read, Refused };

// Reads the profile, following a symlink, but only when it is a regular file
// of at most kMaxProfileBytes: anything else (a FIFO, a device, a folder, a
// dangling link) is never opened blocking nor read.
FileState ReadProfile(const QString& strPath, QByteArray* pBytes)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(strPath);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        struct stat link {};
        return errno == ENOENT && ::lstat(path.constData(), &link) != 0 ? FileState::Missing : FileState::Refused;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxProfileBytes)
        return FileState::Refused;
    // Checked again on what was opened, in case the name changed hands meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileState::Refused;
    FileState state = FileState::Refused;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxProfileBytes) {
        QByteArray bytes(kMaxProfileBytes + 1, Qt::Uninitialized);
        qsizetype nRead = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + nRead, size_t(bytes.size() - nRead));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    state = FileState::Read;
                break;
            }
            nRead += n;
            if (nRead > kMaxProfileBytes)
                break; // it grew past the limit
        }
        bytes.truncate(nRead);
        *pBytes = bytes;
    }
    ::close(fd);
    return state;
#else
    const QFileInfo info(strPath);
    if (!info.exists())
        return info.isSymLink() ? FileState::Refused : FileState::Missing;
    if (!info.isFile() || info.size() > kMaxProfileBytes)
        return FileState::Refused;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return FileState::Refused;
    *pBytes = file.read(kMaxProfileBytes + 1);
    return file.error() == QFileDevice::NoError && pBytes->size() <= kMaxProfileBytes ? FileState::Read
                                                                                     : FileState::Refused;
#endif
}

QString Value(const QString& strSection, const QString& strEntry)
{
    QByteArray bytes;
    if (ReadProfile(Profile::FilePath(), &bytes) != FileState::Read)
        return QString();
    return IniText(bytes).Value(strSection, strEntry);
}

} // namespace

QString Profile::FilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tavrin.ini"));
}

int Profile::GetProfileInt(const QString& strSection, const QString& strEntry, int nDefault)
{
    bool bOk = false;
    const int nValue = Value(strSection, strEntry).toInt(&bOk);
    return bOk ? nValue : nDefault;
}

QString Profile::GetProfileString(const QString& strSection, const QString& strEntry, const QString& strDefault)
{
    const QString strValue = Value(strSection, strEntry);
    return strValue.isNull() ? strDefault : strValue;
}

bool Profile::WriteProfileInt(const QString& strSection, const QString& strEntry, int nValue)
{
    return WriteProfileString(strSection, strEntry, QString::number(nValue));
}

bool Profile::WriteProfileString(const QString& strSection, const QString& strEntry, const QString& strValue)
{
    const QString strPath = FilePath();
    QByteArray bytes;
    const FileState state = ReadProfile(strPath, &bytes);
    if (state == FileState::Refused)
        return false;
    IniText text(bytes);
    text.SetValue(strSection, strEntry, strValue);
    const QByteArray changed = text.Bytes();
    if (state == FileState::Read && changed == bytes)
        return true;
    if (changed.size() > kMaxProfileBytes)
        return false;
    if (state == FileState::Missing) {
        QDir().mkpath(QFileInfo(strPath).absolutePath());
        return SafeFileWriter(strPath).Write(changed);
    }
    // Through a symlink to the file it names, so that the link stays a link.
    return SafeFileWriter(QFileInfo(strPath).canonicalFilePath()).Write(changed);
}
