// The second start of the program, as far as the hand-off goes: a process of
// its own that gives a path to the running instance.
//
//   instance_sender PATH
//       InstanceChannel::sendToRunningInstance(PATH); exit 0 when it was taken.
//   instance_sender --burst COUNT PREFIX
//       hands over PREFIX1.mud to PREFIXCOUNT.mud, one after another; exit 0
//       when all were taken.
//   instance_sender --as-uid UID NAME PATH
//       drops to UID, then writes one frame for PATH to the socket NAME by hand
//       and waits for the acknowledgement; exit 0 when it came.
//   instance_sender --serve-as-uid UID NAME
//       drops to UID, listens on NAME open to everyone, prints "ready" and
//       acknowledges whatever arrives, for up to ten seconds.

#include "app/InstanceChannel.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <grp.h>
#include <unistd.h>

namespace {

bool dropTo(const QString& strUid)
{
    const uid_t uid = strUid.toUInt();
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

int sendRawFrame(const QString& strName, const QString& strPath)
{
    const QByteArray utf8 = strPath.toUtf8();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(utf8.size()), frame.data());
    QLocalSocket socket;
    socket.connectToServer(strName);
    if (!socket.waitForConnected(2000))
        return 1;
    socket.write(frame + utf8);
    socket.waitForBytesWritten(2000);
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(2000))
            return 1;
    }
    return 0;
}

int serve(QCoreApplication& application, const QString& strName)
{
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    QLocalServer::removeServer(strName);
    if (!server.listen(strName))
        return 2;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server] {
        while (QLocalSocket* pSocket = server.nextPendingConnection()) {
            QObject::connect(pSocket, &QLocalSocket::readyRead, pSocket, [pSocket] {
                pSocket->readAll();
                pSocket->write("\x06", 1);
            });
        }
    });
    std::puts("ready");
    std::fflush(stdout);
    QTimer::singleShot(10000, &application, &QCoreApplication::quit);
    return application.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.size() == 1)
        return InstanceChannel::sendToRunningInstance(args[0]) ? 0 : 1;
    if (args.size() == 3 && args[0] == QLatin1String("--burst")) {
        for (int i = 1; i <= args[1].toInt(); ++i) {
            if (!InstanceChannel::sendToRunningInstance(args[2] + QString::number(i) + QStringLiteral(".mud")))
                return 1;
        }
        return 0;
    }
    if (args.size() == 4 && args[0] == QLatin1String("--as-uid"))
        return dropTo(args[1]) ? sendRawFrame(args[2], args[3]) : 2;
    if (args.size() == 3 && args[0] == QLatin1String("--serve-as-uid"))
        return dropTo(args[1]) ? serve(application, args[2]) : 2;
    return 2;
}
