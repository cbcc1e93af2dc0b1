// One running copy per user: the first copy listens on a local socket; a
// later copy finds it, asks it to come to the front and ends.
#pragma once

#include <QObject>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    // True when another copy answered (it has been asked to come forward).
    bool otherIsRunning();
    // Starts listening as the running copy.
    bool listen();

signals:
    void raiseRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};
