/*
 * Holds the recent files in memory and mirrors them to the profile, one entry per slot. Add and
 * Remove write all slots from memory, so ReadList has to run first or the stored list is
 * overwritten.
 */
#include "framework/RecentFileList.h"

#include "framework/DisplayText.h"
#include "framework/Profile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryName(int nIndex)
{
    return QStringLiteral("File%1").arg(nIndex + 1);
}

} // namespace

RecentFileList::RecentFileList(int nSize)
    : m_nSize(nSize)
{
}

void RecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString strPath = Profile::GetProfileString(kSection, EntryName(i));
        if (!strPath.isEmpty())
            m_files.append(strPath);
    }
}

void RecentFileList::WriteList() const
{
    // Slots past the end of the list get an empty string, which ReadList skips.
    for (int i = 0; i < m_nSize; ++i)
        Profile::WriteProfileString(kSection, EntryName(i), m_files.value(i));
}

void RecentFileList::Add(const QString& strPath)
{
    // Made absolute so that removeAll finds the same file given by a relative path; symlinks are
    // not resolved.
    const QString strAbsolute = QFileInfo(strPath).absoluteFilePath();
    m_files.removeAll(strAbsolute);
    m_files.prepend(strAbsolute);
    while (m_files.size() > m_nSize)
        m_files.removeLast();
    WriteList();
}

void RecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_files.size()) {
        m_files.removeAt(nIndex);
        WriteList();
    }
}

QString RecentFileList::DisplayName(const QString& strPath, int nMaxLength)
{
    // Shortened as shown: escapes count, and a cut never splits one.
    const QString strSafe = DisplayText::Safe(QDir::toNativeSeparators(strPath));
    if (strSafe.size() <= nMaxLength)
        return strSafe;
    const QChar sep = QDir::separator();
    QStringList folders = strSafe.split(sep, Qt::SkipEmptyParts);
    const QString strName = folders.isEmpty() ? strSafe : folders.takeLast();
    const QString strRoot = QString(sep) + folders.value(0) + sep;
    // Keep the first folder and as many of the last folders as fit.
    QString strTail = strName;
    // With a limit of 30, "/home/ann/documents/games/mud/x.mud" (35) takes in "mud" (19) and
    // "games" (25), but "documents" would make 35, which leaves "/home/.../games/mud/x.mud".
    for (qsizetype i = folders.size() - 1; i >= 1; --i) {
        const QString strLonger = folders[i] + sep + strTail;
        if (strRoot.size() + 3 + 1 + strLonger.size() > nMaxLength)
            break;
        strTail = strLonger;
    }
    const QString strShort = strRoot + QStringLiteral("...") + sep + strTail;
    // A long first folder can still push the result over the limit; then the name stands alone,
    // even if it is itself longer.
    return strShort.size() <= nMaxLength ? strShort : strName;
}
