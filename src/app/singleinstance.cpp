/*
 * Lets one copy run per user and key. The constructor derives a socket name from them.
 * otherIsRunning() tries to connect to that name and keeps the connection open. raiseOther() sends
 * a "raise" line over it. listen() makes this copy the server, which turns each such line into
 * raiseRequested().
 */
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    // The key enters the socket name only as twelve hex digits of its hash. The user id keeps
    // different users' copies apart.
    const QByteArray h = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    name_ = QStringLiteral("rentalmgr-%1-%2").arg(getuid()).arg(QString::fromLatin1(h));
}

bool SingleInstance::otherIsRunning()
{
    delete other_;
    other_ = new QLocalSocket(this);
    other_->connectToServer(name_);
    if (other_->waitForConnected(500))
        return true;
    delete other_;
    other_ = nullptr;
    return false;
}

void SingleInstance::raiseOther()
{
    if (!other_)
        return;
    other_->write("raise\n");
    other_->waitForBytesWritten(500);
    other_->disconnectFromServer();
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left behind by a copy that crashed.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            const auto read = [this, s] {
                while (s->canReadLine())
                    if (s->readLine().trimmed() == "raise")
                        emit raiseRequested();
            };
            connect(s, &QLocalSocket::readyRead, this, read);
            // Lines that arrived before readyRead was connected are read at once.
            read();
        }
    });
    return true;
}
