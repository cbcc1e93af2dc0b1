// One connection to a PostgreSQL server through libpq: statements with bound
// values, transactions with savepoints, notifications, and a lost
// connection made again at the next command.
#pragma once

#include "database.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariantList>

struct pg_conn;
struct pg_result;

namespace store::pg {

// The rows of a statement. A cell is a null QVariant, a QString, or a
// QByteArray for a bytea column.
struct Result {
    QStringList columns;
    QList<unsigned> types;  // the server's type of each column (its oid)
    QList<QVariantList> rows;
    qint64 affected = 0;   // rows a command changed
    QString command;       // the server's command tag: INSERT, COMMIT, ROLLBACK...
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects with a libpq connection string (a password in it or in
    // ~/.pgpass is used by libpq; it is never shown). A refusal names the
    // server and the reason in a sentence for the operator.
    Status connect(const QString& conninfo);
    void close();
    bool isOpen() const { return conn_ != nullptr; }

    // The server as the operator knows it: host (or socket folder), port and
    // database; never the user's password.
    QString serverName() const { return serverName_; }
    int serverVersion() const { return serverVersion_; }

    // Runs one statement in the server's text with $1..$n bound to params:
    // null, QByteArray as bytea, anything else as text. out (optional) gets
    // the rows. A connection lost before or during the statement fails it
    // whole; the next command connects again. Inside a transaction whose
    // connection was lost every command fails until the transaction is
    // rolled back, so nothing of it is written half.
    Status exec(const QString& sql, const QVariantList& params = {}, Result* out = nullptr);
    // Statements in the server's text sent together in one flight (libpq's
    // pipeline), each prepared once per connection by its text (values
    // always of the same kinds: text, or QByteArray as bytea). They run in
    // order on the server, each with its own snapshot; the first failure
    // fails the whole and skips the rest. For a short sequence run by every
    // command, whose round trips would cost more than its work.
    // *lastAffected (optional) gets the rows the last statement changed.
    Status pipeline(const QList<QPair<QString, QVariantList>>& statements, qint64* lastAffected = nullptr);
    // First cell of the first row, or a null QVariant.
    Status scalar(const QString& sql, const QVariantList& params, QVariant* out);

    // Transactions nest: the outermost is BEGIN/COMMIT, inner ones savepoints.
    Status begin();
    Status commit();
    Status rollback();
    int depth() const { return depth_; }

    // Notifications. notify() is delivered when the surrounding transaction
    // commits (at once outside one). Channels listened to are listened to
    // again after a reconnect. socket() is the descriptor to watch (e.g.
    // with a QSocketNotifier); it changes when the connection is made again.
    Status listen(const QString& channel);
    Status notify(const QString& channel, const QString& payload);
    int socket() const;
    // Reads what has arrived without waiting: (channel, payload) pairs.
    QList<QPair<QString, QString>> consumeNotifications();

    // Connects again when the connection broke (outside a transaction);
    // a listener with nothing else to do calls it when its socket closes.
    Status reconnectIfLost();

private:
    Status open(const QString& conninfo);
    Status lostSentence() const;
    // Marks the connection broken (made again at the next command) and
    // gives the operator's sentence for it.
    Status markLost();
    // A statement's failure: the broken connection's sentence, or the
    // server's error in the operator's words (a unique index's told apart).
    Status failed(const pg_result* res);
    Status run(const QString& sql, const QVariantList& params, Result* out);

    pg_conn* conn_ = nullptr;
    QString conninfo_;
    QString serverName_;
    int serverVersion_ = 0;
    int depth_ = 0;
    bool lost_ = false;         // the connection broke; made again at the next command
    bool lostInTx_ = false;     // ... inside a transaction not yet rolled back
    QStringList channels_;
    QSet<QByteArray> prepared_; // statement names prepared on this connection
};

// The operator's sentence for a failed connection attempt, from libpq's
// text: the server and the reason (unreachable, password refused, no such
// database or user, encryption required or missing), libpq's text as detail.
QString connectionFailure(const QString& serverName, const QString& libpqText);

} // namespace store::pg
