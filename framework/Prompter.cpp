/*
 * Sends each question to one process-wide prompter, or to a built-in one that shows nothing while
 * none is installed. TavrinMessageBox picks the icon from the buttons and asks whichever prompter
 * is current at that moment.
 */
#include "framework/Prompter.h"

#include "framework/StringTable.h"

namespace {

class SilentPrompter final : public Prompter
{
public:
    Answer MessageBox(const QString&, Buttons buttons, Icon) override
    {
        switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::YesNo: return Answer::No;
        case Buttons::YesNoCancel: return Answer::Cancel;
        }
        // Reached only by a value outside the enumeration; it too declines.
        return Answer::Cancel;
    }
    QString AskSaveFileName(const QString&) override { return {}; }
    bool AskTrustCertificate(const CertificateInfo&) override { return false; }
};

SilentPrompter g_silent;
Prompter* g_pCurrent = nullptr;

} // namespace

Prompter::~Prompter() = default;

Prompter* Prompter::Current()
{
    return g_pCurrent ? g_pCurrent : &g_silent;
}

Prompter* Prompter::Install(Prompter* pPrompter)
{
    // Null is returned when none was installed, not the silent prompter, so passing the result
    // back to Install restores exactly the earlier state.
    Prompter* pOld = g_pCurrent;
    g_pCurrent = pPrompter;
    return pOld;
}

Prompter::Answer TavrinMessageBox(const QString& strText, Prompter::Buttons buttons)
{
    const Prompter::Icon icon = buttons == Prompter::Buttons::Ok ? Prompter::Icon::Exclamation
                                                                 : Prompter::Icon::Question;
    return Prompter::Current()->MessageBox(strText, buttons, icon);
}

Prompter::Answer TavrinMessageBox(int nIDPrompt, Prompter::Buttons buttons)
{
    return TavrinMessageBox(LoadString(nIDPrompt), buttons);
}
