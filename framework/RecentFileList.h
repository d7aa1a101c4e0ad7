#pragma once

#include <QString>
#include <QStringList>

// The most recently used files, newest first, kept in the profile under
// "Recent File List" as "File1" to "FileN".
class RecentFileList
{
public:
    explicit RecentFileList(int nSize = 4);

    void ReadList();
    void WriteList() const;
    // Puts strPath first, dropping an older entry for the same file and the
    // oldest one beyond the list's size; the list is written at once.
    void Add(const QString& strPath);
    void Remove(int nIndex);

    int GetSize() const { return m_nSize; }
    const QStringList& GetFiles() const { return m_files; }
    // The name shown in the menu: the path with control and bidirectional
    // characters escaped (DisplayText::Safe), then cut to at most nMaxLength
    // characters by leaving out folders in the middle ("/home/.../x.mud");
    // the file's own name is always shown whole.
    static QString DisplayName(const QString& strPath, int nMaxLength = 30);

private:
    int m_nSize;
    QStringList m_files;
};
