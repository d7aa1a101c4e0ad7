#include "app/InstanceChannel.h"
#include "app/TavrinApp.h"
#include "framework/StringTable.h"

#include <QApplication>

#include <sys/prctl.h>
#include <sys/resource.h>

int main(int argc, char* argv[])
{
    // A memory image holds the session passwords: no core dumps, and no
    // reading of our memory by other processes of the same user. (A core
    // handed to a pipe ignores the size limit; the dumpable flag does not.)
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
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
