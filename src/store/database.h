// The encrypted database file and its one connection.
#pragma once

#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// Outcome of a store operation: empty text means success, otherwise the
// access layer's error text for the operator.
class Status {
public:
    Status() = default;
    static Status failure(const QString& text) { Status s; s.error_ = text; s.failed_ = true; return s; }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return error_; }

private:
    QString error_;
    bool failed_ = false;
};

// One open SQLCipher database. Opening never creates or alters a file;
// create() makes a new one with the schema.
class Database {
public:
    Database() = default;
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

    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Runs first whenever the connection closes: background work on the
    // connection (the day's copy) is stopped before the handle goes.
    void setCloseGuard(std::function<void()> guard) { closeGuard_ = std::move(guard); }
    const QString& path() const { return path_; }

    // Runs a statement that returns no rows, with bound parameters.
    Status exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row of a select, or a null QVariant.
    Status scalar(const QString& sql, const QVariantList& params, QVariant* out);

    sqlite3* handle() const { return db_; }
    QString lastError() const;

private:
    friend class Transaction;
    Status openRaw(const QString& path, const QString& key, int flags);
    Status prepare(const QString& sql, const QVariantList& params, sqlite3_stmt** stmt);
    void startFullCheck(const QString& key);
    void stopFullCheck();

    sqlite3* db_ = nullptr;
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
