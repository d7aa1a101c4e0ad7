/*
 * Keeps the one process-wide environment that the panes ask for their settings, falling back to
 * built-in defaults while none is installed.
 */
#include "views/PaneEnvironment.h"

namespace {

class DefaultEnvironment final : public PaneEnvironment
{
public:
    bool GetWordWrap() const override { return true; }
    int GetScrollBackLines() const override { return 50 * 1000; }
    QFont GetPaneFont() const override { return DefaultPaneFont(); }
    QIcon GetConnectedIcon() const override { return {}; }
    QIcon GetDisconnectedIcon() const override { return {}; }
};

DefaultEnvironment g_default;
PaneEnvironment* g_pCurrent = nullptr;

} // namespace

PaneEnvironment::~PaneEnvironment() = default;

PaneEnvironment* PaneEnvironment::Current()
{
    return g_pCurrent ? g_pCurrent : &g_default;
}

// Takes no ownership: the caller keeps the object alive while installed. The result may be null;
// passing it back restores the former state, null meaning the defaults.
PaneEnvironment* PaneEnvironment::Install(PaneEnvironment* pEnvironment)
{
    PaneEnvironment* pOld = g_pCurrent;
    g_pCurrent = pEnvironment;
    return pOld;
}

QFont PaneEnvironment::DefaultPaneFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(10);
    return font;
}
