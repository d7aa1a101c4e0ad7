#include "framework/Printing.h"

#include <QPageSetupDialog>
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
    static QPrinter printer(QPrinter::HighResolution);
    return &printer;
}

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
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* pPrinter) { paint(pPrinter); });
    if (auto* pWidget = dialog.findChild<QPrintPreviewWidget*>()) {
        if (g_nPreviewPages == 2)
            pWidget->setViewMode(QPrintPreviewWidget::FacingPagesView);
        else
            pWidget->setViewMode(QPrintPreviewWidget::SinglePageView);
    }
    if (g_bDialogs)
        dialog.exec();
}

bool Printing::PageSetup(QWidget* pParent)
{
    if (!g_bDialogs)
        return false;
    QPageSetupDialog dialog(Printer(), pParent);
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
