/*
 * Runs printing, preview and print setup on one shared QPrinter, so that what is chosen in one
 * dialog carries over to the next job. The caller supplies a paint function that draws on whatever
 * printer it is handed. With dialogs disabled, Print paints at once, Preview builds its dialog
 * without running it, and PrintSetup returns false.
 */
#include "framework/Printing.h"

#include "framework/StringTable.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace {

int g_nPreviewPages = 0;
bool g_bDialogs = true;

} // namespace

QPrinter* Printing::Printer()
{
    // Built on first use, because a QPrinter needs the application object to exist.
    static QPrinter printer(QPrinter::HighResolution);
    return &printer;
}

// False means the user cancelled and nothing was painted. True says only that paint has run, not
// that the job succeeded.
bool Printing::Print(QWidget* pParent, const PaintFunction& paint)
{
    QPrinter* pPrinter = Printer();
    if (g_bDialogs) {
        QPrintDialog dialog(pPrinter, pParent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    paint(pPrinter);
    return true;
}

void Printing::Preview(QWidget* pParent, const PaintFunction& paint)
{
    QPrintPreviewDialog dialog(Printer(), pParent);
    // Capturing paint by reference works because the dialog lives and dies within this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* pPrinter) { paint(pPrinter); });
    // QPrintPreviewDialog has no accessor for its preview widget, so it is looked up among the
    // children.
    if (auto* pWidget = dialog.findChild<QPrintPreviewWidget*>()) {
        if (g_nPreviewPages == 2)
            pWidget->setViewMode(QPrintPreviewWidget::FacingPagesView);
        else
            pWidget->setViewMode(QPrintPreviewWidget::SinglePageView);
    }
    if (g_bDialogs)
        dialog.exec();
}

bool Printing::PrintSetup(QWidget* pParent)
{
    if (!g_bDialogs)
        return false;
    // The print dialog without the choices of one print job: the printer,
    // its properties (the page among them) and output to a file. What is
    // chosen stays in the printer for the prints that follow.
    QPrintDialog dialog(Printer(), pParent);
    dialog.setWindowTitle(LoadString(IDS_PRINT_SETUP));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (auto* pButtons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* pOk = pButtons->button(QDialogButtonBox::Ok))
            pOk->setText(LoadString(IDS_PRINT_SETUP_OK));
    }
    return dialog.exec() == QDialog::Accepted;
}

void Printing::SetPreviewPages(int nPages)
{
    g_nPreviewPages = nPages;
}

int Printing::PreviewPages()
{
    return g_nPreviewPages;
}

void Printing::SetDialogsEnabled(bool bEnabled)
{
    g_bDialogs = bEnabled;
}
