/*
 * Copies an open local database file into an empty PostgreSQL database inside one transaction.
 * copyFileToServer first refuses a server that already holds tables. It then creates the schema
 * and reads each file table in rowid order, feeding the rows to an Inserter that sends them as
 * multi-row INSERTs with bound values. Each file row is also added to that table's TableChecksum.
 * Once triggers are re-enabled and the row id counters reset, serverChecksum reads every table
 * back through a cursor, and the commit happens only when each pair of checksums matches.
 */
#include "servercopy.h"

#include "pgconnection.h"
#include "pgsql.h"
#include "sqltext.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QtEndian>

namespace store::pg {

namespace {

// A batch of rows goes to the server as one INSERT of many rows: fewer
// round trips, within the server's limit of bound values and a few
// megabytes of photos at a time.
constexpr int kBatchRows = 500;
// Checked before the next row comes: with 100 columns, 300 rows fill 30000 values, and 30000 + 100
// > 30000 ends the batch there, before the 500-row limit.
constexpr int kBatchValues = 30000;
// 8 MiB of cell bytes as cellBytes counts them; the batch is sent once it reaches this, so a batch
// can pass it by up to one row.
constexpr qint64 kBatchBytes = 8 << 20;
// Rows read back from the server at a time.
constexpr int kFetchRows = 500;

// One column as the server's catalog lists it; bytea decides whether forColumn sends bytes or
// text.
struct ServerColumn {
    QString name;
    bool bytea = false;
};

// The server column that receives the file's rowid, as the select list in copyFileToServer uses
// it.
QString rowIdName() { return QString::fromLatin1(rowIdColumn); }

// Byte arrays count their length and anything else its UTF-8 text, so "é" counts 2; null counts 0.
qint64 cellBytes(const QVariant& v)
{
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : v.toString().toUtf8().size();
}

// The server's columns of each table of ours, in its order, with their type.
Status serverColumnsByTable(Connection& c, QHash<QString, QList<ServerColumn>>* out)
{
    Result r;
    // Lists the user columns (attnum > 0, not dropped) of ordinary tables in the current schema,
    // sorted by table and then by column position. That position order is the order the inserts
    // and the read-back both use.
    Status s = c.exec(QStringLiteral("SELECT c.relname::text, a.attname::text, a.atttypid = 'bytea'::regtype "
                                     "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                     "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                                     "WHERE n.nspname = current_schema() AND c.relkind = 'r' ORDER BY 1, a.attnum"),
                      {}, &r);
    if (!s)
        return s;
    // Cleared only after the query succeeds, so a failure leaves the caller's map as it was.
    out->clear();
    for (const QVariantList& row : r.rows)
        (*out)[row.value(0).toString()] << ServerColumn{row.value(1).toString(), row.value(2).toString() == QLatin1String("t")};
    return {};
}

// A value as the server's column takes it: bytes for a bytea column, text
// for the others (text that is no valid UTF-8 then differs, and the check
// after the copy refuses it).
QVariant forColumn(const QVariant& v, bool bytea)
{
    // Null passes through untouched, so a NULL cell stays NULL on the server.
    if (v.isNull())
        return v;
    if (bytea)
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    return v.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(v.toByteArray())) : v;
}

class Inserter {
public:
    // The statement head names the columns in the server's order, so every row given to add must
    // hold its values in that same order.
    Inserter(Connection& c, const QString& table, const QList<ServerColumn>& columns) : c_(c), columns_(columns)
    {
        QStringList names;
        for (const ServerColumn& col : columns)
            names << quotedName(col.name);
        head_ = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(quotedName(table), names.join(QStringLiteral(", ")));
    }

    // Placeholders are numbered across the whole batch: with 3 columns, the first row gets
    // $1,$2,$3 and the second $4,$5,$6.
    Status add(const QVariantList& row)
    {
        QStringList marks;
        for (int i = 0; i < columns_.size(); ++i) {
            const QVariant v = forColumn(row.value(i), columns_[i].bytea);
            bytes_ += cellBytes(v);
            params_ << v;
            marks << QLatin1Char('$') + QString::number(params_.size());
        }
        tuples_ << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        // Whichever limit is reached first closes the batch; otherwise the row waits for a later
        // add or for flush.
        if (tuples_.size() >= kBatchRows || params_.size() + columns_.size() > kBatchValues || bytes_ >= kBatchBytes)
            return flush();
        return {};
    }

    // The batch is emptied even when the statement fails, and the failure is returned to the
    // caller.
    Status flush()
    {
        if (tuples_.isEmpty())
            return {};
        Status s = c_.exec(head_ + tuples_.join(QLatin1Char(',')), params_);
        tuples_.clear();
        params_.clear();
        bytes_ = 0;
        return s;
    }

private:
    Connection& c_;
    QList<ServerColumn> columns_;
    QString head_;
    QStringList tuples_;
    QVariantList params_;
    qint64 bytes_ = 0;
};

// Reads a table back from the server through a cursor (photos do not all
// sit in memory at once) into a checksum.
Status serverChecksum(Connection& c, const QString& table, const QList<ServerColumn>& columns, TableChecksum* sum)
{
    QStringList names;
    for (const ServerColumn& col : columns)
        names << quotedName(col.name);
    Status s = c.exec(QStringLiteral("DECLARE readback NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                          .arg(names.join(QStringLiteral(", ")), quotedName(table)));
    for (bool more = true; s && more;) {
        Result r;
        s = c.exec(QStringLiteral("FETCH %1 FROM readback").arg(kFetchRows), {}, &r);
        for (const QVariantList& row : r.rows)
            sum->add(row);
        // A short fetch ends the loop; a table of exactly 500 rows takes one more, empty fetch.
        more = r.rows.size() == kFetchRows;
    }
    if (s)
        s = c.exec(QStringLiteral("CLOSE readback"));
    return s;
}

} // namespace

// Each cell is framed before hashing: a null as "N", and a value as "V", its byte length in 8
// big-endian bytes, then its bytes. Framing keeps ("ab","c") and ("a","bc") apart. Text and a blob
// with the same UTF-8 bytes hash alike, so the file's and the server's forms of a value compare
// equal.
void TableChecksum::add(const QVariantList& row)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QVariant& v : row) {
        if (v.isNull()) {
            h.addData(QByteArrayView("N", 1));
            continue;
        }
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        char head[9] = {'V'};
        qToBigEndian<quint64>(quint64(bytes.size()), head + 1);
        h.addData(QByteArrayView(head, sizeof head));
        h.addData(bytes);
    }
    const QByteArray d = h.result();
    // The first 16 bytes of the row's SHA-256 are added into two 64-bit sums with wraparound, so
    // the order in which rows arrive does not change the result.
    a_ += qFromBigEndian<quint64>(d.constData());
    b_ += qFromBigEndian<quint64>(d.constData() + 8);
    ++rows_;
}

// Steps run in a fixed order, and each one runs only while s is still success: checks, schema,
// triggers off, rows, triggers on, counter resets, read-back, commit. Any failure rolls the whole
// transaction back.
Status copyFileToServer(Database& file, const QString& conninfo, const std::function<void(const QString&)>& say,
                        CopyReport* report)
{
    auto tell = [&say](const QString& line) {
        if (say)
            say(line);
    };
    QElapsedTimer timer;
    timer.start();
    *report = {};
    // A database already on a server, or one not open, is refused before any connection is made.
    if (file.onServer() || !file.isOpen())
        return Status::failure(QStringLiteral("要复制的数据库文件没有打开。"));

    Connection c;
    if (Status s = c.connect(conninfo); !s)
        return s;
    report->serverName = c.serverName();
    Inspection found;
    if (Status s = inspect(c, &found); !s)
        return s;
    if (found.contents == Contents::Foreign)
        return Status::failure(QStringLiteral("数据库服务器 %1 上的数据库存有其他程序的表（%2），没有复制，服务器上的数据没有改变。")
                                   .arg(c.serverName(), (found.foreignTables + found.alteredTables).join(QStringLiteral("、"))));
    // Any tables of ours refuse the copy; their rows are counted only for the message.
    if (found.contents == Contents::Ours) {
        qint64 rows = 0;
        for (const QString& t : serverTables()) {
            QVariant n;
            if (Status s = c.scalar(QStringLiteral("SELECT count(*) FROM ") + quotedName(t), {}, &n); !s)
                return s;
            rows += n.toLongLong();
        }
        return Status::failure(QStringLiteral("数据库服务器 %1 上的数据库已经存有本程序的表和 %2 行数据，没有复制，服务器上的数据没有改变。"
                                              "复制只能放进一个空的数据库。")
                                   .arg(c.serverName())
                                   .arg(rows));
    }

    // What the file holds, for the progress.
    QSet<QString> inFile;
    {
        Rows r;
        // The file's tables as SQLite lists them. A server table missing from the file is still
        // created, but it stays empty.
        if (Status s = file.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}, &r); !s)
            return s;
        for (const QVariantList& row : r.rows)
            inFile << row.value(0).toString();
    }
    const QStringList tables = serverTables();
    QHash<QString, qint64> fileRows;
    qint64 total = 0;
    for (const QString& t : tables) {
        if (!inFile.contains(t))
            continue;
        QVariant n;
        if (Status s = file.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + quotedName(t), {}, &n); !s)
            return s;
        fileRows[t] = n.toLongLong();
        total += n.toLongLong();
    }
    tell(QStringLiteral("copying %1 rows of %2 tables to %3").arg(total).arg(tables.size()).arg(c.serverName()));

    QStringList ddl;
    if (Status s = schemaStatements(&ddl); !s)
        return s;
    // The transaction starts before the schema statements, so a later failure also undoes the
    // created tables.
    Status s = c.begin();
    for (int i = 0; s && i < ddl.size(); ++i)
        s = c.exec(ddl[i]);
    QHash<QString, QList<ServerColumn>> columns;
    // Read after the schema is laid out, so the column lists describe the tables just created.
    if (s)
        s = serverColumnsByTable(c, &columns);
    // The copied rows are complete as they are: no trigger of ours acts on
    // them while they arrive.
    for (int i = 0; s && i < tables.size(); ++i)
        s = c.exec(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(quotedName(tables[i])));

    qint64 done = 0;
    int shownPercent = -1;
    QHash<QString, TableChecksum> fileSums;
    for (int i = 0; s && i < tables.size(); ++i) {
        const QString& t = tables[i];
        const QList<ServerColumn> cols = columns.value(t);
        // No columns here means the schema statements did not create the table.
        if (cols.isEmpty()) {
            s = Status::failure(QStringLiteral("服务器上的表 %1 没有建成。").arg(t));
            break;
        }
        CopiedTable copied{t, 0, 0};
        // An entry is made even for a table missing from the file, so its empty server table
        // compares against an empty checksum.
        TableChecksum& sum = fileSums[t];
        if (inFile.contains(t)) {
            // The file's hidden row id goes into the server's; rows go in row
            // id order.
            QStringList select;
            for (const ServerColumn& col : cols)
                select << (col.name == rowIdName() ? QStringLiteral("rowid") : quotedName(col.name));
            Inserter insert(c, t, cols);
            Status step;
            const Status read = file.each(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(select.join(QStringLiteral(", ")), quotedName(t)), {},
                [&](const QVariantList& row) {
                    QVariantList converted;
                    for (int k = 0; k < cols.size(); ++k) {
                        converted << forColumn(row.value(k), cols[k].bytea);
                        // Bytes are counted from the file's value before conversion.
                        copied.bytes += cellBytes(row.value(k));
                    }
                    // The file's unconverted row is hashed; since text hashes as its UTF-8 bytes,
                    // a converted value hashes the same unless it is not valid UTF-8.
                    sum.add(row);
                    ++copied.rows;
                    step = insert.add(converted);
                    if (step && total > 0) {
                        // Shown when the tens digit changes. shownPercent starts at -1, and -1 /
                        // 10 is 0, so 0–9% is silent and 10% is the first line shown. With 1000
                        // rows done, 500 copied and 6000 in total, the value is 25, shown after a
                        // previous 19.
                        const int percent = int((done + copied.rows) * 100 / total);
                        if (percent / 10 != shownPercent / 10) {
                            shownPercent = percent;
                            tell(QStringLiteral("copied %1%").arg(percent));
                        }
                    }
                    // Returning false stops file.each; step keeps the insert's failure.
                    return step.ok();
                });
            // An insert failure wins over the read status, because the stopped read may not report
            // one.
            s = !step ? step : read;
            if (s)
                s = insert.flush();
        }
        if (s) {
            done += copied.rows;
            report->rows += copied.rows;
            report->bytes += copied.bytes;
            report->tables << copied;
            tell(QStringLiteral("  %1: %2 rows").arg(t).arg(copied.rows));
        }
    }
    // Triggers come back inside the same transaction, so a rollback also undoes this.
    for (int i = 0; s && i < tables.size(); ++i)
        s = c.exec(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(quotedName(tables[i])));
    // Run after all rows are in, so the counters can move past the largest copied row id.
    const QStringList resets = rowIdCounterResets();
    for (int i = 0; s && i < resets.size(); ++i)
        s = c.exec(resets[i]);
    // Every table read back and compared with the file before anything is
    // committed.
    if (s)
        tell(QStringLiteral("comparing the server's rows with the file's"));
    for (int i = 0; s && i < tables.size(); ++i) {
        TableChecksum there;
        // Reads back with the same column order and the same checksum as the file side.
        s = serverChecksum(c, tables[i], columns.value(tables[i]), &there);
        if (s && there != fileSums.value(tables[i]))
            s = Status::failure(QStringLiteral("服务器上表 %1 的数据与数据库文件不一致（文件 %2 行，服务器 %3 行），复制没有进行。")
                                    .arg(tables[i])
                                    .arg(fileSums.value(tables[i]).rows())
                                    .arg(there.rows()));
    }
    if (s)
        s = c.commit();
    if (!s) {
        // Rolls back only while a transaction is open.
        if (c.depth() > 0)
            c.rollback();
        return Status::failure(QStringLiteral("复制到数据库服务器 %1 没有完成，服务器上的数据库仍是空的。\n%2").arg(c.serverName(), s.error()));
    }
    // A failure here is ignored and serverBytes stays 0; the copy is already committed.
    QVariant size;
    if (c.scalar(QStringLiteral("SELECT pg_database_size(current_database())"), {}, &size))
        report->serverBytes = size.toLongLong();
    report->milliseconds = timer.elapsed();
    return {};
}

} // namespace store::pg
