// One running copy per user: the first copy listens on a local socket; a
// later copy finds it, says so, asks it to come to the front and ends.
#pragma once

#include <QObject>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    // True when another copy answered; the connection stays open for
    // raiseOther().
    bool otherIsRunning();
    // Asks the copy found by otherIsRunning() to come to the front.
    void raiseOther();
    // Starts listening as the running copy.
    bool listen();

signals:
    void raiseRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
    QLocalSocket* other_ = nullptr;
};
