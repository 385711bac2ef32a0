#include "singleinstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int answerTimeoutMs = 3000;
const QByteArray showRequest = QByteArrayLiteral("show\n");

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , m_name(serverName(key))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("QuorLimsDemo-") + QString::fromLatin1(hash.toHex().left(24));
}

bool SingleInstance::handOver()
{
    QLocalSocket running;
    running.connectToServer(m_name);
    if (running.waitForConnected(answerTimeoutMs)) {
        running.write(showRequest);
        running.waitForBytesWritten(answerTimeoutMs);
        // The running program closes the connection once it has read the request.
        running.waitForDisconnected(answerTimeoutMs);
        return true;
    }

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered: a name left by a run that ended abnormally is free to take.
    if (!m_server->listen(m_name)) {
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                // Bounded: only the one short request is ever read.
                if (client->canReadLine() || client->bytesAvailable() >= showRequest.size()) {
                    const bool show = client->read(showRequest.size()) == showRequest;
                    client->disconnectFromServer();
                    if (show)
                        emit activationRequested();
                }
            });
        }
    });
    return false;
}
