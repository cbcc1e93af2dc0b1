// The encrypted database file and its one connection.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace store::pg {
class Connection;
}

namespace store {

// Outcome of a store operation: empty text means success, otherwise the
// access layer's error text for the operator.
class Status {
public:
    Status() = default;
    static Status failure(const QString& text) { Status s; s.error_ = text; s.failed_ = true; return s; }
    // A failure because a unique index already holds the value (another
    // desk stored the same number or plate a moment earlier).
    static Status uniqueFailure(const QString& text) { Status s = failure(text); s.unique_ = true; return s; }
    bool ok() const { return !failed_; }
    bool uniqueViolation() const { return unique_; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return error_; }

private:
    QString error_;
    bool failed_ = false;
    bool unique_ = false;
};

// The rows of a statement: every cell null, text (QString) or a blob
// (QByteArray). Text of numbers reads as the database writes them.
struct Rows {
    QStringList columns;
    QList<QVariantList> rows;
};

// One open store: the SQLCipher file or a database on a PostgreSQL server.
// Statement texts are the file's on both; on the server they are turned
// into its dialect. Opening never creates or alters a file; create() makes
// a new one with the schema.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database of ours read-write with the given key.
    // A missing file, a wrong key, a damaged file or a file that lacks our
    // tables is refused and left untouched. A desk's connection checks the
    // whole file in the background (fullCheck); a tool that rewrites the
    // file itself does without.
    Status open(const QString& path, const QString& key, bool fullCheck = true);

    // Creates a new database file at path with the full schema and the seed
    // rows. Refuses when the file already exists. The file is built under a
    // temporary name beside it and renamed into place when complete, owner-
    // only, so an interrupted creation never leaves a half-made database.
    Status create(const QString& path, const QString& key);

    // The full check that runs in the background after open(): true once it
    // has finished, and whether it found the file damaged. A database found
    // damaged refuses every write.
    bool damageCheckDone() const;
    bool damaged() const;
    struct FullCheck;

    // Opens our database on a PostgreSQL server (a libpq connection
    // string). An unreachable server, a refused login, an empty database
    // or one holding other tables is refused with a sentence naming the
    // server; nothing is created there.
    Status openServer(const QString& conninfo);
    bool onServer() const { return pg_ != nullptr; }
    // The server as the operator knows it (empty for the file).
    QString serverName() const;

    void close();
    bool isOpen() const { return db_ != nullptr || pg_ != nullptr; }
    // Runs first whenever the connection closes: background work on the
    // connection (the day's copy) is stopped before the handle goes.
    void setCloseGuard(std::function<void()> guard) { closeGuard_ = std::move(guard); }
    const QString& path() const { return path_; }

    // Runs a statement that returns no rows, with bound parameters.
    Status exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row of a select, or a null QVariant.
    Status scalar(const QString& sql, const QVariantList& params, QVariant* out);
    // Every row of a select, one at a time, until visit returns false.
    // columns (optional) gets the result's column names first.
    Status each(const QString& sql, const QVariantList& params, const std::function<bool(const QVariantList&)>& visit,
                QStringList* columns = nullptr);
    // Every value of every row of a select whose columns are whole numbers
    // (row ids), appended to *out row after row as numbers; a null is 0.
    // No text is made of them: a query's thousands of row ids are read at
    // the cost of the statement alone.
    Status numbers(const QString& sql, const QVariantList& params, QList<qint64>* out);
    // Runs a statement to its end, reading every value's bytes as the
    // database gives them and making nothing of them: what the statement
    // alone costs (the benchmark's measure). *bytes gets their sum.
    Status readThrough(const QString& sql, const QVariantList& params, qint64* bytes);
    // On a server: statements in the server's own text sent in one flight,
    // each prepared once per connection; they run in order and the first
    // failure fails the whole. The file has no such thing and refuses.
    // *lastAffected (optional) gets the rows the last one changed.
    Status serverPipeline(const QList<QPair<QString, QVariantList>>& statements, qint64* lastAffected = nullptr);
    // The whole result of a select.
    Status select(const QString& sql, const QVariantList& params, Rows* out);
    // Rows changed by the last statement, and the row id the last insert
    // gave its row.
    qint64 changes() const;
    qint64 lastInsertId() const;

    // The file's own connection (null on the server): for what only the
    // file has (rekeying, the file's backup copy).
    sqlite3* handle() const { return db_; }
    QString lastError() const;

private:
    friend class Transaction;
    Status openRaw(const QString& path, const QString& key, int flags);
    Status prepare(const QString& sql, const QVariantList& params, sqlite3_stmt** stmt);
    void startFullCheck(const QString& key);
    void stopFullCheck();

    Status serverExec(const QString& sql, const QVariantList& params, Rows* out);
    // On the file: prepares the statement and hands it to prepared, then
    // steps it, handing it after each step to row (with the statement
    // clock, which row pauses over the caller's own work) until row returns
    // false or the rows end.
    template <typename Prepared, typename Row>
    Status stepRows(const QString& sql, const QVariantList& params, Prepared&& prepared, Row&& row);
    // Runs a select to its end, each value in turn to fromServer (the
    // value) on a server, or to fromFile (the statement and the column).
    template <typename FromServer, typename FromFile>
    Status eachValue(const QString& sql, const QVariantList& params, FromServer&& fromServer, FromFile&& fromFile);

    sqlite3* db_ = nullptr;
    std::unique_ptr<pg::Connection> pg_;
    qint64 changes_ = 0;
    qint64 lastInsertId_ = 0;
    QString lastServerError_;
    QString path_;
    int depth_ = 0;
    int pageSize_ = 4096;  // the cipher page size the file was opened with
    std::shared_ptr<FullCheck> check_;
    std::function<void()> closeGuard_;
    std::thread checker_;
};

// The cheap damage check of an open database: the file must hold exactly the
// pages its header counts (a cut or grown file does not).
Status checkFileSize(Database& db);

// Lowers the calling thread's priority below the desk's: for background
// work (the damage check, the day's backup copy).
void runBehindTheDesk();

// The operator's sentence for an error of the database: what happened and
// what to do, with the database's own text as a detail line.
QString errorText(int code, const QString& detail);

// All-or-nothing scope for commands that write several rows: rolls back
// unless commit() succeeded. Nests through savepoints.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status begun() const { return begun_; }
    Status commit();

private:
    Database& db_;
    QString name_;
    Status begun_;
    bool active_ = false;
};

// Binds one value to a prepared statement: null, blob (QByteArray) or text.
int bindValue(void* stmt, int index, const QVariant& value);

} // namespace store
