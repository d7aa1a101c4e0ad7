#pragma once

class QWidget;

// The main window's size, position and maximised state, kept in the
// profile's "Window" section from one run to the next.
class FramePlacement
{
public:
    // Writes the window's placement as it would be restored (the normal
    // size and position of a maximised window).
    static void Save(const QWidget* pWindow);
    // Gives the window its saved size and, unless it would be off every
    // screen, its saved position. True when it was maximised.
    static bool Restore(QWidget* pWindow);
};
