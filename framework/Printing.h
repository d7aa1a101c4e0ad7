#pragma once

#include <functional>

class QPrinter;
class QWidget;

// The program's printer and the print, preview and page set-up steps that
// panes use. The printer's settings last for the run.
class Printing
{
public:
    using PaintFunction = std::function<void(QPrinter*)>;

    static QPrinter* Printer();
    // Asks for the printer and copies with the print dialog, then prints.
    // Without dialogs (tests, or a printer set up to print to a file), prints at once.
    static bool Print(QWidget* pParent, const PaintFunction& paint);
    static void Preview(QWidget* pParent, const PaintFunction& paint);
    // File > Print Setup: the printer, its options and the page.
    static bool PrintSetup(QWidget* pParent);

    // How many pages the preview shows side by side: 2 shows two, anything else one.
    static void SetPreviewPages(int nPages);
    static int PreviewPages();
    static void SetDialogsEnabled(bool bEnabled);
};
