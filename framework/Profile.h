#pragma once

#include <QString>

// The program's profile: the INI file tavrin.ini in the user's config folder
// ($XDG_CONFIG_HOME, by default ~/.config). Section and key names are kept
// exactly as given ("[Recent File List]"), values are plain text, and every
// write reaches the file at once. A missing or unreadable file gives the
// defaults; failed writes are ignored.
class Profile
{
public:
    static QString FilePath();

    static int GetProfileInt(const QString& strSection, const QString& strEntry, int nDefault);
    static QString GetProfileString(const QString& strSection, const QString& strEntry,
                                    const QString& strDefault = QString());
    static bool WriteProfileInt(const QString& strSection, const QString& strEntry, int nValue);
    static bool WriteProfileString(const QString& strSection, const QString& strEntry,
                                   const QString& strValue);
};
