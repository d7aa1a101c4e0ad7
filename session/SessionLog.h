#pragma once

#include "session/TextStyle.h"

#include <QDateTime>
#include <QFile>
#include <QString>

// A log of what a session shows, appended to a file as it is shown. A name
// ending in .html or .htm gives an HTML log with the colours and styles of
// the text, drawn on a white page; any other name a text log in UTF-8 with
// the platform's line ends. Each block is written whole as it comes and goes
// to the system at once (the file is unbuffered), so a crash loses nothing
// already shown; every write is checked, and the first failure closes the
// log and keeps its message.
//
// An HTML log stays a valid document at every block: it starts with the
// head (whose end tags, like those of body and html, HTML lets a document
// leave out), and every block is an element closed within itself, so later
// sessions append to it the same way.
class SessionLog
{
public:
    enum class Format { Text, Html };
    static Format FormatOf(const QString& strPath);
    // The file name of a log of the definition strName on date: the name
    // (with what no file name may hold, and what could show it reordered,
    // replaced; cut to fit the system's length) and the date.
    static QString FileNameFor(const QString& strName, const QDate& date, Format format);

    // Opens strPath for appending (creating it if need be) and writes a line
    // saying that logging started at start. False on failure, with Message().
    bool Open(const QString& strPath, const QDateTime& start);
    // Logs text (line breaks CR LF) with its style runs. False when the write
    // failed: the log is then closed.
    bool Write(const QString& strText, const StyleRuns& runs);
    void Close();

    bool IsOpen() const { return m_file.isOpen(); }
    QString GetPath() const { return m_strPath; }
    // Why the last Open or Write failed, naming the file.
    QString Message() const { return m_strMessage; }

private:
    bool Append(const QByteArray& bytes);
    bool Fail(int nErrno);
    QByteArray Prologue() const;
    QByteArray TextBlock(const QString& strText) const;
    QByteArray HtmlBlock(const QString& strText, const StyleRuns& runs) const;

    QFile m_file;
    QString m_strPath;
    Format m_format = Format::Text;
    QString m_strMessage;
};
