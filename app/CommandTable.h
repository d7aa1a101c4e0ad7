#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The program's commands, menus, accelerators and toolbar, all in one place.
namespace CommandTable {

struct Command
{
    int nID;
    const char* pszMenuText; // with its mnemonic, and the key after a tab
    const char* pszPrompt;   // the status-bar prompt, then "\n" and the tooltip
    const char* pszImage;    // toolbar image name, or null
};

struct Accelerator
{
    QKeySequence keys;
    int nID;
};

// A popup menu: its title and its items; 0 stands for a separator.
struct Popup
{
    const char* pszTitle;
    QList<int> items;
};

const QList<Command>& Commands();
const Command* Find(int nID);
QString MenuText(int nID);
QString StatusPrompt(int nID);
QString ToolTip(int nID);

// Menu 128, shown while no session is active, and menu 129, while one is.
const QList<Popup>& MainMenu();
const QList<Popup>& SessionMenu();
// Accelerator table 128, serving both states.
const QList<Accelerator>& Accelerators();
// The toolbar's buttons in order; 0 stands for a gap between groups.
const QList<int>& ToolbarButtons();

} // namespace CommandTable
