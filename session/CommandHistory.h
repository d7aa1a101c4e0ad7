#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The commands sent on one definition, oldest first, kept in a file of its
// own in the user's data folder. Empty lines and a repeat of the newest
// line are not kept; the oldest lines go beyond the size limit. Changes
// reach the file at most once a second, and at once on Flush. A file that
// is missing, unreadable or not ours gives an empty history, silently; a
// failed write leaves the file as it was.
class CommandHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultMaxLines = 1000;

    explicit CommandHistory(QObject* pParent = nullptr);
    // Writes what is still pending.
    ~CommandHistory() override;

    // The file of the definition with this credential key: named after a
    // hash of it, so that a moved definition keeps its history.
    static QString FileForKey(const QString& strKey);

    // Writes what is pending to the old file, then takes the lines of the
    // new one; when there is no new file yet, the lines stay and go to it.
    // An empty path keeps the history in memory only.
    void SetFilePath(const QString& strPath);
    const QString& GetFilePath() const { return m_strPath; }
    void SetMaxLines(int nMaxLines);

    void Add(const QString& strLine);
    const QStringList& GetLines() const { return m_lines; }
    qsizetype GetCount() const { return m_lines.size(); }
    // The index of the newest line before nBefore that contains strText
    // (ignoring case), or -1.
    qsizetype FindBackward(const QString& strText, qsizetype nBefore) const;

    // Writes pending changes now; false when the write failed.
    bool Flush();

signals:
    void changed();

private:
    void Load();
    void Trim();

    QString m_strPath;
    QStringList m_lines;
    int m_nMaxLines = kDefaultMaxLines;
    bool m_bDirty = false;
    QTimer m_saveTimer;
};
