#pragma once

#include <QString>

struct CertificateInfo;

// The questions the program asks its user. The application answers them with
// real message boxes and file dialogs; tests answer them from a script. The
// caption of every box is the application's title, "Tavrin".
class Prompter
{
public:
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Icon { Exclamation, Question };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Prompter();

    virtual Answer MessageBox(const QString& strText, Buttons buttons, Icon icon) = 0;
    // Asks for the name of a file to save to, proposing strProposed (a name or
    // a path). An empty result means the user cancelled.
    virtual QString AskSaveFileName(const QString& strProposed) = 0;
    // Shows a host's certificate that could not be verified and asks "Do you
    // trust this certificate for this server?". True for Yes.
    virtual bool AskTrustCertificate(const CertificateInfo& certificate) = 0;
    // Asks for the name of a session log (a .txt or .html file) in the same
    // way; by default the same question as above.
    virtual QString AskLogFileName(const QString& strProposed) { return AskSaveFileName(strProposed); }

    // The prompter that the program asks; never null. Until one is installed,
    // every question is answered No, Cancel or OK without showing anything.
    static Prompter* Current();
    // Installs pPrompter (not owned) and returns the one it replaces; null
    // restores the silent default.
    static Prompter* Install(Prompter* pPrompter);
};

// Shows strText with the given buttons. Boxes with only OK carry the
// exclamation icon, questions the question icon.
Prompter::Answer TavrinMessageBox(const QString& strText, Prompter::Buttons buttons = Prompter::Buttons::Ok);
// The same with a string-table entry.
Prompter::Answer TavrinMessageBox(int nIDPrompt, Prompter::Buttons buttons = Prompter::Buttons::Ok);
