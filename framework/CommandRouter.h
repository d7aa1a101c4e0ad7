#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class CmdUI;
class CommandTarget;
class QAction;

// Routes each command to the first target in the chain that handles it, and
// keeps every command's actions (menu item, toolbar button, accelerators)
// enabled, checked and titled as the chain says. A command that no target
// handles is disabled.
class CommandRouter : public QObject
{
    Q_OBJECT

public:
    // chain gives the targets in routing order at the moment of asking.
    explicit CommandRouter(std::function<QList<CommandTarget*>()> chain, QObject* pParent = nullptr);

    // The command's action for menus and the toolbar; made on first use.
    QAction* Action(int nID);
    // Another action that runs nID (an accelerator key) and follows its state.
    void AddAlias(int nID, QAction* pAction);
    QList<int> Commands() const { return m_actions.keys(); }

    // Carries the command out; false when no target handles it.
    bool Execute(int nID);
    // Asks the chain for the command's state.
    CmdUI Query(int nID) const;

public slots:
    // Brings every action up to date.
    void UpdateAll();

private:
    void Apply(int nID);

    std::function<QList<CommandTarget*>()> m_chain;
    QHash<int, QAction*> m_actions;
    QHash<int, QList<QAction*>> m_aliases;
    bool m_bUpdating = false;
};
