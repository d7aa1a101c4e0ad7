/*
 * Holds the fixed tables behind the menus, keys and toolbar, and looks up a command's texts by its
 * ID. The command list is the centre: the menu, accelerator and toolbar tables carry only IDs, and
 * Find leads from an ID to the entry with its texts. Each table is a function-local static, built
 * on the first call and constant from then on, so callers can keep the references they get. A new
 * command needs its entry in the list first, then its ID in whichever tables should offer it.
 */
#include "app/CommandTable.h"

#include "res/CommandIds.h"

#include <QHash>

namespace CommandTable {

// Find keeps pointers to the elements of this list for the rest of the run. The list must
// therefore stay a single constant object: returned by value or changed after the first lookup, it
// would leave those pointers dangling.
const QList<Command>& Commands()
{
    static const QList<Command> commands = {
        {ID_FILE_NEW, "&New\tCtrl+N", "Create a new document\nNew", "new"},
        {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open an existing document\nOpen", "open"},
        {ID_FILE_CLOSE, "&Close", "Close the active document\nClose", nullptr},
        {ID_FILE_SAVE, "&Save\tCtrl+S", "Save the active document\nSave", "save"},
        {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name\nSave As", nullptr},
        {ID_FILE_SETTINGS, "Settings...", "", nullptr},
        {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document\nPrint", "print"},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages\nPrint Preview", nullptr},
        {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options\nPrint Setup", nullptr},
        {ID_FILE_MRU_FILE1, "Recent File", "Open this document", nullptr},
        {ID_FILE_MRU_FILE2, "", "Open this document", nullptr},
        {ID_FILE_MRU_FILE3, "", "Open this document", nullptr},
        {ID_FILE_MRU_FILE4, "", "Open this document", nullptr},
        {ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents\nExit", nullptr},
        {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action\nUndo", nullptr},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut", "cut"},
        {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy", "copy"},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste", "paste"},
        {ID_EDIT_FIND, "&Find...\tCtrl+F", "Find text in the session window\nFind", nullptr},
        {ID_EDIT_CLEARWINDOW, "C&lear\tCtrl+Del", "Erase the entire session window\nClear", "clear"},
        {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", nullptr},
        {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", nullptr},
        {ID_VIEW_FONT, "&Font...", "", nullptr},
        {ID_VIEW_WORDWRAP, "&Word wrap", "", nullptr},
        {ID_VIEW_COLOUR, "C&olour", "Show the host's colours and styles\nColour", nullptr},
        {ID_VIEW_ECHOCOMMANDS, "&Echo Commands", "Show each command you send in the session window\nEcho Commands", nullptr},
        {ID_SESSION_CONNECT, "&Connect\tCtrl+Enter", "Connect or disconnect to or from the host\nConnect/Disconnect", "connect"},
        {ID_SESSION_LOG, "&Log to File...", "Log what the session shows to a file, or stop logging\nLog to File", nullptr},
        {ID_WINDOW_NEW, "&New Window", "Open another window for the active document\nNew Window", nullptr},
        {ID_WINDOW_CASCADE, "&Cascade", "Arrange windows so they overlap\nCascade Windows", nullptr},
        {ID_WINDOW_TILE_HORZ, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", nullptr},
        {ID_WINDOW_ARRANGE, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons", nullptr},
        {ID_WINDOW_SPLIT, "S&plit", "Split the active window into panes\nSplit", nullptr},
        {ID_HELP_INDEX, "&Index", "List Help topics\nHelp Index", nullptr},
        {ID_HELP_USING, "&Using Help", "Display instructions about how to use help\nHelp", nullptr},
        {ID_APP_ABOUT, "&About Tavrin...", "Display program information and version number\nAbout", "about"},
        {ID_HELP, "", "Display help for current task or command\nHelp", nullptr},
        {ID_CONTEXT_HELP, "", "Display help for clicked on buttons, menus and windows\nHelp", "contexthelp"},
        {ID_DEFAULT_HELP, "", "List Help topics\nHelp Index", nullptr},
        {ID_NEXT_PANE, "", "Switch to the next window pane\nNext Pane", nullptr},
        {ID_PREV_PANE, "", "Switch back to the previous window pane\nPrevious Pane", nullptr},
    };
    return commands;
}

// Looks the ID up in a hash built from Commands() on the first call. The result points into the
// shared list, so the caller must not delete it, and it is null for an ID that has no entry.
const Command* Find(int nID)
{
    static const QHash<int, const Command*> index = [] {
        QHash<int, const Command*> map;
        // The loop variable has to be a reference, since its address is what gets stored; a copy
        // would be gone after each turn. Were an ID listed twice, the later entry would win.
        for (const Command& command : Commands())
            map.insert(command.nID, &command);
        return map;
    }();
    // For an unknown ID, value() returns a default-constructed pointer, which is null. It also
    // leaves the hash as it is.
    return index.value(nID);
}

QString MenuText(int nID)
{
    const Command* pCommand = Find(nID);
    // The text comes back whole, mnemonic and key included, as in "&New\tCtrl+N". An empty result
    // can mean an unknown ID or an entry without menu text, such as ID_NEXT_PANE.
    return pCommand ? QString::fromUtf8(pCommand->pszMenuText) : QString();
}

QString StatusPrompt(int nID)
{
    const Command* pCommand = Find(nID);
    // Field 0 is what stands before the first newline: "Create a new document\nNew" gives "Create
    // a new document". A prompt without a newline, such as "Open this document", is returned
    // whole.
    return pCommand ? QString::fromUtf8(pCommand->pszPrompt).section(QLatin1Char('\n'), 0, 0) : QString();
}

QString ToolTip(int nID)
{
    const Command* pCommand = Find(nID);
    // Field 1 is what stands between the first newline and the next one or the end: "Create a new
    // document\nNew" gives "New". Without a newline there is no such field, so the recent files
    // have a status prompt but an empty tooltip.
    return pCommand ? QString::fromUtf8(pCommand->pszPrompt).section(QLatin1Char('\n'), 1, 1) : QString();
}

const QList<Popup>& MainMenu()
{
    // Zero can mark a separator only as long as no command has the ID 0. Of the recent files just
    // the first has a place here; the other three have entries in Commands() but are in neither
    // menu.
    static const QList<Popup> menu = {
        {"&File", {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_FILE_PRINT_SETUP, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}},
        {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_VIEW_FONT, ID_VIEW_WORDWRAP, ID_VIEW_COLOUR, ID_VIEW_ECHOCOMMANDS}},
        {"&Help", {ID_HELP_INDEX, ID_HELP_USING, 0, ID_APP_ABOUT}},
    };
    return menu;
}

const QList<Popup>& SessionMenu()
{
    // Adds the commands that work on a document or session to those of MainMenu. The two lists
    // share no data, so a command meant for both states, like ID_VIEW_FONT, must be entered in
    // each.
    static const QList<Popup> menu = {
        {"&File", {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0, ID_FILE_SETTINGS, 0,
                   ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}},
        {"&Edit", {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_FIND, ID_EDIT_CLEARWINDOW}},
        {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_VIEW_WORDWRAP, ID_VIEW_FONT, ID_VIEW_COLOUR, ID_VIEW_ECHOCOMMANDS}},
        {"&Session", {ID_SESSION_CONNECT, ID_SESSION_LOG}},
        {"&Window", {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE, ID_WINDOW_SPLIT}},
        {"&Help", {ID_HELP_INDEX, ID_HELP_USING, 0, ID_APP_ABOUT}},
    };
    return menu;
}

const QList<Accelerator>& Accelerators()
{
    // These entries define the keys; the key named after the tab in a command's menu text is only
    // a label, so a change to one needs the same change in the other. A command may have several
    // keys, of which the menu text names one: Ctrl+X and Shift+Del both cut. Ctrl+Enter takes two
    // rows because Qt tells the main Return key from the keypad's Enter.
    static const QList<Accelerator> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_F), ID_EDIT_FIND},
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), ID_EDIT_CLEARWINDOW},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::Key_F1), ID_HELP},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), ID_CONTEXT_HELP},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), ID_SESSION_CONNECT},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), ID_SESSION_CONNECT},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
    };
    return table;
}

const QList<int>& ToolbarButtons()
{
    // Each command here has an image name in Commands(); one added without it would have a null
    // pszImage.
    static const QList<int> buttons = {
        ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEARWINDOW, 0,
        ID_SESSION_CONNECT, 0, ID_FILE_PRINT, ID_APP_ABOUT, ID_CONTEXT_HELP,
    };
    return buttons;
}

} // namespace CommandTable
