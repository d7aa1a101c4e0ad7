#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include "framework/StringTable.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(LoadString(IDR_MAINFRAME));
    QMainWindow mainWindow;
    mainWindow.setWindowTitle(LoadString(IDR_MAINFRAME));
    mainWindow.setCentralWidget(new QMdiArea(&mainWindow));
    mainWindow.resize(800, 600);
    mainWindow.show();
    return app.exec();
}
