#include "database.h"
#include "schema.h"
#include "statementlog.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace store {

namespace {

// Keeps a prepared statement alive for one scope.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

QString describe(sqlite3* db, int rc)
{
    QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
        return QStringLiteral("数据库文件已损坏、口令不对或不是本系统的数据库（%1）").arg(text);
    return text;
}

// New databases use 4 KB cipher pages; databases made with 1 KB pages
// (the format's old default) keep opening. The page cache keeps the indexes
// warm while photos pass through it.
constexpr int kPageSize = 4096;
constexpr int kLegacyPageSize = 1024;
constexpr const char* kCacheSize = "PRAGMA cache_size = -65536"; // 64 MB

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

// The first page decrypts with this key and page size.
bool readable(sqlite3* db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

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

Database::~Database() { close(); }

void Database::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    depth_ = 0;
}

QString Database::lastError() const
{
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
}

Status Database::openRaw(const QString& path, const QString& key, int flags)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const QByteArray k = key.toUtf8();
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
        if (openKeyed(file, k, flags, kLegacyPageSize, &legacy) == SQLITE_OK && readable(legacy))
            std::swap(db, legacy);
        sqlite3_close_v2(legacy);
    }
    sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr); // reads the schema: after the page size is known
    db_ = db;
    path_ = path;
    sqlite3_busy_timeout(db_, 3000);
    return {};
}

Status Database::open(const QString& path, const QString& key)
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
    return {};
}

Status Database::create(const QString& path, const QString& key)
{
    if (QFileInfo::exists(path))
        return Status::failure(QStringLiteral("数据库文件已存在：%1").arg(path));
    if (Status s = openRaw(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !s)
        return s;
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
    if (!s) {
        close();
        QFile::remove(path);
    }
    return s;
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
    Stmt st;
    if (Status s = prepare(sql, params, &st.s); !s)
        return s;
    int rc = sqlite3_step(st.s);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE)
        return Status::failure(describe(db_, rc));
    return {};
}

Status Database::scalar(const QString& sql, const QVariantList& params, QVariant* out)
{
    *out = QVariant();
    Stmt st;
    if (Status s = prepare(sql, params, &st.s); !s)
        return s;
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(st.s, 0)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: *out = qlonglong(sqlite3_column_int64(st.s, 0)); break;
        default: *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)),
                                          sqlite3_column_bytes(st.s, 0));
        }
        return {};
    }
    if (rc != SQLITE_DONE)
        return Status::failure(describe(db_, rc));
    return {};
}

Transaction::Transaction(Database& db) : db_(db)
{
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
    db_.exec(QStringLiteral("ROLLBACK TO ") + name_);
    db_.exec(QStringLiteral("RELEASE ") + name_);
    --db_.depth_;
}

Status Transaction::commit()
{
    if (!active_)
        return begun_.ok() ? Status::failure(QStringLiteral("事务已结束")) : begun_;
    Status s = db_.exec(QStringLiteral("RELEASE ") + name_);
    if (s) {
        active_ = false;
        --db_.depth_;
    }
    return s;
}

} // namespace store
