#pragma once

#include <QString>

// The program's profile: the INI file tavrin.ini in the user's config folder
// ($XDG_CONFIG_HOME, by default ~/.config). Section and key names are kept
// exactly as given ("[Recent File List]"); values are plain text, escaped in
// the file so that none can break its line. Every write reaches the file at
// once, replacing it atomically and changing only the entry's line; a
// symlink is followed to the file it names. A profile that is missing,
// unreadable, not a regular file or over 1 MiB gives the defaults, and one
// that exists in such a state is never written. Failed writes are ignored.
class Profile
{
public:
    static QString FilePath();

    static int GetProfileInt(const QString& strSection, const QString& strEntry, int nDefault);
    static QString GetProfileString(const QString& strSection, const QString& strEntry,
                                    const QString& strDefault = QString());
    // False when the value could not be written (the profile is then as it was).
    static bool WriteProfileInt(const QString& strSection, const QString& strEntry, int nValue);
    static bool WriteProfileString(const QString& strSection, const QString& strEntry,
                                   const QString& strValue);
};
