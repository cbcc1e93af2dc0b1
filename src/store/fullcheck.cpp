// The background check of the whole file after a desk opens it: every row,
// photo and index read a slice at a time at low priority, stepping aside
// for the desk's writes.
#include "fullcheck.h"
#include "schema.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <limits>
#include <thread>

namespace store {

void Database::stopFullCheck()
{
    if (check_) {
        check_->stop = true;
        std::lock_guard<std::mutex> lock(check_->guard);
        if (sqlite3* c = check_->connection)
            sqlite3_interrupt(c);
    }
    if (checker_.joinable())
        checker_.join();
}

namespace {

// Rows of one slice of the background check, and the bytes after which a
// slice ends early (rows with photos are large).
constexpr int kSliceRows = 512;
constexpr qint64 kSliceBytes = 4 * 1024 * 1024;

enum class Slice { More, Done, Damaged, Aside };

Slice sliceOutcome(int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return Slice::Damaged;
    // Interrupted or locked out by a write of the desk: nothing found yet.
    return Slice::Aside;
}

// Reads one slice of a table, every column of every row (which decrypts and
// authenticates every page of it, photos included), from the row after
// *after on; *after moves to the last row read.
Slice readSlice(sqlite3* c, const QByteArray& table, qint64* after)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT * , _rowid_ FROM \"" + table + "\" WHERE _rowid_ > ? ORDER BY _rowid_ LIMIT "
                           + QByteArray::number(kSliceRows);
    int rc = sqlite3_prepare_v2(c, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return sliceOutcome(rc);
    }
    sqlite3_bind_int64(st, 1, *after);
    qint64 bytes = 0;
    int rows = 0;
    const int columns = sqlite3_column_count(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < columns - 1; ++i)
            if (sqlite3_column_blob(st, i))
                bytes += sqlite3_column_bytes(st, i);
        *after = sqlite3_column_int64(st, columns - 1);
        ++rows;
        if (bytes >= kSliceBytes)
            break;
    }
    const int stepped = rc;
    rc = sqlite3_finalize(st);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        return sliceOutcome(stepped);
    if (rc != SQLITE_OK)
        return sliceOutcome(rc);
    return stepped == SQLITE_DONE && rows < kSliceRows ? Slice::Done : Slice::More;
}

// Reads a whole index (its pages are small beside the photos): a scan of
// its first column is answered from the index alone.
Slice readIndex(sqlite3* c, const QByteArray& table, const QByteArray& index)
{
    sqlite3_stmt* st = nullptr;
    QByteArray column;
    int rc = sqlite3_prepare_v2(c, "PRAGMA index_info(\"" + index + "\")", -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        column = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return sliceOutcome(rc);
    if (column.isEmpty())
        return Slice::Done;
    st = nullptr;
    const QByteArray sql = "SELECT \"" + column + "\" FROM \"" + table + "\" INDEXED BY \"" + index + "\"";
    rc = sqlite3_prepare_v2(c, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    const int finalized = sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return sliceOutcome(rc);
    return finalized == SQLITE_OK ? Slice::Done : sliceOutcome(finalized);
}

// The tables and indexes of the file, read from its schema.
bool listObjects(sqlite3* c, QList<QByteArray>* tables, QList<QPair<QByteArray, QByteArray>>* indexes, bool* damaged)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c, "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table', 'index') "
                                   "AND name NOT LIKE 'sqlite_%'",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QByteArray type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const QByteArray table = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            if (type == "table")
                *tables << name;
            else
                *indexes << qMakePair(table, name);
        }
    sqlite3_finalize(st);
    *damaged = sliceOutcome(rc) == Slice::Damaged && rc != SQLITE_DONE;
    return rc == SQLITE_DONE;
}

} // namespace

// Reads every row and every index on a second, read-only connection of its
// own, a slice at a time at low priority: the read lock is held for one
// slice only, a write of the desk interrupts it, and it goes on where it was
// once the desk has been quiet for a second. A page that does not decrypt
// or authenticate marks the database damaged.
void Database::startFullCheck(const QString& key)
{
    stopFullCheck();
    check_ = std::make_shared<FullCheck>();
    const QByteArray file = QFileInfo(path_).absoluteFilePath().toUtf8();
    const QByteArray k = key.toUtf8();
    checker_ = std::thread([state = check_, file, k, pageSize = pageSize_] {
        runBehindTheDesk();
        auto pause = [&state](int ms) {
            for (int i = 0; i < ms / 20 && !state->stop; ++i)
                sqlite3_sleep(20);
        };
        // Start-up goes first: the check waits until the desk is up.
        pause(2000);
        sqlite3* c = nullptr;
        if (state->stop || openKeyed(file, k, SQLITE_OPEN_READONLY, pageSize, &c) != SQLITE_OK) {
            sqlite3_close_v2(c);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(state->guard);
            state->connection = c;
        }
        QList<QByteArray> tables;
        QList<QPair<QByteArray, QByteArray>> indexes;
        bool damaged = false;
        bool listed = false;
        // Each step: the schema, then the tables slice by slice, then the
        // indexes one by one.
        int table = 0, index = 0;
        qint64 after = std::numeric_limits<qint64>::min();
        while (!state->stop) {
            state->yield = false;
            Slice outcome;
            if (!listed) {
                listed = listObjects(c, &tables, &indexes, &damaged);
                outcome = damaged ? Slice::Damaged : listed ? Slice::More : Slice::Aside;
            } else if (table < tables.size()) {
                outcome = readSlice(c, tables[table], &after);
                if (outcome == Slice::Done) {
                    ++table;
                    after = std::numeric_limits<qint64>::min();
                    outcome = Slice::More;
                }
            } else if (index < indexes.size()) {
                outcome = readIndex(c, indexes[index].first, indexes[index].second);
                if (outcome == Slice::Done) {
                    ++index;
                    outcome = Slice::More;
                }
            } else {
                outcome = Slice::Done;
            }
            if (outcome == Slice::Damaged || outcome == Slice::Done) {
                state->damaged = outcome == Slice::Damaged;
                state->done = true;
                break;
            }
            if (outcome == Slice::Aside || state->yield) {
                // Stepped aside for a write: go on when the desk is quiet.
                do {
                    state->yield = false;
                    pause(1000);
                } while (state->yield && !state->stop);
            }
        }
        {
            std::lock_guard<std::mutex> lock(state->guard);
            state->connection = nullptr;
        }
        sqlite3_close_v2(c);
    });
}

} // namespace store
