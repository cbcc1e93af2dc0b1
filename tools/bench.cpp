// Developer tool: times desk actions on a generated database and sets each
// beside the same SQL statements run alone on the same database.
// Usage: bench <installation folder> [--runs N]
// The folder is an installation (cmake --install) filled by gendata, its
// database the file or, when its settings name a server, the copy of the
// file on that server (mkinstall --server ... --from-file). Every
// action that writes is put back afterwards (its new rows removed, the rows
// it changed restored), and the database is compared table by table before
// and after: the bench fails when anything is left changed. The registration
// saves write rows of plates 苏CAX0000.. and remove them again; printed
// pages the bench archives are removed at the end. Replays, putting back
// and the comparison go through the store's connection, so they work on
// both; only the file's page cache and page counters are the file's own.
#include "backup.h"
#include "backupcommands.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "look.h"
#include "mainwindow.h"
#include "mediaplayer.h"
#include "navbar.h"
#include "operators.h"
#include "oprecord.h"
#include "ownerterms.h"
#include "pagecanvas.h"
#include "pageprinter.h"
#include "pages.h"
#include "panelreset.h"
#include "photoslot.h"
#include "photostore.h"
#include "query.h"
#include "querydesk.h"
#include "registrationpanel.h"
#include "rentalcontract.h"
#include "rentaldesk.h"
#include "resultmodel.h"
#include "returndesk.h"
#include "settlementdesk.h"
#include "shell.h"
#include "statementlog.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QSet>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <unistd.h>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Resident memory of the process, in MB.
double rssMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Bytes the process has handed to write() so far: the database file, its
// journal and any other file.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// ---- what only the file has: its page cache and its page counters --------------------------
// On a server these do nothing and the byte figures are not taken (-1).

// The database's page size, read once before anything is measured (a
// statement run inside an action would be recorded with it).
qint64 databasePageSize = 4096;
void readPageSize(store::Database& db)
{
    if (db.onServer())
        return;
    QVariant size;
    if (db.scalar(QStringLiteral("PRAGMA page_size"), {}, &size) && size.toLongLong() > 0)
        databasePageSize = size.toLongLong();
}

// Empties the file connection's page cache, so that what follows reads the
// pages it needs from the file.
void emptyPageCache(store::Database& db)
{
    if (db.handle())
        sqlite3_db_release_memory(db.handle());
}

// Pages of the database file the connection has read (its page cache did
// not hold them) or written, in bytes; -1 on a server.
qint64 pageBytes(store::Database& db, int what)
{
    if (!db.handle())
        return -1;
    int now = 0, high = 0;
    sqlite3_db_status(db.handle(), what, &now, &high, 0);
    return qint64(now) * databasePageSize;
}
qint64 bytesReadFromFile(store::Database& db) { return pageBytes(db, SQLITE_DBSTATUS_CACHE_MISS); }
qint64 bytesWrittenToFile(store::Database& db) { return pageBytes(db, SQLITE_DBSTATUS_CACHE_WRITE); }

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Milliseconds of drawing a page as a print does: the archive copy, then
// the page for the printer.
double printTwice(const QTemporaryDir& tmp, const DrawPage& draw)
{
    QtPagePrinter pdf;
    const double t = nowMs();
    pdf.savePdf(tmp.filePath(QStringLiteral("alone-archive.pdf")), draw);
    pdf.savePdf(tmp.filePath(QStringLiteral("alone.pdf")), draw);
    return nowMs() - t;
}

// ---- seams: every question answered yes, printing as asked, a PDF printer -------------------

class BenchDialogs : public Dialogs {
public:
    bool print = false;
    QString exportFile;     // the answer of the save-file dialog
    QStringList said;       // the texts of the current action
    double pageStart = 0;   // when the print question was answered yes
    double pageEnd = 0;     // when the second copy was offered: the page is done
    std::function<void()> atPrintQuestion; // runs when the print question is asked
    void message(const QString&, const QString& text, Icon) override { said << text; }
    bool question(const QString&, const QString& text) override
    {
        said << text;
        if (text.startsWith(QStringLiteral("打印"))) {
            if (atPrintQuestion)
                atPrintQuestion();
            pageStart = nowMs();
            return print;
        }
        if (text.startsWith(QStringLiteral("需要打印第二份"))) {
            pageEnd = nowMs();
            return false;
        }
        if (text.contains(QStringLiteral("现在打开吗")))
            return false;
        return true;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return exportFile; }
    void beep() override {}
    // Milliseconds of the page printed since the last clear(); 0 if none.
    double pageMs() const { return pageEnd > pageStart && pageStart > 0 ? pageEnd - pageStart : 0; }
    void clear()
    {
        said.clear();
        pageStart = pageEnd = 0;
    }
    bool saidStarting(const QString& text) const
    {
        return std::any_of(said.cbegin(), said.cend(), [&](const QString& s) { return s.startsWith(text); });
    }
};

class NullShell : public Shell {
public:
    Outcome open(const QString&) override { return {}; }
    Outcome start(const QString&, const QStringList&) override { return {}; }
};

// "Prints" into a PDF file, as the desk's print button would on paper.
class PdfPrinter : public PagePrinter {
public:
    explicit PdfPrinter(QString file) : file_(std::move(file)) {}
    QString printPage(const DrawPage& draw) override { return real_.savePdf(file_, draw); }
    QString savePdf(const QString& file, const DrawPage& draw) override { return real_.savePdf(file, draw); }
    const QString& file() const { return file_; }

private:
    QString file_;
    QtPagePrinter real_;
};

// ---- the statements of an action, replayed alone --------------------------------------------

struct Statement {
    QString sql;
    QVariantList params;
    bool unseen = false; // run outside the store's observer (text with its values)
};

// Records what the store's observer reports and, through the connection's
// trace, every statement that runs on it: one the observer did not report
// is kept with its values written into the text. It must be gone before
// the statements are replayed (it would write their photos out as text).
class Recorder {
public:
    explicit Recorder(store::Database& db) : db_(db)
    {
        store::setStatementObserver([this](const QString& sql, const QVariantList& params) {
            statements_.append({sql, params});
            pending_.append(sql.toUtf8());
        });
        // The file's trace also sees the statements run past the store
        // (the server has none: every statement goes through the store).
        if (db_.handle())
            sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &Recorder::traced, this);
    }
    ~Recorder()
    {
        if (db_.handle())
            sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr);
        store::setStatementObserver({});
    }
    QList<Statement> take()
    {
        pending_.clear();
        return std::exchange(statements_, {});
    }

private:
    static int traced(unsigned event, void* self, void* stmt, void* text)
    {
        auto* r = static_cast<Recorder*>(self);
        if (event == SQLITE_TRACE_PROFILE) {
            static const bool tell = qEnvironmentVariableIsSet("BENCH_STATEMENTS");
            const double ms = *static_cast<const qint64*>(text) / 1e6;
            if (tell && ms >= 1)
                std::fprintf(stderr, "bench: %8.1f ms in the action: %s\n", ms,
                             QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).left(150).constData());
            return 0;
        }
        const char* t = static_cast<const char*>(text);
        if (t && t[0] == '-' && t[1] == '-')
            return 0; // a trigger's part of a statement
        auto* st = static_cast<sqlite3_stmt*>(stmt);
        const QByteArray sql(sqlite3_sql(st));
        if (const qsizetype at = r->pending_.indexOf(sql); at >= 0) {
            r->pending_.remove(at);
            return 0;
        }
        char* expanded = sqlite3_expanded_sql(st);
        r->statements_.append({QString::fromUtf8(expanded ? expanded : sql.constData()), {}, true});
        sqlite3_free(expanded);
        return 0;
    }

    store::Database& db_;
    QList<Statement> statements_;
    QByteArrayList pending_; // reported by the observer, not yet seen running
};

// Runs the statements on the store's connection, reading every column of
// every row as a client of the database would, from an emptied page cache
// on the file (as the action ran); returns milliseconds. On a server the
// statements were recorded in its dialect, as sent; the store's translation
// leaves such a text as it is.
// With BENCH_STATEMENTS set, each statement taking 1 ms or more alone goes
// to stderr with its time (and, from the recorder, each one in the action).
double replay(store::Database& db, const QList<Statement>& statements)
{
    static const bool tell = qEnvironmentVariableIsSet("BENCH_STATEMENTS");
    emptyPageCache(db);
    const double start = nowMs();
    for (const Statement& s : statements) {
        const double began = nowMs();
        qint64 bytes = 0;
        // Each value read as the database gives it, nothing made of it.
        const store::Status done = db.readThrough(s.sql, s.params, &bytes);
        if (!done)
            std::fprintf(stderr, "bench: %s\n", qPrintable(done.error()));
        if (tell && nowMs() - began >= 1)
            std::fprintf(stderr, "bench: %8.1f ms alone, %lld bytes: %s\n", nowMs() - began,
                         static_cast<long long>(bytes), qPrintable(s.sql.left(150)));
    }
    return nowMs() - start;
}

// The record of operations' own statements among an action's: those that
// touch its table (the last row's hash read, the insert) and the server's
// announcement that goes with the row.
bool isRecordStatement(const Statement& s)
{
    return s.sql.contains(QLatin1String("caozuojilu")) || s.sql.contains(QLatin1String("pg_notify"));
}

// The record's statements of an action replayed alone, inside a transaction
// that is rolled back: their own time (from an emptied page cache, as the
// action ran) without a commit of their own, which they share with the
// action's. Milliseconds; *count gets how many there were.
double replayRecord(store::Database& db, const QList<Statement>& statements, int* count)
{
    QList<Statement> record;
    for (const Statement& s : statements)
        if (isRecordStatement(s))
            record << s;
    *count = int(record.size());
    if (record.isEmpty())
        return 0;
    store::Transaction tx(db);
    if (!tx.begun()) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(tx.begun().error()));
        return 0;
    }
    if (!db.onServer())
        return replay(db, record);
    // On a server the record's statements go in one flight, as the store
    // sends them.
    QList<QPair<QString, QVariantList>> flight;
    for (const Statement& s : record)
        flight.append({s.sql, s.params});
    const double start = nowMs();
    if (const store::Status done = db.serverPipeline(flight); !done)
        std::fprintf(stderr, "bench: %s\n", qPrintable(done.error()));
    return nowMs() - start;
}

// ---- putting the database back ---------------------------------------------------------------
// Through the store's own connection, so the same code puts back and
// compares on the file and on a server.

using Cells = QVariantList; // null, text (QString) or a blob (QByteArray), as the store reads them

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Runs a statement of the bench's own; the rows with their column names.
bool query(store::Database& db, const QString& sql, const Cells& params, QList<Cells>* rows,
           QStringList* columns = nullptr, QString* error = nullptr)
{
    store::Rows result;
    const store::Status done = db.select(sql, params, &result);
    if (!done) {
        if (error)
            *error = done.error() + QStringLiteral(" in ") + sql;
        return false;
    }
    if (rows)
        *rows += result.rows;
    if (columns)
        *columns = result.columns;
    return true;
}

QStringList tableNames(store::Database& db)
{
    QList<Cells> rows;
    query(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
          {}, &rows);
    QStringList names;
    for (const Cells& r : rows)
        names << r.value(0).toString();
    return names;
}

// The column that numbers a table's rows: the hidden row id, on a server
// the photo table's own number, none for the previews there (a preview
// goes with its row).
QString idColumn(store::Database& db, const QString& table)
{
    if (db.onServer() && table == QLatin1String("zhaopian"))
        return QStringLiteral("hao");
    if (db.onServer() && (table == QLatin1String("yulan") || table == QLatin1String("xiaotu")))
        return {};
    return QStringLiteral("_rowid_");
}

// Rows and a digest of every table: each row's id, the value of every cell,
// blobs by their length (read without the pictures); in the file also each
// cell's storage class.
QMap<QString, QPair<qint64, QByteArray>> databaseState(store::Database& db)
{
    QMap<QString, QPair<qint64, QByteArray>> state;
    for (const QString& table : tableNames(db)) {
        QStringList columns;
        query(db, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(table)), {}, nullptr, &columns);
        QStringList blobs; // the server's bytea columns
        if (db.onServer()) {
            QList<Cells> info;
            query(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)), {}, &info);
            for (const Cells& c : info)
                if (c.value(2).toString() == QLatin1String("bytea"))
                    blobs << c.value(1).toString();
        }
        const QString id = idColumn(db, table);
        QStringList select;
        if (!id.isEmpty())
            select << id;
        for (const QString& c : columns)
            if (!db.onServer())
                select << QStringLiteral("typeof(%1)").arg(quoted(c))
                       << QStringLiteral("CASE WHEN typeof(%1) = 'blob' THEN length(%1) ELSE %1 END").arg(quoted(c));
            else if (blobs.contains(c))
                select << QStringLiteral("length(%1)").arg(quoted(c));
            else
                select << quoted(c);
        QStringList order;
        for (int i = 1; i <= select.size(); ++i)
            order << QString::number(i);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                .arg(select.join(QStringLiteral(", ")), quoted(table),
                                     id.isEmpty() ? order.join(QStringLiteral(", ")) : id);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        qint64 count = 0;
        const store::Status read = db.each(sql, {}, [&](const QVariantList& row) {
            ++count;
            for (const QVariant& v : row) {
                hash.addData(v.isNull() ? QByteArray("\1null")
                             : v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                   : v.toString().toUtf8());
                hash.addData(QByteArrayView("\0", 1));
            }
            return true;
        });
        if (!read) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(read.error()));
            count = -1;
        }
        state.insert(table, {count, hash.result()});
    }
    return state;
}

// On a server a replayed insert gets a new row id (its identity never hands
// out a number twice) while the photo statements replayed with it name the
// action's row: those photos and previews of the tables belong to no row and
// go. (In the file the replayed row gets the action's row id again.)
bool removeOrphanPhotos(store::Database& db, const QStringList& tables, QString* error = nullptr)
{
    if (!db.onServer())
        return true;
    for (const QString& t : tables)
        for (const char* photos : {"zhaopian", "yulan", "xiaotu"})
            if (const store::Status s = db.exec(QStringLiteral("DELETE FROM %1 WHERE biao = ? AND hang NOT IN (SELECT _rowid_ FROM %2)")
                                                    .arg(QLatin1String(photos), quoted(t)),
                                                {t});
                !s) {
                if (error)
                    *error = s.error();
                return false;
            }
    return true;
}

// Remembers rows as they are now and puts them back: rows written since
// (above the largest row id of their table when the keeper was made) are
// removed, the kept rows get their old values again (re-inserted with
// their row id when they were deleted).
class Keeper {
public:
    explicit Keeper(store::Database& db) : db_(db)
    {
        for (const QString& t : tableNames(db)) {
            const QString id = idColumn(db, t);
            if (id.isEmpty())
                continue;
            QList<Cells> rows;
            query(db, QStringLiteral("SELECT IFNULL(MAX(%1), 0) FROM %2").arg(id, quoted(t)), {}, &rows);
            maxRowId_.insert(t, {id, rows.value(0).value(0).toLongLong()});
        }
    }
    // The rows of table matching where (every row when where is empty).
    void keep(const QString& table, const QString& where = {}, const Cells& params = {})
    {
        Kept k;
        k.table = table;
        k.where = where;
        k.params = params;
        QString sql = QStringLiteral("SELECT _rowid_, * FROM %1").arg(quoted(table));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        QString error;
        if (!query(db_, sql, params, &k.rows, &k.columns, &error))
            std::fprintf(stderr, "bench: %s\n", qPrintable(error));
        k.columns.removeFirst();
        kept_ << k;
    }
    bool restore(QString* error)
    {
        store::Transaction tx(db_);
        if (const store::Status begun = tx.begun(); !begun) {
            *error = begun.error();
            return false;
        }
        bool ok = true;
        for (auto it = maxRowId_.cbegin(); ok && it != maxRowId_.cend(); ++it)
            ok = run(QStringLiteral("DELETE FROM %1 WHERE %2 > ?").arg(quoted(it.key()), it.value().first),
                     {it.value().second}, error);
        for (const Kept& k : kept_) {
            QStringList ids;
            for (const Cells& r : k.rows)
                ids << QString::number(r[0].toLongLong());
            // Rows that match now but were not there: gone again.
            QString sql = QStringLiteral("DELETE FROM %1 WHERE _rowid_ NOT IN (%2)").arg(quoted(k.table), ids.join(QLatin1Char(',')));
            if (ids.isEmpty())
                sql = QStringLiteral("DELETE FROM %1 WHERE 1 = 1").arg(quoted(k.table));
            if (!k.where.isEmpty())
                sql += QStringLiteral(" AND (%1)").arg(k.where);
            ok = ok && run(sql, k.where.isEmpty() ? Cells() : k.params, error);
            for (const Cells& kept : k.rows) {
                if (!ok)
                    break;
                QList<Cells> now;
                ok = query(db_, QStringLiteral("SELECT * FROM %1 WHERE _rowid_ = ?").arg(quoted(k.table)), {kept[0]},
                           &now, nullptr, error);
                if (!ok)
                    break;
                if (now.isEmpty()) {
                    QStringList names = {QStringLiteral("_rowid_")}, marks = {QStringLiteral("?")};
                    for (const QString& c : k.columns) {
                        names << quoted(c);
                        marks << QStringLiteral("?");
                    }
                    ok = run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(quoted(k.table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             kept, error);
                    continue;
                }
                QStringList sets;
                Cells values;
                for (int c = 0; c < k.columns.size(); ++c)
                    if (!same(now[0].value(c), kept[c + 1])) {
                        sets << quoted(k.columns[c]) + QStringLiteral(" = ?");
                        values << kept[c + 1];
                    }
                if (sets.isEmpty())
                    continue;
                values << kept[0];
                ok = run(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?").arg(quoted(k.table), sets.join(QStringLiteral(", "))),
                         values, error);
            }
        }
        QStringList tables;
        for (const Kept& k : kept_)
            tables << k.table;
        ok = ok && removeOrphanPhotos(db_, tables, error);
        if (!ok)
            return false; // the transaction rolls back
        if (const store::Status committed = tx.commit(); !committed) {
            *error = committed.error();
            return false;
        }
        return true;
    }

private:
    struct Kept {
        QString table, where;
        Cells params;
        QStringList columns;
        QList<Cells> rows; // row id first
    };
    static bool same(const QVariant& a, const QVariant& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        if ((a.typeId() == QMetaType::QByteArray) != (b.typeId() == QMetaType::QByteArray))
            return false;
        return a == b;
    }
    bool run(const QString& sql, const Cells& params, QString* error)
    {
        const store::Status done = db_.exec(sql, params);
        if (!done && error)
            *error = done.error() + QStringLiteral(" in ") + sql;
        return bool(done);
    }

    store::Database& db_;
    QMap<QString, QPair<QString, qint64>> maxRowId_; // table: its id column, the largest id
    QList<Kept> kept_;
};

// ---- the table ---------------------------------------------------------------------------------

struct Row {
    QString action;
    double ms = 0;
    double alone = 0;
    QString aloneWhat;
};

// The measurements of every run, by action in the order first measured.
class Samples {
public:
    void add(const QString& action, double ms, double alone, const QString& aloneWhat)
    {
        if (!at_.contains(action)) {
            at_.insert(action, int(entries_.size()));
            entries_.append({action, {}, {}, aloneWhat});
        }
        Entry& e = entries_[at_.value(action)];
        e.ms << ms;
        e.alone << alone;
    }
    QList<Row> rows() const
    {
        QList<Row> out;
        for (const Entry& e : entries_)
            out.append({e.action, median(e.ms), median(e.alone), e.what});
        return out;
    }

private:
    struct Entry {
        QString action;
        QList<double> ms, alone;
        QString what;
    };
    QList<Entry> entries_;
    QHash<QString, int> at_;
};

// Figures beside the times (kilobytes read or written), by name in the
// order first measured; the median of the runs is reported.
class Figures {
public:
    void add(const QString& name, double value)
    {
        if (!values_.contains(name))
            order_ << name;
        values_[name] << value;
    }
    void report() const
    {
        for (const QString& name : order_)
            std::printf("bench: %s: %.0f KB\n", qPrintable(name), median(values_.value(name)));
    }

private:
    QStringList order_;
    QHash<QString, QList<double>> values_;
};

void report(const QList<Row>& rows, int runs)
{
    std::printf("\n%-42s %11s %11s %7s   %s\n", "action (median of runs)", "action ms", "alone ms", "ratio",
                "alone means");
    // No ratio beside statements that take no measurable time (none run).
    for (const Row& r : rows)
        if (r.alone >= 0.05)
            std::printf("%-42s %11.1f %11.1f %7.2f   %s\n", qPrintable(r.action), r.ms, r.alone, r.ms / r.alone,
                        qPrintable(r.aloneWhat));
        else
            std::printf("%-42s %11.1f %11.1f %7s   %s\n", qPrintable(r.action), r.ms, r.alone, "-",
                        qPrintable(r.aloneWhat));
    std::printf("(%d runs each)\n", runs);
}

// The writing commands beside their record of operations: the record's own
// statements replayed alone (in a transaction rolled back) and the whole
// action against the action without them.
void reportRecord(const QList<Row>& rows)
{
    if (rows.isEmpty())
        return;
    std::printf("\n%-42s %11s %11s %11s %7s   %s\n", "with the record (median of runs)", "action ms", "record ms",
                "without ms", "ratio", "record statements");
    for (const Row& r : rows) {
        const double without = r.ms - r.alone;
        if (without > 0)
            std::printf("%-42s %11.1f %11.1f %11.1f %7.3f   %s\n", qPrintable(r.action), r.ms, r.alone, without,
                        r.ms / without, qPrintable(r.aloneWhat));
        else
            std::printf("%-42s %11.1f %11.1f %11.1f %7s   %s\n", qPrintable(r.action), r.ms, r.alone, without, "-",
                        qPrintable(r.aloneWhat));
    }
}

// ---- signing in on a server ------------------------------------------------------------------

// A server always asks who signs in: the bench's own operator answers.
const QString kBenchOperator = QStringLiteral("测速员");
const QString kBenchPassword = QStringLiteral("bench-4711");

// The server the installation's settings name (empty: the file).
QString serverOf(const QString& root)
{
    const store::Settings settings(store::Settings::fileIn(QDir(root).filePath(QStringLiteral("data"))));
    return settings.text(QStringLiteral("database/server")).trimmed();
}

// Adds the bench's operator as a manager when the server lacks it.
bool prepareSignIn(const QString& server)
{
    store::Database db;
    store::Operator op;
    store::Status s = db.openServer(server);
    if (s)
        s = store::checkOperator(db, kBenchOperator, kBenchPassword, &op);
    if (s && op.name.isEmpty())
        s = store::addOperator(db, kBenchOperator, store::Role::Manager, kBenchPassword);
    if (!s)
        std::fprintf(stderr, "bench: the bench's operator could not be set up on the server: %s\n", qPrintable(s.error()));
    return bool(s);
}

// Answers the start-up's sign-in dialog with the bench's operator as soon as
// it shows.
void answerSignIn()
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget* w = QApplication::activeModalWidget();
        auto* name = w ? w->findChild<QLineEdit*>(QStringLiteral("operatorName")) : nullptr;
        auto* password = w ? w->findChild<QLineEdit*>(QStringLiteral("operatorPassword")) : nullptr;
        auto* ok = w ? w->findChild<QAbstractButton*>(QStringLiteral("signInButton")) : nullptr;
        if (!name || !password || !ok)
            return;
        timer->stop();
        timer->deleteLater();
        name->setText(kBenchOperator);
        password->setText(kBenchPassword);
        ok->click();
    });
    timer->start();
}

// ---- start-up, in child processes ----------------------------------------------------------

// The program's start-up as its main() does it, up to the shown, idle window.
int childStartup(QApplication& app, const QString& root, double spawnedAt)
{
    // With BENCH_PHASES set, the CPU milliseconds of each phase go to stderr.
    const bool phases = qEnvironmentVariableIsSet("BENCH_PHASES");
    auto phase = [&](const char* name) {
        if (phases)
            std::fprintf(stderr, "%-12s %8.1f ms CPU\n", name, cpuMs());
    };
    phase("application");
    look::apply(app);
    phase("look");
    QtDialogs dialogs;
    SystemClock clock;
    DesktopShell shell;
    QtMediaPlayer player;
    QtPagePrinter printer;
    MainWindow window(root, {&dialogs, &clock, &player, &shell, &printer});
    phase("window");
    dialogs.setParent(&window);
    if (!serverOf(root).isEmpty())
        answerSignIn();
    if (!window.startUp())
        return 1;
    phase("start-up");
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    phase("shown");
    QTimer::singleShot(0, &window, [&] {
        phase("idle");
        std::printf("%.3f %.3f\n", cpuMs(), nowMs() - spawnedAt);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}

// The floor: a Qt Widgets window with one label, shown and idle.
// Runs a child and reads its CPU and wall milliseconds.
// The baseline is a program of its own (tools/benchhello) beside the bench:
// only Qt Widgets loaded, none of the program's libraries.
bool runChild(const QStringList& args, double* cpu, double* wall)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QStringList full = args;
    full << QString::number(nowMs(), 'f', 3);
    if (args.value(1) == QLatin1String("hello"))
        p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("benchhello")), full.mid(2));
    else
        p.start(QCoreApplication::applicationFilePath(), full);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2)
        return false;
    *cpu = parts[0].toDouble();
    *wall = parts[1].toDouble();
    return true;
}

// ---- the desks: common steps ------------------------------------------------------------------

template <typename T> T* find(QWidget* in, const char* name) { return in->findChild<T*>(QString::fromLatin1(name)); }

// Lets queued work (photo decoding results) arrive; returns when idle.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Waits a moment for events (a decoded photo coming back) without spinning.
// Returns as soon as events arrive (a decoded picture is one), at the
// latest after 50 ms, so that a finished decode is seen when it lands.
void waitForEvents()
{
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(50);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Returns when every photo slot below the widget shows its picture and the
// window has painted: what the operator sees as "shown".
void untilShown(QWidget* in)
{
    for (;;) {
        QCoreApplication::processEvents();
        bool busy = false;
        for (const PhotoSlot* s : in->findChildren<PhotoSlot*>())
            busy = busy || s->decoding();
        if (!busy)
            break;
        waitForEvents();
    }
    QCoreApplication::processEvents();
}

// With BENCH_PAINTS set, the paints and layout requests of the actions
// that show photos go to stderr, with their times (the action's start and
// figures follow as a START line).
struct PaintTrace : QObject {
    explicit PaintTrace(bool print) : print(print) {}
    const bool print;                 // to stderr as they come
    QList<QPointer<QWidget>> painted; // each widget painted, once
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() && !painted.contains(static_cast<QWidget*>(o)))
            painted << static_cast<QWidget*>(o);
        if (e->type() == QEvent::Paint && print) {
            auto* w = static_cast<QWidget*>(o);
            const QRect r = static_cast<QPaintEvent*>(e)->region().boundingRect();
            std::fprintf(stderr, "%.3f PAINT %s %s (%s) %dx%d at %d,%d of %dx%d\n", nowMs(), o->metaObject()->className(),
                         qPrintable(o->objectName()), w->parentWidget() ? qPrintable(w->parentWidget()->objectName()) : "",
                         r.width(), r.height(), r.x(), r.y(), w->width(), w->height());
        }
        // Events that may cause or explain a paint.
        static const QSet<QEvent::Type> told{QEvent::FocusIn,      QEvent::FocusOut,      QEvent::Enter,
                                              QEvent::Leave,        QEvent::HoverEnter,    QEvent::HoverLeave,
                                              QEvent::HoverMove,    QEvent::StyleChange,   QEvent::PaletteChange,
                                              QEvent::Resize,       QEvent::Move,          QEvent::Show,
                                              QEvent::Hide,         QEvent::EnabledChange, QEvent::UpdateRequest};
        if (print && o->isWidgetType() && told.contains(e->type()))
            std::fprintf(stderr, "%.3f EV%d %s %s (%s) %dx%d+%d+%d\n", nowMs(), int(e->type()), o->metaObject()->className(), qPrintable(o->objectName()), static_cast<QWidget*>(o)->parentWidget() ? qPrintable(static_cast<QWidget*>(o)->parentWidget()->objectName()) : "", static_cast<QWidget*>(o)->width(), static_cast<QWidget*>(o)->height(), static_cast<QWidget*>(o)->x(), static_cast<QWidget*>(o)->y());
        if (e->type() == QEvent::LayoutRequest && print)
            std::fprintf(stderr, "%.3f LAYOUT %s %s\n", nowMs(), o->metaObject()->className(), qPrintable(o->objectName()));
        return false;
    }
};

// With BENCH_REPEAT=N set, after each action that shows photos: the widgets
// it painted (photo slots aside) repainted N times, all together and one by
// one, with the milliseconds of one repaint of each. The paints of the
// action itself come first, with its new texts and pictures.
void repaintCost(const QString& action, const QList<QPointer<QWidget>>& painted, int n)
{
    QList<QPointer<QWidget>> again;
    for (const auto& w : painted)
        if (w && !qobject_cast<PhotoSlot*>(w) && w->parentWidget() && !w->isWindow())
            again << w;
    const double all = nowMs();
    for (int i = 0; i < n; ++i) {
        for (const auto& w : again)
            if (w)
                w->update();
        QCoreApplication::processEvents();
    }
    std::fprintf(stderr, "repaint %s: %d widgets, %.3f ms\n", qPrintable(action), int(again.size()), (nowMs() - all) / n);
    for (const auto& w : again) {
        if (!w)
            continue;
        const double one = nowMs();
        for (int i = 0; i < n; ++i) {
            w->update();
            QCoreApplication::processEvents();
        }
        std::fprintf(stderr, "   %.4f ms %s %s (%s) %dx%d%s\n", (nowMs() - one) / n, w->metaObject()->className(),
                     qPrintable(w->objectName()), qPrintable(w->parentWidget()->objectName()), w->width(), w->height(),
                     w->testAttribute(Qt::WA_OpaquePaintEvent) ? " opaque" : "");
    }
}

// What an action of the desks needs.
struct Bench {
    MainWindow& window;
    store::Database& db;
    BenchDialogs& dialogs;
    QTemporaryDir& tmp;
    Samples& samples;
    Figures& figures;
    Samples& record; // the writing commands: whole action, the record's statements alone
    QMap<QString, QStringList> unseen; // action: statements the observer did not report
    QString failure;                    // set when an action did not do its work

    static QString its() { return QStringLiteral("its statements"); }

    // The record's share of a writing action of ms milliseconds.
    void recordShare(const QString& action, double ms, const QList<Statement>& statements)
    {
        int count = 0;
        const double alone = replayRecord(db, statements, &count);
        record.add(action, ms, alone, QString::number(count));
    }

    // The watch of due-return alarms stays stopped: an alarm falling due
    // during the bench would fire and delete its row.
    void quietAlarms()
    {
        if (QTimer* watch = window.timer(QStringLiteral("Timer4")))
            watch->stop();
    }
    // Runs the action with its statements recorded; milliseconds to its
    // return, *started when it began. The connection's page cache is
    // emptied before the action as before its replay: both read what they
    // need from the file.
    template <typename F>
    double recorded(const QString& action, QList<Statement>* statements, F&& f, double* started = nullptr)
    {
        quietAlarms();
        emptyPageCache(db);
        photos::forgetDecoded(); // pictures are decoded afresh, as pages are read afresh
        Recorder rec(db);
        const double t = nowMs();
        if (started)
            *started = t;
        f();
        const double ms = nowMs() - t;
        // BENCH_ACTIONS prints when each action began and how long it took
        // (monotonic clock, ms), to find it again in a profile.
        static const bool tell = qEnvironmentVariableIsSet("BENCH_ACTIONS");
        if (tell)
            std::fprintf(stderr, "ACTION %.3f %.3f %s\n", t, ms, qPrintable(action));
        quietAlarms();
        *statements = rec.take();
        for (const Statement& s : *statements)
            if (s.unseen) {
                const QString head = s.sql.left(70).simplified();
                if (!unseen[action].contains(head))
                    unseen[action] << head;
            }
        return ms;
    }
    // An action that writes nothing, beside its statements.
    template <typename F> void reading(const QString& action, F&& f)
    {
        QList<Statement> statements;
        const double ms = recorded(action, &statements, f);
        samples.add(action, ms, replay(db, statements), its());
    }
    // An action that reads and shows photos: "answers" when it returns,
    // "photos shown" when the photos below in are painted.
    // The bytes read from the database file until the photos are shown go
    // beside it (the page cache is emptied before the action).
    template <typename F> void showing(const QString& action, QWidget* in, F&& f, const std::function<void()>& reset = {})
    {
        QList<Statement> statements;
        double t = 0;
        qint64 readBefore = 0;
        static const bool tracePaints = qEnvironmentVariableIsSet("BENCH_PAINTS");
        PaintTrace trace(tracePaints);
        static const int repeat = qEnvironmentVariableIntValue("BENCH_REPEAT");
        if (tracePaints)
            std::fprintf(stderr, "---- %s\n", qPrintable(action));
        // The desk at rest before the operator acts: what setting it up
        // left to paint (a focus moved, a desk opened) is painted first.
        untilShown(in);
        if (tracePaints || repeat)
            qApp->installEventFilter(&trace);
        const auto untrace = qScopeGuard([&] { qApp->removeEventFilter(&trace); });
        const double answers = recorded(action, &statements, [&] {
            readBefore = bytesReadFromFile(db);
            f();
        }, &t);
        // The desk's answers painted: what the operator sees first, with
        // the pictures decoded by then.
        QCoreApplication::processEvents();
        const double painted = nowMs() - t;
        // BENCH_SLOTS names the slots still decoding when the answers are on screen.
        static const bool tellSlots = qEnvironmentVariableIsSet("BENCH_SLOTS");
        if (tellSlots)
            for (const PhotoSlot* s : in->findChildren<PhotoSlot*>())
                if (s->decoding())
                    std::fprintf(stderr, "bench: %s: %s still decoding at %.1f ms (%dx%d, %d workers busy)\n",
                                 qPrintable(action), qPrintable(s->objectName()), painted, s->width(), s->height(),
                                 store::photostore::pictureWorkers()->activeThreadCount());
        untilShown(in);
        const double shown = nowMs() - t;
        if (tracePaints)
            std::fprintf(stderr, "%.3f START answers %.3f painted %.3f shown %.3f\n", t, answers, painted, shown);
        if (repeat) {
            qApp->removeEventFilter(&trace);
            repaintCost(action, trace.painted, repeat);
        }
        if (readBefore >= 0)
            figures.add(action + QStringLiteral(": read from the store to show it"), (bytesReadFromFile(db) - readBefore) / 1024.0);
        const double alone = replay(db, statements);
        samples.add(action + QStringLiteral(": answers"), answers, alone, its());
        samples.add(action + QStringLiteral(": answers on screen"), painted, alone, its());
        samples.add(action + QStringLiteral(": photos shown"), shown, alone, its());

        // BENCH_LOOP=N runs the action N times more (each after reset, when
        // given) for a profile's samples; each prints when it began,
        // answered and showed its photos (monotonic clock, ms).
        static const int loop = qEnvironmentVariableIntValue("BENCH_LOOP");
        qApp->removeEventFilter(&trace);
        for (int i = 0; i < loop; ++i) {
            if (reset)
                reset();
            untilShown(in);
            QList<Statement> ignored;
            double began = 0;
            const double answered = recorded(action + QStringLiteral(" (again)"), &ignored, f, &began);
            untilShown(in);
            std::fprintf(stderr, "LOOP %.3f %.3f %.3f %s\n", began, answered, nowMs() - began, qPrintable(action));
        }
    }
    bool fail(const QString& what)
    {
        if (failure.isEmpty())
            failure = what + QStringLiteral(" (said: ") + dialogs.said.join(QLatin1Char('|')) + QLatin1Char(')');
        return false;
    }
    bool restore(Keeper& keeper, const QString& action)
    {
        QString error;
        if (!keeper.restore(&error))
            return fail(QStringLiteral("%1 could not be put back: %2").arg(action, error));
        return true;
    }
    // A confirmation that writes and prints a page: timed with the page,
    // reported without it (the page has its own row); beside its
    // statements run alone on the database as it was before.
    template <typename F> bool writing(const QString& action, Keeper& keeper, const QString& success, double* pageMs,
                                       F&& f)
    {
        dialogs.clear();
        dialogs.print = true;
        // Bytes written up to the print question: the confirmation's own
        // (the page and its archive copy come after).
        qint64 written = -1, filePages = -1, writtenBefore = 0, filePagesBefore = 0;
        dialogs.atPrintQuestion = [&] {
            written = bytesWritten() - writtenBefore;
            filePages = bytesWrittenToFile(db) - filePagesBefore;
        };
        QList<Statement> statements;
        const double ms = recorded(action, &statements, [&] {
            writtenBefore = bytesWritten();
            filePagesBefore = bytesWrittenToFile(db);
            f();
        });
        dialogs.atPrintQuestion = {};
        dialogs.print = false;
        *pageMs = dialogs.pageMs();
        if (written >= 0 && filePagesBefore >= 0) {
            figures.add(action + QStringLiteral(": written (database file and journal)"), written / 1024.0);
            figures.add(action + QStringLiteral(": database pages written"), filePages / 1024.0);
        }
        untilShown(&window);
        const bool done = dialogs.saidStarting(success);
        if (!done || *pageMs <= 0) {
            fail(action + (done ? QStringLiteral(" printed no page") : QStringLiteral(" did not complete")));
            restore(keeper, action);
            return false;
        }
        if (!restore(keeper, action))
            return false;
        const double alone = replay(db, statements);
        if (!restore(keeper, action))
            return false;
        recordShare(action, ms - *pageMs, statements);
        if (!restore(keeper, action))
            return false;
        samples.add(action, ms - *pageMs, alone, its());
        return true;
    }
    // Opens a desk by its navigation item, as the operator does from
    // another panel.
    DeskPanel* open(int group, int item, const char* name)
    {
        window.HideAllPanels();
        window.navigation()->item(group, item)->click();
        auto* desk = window.panel(QString::fromLatin1(name));
        untilShown(&window);
        if (!desk || !desk->isVisible()) {
            fail(QStringLiteral("panel %1 did not open").arg(QString::fromLatin1(name)));
            return nullptr;
        }
        return desk;
    }
    // A page printed by a desk beside the same print of another page: the
    // desk draws every page twice, for the archive copy and for the
    // printer, and so does the page it is compared with.
    void page(const QString& action, double pageMs, const QString& aloneWhat, const DrawPage& draw)
    {
        samples.add(action, pageMs, printTwice(tmp, draw), aloneWhat);
    }
};

// A page with only the frame every page has: heading, title, small print.
DrawPage framePage(const pages::CompanyTexts& company, const QString& title)
{
    return [company, title](QPainter& p, double k) {
        pages::Canvas c(p, k);
        pages::frame(c, company, title, false, QImage(),
                     QStringLiteral("本文件为机打报告，除签章或签字外，其他手写无效，特此提醒。"));
    };
}

// ---- opening the panels -----------------------------------------------------------------------

void benchPanels(Bench& b)
{
    const struct {
        int group, item;
        const char* name;
        const char* action;
    } panels[] = {
        {MainWindow::BusinessGroup, 0, "Panel21", "open Panel21 (registration)"},
        {MainWindow::BusinessGroup, 1, "Panel22", "open Panel22 (rental)"},
        {MainWindow::BusinessGroup, 2, "Panel23", "open Panel23 (return)"},
        {MainWindow::BusinessGroup, 3, "Panel24", "open Panel24 (settlement)"},
        {MainWindow::BusinessGroup, 4, "Panel25", "open Panel25 (queries)"},
        {MainWindow::NotesGroup, 0, "Panel4", "open Panel4 (work log)"},
        {MainWindow::NotesGroup, 1, "Panel5", "open Panel5 (reminders)"},
    };
    for (const auto& p : panels) {
        b.window.HideAllPanels();
        untilShown(&b.window);
        const QString action = QString::fromLatin1(p.action);
        QList<Statement> statements;
        const double ms = b.recorded(action, &statements, [&] {
            b.window.navigation()->item(p.group, p.item)->click();
            untilShown(&b.window);
        });
        DeskPanel* desk = b.window.panel(QString::fromLatin1(p.name));
        if (!desk || !desk->isVisible()) {
            b.fail(action + QStringLiteral(": the panel is not shown"));
            return;
        }
        b.samples.add(action, ms, replay(b.db, statements), Bench::its());
    }
}

// ---- the rental desk -------------------------------------------------------------------------

void benchRental(Bench& b)
{
    auto* desk = qobject_cast<RentalDesk*>(b.open(MainWindow::BusinessGroup, 1, "Panel22"));
    if (!desk)
        return;
    // The six one-condition searches, each on the first value of its list;
    // the last (the age band) finds most of the fleet.
    const struct {
        const char* picker;
        const char* action;
    } searches[] = {
        {"ComboBox9", "rental search: plate"},  {"ComboBox16", "rental search: type"},
        {"ComboBox10", "rental search: brand"}, {"ComboBox11", "rental search: model"},
        {"ComboBox13", "rental search: colour"}, {"ComboBox15", "rental search: age band"},
    };
    for (const auto& s : searches) {
        auto* box = find<QComboBox>(desk, s.picker);
        if (!box || box->count() == 0) {
            b.fail(QStringLiteral("the rental desk has no list %1").arg(QString::fromLatin1(s.picker)));
            return;
        }
        box->setCurrentIndex(0);
        b.reading(QString::fromLatin1(s.action), [&] { emit box->activated(0); });
        untilShown(desk);
    }
    if (desk->searchResult()->rowCount() < 2) {
        b.fail(QStringLiteral("the age band search found fewer than two vehicles"));
        return;
    }
    // The next vehicle found.
    b.showing(QStringLiteral("rental: load a found vehicle"), desk, [&] { desk->Image11Click(); });
    const QString plate = find<QComboBox>(desk, "ComboBox9")->currentText();

    // A new customer with a portrait from the camera, rented for two days.
    // (The generated customers cannot rent again: their identity cards
    // have 19 digits, which the desk refuses.)
    QByteArray portrait;
    {
        // From the photo table, or from a row of an older layout.
        QList<Cells> rows;
        query(b.db, QStringLiteral("SELECT coalesce((SELECT tu FROM zhaopian WHERE biao = 'zucherenxinxi' AND "
                                   "lie = '租车人照片' LIMIT 1), (SELECT 租车人照片 FROM zucherenxinxi WHERE "
                                   "租车人照片 IS NOT NULL LIMIT 1))"),
              {}, &rows);
        portrait = rows.value(0).value(0).toByteArray();
    }
    const QString idCard = QStringLiteral("320811198001010011");
    find<QLineEdit>(desk, "Edit30")->setText(QStringLiteral("李小龙"));
    find<QComboBox>(desk, "ComboBox12")->setCurrentIndex(0);
    find<QLineEdit>(desk, "Edit32")->setText(idCard);
    find<QLineEdit>(desk, "Edit34")->setText(QStringLiteral("淮安市清河区淮海路1号"));
    find<QLineEdit>(desk, "Edit7")->setText(QStringLiteral("0517"));
    find<QLineEdit>(desk, "Edit35")->setText(QStringLiteral("83123456"));
    find<QLineEdit>(desk, "Edit14")->setText(QStringLiteral("13912345678"));
    if (portrait.isEmpty() || !find<PhotoSlot>(desk, "Image5")->setBytes(portrait)) {
        b.fail(QStringLiteral("no renter portrait in the database"));
        return;
    }
    find<QCheckBox>(desk, "CheckBox26")->setChecked(true);
    // The owner's allowance, the last of its list (the first is 0 km).
    auto* allowance = find<QComboBox>(desk, "ComboBox6");
    allowance->setCurrentIndex(allowance->count() - 1);
    auto* period = find<QComboBox>(desk, "ComboBox14");
    period->setCurrentIndex(period->findText(QStringLiteral("2")));
    emit period->activated(period->currentIndex());
    untilShown(desk);
    pages::RentalContract text = desk->contract();
    text.photo = QImage();

    Keeper keeper(b.db);
    keeper.keep(QStringLiteral("cheliangxinxi"), QStringLiteral("车牌号码 = ?"), {plate});
    keeper.keep(QStringLiteral("zucherenxinxi"), QStringLiteral("身份证号 = ?"), {idCard});
    keeper.keep(QStringLiteral("baojing"));
    double pageMs = 0;
    if (!b.writing(QStringLiteral("rental confirmation (ConfirmRental)"), keeper, QStringLiteral("租车协议处理成功"),
                   &pageMs, [&] { desk->ConfirmRental(); }))
        return;
    const pages::CompanyTexts company = pages::CompanyTexts::from(b.window.settings());
    b.page(QStringLiteral("page 2 with renter photo"), pageMs, QStringLiteral("the same page without photo"),
           [&](QPainter& p, double k) { pages::drawRentalContract(p, k, company, text); });
}

// ---- the return desk -------------------------------------------------------------------------

void benchReturn(Bench& b)
{
    auto* desk = qobject_cast<ReturnDesk*>(b.open(MainWindow::BusinessGroup, 2, "Panel23"));
    if (!desk)
        return;
    b.reading(QStringLiteral("return: plate list"), [&] { desk->LoadRentedPlates(); });
    auto* plates = find<QComboBox>(desk, "ComboBox23");
    if (plates->count() == 0) {
        b.fail(QStringLiteral("no vehicle is out for the return desk"));
        return;
    }
    // The operator picks the plate from its list: the list has the focus.
    plates->setCurrentIndex(0);
    plates->setFocus();
    const QString plate = plates->currentText();
    b.showing(QStringLiteral("return: load a rental"), desk, [&] { emit plates->activated(0); }, [&] {
        b.open(MainWindow::BusinessGroup, 2, "Panel23");
        plates->setCurrentIndex(0);
        plates->setFocus();
    });
    if (desk->loaded().contract.isEmpty()) {
        b.fail(QStringLiteral("the return desk loaded no rental for %1").arg(plate));
        return;
    }
    const QString contract = desk->loaded().contract;

    // Back 300 km later, the normal account, every paper handed back.
    auto* odometer = find<QLineEdit>(desk, "Edit51");
    odometer->setText(QString::number(find<QLineEdit>(desk, "Edit42")->text().toLongLong() + 300));
    find<QCheckBox>(desk, "CheckBox23")->setChecked(true);
    find<QRadioButton>(desk, "RadioButton4")->setChecked(true);
    for (const char* paper : {"CheckBox9", "CheckBox11", "CheckBox12"})
        find<QCheckBox>(desk, paper)->setChecked(true);
    untilShown(desk);

    Keeper keeper(b.db);
    keeper.keep(QStringLiteral("cheliangxinxi"), QStringLiteral("车牌号码 = ?"), {plate});
    keeper.keep(QStringLiteral("zuchejilu"), QStringLiteral("合同编号 = ?"), {contract});
    keeper.keep(QStringLiteral("baojing"));
    double pageMs = 0;
    if (!b.writing(QStringLiteral("return confirmation (Button26Click)"), keeper, QStringLiteral("此次租车业务完成"),
                   &pageMs, [&] { desk->Button26Click(); }))
        return;
    b.page(QStringLiteral("page 4 (analysis report)"), pageMs, QStringLiteral("the same print of a page with only its frame"),
           framePage(pages::CompanyTexts::from(b.window.settings()), QStringLiteral("合同数据分析报告")));
}

// ---- the settlement desk ---------------------------------------------------------------------

void benchSettlement(Bench& b)
{
    auto* desk = qobject_cast<SettlementDesk*>(b.open(MainWindow::BusinessGroup, 3, "Panel24"));
    if (!desk)
        return;
    auto* plates = find<QComboBox>(desk, "ComboBox18");
    if (plates->count() == 0) {
        b.fail(QStringLiteral("no vehicle in stock for the settlement desk"));
        return;
    }
    // The last vehicle in stock.
    const int at = plates->count() - 1;
    plates->setCurrentIndex(at);
    plates->setFocus(); // picked from its list, as the operator does
    const QString plate = plates->currentText();
    b.showing(QStringLiteral("settlement: load"), desk, [&] { emit plates->activated(at); });
    if (desk->ownerAmount().isEmpty() || desk->consignmentNumber().isEmpty()) {
        b.fail(QStringLiteral("the settlement desk did not load %1").arg(plate));
        return;
    }

    Keeper keeper(b.db);
    keeper.keep(QStringLiteral("cheliangxinxi"), QStringLiteral("车牌号码 = ?"), {plate});
    keeper.keep(QStringLiteral("cunquchejilu"), QStringLiteral("车牌号码 = ?"), {plate});
    double pageMs = 0;
    if (!b.writing(QStringLiteral("settlement confirmation (Button28Click)"), keeper,
                   QStringLiteral("欢迎再次合作"), &pageMs, [&] { desk->Button28Click(); }))
        return;
    b.page(QStringLiteral("page 3 (settlement report)"), pageMs, QStringLiteral("the same print of a page with only its frame"),
           framePage(pages::CompanyTexts::from(b.window.settings()), QStringLiteral("车辆代存代租合同数据结算报告")));
}

// ---- the query desk --------------------------------------------------------------------------

void benchQueries(Bench& b)
{
    auto* desk = qobject_cast<QueryDesk*>(b.open(MainWindow::BusinessGroup, 4, "Panel25"));
    if (!desk)
        return;
    // The eleven choices and the two business queries of this month; each
    // until its grid and the photos of its first row are shown (the photos
    // decode beside the grid's paint).
    const struct {
        const char* group;
        int item;
        const char* action;
    } choices[] = {
        {"RadioGroup2", 0, "query T10_1_1 waiting vehicles"},
        {"RadioGroup2", 1, "query T10_1_2 vehicles out"},
        {"RadioGroup2", 2, "query T10_1_3 overdue rentals"},
        {"RadioGroup3", 0, "query T10_2_1 vehicles"},
        {"RadioGroup3", 1, "query T10_2_2 consignments"},
        {"RadioGroup3", 2, "query T10_2_3 consignment history"},
        {"RadioGroup4", 0, "query T10_3_1 renters"},
        {"RadioGroup4", 1, "query T10_3_2 rentals by renter"},
        {"RadioGroup4", 2, "query T10_3_3 rentals by plate"},
        {"RadioGroup5", 1, "query T10_4_2 settlements"},
        {"RadioGroup6", 0, "query T10_4_2_1 settlements this month"},
        {"RadioGroup5", 0, "query T10_4_1 contracts"},
        {"RadioGroup6", 0, "query T10_4_1_1 contracts this month"},
    };
    // BENCH_LOOP=N also runs each short query N times more, after another
    // choice (a profile's samples); each prints when it began and its time.
    static const int loop = qEnvironmentVariableIntValue("BENCH_LOOP");
    for (const auto& c : choices) {
        auto* group = find<RadioGroup>(desk, c.group);
        const QString action = QString::fromLatin1(c.action);
        QList<Statement> statements;
        // With BENCH_PAINTS set, the query's paints go to stderr too.
        static const bool tracePaints = qEnvironmentVariableIsSet("BENCH_PAINTS");
        PaintTrace trace(tracePaints);
        if (tracePaints) {
            std::fprintf(stderr, "---- %s\n", c.action);
            qApp->installEventFilter(&trace);
        }
        const double ms = b.recorded(action, &statements, [&] {
            group->setCurrentIndex(c.item);
            untilShown(desk);
        });
        qApp->removeEventFilter(&trace);
        if (!desk->resultShown() || desk->queryCode() != action.section(QLatin1Char(' '), 1, 1)) {
            b.fail(action + QStringLiteral(": no result shown (code %1)").arg(desk->queryCode()));
            return;
        }
        b.samples.add(action, ms, replay(b.db, statements), Bench::its());
        for (int i = 0; i < loop && ms < 20 && qstrcmp(c.group, "RadioGroup6") != 0; ++i) {
            find<RadioGroup>(desk, qstrcmp(c.group, "RadioGroup2") == 0 ? "RadioGroup3" : "RadioGroup2")->setCurrentIndex(0);
            untilShown(desk);
            QList<Statement> ignored;
            double began = 0;
            const double again = b.recorded(action + QStringLiteral(" (again)"), &ignored, [&] {
                group->setCurrentIndex(c.item);
                untilShown(desk);
            }, &began);
            std::fprintf(stderr, "QLOOP %.3f %.3f %s\n", began, again, c.action);
        }
    }

    // Memory while the vehicle list (two photo columns) is walked end to
    // end, every row shown with its photos: the result holds row ids and
    // text, and only the current row's photos are read.
    {
        find<RadioGroup>(desk, "RadioGroup3")->setCurrentIndex(0);
        untilShown(&b.window);
        queries::ResultModel* vehicles = desk->result();
        const double before = rssMb();
        double peak = before;
        for (int row = 0; row < vehicles->rowCount(); ++row) {
            desk->grid()->setCurrentIndex(vehicles->index(row, 0));
            QCoreApplication::processEvents();
            peak = std::max(peak, rssMb());
        }
        desk->grid()->scrollToBottom();
        untilShown(&b.window);
        static bool told = false;
        if (!told)
            std::printf("bench: memory while walking %d vehicles with their photos: %.0f MB before, %.0f MB after, "
                        "%.0f MB at most\n",
                        vehicles->rowCount(), before, rssMb(), std::max(peak, rssMb()));
        told = true;
    }

    // Every contract again: the row change and the export.
    find<RadioGroup>(desk, "RadioGroup5")->setCurrentIndex(1);
    find<RadioGroup>(desk, "RadioGroup5")->setCurrentIndex(0);
    untilShown(&b.window);
    queries::ResultModel* model = desk->result();
    if (model->rowCount() < 2) {
        b.fail(QStringLiteral("the contracts query found fewer than two rentals"));
        return;
    }
    b.showing(QStringLiteral("query row change"), desk, [&] { desk->grid()->setCurrentIndex(model->index(1, 0)); },
              [&] { desk->grid()->setCurrentIndex(model->index(0, 0)); });

    const QString file = b.tmp.filePath(QStringLiteral("export.xlsx"));
    QFile::remove(file);
    b.dialogs.exportFile = file;
    b.dialogs.clear();
    const QString action = QStringLiteral("export %1 rentals (.xlsx)").arg(model->rowCount());
    QList<Statement> statements;
    const double ms = b.recorded(action, &statements, [&] {
        b.window.findChild<QToolButton*>(QStringLiteral("SpeedButton9"))->click();
    });
    const qint64 size = QFileInfo(file).size();
    if (size <= 0) {
        b.fail(QStringLiteral("the export wrote no file"));
        return;
    }
    QFile::remove(file);
    b.samples.add(action, ms, replay(b.db, statements), Bench::its());
    static bool told = false;
    if (!told)
        std::printf("bench: export of %d rows: %.1f MB\n", model->rowCount(), size / 1e6);
    told = true;
}

// ---- the registration desk -----------------------------------------------------------------

void choose(QWidget* in, const char* picker, const QString& text)
{
    auto* box = find<QComboBox>(in, picker);
    box->setCurrentIndex(box->findText(text));
    emit box->activated(box->currentIndex());
}

void fillRegistration(RegistrationPanel* panel, const QString& tail, const QList<QByteArray>& photos)
{
    find<QLineEdit>(panel, "Edit18")->setText(tail);
    find<QLineEdit>(panel, "Edit6")->setText(QStringLiteral("ENG-778"));
    choose(panel, "ComboBox19", QStringLiteral("轿车"));
    choose(panel, "ComboBox20", QStringLiteral("大众"));
    choose(panel, "ComboBox21", QStringLiteral("桑塔纳"));
    choose(panel, "ComboBox24", QStringLiteral("白色"));
    choose(panel, "ComboBox25", QStringLiteral("93#汽油"));
    find<QLineEdit>(panel, "Edit82")->setText(QStringLiteral("23456"));
    find<QLineEdit>(panel, "Edit17")->setText(QStringLiteral("王小明"));
    find<QComboBox>(panel, "ComboBox22")->setCurrentIndex(0);
    find<QLineEdit>(panel, "Edit19")->setText(QStringLiteral("32081119800101001X"));
    find<QLineEdit>(panel, "Edit25")->setText(QStringLiteral("13912345678"));
    panel->terms()->box(OwnerTerms::Daily)->setChecked(true);
    panel->terms()->method(2)->setChecked(true);
    const char* slotNames[] = {"Image2", "Image26", "Image27", "Image28", "Image29", "Image30", "Image9"};
    for (int i = 0; i < 7; ++i)
        find<PhotoSlot>(panel, slotNames[i])->setBytes(photos[i % photos.size()]);
}

// The record of operations' last row before the bench (-1: not yet known):
// the rows after it are the bench's.
qint64 recordRowsBefore = -1;

void removeBenchRows(store::Database& db)
{
    if (recordRowsBefore >= 0)
        db.exec(QStringLiteral("DELETE FROM caozuojilu WHERE _rowid_ > ?"), {recordRowsBefore});
    db.exec(QStringLiteral("DELETE FROM cunquchejilu WHERE 车牌号码 LIKE '苏CAX%'"));
    db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 LIKE '苏CAX%'"));
    removeOrphanPhotos(db, {QStringLiteral("cheliangxinxi")});
}

const QStringList& vehiclePhotoColumns()
{
    static const QStringList columns = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6", "车主照片"};
    return columns;
}

// A confirmation's status change (three short texts of the vehicle row) on
// a row whose photos are stored beside it and on a row that holds them
// itself, as earlier versions stored them: milliseconds and bytes written,
// told once for comparison.
void statusChangeByLayout(store::Database& db, const QList<QByteArray>& photos)
{
    auto change = [&db](const QString& plate, double* ms, qint64* written) {
        emptyPageCache(db);
        const qint64 before = bytesWritten();
        const double t = nowMs();
        store::Transaction tx(db);
        bool ok = bool(tx.begun());
        ok = ok && db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = 'RUNNING', 当前租车人编号 = '202612170001', "
                                          "当前合同编号 = '【租】202612170001' WHERE 车牌号码 = ?"),
                           {plate});
        ok = ok && tx.commit();
        *ms = nowMs() - t;
        *written = bytesWritten() - before;
        return ok;
    };
    const QString today = QStringLiteral("苏CAX9998"), earlier = QStringLiteral("苏CAX9999");
    bool ok = true;
    {
        store::Transaction tx(db);
        ok = tx.begun() && db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES (?, 'WAITTING')"), {today});
        const qint64 id = db.lastInsertId();
        for (int i = 0; ok && i < 7; ++i)
            ok = bool(store::photostore::writePhoto(db, QStringLiteral("cheliangxinxi"), id, vehiclePhotoColumns()[i],
                                                    photos[i % photos.size()]));
        QStringList marks;
        QVariantList values = {earlier};
        for (int i = 0; i < 7; ++i) {
            marks << QStringLiteral("?");
            values << photos[i % photos.size()];
        }
        ok = ok && db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 状态, %1) VALUES (?, 'WAITTING', %2)")
                               .arg(QLatin1Char('"') + vehiclePhotoColumns().join(QStringLiteral("\", \"")) + QLatin1Char('"'),
                                    marks.join(QStringLiteral(", "))),
                           values);
        ok = ok && tx.commit();
    }
    double todayMs = 0, earlierMs = 0;
    qint64 todayBytes = 0, earlierBytes = 0;
    ok = ok && change(today, &todayMs, &todayBytes) && change(earlier, &earlierMs, &earlierBytes);
    removeBenchRows(db);
    if (ok)
        std::printf("bench: a status change of a vehicle with seven photos: %.1f ms and %.0f KB written; "
                    "%.1f ms and %.0f KB on a row holding its photos as earlier versions stored them\n",
                    todayMs, todayBytes / 1024.0, earlierMs, earlierBytes / 1024.0);
    else
        std::printf("bench: the status change by layout could not be measured: %s\n", qPrintable(db.lastError()));
}

// The registration desk, one run: save, record-number count, recall, page 1.
bool benchRegistration(Bench& b, RegistrationPanel* panel, PdfPrinter& printer, const QString& plate,
                       const QList<QByteArray>& photos, int run)
{
    store::Database& db = b.db;
    MainWindow& window = b.window;
    BenchDialogs& dialogs = b.dialogs;
    // Registration save of a new vehicle with seven camera photos, on the
    // desk as the navigation opens it.
    window.navigation()->item(MainWindow::BusinessGroup, 0)->click();
    settle();
    const QString tail = QStringLiteral("X%1").arg(run, 4, 10, QLatin1Char('0'));
    fillRegistration(panel, tail, photos);
    settle();
    {
        dialogs.print = false;
        dialogs.clear();
        QList<Statement> statements;
        const double ms = b.recorded(QStringLiteral("registration save"), &statements, [&] { panel->confirm(); });
        if (run == 0)
            std::printf("bench: registration save runs %lld statements\n", static_cast<long long>(statements.size()));
        QVariant n;
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ?"), {QStringLiteral("苏CA") + tail}, &n);
        if (n.toInt() != 1)
            return b.fail(QStringLiteral("the registration save did not write the vehicle"));
        settle();
        // Alone: the same statements on the same database, after the
        // desk's rows are removed so that both find the same free pages.
        removeBenchRows(db);
        b.samples.add(QStringLiteral("registration save (7 photos)"), ms, replay(db, statements), Bench::its());
        removeBenchRows(db);
        b.recordShare(QStringLiteral("registration save (7 photos)"), ms, statements);
        removeBenchRows(db);
    }

    // The record-number count right after a photo save.
    double count = 0, countAlone = 0;
    {
        removeBenchRows(db);
        fillRegistration(panel, tail, photos);
        panel->confirm();
        settle();
        QList<Statement> statements;
        count = b.recorded(QStringLiteral("record-number count"), &statements, [&] {
            QString number;
            store::proposeRecordNumber(db, store::RecordKind::Contract, QDate::currentDate(), &number);
        });
        removeBenchRows(db);
        fillRegistration(panel, tail, photos);
        panel->confirm();
        settle();
        countAlone = replay(db, statements);
        removeBenchRows(db);
    }

    // Recall of the parked vehicle: the panel answers, then its photos show.
    {
        window.navigation()->item(MainWindow::BusinessGroup, 0)->click();
        settle();
        panel->Label101Click();
        settle();
        auto* recallBox = find<QComboBox>(panel, "ComboBox27");
        const int at = recallBox->findText(plate);
        if (at < 0)
            return b.fail(QStringLiteral("the parked vehicle is not in the recall list"));
        recallBox->setCurrentIndex(at);
        b.showing(QStringLiteral("registration recall"), panel, [&] { emit recallBox->activated(at); });
    }

    // Page 1 of the recalled vehicle with its camera photo, through the
    // desk's print button, beside the same page without a photo.
    {
        dialogs.print = true;
        const double t = nowMs();
        panel->print();
        const double ms = nowMs() - t;
        dialogs.print = false;
        const qint64 pdfBytes = QFileInfo(printer.file()).size();
        const pages::CompanyTexts company = pages::CompanyTexts::from(window.settings());
        const pages::ConsignmentContract text = panel->contract();
        const QString file = b.tmp.filePath(QStringLiteral("alone.pdf"));
        const double alone =
            printTwice(b.tmp, [&](QPainter& p, double k) { pages::drawConsignmentContract(p, k, company, text); });
        b.samples.add(QStringLiteral("page 1 with camera photo"), ms, alone,
                      QStringLiteral("the same print without photo"));
        if (run == 0)
            std::printf("bench: page 1 PDF %.2f MB with photo, %.2f MB without\n", pdfBytes / 1e6,
                        QFileInfo(file).size() / 1e6);
        panel->Label101Click(); // leaves the recall
    }
    b.samples.add(QStringLiteral("record-number count after a save"), count, countAlone,
                  QStringLiteral("its statement"));
    return true;
}

// The printed pages in the archive (their row ids), to remove the bench's
// own at the end.
QStringList archivedPages(store::Database& db)
{
    QStringList ids;
    store::Query q(&db);
    q.setSql(QStringLiteral("SELECT _rowid_ AS id FROM hetongcundang"));
    if (q.open())
        for (q.first(); !q.eof(); q.next())
            ids << q.text(QStringLiteral("id"));
    return ids;
}

int benchDesks(QApplication& app, const QString& root, int runs, QList<Row>* rows, QList<Row>* recordRows)
{
    look::apply(app);
    BenchDialogs dialogs;
    SystemClock clock;
    NullShell shell;
    QTemporaryDir tmp;
    PdfPrinter printer(tmp.filePath(QStringLiteral("page.pdf")));
    class : public MediaPlayer {
    public:
        void open(const QString&) override {}
        void play() override {}
        void pause() override {}
        void stop() override {}
        void close() override {}
        Mode mode() const override { return Mode::NotReady; }
        QString file() const override { return {}; }
    } player;
    MainWindow window(root, {&dialogs, &clock, &player, &shell, &printer});
    if (!serverOf(root).isEmpty())
        answerSignIn();
    if (!window.startUp()) {
        std::fprintf(stderr, "bench: the program does not start on %s\n", qPrintable(root));
        return 1;
    }
    // No due-return alarm fires during the bench (see Bench::quietAlarms).
    if (QTimer* watch = window.timer(QStringLiteral("Timer4")))
        watch->stop();
    window.show();
    store::Database& db = window.database();
    // The check of the whole file that follows start-up reads it on a
    // second connection and steps aside for every write: the desks are
    // measured once it is done.
    {
        // So does the day's backup copy, made in the background on the
        // first start of a day.
        const double t = nowMs();
        // The wait sleeps in the event loop (a bounded processEvents returns
        // at once when idle and would spin beside the low-priority check).
        // (A server has no such check.)
        const auto checking = [&db] { return !db.onServer() && !db.damageCheckDone(); };
        while ((checking() || (window.backups() && window.backups()->dailyRunning())) && nowMs() - t < 600000) {
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (db.onServer())
            std::printf("bench: on the server %s\n", qPrintable(db.serverName()));
        else if (db.damageCheckDone())
            std::printf("bench: the background check of the database ended %.1f s after start-up\n",
                        (nowMs() - t) / 1000);
        else
            std::printf("bench: the background check of the database is still running: measured beside it\n");
    }
    removeBenchRows(db);
    readPageSize(db);
    // The day's copy as the program makes it in the background (steps that
    // let the desk in between), beside a plain copy of the file; both per
    // gigabyte of the database. The file's only: a server's copy is a dump
    // of its own.
    if (!db.onServer()) {
        const double gb = double(QFileInfo(db.path()).size()) / (1024.0 * 1024 * 1024);
        QList<double> copyMs, plainMs;
        for (int run = 0; run < qMin(runs, 3); ++run) {
            QTemporaryDir out;
            double t = nowMs();
            const QString plain = out.filePath(QStringLiteral("plain.mdb"));
            if (QFile::copy(db.path(), plain)) {
                QFile f(plain);
                if (f.open(QIODevice::ReadWrite))
                    ::fsync(f.handle());
            }
            plainMs << (nowMs() - t) / gb;
            QFile::remove(plain);
            const std::atomic<bool> running{false};
            t = nowMs();
            QThread* worker = QThread::create([&] {
                store::runBehindTheDesk();
                store::backupDatabase(db, window.settings().databasePassword(), out.path(),
                                      QDateTime::currentDateTime(), nullptr, &running);
            });
            worker->start();
            while (!worker->wait(QDeadlineTimer(50)))
                QCoreApplication::processEvents();
            delete worker;
            copyMs << (nowMs() - t) / gb;
        }
        rows->append({QStringLiteral("day's copy per GB (background, verified)"), median(copyMs), median(plainMs),
                      QStringLiteral("plain copy of the file per GB")});
    }
    // The record of operations is made by the first command that writes:
    // made now, it is part of the database as it was.
    if (const store::Status made = store::createRecordTable(db); !made) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(made.error()));
        return 1;
    }
    const QMap<QString, QPair<qint64, QByteArray>> before = databaseState(db);
    const QStringList archivedBefore = archivedPages(db);
    // The operation log the desks append to gets its bench rows removed.
    QList<Cells> lastLogged;
    query(db, QStringLiteral("SELECT coalesce(max(_rowid_), 0) FROM caozuojilu"), {}, &lastLogged);
    const qint64 loggedBefore = lastLogged.value(0).value(0).toLongLong();
    recordRowsBefore = loggedBefore;

    // A generated vehicle with its seven photos, parked for the recall list.
    QString plate;
    QList<QByteArray> photos;
    {
        // Its photos are in the photo table, or in the row (older layout).
        QList<Cells> found;
        query(db, QStringLiteral("SELECT 车牌号码, _rowid_ FROM cheliangxinxi v WHERE 状态 = 'WAITTING' AND (车辆照片 IS NOT NULL "
                                 "OR EXISTS (SELECT 1 FROM zhaopian z WHERE z.biao = 'cheliangxinxi' AND z.hang = v._rowid_)) "
                                 "ORDER BY _rowid_ LIMIT 1"),
              {}, &found);
        plate = found.value(0).value(0).toString();
        if (plate.isEmpty()) {
            std::fprintf(stderr, "bench: no generated vehicle with photos; run gendata first\n");
            return 1;
        }
        const qint64 id = found.value(0).value(1).toLongLong();
        for (const QString& column : vehiclePhotoColumns()) {
            QByteArray bytes;
            if (store::photostore::readPhoto(db, QStringLiteral("cheliangxinxi"), id, column, &bytes) && !bytes.isEmpty())
                photos << bytes;
        }
        qint64 total = 0;
        for (const QByteArray& p : photos)
            total += p.size();
        std::printf("bench: vehicle %s, %lld photos, %.2f MB each on average\n", qPrintable(plate),
                    static_cast<long long>(photos.size()), photos.isEmpty() ? 0.0 : total / 1e6 / photos.size());
        if (photos.isEmpty())
            return 1;
        db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = 'STOPPING' WHERE 车牌号码 = ?"), {plate});
    }

    window.navigation()->item(MainWindow::BusinessGroup, 0)->click();
    auto* panel = window.findChild<RegistrationPanel*>(QStringLiteral("Panel21"));
    if (!panel || !panel->isVisible()) {
        std::fprintf(stderr, "bench: the registration desk did not open\n");
        return 1;
    }
    settle();

    Samples samples;
    Figures figures;
    Samples record;
    Bench b{window, db, dialogs, tmp, samples, figures, record, {}, {}};
    for (int run = 0; run < runs && b.failure.isEmpty(); ++run) {
        if (benchRegistration(b, panel, printer, plate, photos, run)) {
            benchPanels(b);
            if (b.failure.isEmpty())
                benchRental(b);
            if (b.failure.isEmpty())
                benchReturn(b);
            if (b.failure.isEmpty())
                benchSettlement(b);
            if (b.failure.isEmpty())
                benchQueries(b);
        }
        std::fprintf(stderr, "bench: run %d of %d done\n", run + 1, runs);
    }
    window.HideAllPanels();
    settle();
    removeBenchRows(db);
    if (b.failure.isEmpty() && !db.onServer())
        statusChangeByLayout(db, photos);
    db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = 'WAITTING' WHERE 车牌号码 = ?"), {plate});
    for (const QString& id : archivedPages(db))
        if (!archivedBefore.contains(id))
            db.exec(QStringLiteral("DELETE FROM hetongcundang WHERE _rowid_ = ?"), {id.toLongLong()});

    db.exec(QStringLiteral("DELETE FROM caozuojilu WHERE _rowid_ > ?"), {loggedBefore});
    // The database must be as it was.
    const QMap<QString, QPair<qint64, QByteArray>> after = databaseState(db);
    bool same = before.keys() == after.keys();
    for (const QString& t : after.keys())
        if (!before.contains(t))
            std::fprintf(stderr, "bench: table %s was made during the bench\n", qPrintable(t));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QPair<qint64, QByteArray> now = after.value(it.key());
        if (now != it.value()) {
            same = false;
            std::fprintf(stderr, "bench: table %s changed: %lld rows before, %lld after%s\n", qPrintable(it.key()),
                         static_cast<long long>(it.value().first), static_cast<long long>(now.first),
                         now.first == it.value().first ? " (same count, other contents)" : "");
        }
    }
    if (!b.failure.isEmpty())
        std::fprintf(stderr, "bench: FAILED: %s\n", qPrintable(b.failure));
    if (!same)
        std::fprintf(stderr, "bench: FAILED: the database is not as it was before the bench\n");
    if (!same || !b.failure.isEmpty())
        return 1;
    qint64 total = 0;
    for (const auto& v : after)
        total += v.first;
    std::printf("bench: database unchanged (%lld tables, %lld rows)\n", static_cast<long long>(after.size()),
                static_cast<long long>(total));
    figures.report();
    if (db.onServer())
        std::printf("bench: bytes read and written: - (the file's page counters; none on a server)\n");
    for (auto it = b.unseen.cbegin(); it != b.unseen.cend(); ++it)
        std::printf("bench: %s runs statements the observer does not report: %s\n", qPrintable(it.key()),
                    qPrintable(it.value().join(QStringLiteral(" | "))));
    *rows += samples.rows();
    *recordRows = record.rows();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && !qstrcmp(argv[1], "--child")) {
        const double spawnedAt = QByteArray(argv[argc - 1]).toDouble();
        QApplication app(argc, argv);
        return childStartup(app, QString::fromLocal8Bit(argv[3]), spawnedAt);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 7;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = qMax(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.size() != 1 || !QFileInfo(QDir(args[0]).filePath(QStringLiteral("data/xuesheng.mdb"))).isFile()) {
        std::fprintf(stderr, "usage: bench <installation folder filled by gendata> [--runs N]\n");
        return 2;
    }
    const QString root = QDir(args[0]).absolutePath();
    if (const QString server = serverOf(root); !server.isEmpty() && !prepareSignIn(server))
        return 1;

    QList<Row> rows;
    QList<double> startCpu, startWall, helloCpu, helloWall;
    for (int run = 0; run < runs; ++run) {
        double cpu = 0, wall = 0;
        if (!runChild({QStringLiteral("--child"), QStringLiteral("hello")}, &cpu, &wall)) {
            std::fprintf(stderr, "bench: the hello-world window did not start\n");
            return 1;
        }
        helloCpu << cpu;
        helloWall << wall;
        if (!runChild({QStringLiteral("--child"), QStringLiteral("startup"), root}, &cpu, &wall)) {
            std::fprintf(stderr, "bench: the program did not start\n");
            return 1;
        }
        startCpu << cpu;
        startWall << wall;
    }
    rows.append({QStringLiteral("start-up to idle window (CPU)"), median(startCpu), median(helloCpu),
                 QStringLiteral("Qt Widgets hello-world program")});
    rows.append({QStringLiteral("start-up to idle window (wall)"), median(startWall), median(helloWall),
                 QStringLiteral("Qt Widgets hello-world program")});
    QList<Row> recordRows;
    if (int rc = benchDesks(app, root, runs, &rows, &recordRows); rc != 0)
        return rc;
    report(rows, runs);
    reportRecord(recordRows);
    return 0;
}
