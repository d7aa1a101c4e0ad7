#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The text of an INI file, kept as its lines so that a change touches only
// the one line it concerns: every other line, comment and section goes back
// out byte for byte.
//
// Grammar, per line (blanks around names and values do not count):
//   [Section]        starts a section
//   ; text  or # text  a comment
//   Key=Value        an entry of the current section
// Anything else is kept and ignored. Values are stored escaped (see Escape),
// so that no character of a value can end its line.
class IniText
{
public:
    IniText() = default;
    explicit IniText(const QByteArray& bytes);

    // The value of the last entry Key in the last section named strSection;
    // a null string when there is none.
    QString Value(const QString& strSection, const QString& strKey) const;
    // Replaces that entry's line, or adds the entry at the end of its section
    // (the section at the end of the text when there is none).
    void SetValue(const QString& strSection, const QString& strKey, const QString& strValue);

    QByteArray Bytes() const;

    // A value as one line's worth of text: backslash, control characters,
    // line and paragraph separators and blanks at either end become escapes
    // (\\, \n, \r, \t, \xHH, \uHHHH). Unescape undoes it; a backslash that
    // starts no escape stands for itself.
    static QString Escape(const QString& strValue);
    static QString Unescape(const QString& strText);

private:
    struct Entry
    {
        qsizetype nLine; // index into m_lines
        QString strSection;
        QString strKey;
        QString strValue; // as written, still escaped
    };
    void Parse();
    // The index of the entry Value and SetValue act on, or -1.
    qsizetype Find(const QString& strSection, const QString& strKey) const;

    QList<QByteArray> m_lines; // each with its own line end, the last one maybe without
    QList<Entry> m_entries;
    // The line after the last line of each section, by name (the last section of that name).
    QHash<QString, qsizetype> m_sectionEnds;
};
