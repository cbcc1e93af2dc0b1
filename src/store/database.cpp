#include "database.h"
#include "fullcheck.h"
#include "pgconnection.h"
#include "pgsql.h"
#include "photostore.h"
#include "schema.h"
#include "statementlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace store {

namespace {

// Keeps a prepared statement alive for one scope.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

QString describe(sqlite3* db, int rc)
{
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return errorText(rc, text);
}

const QString kDamaged = QStringLiteral("数据库文件已损坏，为保护已有数据，系统不再写入。请与管理员联系，用备份恢复数据库文件。");

} // namespace

void runBehindTheDesk()
{
    // On Linux a thread's nice value is its own: lower it for this thread.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

QString errorText(int code, const QString& detail)
{
    QString sentence;
    switch (code & 0xff) {
    case SQLITE_READONLY:
        sentence = QStringLiteral("数据库文件只能读取、不能写入，本次操作没有保存。请检查 data 文件夹和数据库文件的写入权限，或与管理员联系。");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = QStringLiteral("数据库正被其他程序（例如 dbinit）使用，本次操作没有完成。请稍候再试。");
        break;
    case SQLITE_CANTOPEN:
        sentence = QStringLiteral("无法打开数据库文件。请检查 data 文件夹和其中的 xuesheng.mdb 是否存在、能否读写。");
        break;
    case SQLITE_FULL:
        sentence = QStringLiteral("磁盘已满，本次操作没有保存。请清理磁盘空间后再试。");
        break;
    case SQLITE_IOERR:
        sentence = QStringLiteral("读写数据库文件时出错，本次操作没有完成。请检查磁盘后再试。");
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        sentence = QStringLiteral("数据库文件已损坏、口令不对或不是本系统的数据库。请与管理员联系。");
        break;
    default:
        sentence = QStringLiteral("数据库操作没有完成。");
    }
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n详细信息：") + detail;
}


namespace {

// The desk's connection waits up to 3 s for a lock; a background check that
// holds the file is asked to step aside at once and tries again later.
int waitForLock(void* arg, int count)
{
    auto* check = static_cast<std::shared_ptr<Database::FullCheck>*>(arg);
    if (count == 0 && *check) {
        (*check)->yield = true;
        std::lock_guard<std::mutex> lock((*check)->guard);
        if (sqlite3* c = (*check)->connection)
            sqlite3_interrupt(c);
    }
    if (count >= 300)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

// New databases use 4 KB cipher pages; databases made with 1 KB pages
// (the format's old default) keep opening. The page cache holds the hot
// index pages; photos and previews live in tables of their own and pass
// through it once, so a larger cache only grows the desk's memory.
constexpr int kPageSize = 4096;
constexpr int kLegacyPageSize = 1024;
constexpr const char* kCacheSize = "PRAGMA cache_size = -16384"; // 16 MB


// The first page decrypts with this key and page size.
bool readable(sqlite3* db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

// Opens the file with its key and cipher page size; nothing is read yet.
int openKeyed(const QByteArray& file, const QByteArray& key, int flags, int pageSize, sqlite3** out)
{
    int rc = sqlite3_open_v2(file.constData(), out, flags, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(*out, key.constData(), int(key.size()));
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(*out, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSize)).constData(),
                          nullptr, nullptr, nullptr);
    return rc;
}

int bindValue(void* stmt, int index, const QVariant& value)
{
    auto* s = static_cast<sqlite3_stmt*>(stmt);
    if (value.isNull())
        return sqlite3_bind_null(s, index);
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    const QByteArray text = value.toString().toUtf8();
    return sqlite3_bind_text(s, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

Database::Database() = default;
Database::~Database() { close(); }

bool Database::damageCheckDone() const { return check_ && check_->done; }
bool Database::damaged() const { return check_ && check_->damaged; }

void Database::close()
{
    if (closeGuard_)
        closeGuard_();
    stopFullCheck();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    pg_.reset();
    depth_ = 0;
    changes_ = lastInsertId_ = 0;
    lastServerError_.clear();
}

QString Database::lastError() const
{
    if (pg_)
        return lastServerError_;
    return db_ ? describe(db_, sqlite3_extended_errcode(db_)) : QString();
}

QString Database::serverName() const { return pg_ ? pg_->serverName() : QString(); }

qint64 Database::changes() const
{
    if (pg_)
        return changes_;
    return db_ ? sqlite3_changes(db_) : 0;
}

qint64 Database::lastInsertId() const
{
    if (pg_)
        return lastInsertId_;
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

Status Database::openServer(const QString& conninfo)
{
    close();
    if (conninfo.trimmed().isEmpty())
        return Status::failure(QStringLiteral("没有设置数据库服务器：设置 database/server 是空的。"));
    auto c = std::make_unique<pg::Connection>();
    // An unreachable server, a refused login or an unsupported version is
    // told by the connection, naming the server.
    if (Status s = c->connect(conninfo); !s)
        return s;
    const QString name = c->serverName();
    pg::Inspection found;
    if (Status s = pg::inspect(*c, &found); !s)
        return Status::failure(QStringLiteral("无法读取数据库服务器 %1 上的数据库：%2").arg(name, s.error()));
    // A database of the version before gets the small previews' table;
    // another desk may have added it meanwhile, so it is looked at again.
    if (pg::onlySmallPreviewsMissing(found)) {
        const Status added = pg::addMissingTables(*c, found.missingTables);
        if (Status s = pg::inspect(*c, &found); !s)
            return Status::failure(QStringLiteral("无法读取数据库服务器 %1 上的数据库：%2").arg(name, s.error()));
        if (!added && found.contents != pg::Contents::Ours)
            return Status::failure(QStringLiteral("数据库服务器 %1 上的这个数据库是上一版本的，需要为它加上小预览图的表，"
                                                  "但没有成功：%2。请与管理员联系。")
                                       .arg(name, added.error()));
    }
    switch (found.contents) {
    case pg::Contents::Empty:
        return Status::failure(QStringLiteral("数据库服务器 %1 上的这个数据库是空的，还没有本系统的表。"
                                              "请先用 mkinstall --server 在上面建立本系统的数据库，或检查连接设置中的数据库名。")
                                   .arg(name));
    case pg::Contents::Foreign:
        if (!found.foreignTables.isEmpty())
            return Status::failure(QStringLiteral("数据库服务器 %1 上的这个数据库存有其他程序的表（%2），不是本系统的数据库，"
                                                  "系统不会使用它。请检查连接设置中的数据库名，或与管理员联系。")
                                       .arg(name, found.foreignTables.mid(0, 5).join(QStringLiteral("、"))));
        return Status::failure(QStringLiteral("数据库服务器 %1 上的这个数据库缺少本系统的表或表的列不同（%2），"
                                              "不是本版本的数据库，系统不会使用它。请与管理员联系。")
                                   .arg(name, (found.missingTables + found.alteredTables).mid(0, 5).join(QStringLiteral("、"))));
    case pg::Contents::Ours:
        break;
    }
    pg_ = std::move(c);
    return {};
}

namespace {

// The table an INSERT writes to, unquoted; empty for any other statement.
QString insertTable(const QString& sql)
{
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO\\s+(\"(?:[^\"]|\"\")*\"|[^\\s(]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(sql);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

// Integer columns of the server's answer read as the file gives them.
QVariant serverCell(const QVariant& v, unsigned type)
{
    constexpr unsigned int8 = 20, int2 = 21, int4 = 23;
    if (!v.isNull() && (type == int8 || type == int2 || type == int4))
        return v.toLongLong();
    return v;
}

} // namespace

// A statement in the file's text on the server: translated; an insert into
// a table of ours brings back the row id it gave.
Status Database::serverExec(const QString& sql, const QVariantList& params, Rows* out)
{
    QString text = sql;
    bool returning = false;
    if (const QString table = insertTable(sql); !table.isEmpty() && !sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)) {
        const QString id = table == photostore::photoTable() ? QStringLiteral("hao")
                           : table == photostore::previewTable() || table == photostore::smallPreviewTable()
                                     || !pg::serverTables().contains(table)
                               ? QString()
                                                                                                        : QStringLiteral("_rowid_");
        if (!id.isEmpty()) {
            text = text.trimmed();
            if (text.endsWith(QLatin1Char(';')))
                text.chop(1);
            text += QStringLiteral(" RETURNING ") + id;
            returning = true;
        }
    }
    pg::Result r;
    Status s = pg_->exec(pg::translate(text), params, &r);
    if (!s) {
        lastServerError_ = s.error();
        return s;
    }
    changes_ = r.affected;
    if (returning && !r.rows.isEmpty() && !r.rows.last().isEmpty())
        lastInsertId_ = r.rows.last().first().toLongLong();
    if (out) {
        out->columns = r.columns;
        out->rows = std::move(r.rows);
        for (QVariantList& row : out->rows)
            for (int c = 0; c < row.size() && c < r.types.size(); ++c)
                row[c] = serverCell(row[c], r.types[c]);
    }
    return {};
}

Status Database::serverPipeline(const QList<QPair<QString, QVariantList>>& statements, qint64* lastAffected)
{
    if (!pg_)
        return Status::failure(QStringLiteral("数据库未打开"));
    Status s = pg_->pipeline(statements, lastAffected);
    if (!s)
        lastServerError_ = s.error();
    return s;
}

Status checkFileSize(Database& db)
{
    QVariant pageSize, pageCount;
    Status s = db.scalar(QStringLiteral("PRAGMA page_size"), {}, &pageSize);
    if (s)
        s = db.scalar(QStringLiteral("PRAGMA page_count"), {}, &pageCount);
    if (!s)
        return s;
    const qint64 expected = pageSize.toLongLong() * pageCount.toLongLong();
    const qint64 actual = QFileInfo(db.path()).size();
    if (expected != actual)
        return Status::failure(
            QStringLiteral("数据库文件已损坏（文件长度 %1 字节，应为 %2 字节），为保护已有数据，系统拒绝使用它。请与管理员联系，用备份恢复数据库文件 %3。")
                .arg(actual)
                .arg(expected)
                .arg(QDir::toNativeSeparators(db.path())));
    return {};
}

Status Database::openRaw(const QString& path, const QString& key, int flags)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const QByteArray k = key.toUtf8();
    int pageSize = kPageSize;
    int rc = openKeyed(file, k, flags, kPageSize, &db);
    if (rc != SQLITE_OK) {
        const QString text = describe(db, rc);
        sqlite3_close_v2(db);
        return Status::failure(QStringLiteral("无法打开数据库文件 %1：%2").arg(path, text));
    }
    if (!(flags & SQLITE_OPEN_CREATE) && !readable(db)) {
        // An older database with 1 KB pages. A wrong key or a damaged file
        // fails with both sizes and is reported at the caller's first read.
        sqlite3* legacy = nullptr;
        if (openKeyed(file, k, flags, kLegacyPageSize, &legacy) == SQLITE_OK && readable(legacy)) {
            std::swap(db, legacy);
            pageSize = kLegacyPageSize;
        }
        sqlite3_close_v2(legacy);
    }
    sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr); // reads the schema: after the page size is known
    // Freed pages are not zeroed (the file is encrypted as a whole); content
    // deleted from a page that is written anyway is. Debian's build zeroes
    // every freed page, which made each change of a photo row write it twice.
    sqlite3_exec(db, "PRAGMA secure_delete = FAST", nullptr, nullptr, nullptr);
    db_ = db;
    path_ = path;
    pageSize_ = pageSize;
    sqlite3_busy_handler(db_, waitForLock, &check_);
    return {};
}

Status Database::open(const QString& path, const QString& key, bool fullCheck)
{
    if (!QFileInfo(path).isFile())
        return Status::failure(QStringLiteral("数据库文件不存在：%1").arg(path));
    if (Status s = openRaw(path, key, SQLITE_OPEN_READWRITE); !s)
        return s;
    // The first read tells a wrong key or a foreign/damaged file apart;
    // nothing has been written before this point.
    QVariant tables;
    Status s = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN (%1)")
                          .arg(schema::tableNameList()),
                      {}, &tables);
    if (!s) {
        close();
        return Status::failure(QStringLiteral("无法打开数据库文件 %1：%2").arg(path, s.error()));
    }
    if (tables.toInt() != schema::tableCount()) {
        close();
        return Status::failure(QStringLiteral("无法打开数据库文件 %1：不是本系统的数据库文件").arg(path));
    }
    if (Status damage = checkFileSize(*this); !damage) {
        close();
        return damage;
    }
    // A file or folder that cannot be written is told now, not after the
    // operator answered every question of a save (the journal lives beside
    // the file).
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0
        || ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0) {
        close();
        return Status::failure(QStringLiteral("数据库文件或 data 文件夹不能写入，无法保存任何数据。请检查 %1 的写入权限，或与管理员联系。")
                                   .arg(QDir::toNativeSeparators(path)));
    }
    // Databases of earlier versions get the photo and preview tables.
    if (!photostore::hasTables(*this)) {
        if (Status made = photostore::createTables(*this); !made) {
            close();
            return Status::failure(QStringLiteral("无法打开数据库文件 %1：%2").arg(path, made.error()));
        }
    }
    if (fullCheck)
        startFullCheck(key);
    return {};
}

Status Database::create(const QString& path, const QString& key)
{
    if (QFileInfo::exists(path))
        return Status::failure(QStringLiteral("数据库文件已存在：%1").arg(path));
    // What an interrupted creation left is only ever the temporary file and
    // its journal: removed before a new one is built.
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));
    if (Status s = openRaw(building, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !s)
        return s;
    QFile::setPermissions(building, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Status s;
    {
        Transaction tx(*this);
        s = tx.begun();
        if (s)
            s = schema::createTables(*this);
        if (s)
            s = schema::seed(*this);
        if (s)
            s = tx.commit();
    }
    close();
    if (s) {
        // The data must be on disk before the name points at it.
        QFile f(building);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
            s = Status::failure(QStringLiteral("无法写入数据库文件：%1").arg(QDir::toNativeSeparators(building)));
    }
    if (s && !QFile::rename(building, path))
        s = Status::failure(QStringLiteral("无法建立数据库文件：%1").arg(QDir::toNativeSeparators(path)));
    if (!s) {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
        return s;
    }
    return openRaw(path, key, SQLITE_OPEN_READWRITE);
}

// Prepares a statement and binds its parameters.
Status Database::prepare(const QString& sql, const QVariantList& params, sqlite3_stmt** stmt)
{
    if (!db_)
        return Status::failure(QStringLiteral("数据库未打开"));
    observeStatement(sql, params);
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), stmt, nullptr);
    if (rc != SQLITE_OK)
        return Status::failure(describe(db_, rc));
    for (int i = 0; i < params.size(); ++i)
        bindValue(*stmt, i + 1, params[i]);
    return {};
}

Status Database::exec(const QString& sql, const QVariantList& params)
{
    if (pg_)
        return serverExec(sql, params, nullptr);
    StatementClock clock;
    Stmt st;
    if (Status s = prepare(sql, params, &st.s); !s)
        return s;
    // A database the background check found damaged is never written.
    if (damaged() && !sqlite3_stmt_readonly(st.s))
        return Status::failure(kDamaged);
    int rc = sqlite3_step(st.s);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(db_);
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Status::uniqueFailure(describe(db_, rc));
        return Status::failure(describe(db_, rc));
    }
    return {};
}

Status Database::scalar(const QString& sql, const QVariantList& params, QVariant* out)
{
    *out = QVariant();
    if (pg_) {
        Rows r;
        Status s = serverExec(sql, params, &r);
        if (s && !r.rows.isEmpty() && !r.rows.first().isEmpty())
            *out = r.rows.first().first();
        return s;
    }
    StatementClock clock;
    Stmt st;
    if (Status s = prepare(sql, params, &st.s); !s)
        return s;
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(st.s, 0)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: *out = qlonglong(sqlite3_column_int64(st.s, 0)); break;
        case SQLITE_BLOB:
            *out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st.s, 0)), sqlite3_column_bytes(st.s, 0));
            break;
        default: *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)),
                                          sqlite3_column_bytes(st.s, 0));
        }
        return {};
    }
    if (rc != SQLITE_DONE)
        return Status::failure(describe(db_, rc));
    return {};
}

template <typename Prepared, typename Row>
Status Database::stepRows(const QString& sql, const QVariantList& params, Prepared&& prepared, Row&& row)
{
    StatementClock clock;
    Stmt st;
    if (Status s = prepare(sql, params, &st.s); !s)
        return s;
    prepared(st.s);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
        if (!row(st.s, clock))
            return {};
    if (rc != SQLITE_DONE)
        return Status::failure(describe(db_, rc));
    return {};
}

Status Database::each(const QString& sql, const QVariantList& params,
                      const std::function<bool(const QVariantList&)>& visit, QStringList* columns)
{
    if (pg_) {
        Rows r;
        if (Status s = serverExec(sql, params, &r); !s)
            return s;
        if (columns)
            *columns = r.columns;
        for (const QVariantList& row : std::as_const(r.rows))
            if (!visit(row))
                break;
        return {};
    }
    QVariantList row;
    int n = 0;
    return stepRows(
        sql, params,
        [&](sqlite3_stmt* st) {
            n = sqlite3_column_count(st);
            if (columns) {
                columns->clear();
                for (int i = 0; i < n; ++i)
                    *columns << QString::fromUtf8(sqlite3_column_name(st, i));
            }
        },
        [&](sqlite3_stmt* st, StatementClock& clock) {
            row.clear();
            row.reserve(n);
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: row << QVariant(); break;
                case SQLITE_BLOB:
                    row << QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
                    break;
                default:
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                             sqlite3_column_bytes(st, i));
                }
            }
            // The visitor is the caller's work, not the statement's.
            clock.pause();
            if (!visit(row))
                return false;
            clock.resume();
            return true;
        });
}

template <typename FromServer, typename FromFile>
Status Database::eachValue(const QString& sql, const QVariantList& params, FromServer&& fromServer, FromFile&& fromFile)
{
    if (pg_) {
        Rows r;
        if (Status s = serverExec(sql, params, &r); !s)
            return s;
        for (const QVariantList& row : std::as_const(r.rows))
            for (const QVariant& v : row)
                fromServer(v);
        return {};
    }
    return stepRows(sql, params, [](sqlite3_stmt*) {}, [&](sqlite3_stmt* st, StatementClock&) {
        for (int i = 0, n = sqlite3_data_count(st); i < n; ++i)
            fromFile(st, i);
        return true;
    });
}

Status Database::numbers(const QString& sql, const QVariantList& params, QList<qint64>* out)
{
    return eachValue(
        sql, params, [out](const QVariant& v) { out->append(v.toLongLong()); },
        [out](sqlite3_stmt* st, int i) { out->append(sqlite3_column_int64(st, i)); });
}

Status Database::readThrough(const QString& sql, const QVariantList& params, qint64* bytes)
{
    *bytes = 0;
    return eachValue(
        sql, params,
        [bytes](const QVariant& v) {
            *bytes += v.isNull() ? 0 : v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : v.toString().size();
        },
        [bytes](sqlite3_stmt* st, int i) {
            // The value as stored: a number as a number, a text's or a
            // blob's bytes.
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sqlite3_column_int64(st, i); *bytes += 8; break;
            case SQLITE_FLOAT: sqlite3_column_double(st, i); *bytes += 8; break;
            case SQLITE_TEXT: sqlite3_column_text(st, i); *bytes += sqlite3_column_bytes(st, i); break;
            case SQLITE_BLOB: sqlite3_column_blob(st, i); *bytes += sqlite3_column_bytes(st, i); break;
            default: break;
            }
        });
}

Status Database::select(const QString& sql, const QVariantList& params, Rows* out)
{
    out->rows.clear();
    return each(sql, params, [out](const QVariantList& row) { out->rows << row; return true; }, &out->columns);
}

Transaction::Transaction(Database& db) : db_(db)
{
    if (db_.pg_) {
        begun_ = db_.pg_->begin();
        active_ = begun_.ok();
        return;
    }
    name_ = QStringLiteral("tx%1").arg(db_.depth_);
    begun_ = db_.exec(QStringLiteral("SAVEPOINT ") + name_);
    if (begun_) {
        active_ = true;
        ++db_.depth_;
    }
}

Transaction::~Transaction()
{
    if (!active_)
        return;
    if (db_.pg_) {
        db_.pg_->rollback();
        return;
    }
    db_.exec(QStringLiteral("ROLLBACK TO ") + name_);
    db_.exec(QStringLiteral("RELEASE ") + name_);
    --db_.depth_;
}

Status Transaction::commit()
{
    if (!active_)
        return begun_.ok() ? Status::failure(QStringLiteral("事务已结束")) : begun_;
    if (db_.pg_) {
        // A commit that did not end the transaction (or savepoint) leaves
        // it to the rollback of the destructor.
        const int depth = db_.pg_->depth();
        Status s = db_.pg_->commit();
        active_ = db_.pg_->depth() >= depth;
        return s;
    }
    Status s = db_.exec(QStringLiteral("RELEASE ") + name_);
    if (s) {
        active_ = false;
        --db_.depth_;
    }
    return s;
}

} // namespace store
