#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The Open and Save As dialogs for .mud files. They list .mud files
// whatever the case of their extension ("Dark.MUD" too).
void ConfigureMudFileDialog(QFileDialog& dialog);
QString GetOpenMudFileName(QWidget* pParent);
QString GetSaveMudFileName(QWidget* pParent, const QString& strProposed);
