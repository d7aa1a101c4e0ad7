// Handing a file to the running instance: a real local socket, the sender a
// process of its own, the socket in a private runtime directory.

#include "app/InstanceChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <utility>

namespace {

// Builds a message as a 4-byte big-endian length followed by the payload. The length is passed
// separately so that a test can announce more than it sends.
QByteArray frame(const QByteArray& payload, quint32 nLength)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(nLength, header.data());
    return header + payload;
}

// The honest form: "/srv/castle.mud" has 15 bytes and becomes 00 00 00 0F followed by the path, 19
// bytes in all.
QByteArray frame(const QByteArray& payload)
{
    return frame(payload, quint32(payload.size()));
}

// What a crashed instance leaves behind: a socket file nobody listens on.
bool makeStaleSocket(const QString& strPath)
{
    // bind() creates the socket file and close() does not remove it. As listen() is never called,
    // a later connect finds the file but is refused. The path must be free beforehand, because
    // bind() fails on an existing file; init() sees to that.
    const QByteArray path = QFile::encodeName(strPath);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // addr starts zeroed and the last byte is never written, so the path stays terminated. One too
    // long for sun_path is cut off, and the exists() check on the full path then reports failure.
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bBound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return bBound && QFile::exists(strPath);
}

constexpr QFile::Permissions kEveryone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
    | QFile::ExeOther;

} // namespace

// The receiving channel mostly lives in this process and the sender in a child, so both ends meet
// through the socket file in m_runtimeDir. Children inherit XDG_RUNTIME_DIR from initTestCase()
// and thus arrive at the same server name.
class TestInstanceChannel : public QObject
{
    Q_OBJECT

private:
    // Runs the sender while this thread keeps serving the channel.
    int runSender(const QStringList& arguments)
    {
        QProcess process;
        // Gives relative arguments a known base that differs from this process's own working
        // directory.
        process.setWorkingDirectory(m_workDir.path());
        // The spy's wait() runs the event loop, in which the channel accepts and answers. A
        // blocking waitForFinished() would stall the receiver in this thread while the sender
        // waits for it. The spy exists before start(), so an early exit is not missed.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(TAVRIN_INSTANCE_SENDER), arguments);
        if (!process.waitForStarted() || !finished.wait(10000))
            return -1;
        // -1 stands for a failed start, a run longer than 10 seconds or a crash, which keeps those
        // apart from the sender's own exit codes.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Lets others than the owner reach the runtime directory, for as long as
    // the returned guard lives.
    auto openRuntimeDir()
    {
        // A QTemporaryDir is accessible to its owner only, so another user could not even reach
        // the socket inside. The caller must keep the returned guard in a variable; a discarded
        // one restores the permissions at once.
        QFile::setPermissions(m_runtimeDir.path(), kEveryone);
        return qScopeGuard([this] {
            QFile::setPermissions(m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
    }

    QTemporaryDir m_runtimeDir;
    QTemporaryDir m_workDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtimeDir.isValid());
        QVERIFY(m_workDir.isValid());
        // Has to precede the first use of the server name, and applies to child processes as well.
        // The check below proves that the channel takes its folder from this variable.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
        QVERIFY(InstanceChannel::serverName().startsWith(m_runtimeDir.path() + u'/'));
    }

    // Runs before each test function and each data row, so a socket file left by one row cannot
    // turn into a stale socket for the next.
    void init()
    {
        QFile::remove(InstanceChannel::serverName());
    }

    void deliversAbsolutePath_data()
    {
        QTest::addColumn<QString>("strArgument");
        QTest::addColumn<QString>("strExpected");
        QTest::newRow("absolute") << "/srv/games/castle.mud" << "/srv/games/castle.mud";
        QTest::newRow("spaces") << "/home/me/My Games/old castle.mud" << "/home/me/My Games/old castle.mud";
        QTest::newRow("non-ASCII") << "/home/me/Zürich – Länder.mud" << "/home/me/Zürich – Länder.mud";
        // The expected path is built from the sender's working directory: the receiver cannot know
        // that folder, so the sender has to make the path absolute. No row creates its file; only
        // the path travels.
        QTest::newRow("relative to the sender")
            << "sub dir/castle.mud" << QDir(m_workDir.path()).filePath("sub dir/castle.mud");
    }
    void deliversAbsolutePath()
    {
        QFETCH(QString, strArgument);
        QFETCH(QString, strExpected);
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);

        QCOMPARE(runSender({strArgument}), 0);
        // There is no further waiting after the sender's exit, so the signal must have been
        // emitted by then, and exactly once.
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), strExpected);
    }

    void noInstance_data()
    {
        QTest::addColumn<bool>("bStaleFile");
        QTest::newRow("no socket file") << false;
        QTest::newRow("stale socket file") << true;
    }
    // Both rows must fail quickly: without a file there is nothing to connect to, and with a stale
    // one the connection is refused.
    void noInstance()
    {
        QFETCH(bool, bStaleFile);
        if (bStaleFile)
            QVERIFY(makeStaleSocket(InstanceChannel::serverName()));
        QElapsedTimer timer;
        timer.start();
        // The allowed timeout of 10 seconds is far above the 2 seconds tested below, so waiting it
        // out cannot pass for giving up.
        QVERIFY(!InstanceChannel::sendToRunningInstance(QStringLiteral("/srv/castle.mud"), 10000));
        QVERIFY2(timer.elapsed() < 2000, "the sender waited for a timeout instead of giving up");
    }

    // listen() has to replace the leftover file, and the delivery afterwards shows that the path
    // leads to the new socket.
    void staleSocketIsTakenOver()
    {
        QVERIFY(makeStaleSocket(InstanceChannel::serverName()));
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);
        QCOMPARE(runSender({QStringLiteral("/srv/castle.mud")}), 0);
        QCOMPARE(requested.count(), 1);
    }

    // The second channel must refuse and also leave the first one's socket file in place; the
    // sender still reaching the first channel proves the latter.
    void secondInstanceDoesNotListen()
    {
        InstanceChannel first;
        QVERIFY(first.listen());
        InstanceChannel second;
        QVERIFY(!second.listen());
        QSignalSpy requested(&first, &InstanceChannel::fileRequested);
        QCOMPARE(runSender({QStringLiteral("/srv/castle.mud")}), 0);
        QCOMPARE(requested.count(), 1);
    }

    void rawFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("strAccepted"); // empty: dropped without a signal
        // One slash plus kMaxMessageBytes - 1 letters is exactly the limit; the next row adds one
        // letter and goes over it.
        const QByteArray largest = '/' + QByteArray(InstanceChannel::kMaxMessageBytes - 1, 'a');
        QTest::newRow("largest path") << frame(largest) << QString::fromLatin1(largest);
        QTest::newRow("one byte too long") << frame(largest + 'a') << QString();
        // Announces 1073741824 bytes but sends 81920. The receiver has to drop it on the length
        // alone, as the announced rest never comes.
        QTest::newRow("huge length, data follows")
            << frame(QByteArray(80 * 1024, 'a'), 1u << 30) << QString();
        // The first four characters, "GET ", read as a big-endian length give 1195725856, so this
        // is refused as an oversized frame.
        QTest::newRow("not a frame") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QString();
        QTest::newRow("empty path") << frame(QByteArray()) << QString();
        QTest::newRow("relative path") << frame("games/castle.mud") << QString();
        // The bytes FF and FE occur nowhere in valid UTF-8.
        QTest::newRow("invalid UTF-8") << frame("/srv/\xff\xfe.mud") << QString();
        // The explicit size of 12 is needed because QByteArray would otherwise stop at the NUL and
        // produce the harmless "/srv/a".
        QTest::newRow("NUL inside") << frame(QByteArray("/srv/a\0b.mud", 12)) << QString();
        // The frame is complete and valid, yet the six extra bytes must make the receiver discard
        // all of it.
        QTest::newRow("bytes after the frame") << frame("/srv/castle.mud") + "rm -rf" << QString();
    }
    // Talks to the channel over a bare socket, bypassing the regular sender, so that malformed
    // input can reach it.
    void rawFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, strAccepted);
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);

        QLocalSocket client;
        client.connectToServer(InstanceChannel::serverName());
        // Succeeds although the channel has not run yet: the system completes the connection while
        // it still waits to be accepted.
        QVERIFY(client.waitForConnected(2000));
        QSignalSpy closed(&client, &QLocalSocket::disconnected);
        client.write(bytes);
        // This wait runs the event loop for both ends. The receiver closes the connection in every
        // row, accepted or not, so the close marks the point where the outcome is settled.
        QVERIFY2(closed.wait(5000), "the receiver kept the connection open");

        if (strAccepted.isEmpty()) {
            QCOMPARE(requested.count(), 0);
            // A dropped sender gets no answer at all; an accepted one gets the single byte 0x06,
            // which is still readable after the disconnect.
            QVERIFY(client.readAll().isEmpty());
        } else {
            QCOMPARE(requested.count(), 1);
            QCOMPARE(requested.at(0).at(0).toString(), strAccepted);
            QCOMPARE(client.readAll(), QByteArray("\x06"));
        }
    }

    void frameInPieces()
    {
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);
        const QByteArray bytes = frame("/srv/castle.mud");

        QLocalSocket client;
        client.connectToServer(InstanceChannel::serverName());
        QVERIFY(client.waitForConnected(2000));
        // Six bytes are the 4-byte length and the first two of the path, so both the header and
        // the payload arrive in parts. The flush and the 20 ms pause let the receiver see each
        // byte on its own.
        for (char ch : bytes.first(6)) {
            client.write(&ch, 1);
            client.flush();
            QTest::qWait(20);
        }
        // An incomplete frame must neither be reported nor dropped; the remaining 13 bytes then
        // complete it.
        QCOMPARE(requested.count(), 0);
        client.write(bytes.sliced(6));
        QVERIFY(requested.wait(2000));
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("/srv/castle.mud"));
    }

    // Out of file descriptors, accepting fails: the channel keeps listening
    // and takes the waiting sender once descriptors are free again.
    void acceptFailureKeepsListening()
    {
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);
        QLocalSocket client; // waits in the backlog until it is accepted
        client.connectToServer(InstanceChannel::serverName());
        QVERIFY(client.waitForConnected(2000));
        client.write(frame("/srv/castle.mud"));
        // The waitFor calls do not run the event loop, so the channel has not accepted yet. The
        // client needs its own descriptor and therefore connects before they run out.
        QVERIFY(client.waitForBytesWritten(2000));

        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit low = saved;
        // A soft limit of 256 keeps the filling loop short. The hard limit stays, so the old value
        // can be set again without privileges.
        low.rlim_cur = 256;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        QList<int> fillers;
        // Duplicates standard input until dup() fails, which leaves no descriptor for an accept.
        for (int fd; (fd = ::dup(0)) >= 0;)
            fillers.append(fd);
        // A failing check returns from the function early, and without this guard the rest of the
        // test run would be left short of descriptors.
        const auto release = qScopeGuard([&] {
            for (int fd : fillers)
                ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &saved);
        });
        // Spans several retry intervals, so that accepting fails repeatedly and not just once.
        QTest::qWait(3 * InstanceChannel::kAcceptRetryMs);
        QCOMPARE(requested.count(), 0);
        QVERIFY(channel.isListening());
        // Emptying the list while closing keeps the guard from closing the same numbers again,
        // which may belong to other files by then.
        for (int fd : std::exchange(fillers, {}))
            ::close(fd);

        QVERIFY(requested.wait(2000));
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("/srv/castle.mud"));
        // A fresh sender shows that normal service is back, beyond the one connection that was
        // waiting.
        QCOMPARE(runSender({QStringLiteral("/srv/tower.mud")}), 0);
        QCOMPARE(requested.count(), 2);
    }

    // Senders that connect and send nothing hold at most kMaxConnections
    // connections, each for kPeerTimeoutMs; then the channel serves again.
    void idleSendersAreCappedAndDropped()
    {
        InstanceChannel channel;
        QVERIFY(channel.listen());
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);
        // Four more than the cap, so some clients must wait unaccepted until the first ones are
        // dropped.
        constexpr int kIdle = InstanceChannel::kMaxConnections + 4;
        QList<QLocalSocket*> clients;
        const auto cleanup = qScopeGuard([&] { qDeleteAll(clients); });
        int nClosed = 0;
        // The event loop does not run in this loop, so no client is accepted before the timer
        // below starts.
        for (int i = 0; i < kIdle; ++i) {
            auto* pClient = new QLocalSocket;
            clients.append(pClient);
            connect(pClient, &QLocalSocket::disconnected, this, [&nClosed] { ++nClosed; });
            pClient->connectToServer(InstanceChannel::serverName());
            QVERIFY(pClient->waitForConnected(2000));
        }
        QElapsedTimer timer;
        timer.start();
        int nMostServed = 0;
        // The clients over the cap get their turn only after earlier ones time out, which takes at
        // least two timeouts; four leave room for a slow machine.
        while (nClosed < kIdle && timer.elapsed() < 4 * InstanceChannel::kPeerTimeoutMs) {
            QTest::qWait(20);
            nMostServed = qMax(nMostServed, channel.connectionCount());
            // The first drop may come at most 1000 ms after the timeout and at most 200 ms before
            // it, which allows for timer inaccuracy and the 20 ms polling.
            if (nClosed == 0)
                QVERIFY2(timer.elapsed() < InstanceChannel::kPeerTimeoutMs + 1000, "an idle sender was kept");
            else if (nClosed == 1)
                QVERIFY2(timer.elapsed() >= InstanceChannel::kPeerTimeoutMs - 200, "dropped too early");
        }
        QCOMPARE(nClosed, kIdle);
        // Equality shows two things: the cap was never seen exceeded, and it was actually reached.
        QCOMPARE(nMostServed, InstanceChannel::kMaxConnections);
        QCOMPARE(channel.connectionCount(), 0);
        QCOMPARE(runSender({QStringLiteral("/srv/castle.mud")}), 0);
        QCOMPARE(requested.count(), 1);
    }

    // Without a runtime folder the socket goes into a folder of our own in
    // the temporary folder, used only when it is ours alone.
    void privateFolderWithoutRuntimeDir_data()
    {
        QTest::addColumn<QString>("strKind");
        QTest::addColumn<bool>("bUsed");
        QTest::newRow("missing") << "missing" << true;
        // A folder of ours with mode 0777 is accepted, but listen() has to tighten it to 0700.
        QTest::newRow("ours, open to others") << "open" << true;
        QTest::newRow("a link to a folder of ours") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's") << "other user" << false;
    }
    void privateFolderWithoutRuntimeDir()
    {
        QFETCH(QString, strKind);
        QFETCH(bool, bUsed);
        if (strKind == "other user" && ::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // With the variable unset the channel falls back to the temporary folder, which TMPDIR
        // moves into this test's own. Senders started below inherit both settings.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const auto restore = qScopeGuard([this] {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
            qunsetenv("TMPDIR");
        });
        const QString strFolder = QFileInfo(InstanceChannel::serverName()).path();
        QCOMPARE(QFileInfo(strFolder).path(), tmp.path());
        const QByteArray folder = QFile::encodeName(strFolder);
        if (strKind == "open") {
            QCOMPARE(::mkdir(folder.constData(), 0777), 0);
            // mkdir() masks its mode with the umask, so chmod() is needed to get exactly 0777.
            QCOMPARE(::chmod(folder.constData(), 0777), 0);
        } else if (strKind == "link") {
            // The target has the right owner and private permissions, which leaves the link itself
            // as the only reason to refuse.
            QVERIFY(QDir().mkdir(tmp.filePath("mine"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(tmp.filePath("mine"), strFolder));
        } else if (strKind == "file") {
            QVERIFY(QFile(strFolder).open(QIODevice::WriteOnly));
        } else if (strKind == "other user") {
            QCOMPARE(::mkdir(folder.constData(), 0700), 0);
            // The test runs as root here, so uid 65534 is a different user.
            QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
        }
        // lstat() describes a link itself and not its target. In the "missing" row it fails and
        // leaves zeros, which the branch for used folders does not read.
        struct stat before {};
        ::lstat(folder.constData(), &before);

        InstanceChannel channel;
        QCOMPARE(channel.listen(), bUsed);
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);
        struct stat after {};
        QCOMPARE(::lstat(folder.constData(), &after), 0);
        if (bUsed) {
            QVERIFY(S_ISDIR(after.st_mode));
            QCOMPARE(after.st_mode & 0777, mode_t(0700));
            QCOMPARE(after.st_uid, ::geteuid());
            QCOMPARE(runSender({QStringLiteral("/srv/castle.mud")}), 0);
            QCOMPARE(requested.count(), 1);
        } else {
            // A refused folder must stay as it was: no changed mode or owner, and no socket
            // inside. The sending side has to reject it too.
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_uid, before.st_uid);
            QVERIFY(!QFileInfo::exists(InstanceChannel::serverName()));
            QVERIFY(!InstanceChannel::sendToRunningInstance(QStringLiteral("/srv/castle.mud"), 1000));
        }
    }

    // The rest needs root, to act as another user.
    void senderOfOtherUserIsRefused_data()
    {
        QTest::addColumn<QString>("strUid");
        QTest::addColumn<bool>("bAccepted");
        // Uid 0 is the same user because the tests using these rows skip unless they run as root.
        QTest::newRow("same user") << "0" << true;
        QTest::newRow("other user") << "65534" << false;
    }
    void senderOfOtherUserIsRefused()
    {
        QFETCH(QString, strUid);
        QFETCH(bool, bAccepted);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        InstanceChannel channel;
        QVERIFY(channel.listen());
        // With the directory and the socket open to all, only the credential check is left.
        const auto restore = openRuntimeDir();
        QVERIFY(QFile::setPermissions(InstanceChannel::serverName(), kEveryone));
        QSignalSpy requested(&channel, &InstanceChannel::fileRequested);

        const int nExit = runSender({QStringLiteral("--as-uid"), strUid, InstanceChannel::serverName(),
                                     QStringLiteral("/srv/castle.mud")});
        // The sender's exit code 1 means it ran and was turned away; a crash or timeout would give
        // -1 and fail in both rows.
        QCOMPARE(nExit, bAccepted ? 0 : 1);
        QCOMPARE(requested.count(), bAccepted ? 1 : 0);
    }

    void receiverOfOtherUserIsNotTrusted_data()
    {
        senderOfOtherUserIsRefused_data();
    }
    // The reverse direction: the receiver is a child running under strUid and this process sends.
    // A path must not be handed to another user's process that merely holds the expected name.
    void receiverOfOtherUserIsNotTrusted()
    {
        QFETCH(QString, strUid);
        QFETCH(bool, bAccepted);
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        // Someone else took the name first, as in a shared /tmp.
        const auto restore = openRuntimeDir();
        QProcess squatter;
        squatter.start(QStringLiteral(TAVRIN_INSTANCE_SENDER),
                       {QStringLiteral("--serve-as-uid"), strUid, InstanceChannel::serverName()});
        // Waits until the child reports that it serves. Sending earlier would fail for want of a
        // listener, and the "other user" row would pass for the wrong reason.
        QVERIFY(squatter.waitForReadyRead(5000));
        QCOMPARE(squatter.readAll().trimmed(), QByteArray("ready"));

        // The row with the same uid shows that the child does answer, so a refusal in the other
        // row comes from the uid.
        QCOMPARE(InstanceChannel::sendToRunningInstance(QStringLiteral("/srv/castle.mud")), bAccepted);
        // The killed child cannot tidy up; init() removes a socket file it leaves before the next
        // row.
        squatter.kill();
        squatter.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
