#pragma once

#include <QString>
#include <optional>

// What an update handler says about one command: enabled, checked, text.
// The command router reads it back and applies it to the command's action.
class CmdUI
{
public:
    explicit CmdUI(int nID = 0) : m_nID(nID) {}

    void Enable(bool bOn = true) { m_bEnabled = bOn; m_bEnableSet = true; }
    void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
    void SetText(const QString& strText) { m_strText = strText; }
    // For items that come and go, such as the recent files.
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }

    int m_nID;
    bool m_bEnabled = false;
    bool m_bEnableSet = false;
    std::optional<int> m_nCheck;
    std::optional<QString> m_strText;
    std::optional<bool> m_bVisible;
};
