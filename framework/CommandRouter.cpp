/*
 * Sends command numbers along a chain of targets and mirrors their answers onto QActions. A
 * triggered action calls Execute, which queries the state, lets the first willing target act, then
 * refreshes every action through UpdateAll and Apply. The chain is fetched anew for each query and
 * each execution, so routing follows whatever is active then.
 */
#include "framework/CommandRouter.h"

#include "framework/CmdUI.h"
#include "framework/CommandTarget.h"

#include <QAction>
#include <QPointer>

CommandRouter::CommandRouter(std::function<QList<CommandTarget*>()> chain, QObject* pParent)
    : QObject(pParent)
    , m_chain(std::move(chain))
{
}

QAction* CommandRouter::Action(int nID)
{
    if (QAction* pAction = m_actions.value(nID))
        return pAction;
    auto* pAction = new QAction(this);
    pAction->setData(nID);
    connect(pAction, &QAction::triggered, this, [this, nID] { Execute(nID); });
    m_actions.insert(nID, pAction);
    return pAction;
}

void CommandRouter::AddAlias(int nID, QAction* pAction)
{
    // Makes the main action first, because UpdateAll walks m_actions only and would otherwise pass
    // the alias by.
    Action(nID);
    m_aliases[nID].append(pAction);
    connect(pAction, &QAction::triggered, this, [this, nID] { Execute(nID); });
}

bool CommandRouter::Execute(int nID)
{
    // A disabled command does nothing, whichever way it was reached.
    const CmdUI state = Query(nID);
    if (!state.m_bEnabled)
        return false;
    // A handler may destroy this router, for example by closing its owner, so members are touched
    // afterwards only if the guard still holds.
    QPointer<CommandRouter> pGuard(this);
    bool bHandled = false;
    for (CommandTarget* pTarget : m_chain()) {
        if (pTarget->OnCmdMsg(nID, nullptr)) {
            bHandled = true;
            break;
        }
    }
    if (pGuard)
        UpdateAll();
    return bHandled;
}

CmdUI CommandRouter::Query(int nID) const
{
    CmdUI cmdUI(nID);
    for (CommandTarget* pTarget : m_chain()) {
        if (pTarget->OnCmdMsg(nID, &cmdUI)) {
            if (!cmdUI.m_bEnableSet)
                cmdUI.Enable(true);
            return cmdUI;
        }
    }
    cmdUI.Enable(false);
    return cmdUI;
}

void CommandRouter::UpdateAll()
{
    // Changing an action emits signals that can lead back here; the nested call returns at once.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        Apply(it.key());
    m_bUpdating = false;
}

void CommandRouter::Apply(int nID)
{
    const CmdUI state = Query(nID);
    QList<QAction*> actions = m_aliases.value(nID);
    actions.prepend(m_actions.value(nID));
    for (QAction* pAction : actions) {
        pAction->setEnabled(state.m_bEnabled);
        if (state.m_bVisible)
            pAction->setVisible(*state.m_bVisible);
        if (state.m_nCheck) {
            pAction->setCheckable(true);
            // setChecked emits toggled, not triggered, so showing a state never executes the
            // command.
            pAction->setChecked(*state.m_nCheck != 0);
        }
    }
    // Aliases keep their own text.
    if (state.m_strText)
        m_actions.value(nID)->setText(*state.m_strText);
}
