#pragma once

#include <QFont>
#include <QIcon>

// What the session windows need from the application: the word-wrap and
// echo preferences, the scroll-back size, the panes' font and the two
// session icons. The application installs itself; tests may install their own.
class PaneEnvironment
{
public:
    virtual ~PaneEnvironment();

    virtual bool GetWordWrap() const = 0;
    // How many lines an output pane keeps.
    virtual int GetScrollBackLines() const = 0;
    virtual QFont GetPaneFont() const = 0;
    virtual QIcon GetConnectedIcon() const = 0;
    virtual QIcon GetDisconnectedIcon() const = 0;
    // Whether sent commands are shown in the output panes (View > Echo
    // Commands); off unless the application says otherwise.
    virtual bool GetEchoCommands() const { return false; }
    // Whether output panes show the host's colours and styles.
    virtual bool GetColour() const { return true; }

    // The environment in use; never null. Until one is installed: word wrap
    // on, 50,000 lines, the fixed pane font, no icons.
    static PaneEnvironment* Current();
    static PaneEnvironment* Install(PaneEnvironment* pEnvironment);

    // The panes' font until the user picks another: "Courier", fixed pitch,
    // 10 pixels.
    static QFont DefaultPaneFont();
};
