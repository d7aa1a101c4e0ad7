/*
 * Accepts a loopback connection, opens a second one to the target port and copies bytes both ways,
 * appending each block to a per-direction record before passing it on. Everything runs from socket
 * signals, so the event loop has to turn for data to move.
 */
#include "tests/support/TcpRelay.h"

#include <QHostAddress>

TcpRelay::TcpRelay(quint16 targetPort, QObject* parent)
    : QObject(parent)
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning("TcpRelay: cannot listen: %s", qPrintable(m_server.errorString()));
}

quint16 TcpRelay::port() const
{
    return m_server.serverPort();
}

void TcpRelay::onNewConnection()
{
    m_client = m_server.nextPendingConnection();
    m_target = new QTcpSocket(this);
    QTcpSocket* client = m_client;
    QTcpSocket* target = m_target;
    connect(client, &QTcpSocket::readyRead, this, [this, client, target] {
        const QByteArray data = client->readAll();
        m_fromClient += data;
        // Bytes the client sends before the target connects wait in m_pendingToServer; the
        // connected handler sends them first, which keeps their order.
        if (target->state() == QAbstractSocket::ConnectedState)
            target->write(data);
        else
            m_pendingToServer += data;
    });
    connect(target, &QTcpSocket::connected, this, [this, target] {
        target->write(std::exchange(m_pendingToServer, QByteArray()));
    });
    connect(target, &QTcpSocket::readyRead, this, [this, client, target] {
        const QByteArray data = target->readAll();
        m_fromServer += data;
        client->write(data);
    });
    // Either side's close ends the other, after its queued writes have gone out.
    connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, target, &QTcpSocket::disconnectFromHost);
    target->connectToHost(QHostAddress::LocalHost, m_targetPort);
}
