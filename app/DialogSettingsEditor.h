#pragma once

#include "session/SettingsEditor.h"

class QWidget;

// Edits a definition's settings in the mud definition dialog, which belongs
// to pOwner (the main window).
class DialogSettingsEditor final : public SettingsEditor
{
public:
    explicit DialogSettingsEditor(QWidget* pOwner);
    bool Edit(MudSettings& settings) override;

private:
    QWidget* m_pOwner;
};
