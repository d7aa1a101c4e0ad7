#include "app/TavrinApp.h"
#include "framework/StringTable.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(LoadString(IDR_MAINFRAME));
    CTavrinApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
