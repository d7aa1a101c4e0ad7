#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real TinyMUX server for end-to-end tests, run by tinymux.sh on a free
// loopback port in a game directory of its own, which goes with the object.
// A new game's first login is "connect wizard potrzebie".
class TinyMuxServer
{
public:
    TinyMuxServer();
    ~TinyMuxServer();

    TinyMuxServer(const TinyMuxServer&) = delete;
    TinyMuxServer& operator=(const TinyMuxServer&) = delete;

    // Returns once the server serves its welcome screen; false (see
    // errorString()) if it could not be made to.
    bool start();
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString errorString() const;

private:
    bool runScript(const QStringList& arguments);

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    bool m_running = false;
    QString m_errorString;
};
