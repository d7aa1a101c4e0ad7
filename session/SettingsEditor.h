#pragma once

#include <QString>

// The settings of a mud definition, as the user edits them.
struct MudSettings
{
    QString strName;
    QString strHostName;
    quint32 nPort = 0;
    QString strPersona;
    QString strPassword;
    QString strConnectString;
    qint32 bAutoConnect = 0;
    // The advanced settings.
    bool bSecure = false;
    QString strCharset; // empty: automatic
};

// Lets the user edit a definition's settings. The application shows the mud
// definition dialog; tests script the answers. Until one is installed, every
// edit is cancelled.
class SettingsEditor
{
public:
    virtual ~SettingsEditor();
    // True when the user confirmed; settings then hold the new values.
    virtual bool Edit(MudSettings& settings) = 0;

    static SettingsEditor* Current();
    // Installs pEditor (not owned) and returns the one it replaces.
    static SettingsEditor* Install(SettingsEditor* pEditor);
};
