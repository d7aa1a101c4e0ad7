#include "app/InstanceChannel.h"
#include "app/TavrinApp.h"
#include "framework/StringTable.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(LoadString(IDR_MAINFRAME));
    const QStringList arguments = QApplication::arguments().mid(1);
    // A file for a Tavrin that is running already goes to it.
    if (!arguments.isEmpty() && InstanceChannel::sendToRunningInstance(arguments.join(QLatin1Char(' '))))
        return 0;
    CTavrinApp app;
    if (!app.InitInstance(arguments))
        return 1;
    return QApplication::exec();
}
