#pragma once

class CmdUI;

// Something that commands are routed to: a pane, a document, a frame, the
// main window or the application.
class CommandTarget
{
public:
    virtual ~CommandTarget();

    // With pCmdUI null, carries out command nID; otherwise only fills in
    // its state (a handler that sets nothing leaves the command enabled).
    // False when this target has no handler for nID, so routing goes on.
    virtual bool OnCmdMsg(int nID, CmdUI* pCmdUI) = 0;
};
