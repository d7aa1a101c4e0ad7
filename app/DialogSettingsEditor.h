#pragma once

#include "session/SettingsEditor.h"

// Edits a definition's settings in the mud definition dialog.
class DialogSettingsEditor final : public SettingsEditor
{
public:
    bool Edit(MudSettings& settings) override;
};
