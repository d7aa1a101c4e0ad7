#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// Passes one connection on to a real server on loopback, keeping a copy of
// what each side sent: a window on a conversation between two real parts.
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    explicit TcpRelay(quint16 targetPort, QObject* parent = nullptr);

    quint16 port() const;
    QByteArray fromClient() const { return m_fromClient; }
    QByteArray fromServer() const { return m_fromServer; }

private:
    void onNewConnection();

    QTcpServer m_server;
    quint16 m_targetPort = 0;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_target;
    QByteArray m_fromClient;
    QByteArray m_fromServer;
    QByteArray m_pendingToServer;
};
