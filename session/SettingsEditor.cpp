/*
 * Keeps one global editor pointer and falls back to a cancelling editor, so callers of Current
 * never get null.
 */
#include "session/SettingsEditor.h"

namespace {

class CancellingEditor final : public SettingsEditor
{
public:
    bool Edit(MudSettings&) override { return false; }
};

CancellingEditor g_cancelling;
SettingsEditor* g_pCurrent = nullptr;

} // namespace

SettingsEditor::~SettingsEditor() = default;

SettingsEditor* SettingsEditor::Current()
{
    return g_pCurrent ? g_pCurrent : &g_cancelling;
}

SettingsEditor* SettingsEditor::Install(SettingsEditor* pEditor)
{
    // May be null; installing null brings the fallback back.
    SettingsEditor* pOld = g_pCurrent;
    g_pCurrent = pEditor;
    return pOld;
}
