/*
 * Keeps typed lines in memory and mirrors them to a JSON file. Add marks the list dirty and starts
 * a one-shot timer; the timer, a change of path and the destructor all end in Flush, which writes
 * the whole list anew. SetFilePath then either loads the new file or carries the lines over to it.
 */
#include "session/CommandHistory.h"

#include "framework/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

// A history file this large was not written by us; it is left alone.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kSaveDelayMs = 1000;
const QString kFormat = QStringLiteral("tavrin-history");

} // namespace

CommandHistory::CommandHistory(QObject* pParent)
    : QObject(pParent)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CommandHistory::Flush);
}

CommandHistory::~CommandHistory()
{
    Flush();
}

QString CommandHistory::FileForKey(const QString& strKey)
{
    // Hex digits make a valid file name whatever characters the key holds.
    const QByteArray hash = QCryptographicHash::hash(strKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/history/")
         + QString::fromLatin1(hash) + QStringLiteral(".json");
}

void CommandHistory::SetFilePath(const QString& strPath)
{
    if (strPath == m_strPath)
        return;
    // Flush writes to m_strPath, so it must run before the path changes.
    Flush();
    m_strPath = strPath;
    // A definition whose key changed takes its lines along to a file not
    // made yet; a file that is there is the history of that key.
    if (!QFileInfo::exists(m_strPath) && !QFileInfo(m_strPath).isSymLink()) {
        m_bDirty = !m_strPath.isEmpty() && !m_lines.isEmpty();
        if (m_bDirty)
            m_saveTimer.start();
        return;
    }
    // Load leaves m_lines alone when it gives up, so without this the old key's lines would stay
    // in the new history.
    m_lines.clear();
    Load();
    emit changed();
}

void CommandHistory::SetMaxLines(int nMaxLines)
{
    m_nMaxLines = qMax(0, nMaxLines);
    Trim();
}

void CommandHistory::Add(const QString& strLine)
{
    // Only the newest line counts as a repeat: a, b, a keeps all three.
    if (strLine.isEmpty() || m_nMaxLines == 0 || (!m_lines.isEmpty() && m_lines.constLast() == strLine))
        return;
    m_lines.append(strLine);
    Trim();
    m_bDirty = true;
    // A running timer is not restarted, so steady typing cannot put off the write: lines added at
    // 0 and 900 ms are both saved at about 1000 ms.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
    emit changed();
}

qsizetype CommandHistory::FindBackward(const QString& strText, qsizetype nBefore) const
{
    // nBefore itself is excluded and may exceed the count: with 5 lines, 9 starts at index 4, and
    // 0 gives -1.
    for (qsizetype i = qMin(nBefore, m_lines.size()) - 1; i >= 0; --i) {
        if (m_lines[i].contains(strText, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

void CommandHistory::Trim()
{
    if (m_lines.size() > m_nMaxLines)
        m_lines.remove(0, m_lines.size() - m_nMaxLines);
}

void CommandHistory::Load()
{
    const QFileInfo info(m_strPath);
    if (m_strPath.isEmpty() || !info.isFile() || info.size() > kMaxFileBytes)
        return;
    QFile file(m_strPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxFileBytes));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        return;
    // Gathered apart, so that one entry that is not a string rejects the file as a whole.
    QStringList lines;
    for (const QJsonValue& value : root.value(QStringLiteral("lines")).toArray()) {
        if (!value.isString())
            return;
        lines.append(value.toString());
    }
    m_lines = lines;
    Trim();
}

bool CommandHistory::Flush()
{
    m_saveTimer.stop();
    if (!m_bDirty || m_strPath.isEmpty())
        return true;
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("lines"), QJsonArray::fromStringList(m_lines));
    if (!QDir().mkpath(QFileInfo(m_strPath).absolutePath()))
        return false;
    // What the user typed is for the user alone to read.
    SafeFileWriter writer(m_strPath, SafeFileWriter::Access::Private);
    if (!writer.Write(QJsonDocument(root).toJson(QJsonDocument::Compact)))
        return false;
    // Stays set after a failed write, so that the next Flush tries again.
    m_bDirty = false;
    return true;
}
