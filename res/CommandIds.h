#pragma once

// Command and resource identifiers (IDR_MAINFRAME 128 and IDR_MUDTYPE 129
// stand in the string table). Help topics follow them: a command's
// topic is 0x10000 + its id, a window's or dialog's 0x20000 + its resource id.
enum CommandId : int {
    ID_SEPARATOR = 0,

    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57608,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE2 = 57617,
    ID_FILE_MRU_FILE3 = 57618,
    ID_FILE_MRU_FILE4 = 57619,
    ID_FILE_SETTINGS = 32772,

    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_CLEARWINDOW = 32781,

    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_FONT = 32777,
    ID_VIEW_WORDWRAP = 32778,

    ID_SESSION_CONNECT = 32776,

    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_WINDOW_SPLIT = 57653,

    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57666,
    ID_HELP_USING = 57667,
    ID_CONTEXT_HELP = 57668,
    ID_HELP = 57669,
    ID_DEFAULT_HELP = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,

    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,

    IDI_CONNECTED = 130,
    IDD_ABOUTBOX = 100,
    IDD_MUD_DEFINITION = 131,
};

constexpr unsigned HelpTopicOfCommand(int nID) { return 0x10000u + unsigned(nID); }
constexpr unsigned HelpTopicOfResource(int nID) { return 0x20000u + unsigned(nID); }
