#include "app/MudFileDialog.h"

#include "framework/StringTable.h"

#include <QFileDialog>

void ConfigureMudFileDialog(QFileDialog& dialog)
{
    // The pattern in the last parentheses is what the dialog matches; with
    // its details hidden, the filter shows as the document type names it.
    const QString strFilter = LoadString(IDR_MUDTYPE).section(QLatin1Char('\n'), 3, 3);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(strFilter + QStringLiteral(" (*.[mM][uU][dD])"));
    dialog.setDefaultSuffix(LoadString(IDR_MUDTYPE).section(QLatin1Char('\n'), 4, 4).mid(1));
}

QString GetOpenMudFileName(QWidget* pParent)
{
    QFileDialog dialog(pParent);
    ConfigureMudFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString GetSaveMudFileName(QWidget* pParent, const QString& strProposed)
{
    QFileDialog dialog(pParent);
    ConfigureMudFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(strProposed);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
