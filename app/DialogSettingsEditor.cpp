/*
 * Lends a definition's settings to a modal dialog and takes them back only if the user confirms.
 */
#include "app/DialogSettingsEditor.h"

#include "dialogs/MudDefinitionDlg.h"

DialogSettingsEditor::DialogSettingsEditor(QWidget* pOwner)
    : m_pOwner(pOwner)
{
}

bool DialogSettingsEditor::Edit(MudSettings& settings)
{
    CMudDefinitionDlg dlg(m_pOwner);
    // Each field is copied twice, in here and back out below. A new setting needs both lines:
    // without this one, OK would overwrite the stored value with the dialog's initial one.
    dlg.m_strName = settings.strName;
    dlg.m_strHostName = settings.strHostName;
    dlg.m_nPort = settings.nPort;
    dlg.m_strPersona = settings.strPersona;
    dlg.m_strPassword = settings.strPassword;
    dlg.m_strConnectString = settings.strConnectString;
    dlg.m_bAutoConnect = settings.bAutoConnect;
    dlg.m_bSecure = settings.bSecure;
    dlg.m_strCharset = settings.strCharset;
    // Leaving before the copy back keeps the caller's settings untouched on a cancel.
    if (dlg.DoModal() != CMudDefinitionDlg::IDOK)
        return false;
    settings.strName = dlg.m_strName;
    settings.strHostName = dlg.m_strHostName;
    settings.nPort = dlg.m_nPort;
    settings.strPersona = dlg.m_strPersona;
    settings.strPassword = dlg.m_strPassword;
    settings.strConnectString = dlg.m_strConnectString;
    settings.bAutoConnect = dlg.m_bAutoConnect;
    settings.bSecure = dlg.m_bSecure;
    settings.strCharset = dlg.m_strCharset;
    return true;
}
