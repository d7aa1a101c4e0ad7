#include "tests/support/TinyMuxServer.h"

#include "tests/support/FakeHost.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// Above the script's own bounds for starting and stopping, so that it, not
// this wait, reports a server that will not come up.
constexpr int kScriptTimeoutMs = 90000;

} // namespace

TinyMuxServer::TinyMuxServer() = default;

TinyMuxServer::~TinyMuxServer()
{
    stop();
}

bool TinyMuxServer::start()
{
    if (m_running)
        return true;
    if (!m_dir.isValid()) {
        m_errorString = QStringLiteral("no temporary directory: ") + m_dir.errorString();
        return false;
    }
    m_port = FakeHost::unusedPort();
    // With this process as its owner the server also goes if a test crashes
    // before it can call stop().
    m_running = runScript({QStringLiteral("start"), m_dir.path(), QString::number(m_port),
                           QString::number(QCoreApplication::applicationPid())});
    return m_running;
}

void TinyMuxServer::stop()
{
    if (!m_running)
        return;
    runScript({QStringLiteral("stop"), m_dir.path()});
    m_running = false;
}

bool TinyMuxServer::isRunning() const
{
    return m_running;
}

quint16 TinyMuxServer::port() const
{
    return m_port;
}

QString TinyMuxServer::errorString() const
{
    return m_errorString;
}

bool TinyMuxServer::runScript(const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(TAVRIN_TINYMUX_SCRIPT)} + arguments);
    const bool finished = script.waitForFinished(kScriptTimeoutMs);
    if (!finished)
        script.kill();
    const QString output = QString::fromLocal8Bit(script.readAll()).trimmed();
    if (finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0) {
        m_errorString.clear();
        return true;
    }
    m_errorString = QStringLiteral("tinymux.sh %1 failed: %2")
                        .arg(arguments.first(), output.isEmpty() ? script.errorString() : output);
    return false;
}
