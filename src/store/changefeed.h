// What the other desks of a shared server commit, as they commit it. Every
// writing command announces itself in its own transaction (the server
// delivers the announcement only when the transaction commits); a desk's
// change feed listens on a connection of its own and tells the desk what
// changed, so its lists follow the other desks' work. On the database file
// there is one desk and the feed stays silent.
#pragma once

#include "database.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QSocketNotifier;
class QTimer;

namespace store {

namespace pg {
class Connection;
}
struct RecordEntry;

// What other desks committed since the last delivery.
struct Change {
    // What the commands touched, by what a desk shows.
    enum Topic {
        Vehicles = 0x01,     // a vehicle's state: available, rented, handed back
        Rentals = 0x02,      // open rentals (the return desk's plates)
        Alarms = 0x04,       // due alarms: a new due time, one acknowledged
        Catalogue = 0x08,    // the violation and damage catalogue
        Dictionaries = 0x10, // the vehicle attribute lists
        Renters = 0x20,      // the renter registry
        Everything = 0xff    // after the feed was cut off: anything may have changed
    };
    int topics = 0;
    QStringList commands; // the commands in the operator's words, e.g. "租车"
    QStringList numbers;  // the record numbers they touched
    QStringList plates;   // the vehicles they touched

    bool concerns(int topic) const { return (topics & topic) != 0; }
    static Change everything();
};

// What a command (its word in the record of operations) touches.
int changeTopics(const QString& command);

// The channel the desks of a server announce on.
QString changeChannel();

// The announcement of a command: the sending connection's server process
// (added by the server) on the first line, then the command. The process
// lets a feed pass over its own desk's announcements.
QString changePayload(const RecordEntry& entry);
bool readChange(const QString& payload, qint64* sender, Change* change);

class ChangeFeed : public QObject {
    Q_OBJECT
public:
    explicit ChangeFeed(QObject* parent = nullptr);
    ~ChangeFeed() override;

    // Listens to the other desks of the server at conninfo on a connection
    // of its own; with an empty conninfo (the file) it does nothing and
    // stays silent. Announcements of desk's own connection are passed over
    // (a desk refreshes after its own commands). A server that cannot be
    // reached now is tried again every second.
    Status start(const QString& conninfo, Database* desk = nullptr);
    void stop();

    // Listening to a server (whether or not the connection is up now).
    bool active() const { return active_; }
    // The connection to the server is up.
    bool connected() const { return up_; }
    QString serverName() const { return serverName_; }

signals:
    // Other desks committed these changes; after a lost connection is made
    // again, a change of everything (announcements may have been missed).
    void changed(const store::Change& change);
    // The connection to the server broke (false) or is up again (true).
    void connectionChanged(bool up);

private:
    void readable();
    void lost();
    void reconnect();
    void watchSocket();
    void queue(const Change& change);
    void deliver();
    qint64 ownProcess();

    std::unique_ptr<pg::Connection> conn_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* retry_ = nullptr;
    QTimer* delivery_ = nullptr;
    Database* db_ = nullptr;
    qint64 own_ = 0; // the server process of the desk's connection; 0: not known
    QString serverName_;
    Change pending_;
    bool hasPending_ = false;
    bool active_ = false;
    bool up_ = false;
};

} // namespace store

Q_DECLARE_METATYPE(store::Change)
