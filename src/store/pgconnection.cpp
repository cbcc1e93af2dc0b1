/*
 * Wraps one libpq connection: it opens and reopens the link, runs statements with bound values,
 * sends several prepared statements as one pipeline flight, nests transactions through savepoints
 * and handles LISTEN/NOTIFY. The state that calls share is conn_, depth_ (transaction nesting),
 * lost_ and lostInTx_ (set by markLost when the link breaks), prepared_ (names prepared on this
 * link) and channels_ (listened to again on reopen). exec and pipeline, and every call built on
 * exec, go through reconnectIfLost first. A broken link is thus reopened at the next command,
 * unless it broke inside a transaction: then lostSentence answers until rollback unwinds the
 * transaction. statementFailure and connectionFailure turn libpq errors into operator sentences.
 */
#include "pgconnection.h"

#include "pgsql.h"
#include "statementlog.h"

#include <libpq-fe.h>

#include <QCryptographicHash>

#include <memory>
#include <vector>

namespace store::pg {

namespace {

// The fixed type OIDs PostgreSQL gives bytea and text.
constexpr Oid byteaOid = 17;
constexpr Oid textOid = 25;

// Lets unique_ptr call PQclear on every return path.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// Values bound to a statement: null, QByteArray as binary bytea, anything
// else as text.
struct Bound {
    // The five vectors run in parallel, one slot per parameter. A null value keeps a null pointer,
    // which libpq sends as SQL NULL, and type 0, which leaves the type to the server. A QByteArray
    // goes in binary format as bytea, so its bytes need no escaping; every other value goes as
    // UTF-8 text.
    explicit Bound(const QVariantList& params)
        : values(size_t(params.size())), pointers(size_t(params.size()), nullptr), lengths(size_t(params.size()), 0),
          formats(size_t(params.size()), 0), types(size_t(params.size()), 0)
    {
        for (qsizetype i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.isNull())
                continue;
            const size_t k = size_t(i);
            if (v.typeId() == QMetaType::QByteArray) {
                values[k] = v.toByteArray();
                formats[k] = 1;
                types[k] = byteaOid;
            } else {
                values[k] = v.toString().toUtf8();
            }
            // pointers point into values' own buffers. values is never resized after construction,
            // and a moved vector keeps its buffer, so the pointers stay valid across the move that
            // std::vector<Bound> growth uses. A copy would leave them pointing at the original,
            // which is why copying is deleted.
            pointers[k] = values[k].constData();
            lengths[k] = int(values[k].size());
        }
    }
    Bound(const Bound&) = delete;
    Bound(Bound&& other) noexcept = default;
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
};

QString nameOf(PGconn* conn)
{
    const QString host = QString::fromUtf8(PQhost(conn));
    const QString port = QString::fromUtf8(PQport(conn));
    const QString db = QString::fromUtf8(PQdb(conn));
    // An empty host (a local socket) shows as "本机". The port and the database are added only when
    // libpq reports them.
    QString where = host.isEmpty() ? QStringLiteral("本机") : host;
    if (!port.isEmpty())
        where += QLatin1Char(':') + port;
    return db.isEmpty() ? where : QStringLiteral("%1/%2").arg(where, db);
}

// Doubles embedded quotes, e.g. a"b becomes "a""b". LISTEN takes no bound parameter, so the
// channel must go into the text quoted.
QString quotedIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A statement's error as the operator reads it, by its SQLSTATE class.
QString statementFailure(const PGresult* res, const QString& libpqText)
{
    // A null result or a missing SQLSTATE gives an empty state and the general sentence. The codes
    // tested are PostgreSQL's unique violation, serialization failure, deadlock, the
    // insufficient-resources class, insufficient privilege and statement in an aborted
    // transaction.
    const QString state = QString::fromLatin1(res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr);
    QString sentence;
    if (state == QLatin1String("23505"))
        sentence = QStringLiteral("这个编号已有记录，不能重复保存，本次操作没有保存。请刷新后再试。");
    else if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        sentence = QStringLiteral("另一个终端正在修改同样的记录，本次操作没有完成。请稍候再试。");
    else if (state.startsWith(QLatin1String("53")))
        sentence = QStringLiteral("数据库服务器资源不足（磁盘、内存或连接数），本次操作没有完成。请与管理员联系。");
    else if (state == QLatin1String("42501"))
        sentence = QStringLiteral("数据库服务器上的这个用户没有所需的权限，本次操作没有完成。请与管理员联系。");
    else if (state == QLatin1String("25P02"))
        sentence = QStringLiteral("本次操作中前面的一步已经失败，整个操作没有保存。");
    else
        sentence = QStringLiteral("数据库操作没有完成。");
    const QString detail = libpqText.trimmed();
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n详细信息：") + detail;
}

QVariant cell(const PGresult* res, int row, int column)
{
    if (PQgetisnull(res, row, column))
        return {};
    // PQgetvalue's text is NUL-terminated, which PQunescapeBytea below relies on. For other types,
    // the length is still passed so the whole value is read.
    const char* v = PQgetvalue(res, row, column);
    const int n = PQgetlength(res, row, column);
    if (PQftype(res, column) != byteaOid)
        return QString::fromUtf8(v, n);
    // bytea in text form: \x then two hex digits a byte (bytea_output is
    // set to hex at connect).
    if (n >= 2 && v[0] == '\\' && v[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(v + 2, n - 2));
    size_t len = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &len);
    QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(len));
    PQfreemem(raw);
    return bytes;
}

} // namespace

// Matches libpq's English message text without regard to case, and the first match wins, so the
// order matters. The SSL-off pg_hba case must come before plain pg_hba, and the specific causes
// before the catch-all "could not connect". The raw text follows as a detail line whenever it is
// not empty.
QString connectionFailure(const QString& serverName, const QString& libpqText)
{
    const QString t = libpqText;
    auto has = [&t](const char* s) { return t.contains(QLatin1String(s), Qt::CaseInsensitive); };
    QString reason;
    if (has("password authentication failed") || has("authentication failed for user"))
        reason = QStringLiteral("服务器拒绝了口令。请检查设置中的口令或 ~/.pgpass 中的口令。");
    else if (has("no password supplied") || has("password is required"))
        reason = QStringLiteral("服务器要求口令，但没有提供口令。请在设置或 ~/.pgpass 中填写口令。");
    else if (has("database") && has("does not exist"))
        reason = QStringLiteral("服务器上没有这个数据库。请检查连接设置中的数据库名，或请管理员建立该数据库。");
    else if (has("role") && has("does not exist"))
        reason = QStringLiteral("服务器上没有这个用户。请检查连接设置中的用户名。");
    else if (has("server does not support SSL") || has("SSL was required"))
        reason = QStringLiteral("连接设置要求加密连接（SSL），但服务器不支持加密连接。请与管理员联系。");
    else if (has("certificate") || has("SSL error") || has("root certificate"))
        reason = QStringLiteral("服务器的加密证书无法验证。请检查根证书设置（sslrootcert）和服务器名称。");
    else if (has("no pg_hba.conf entry") && has("SSL off"))
        reason = QStringLiteral("服务器只接受加密连接（SSL）。请在连接设置中加上 sslmode=verify-full 和根证书。");
    else if (has("no pg_hba.conf entry"))
        reason = QStringLiteral("服务器不允许从本机以这个用户连接。请与管理员联系。");
    else if (has("too many") && has("connections"))
        reason = QStringLiteral("服务器的连接数已满。请稍候再试，或与管理员联系。");
    else if (has("starting up") || has("shutting down") || has("in recovery"))
        reason = QStringLiteral("服务器正在启动或关闭。请稍候再试。");
    else if (has("connection refused") || has("no such file or directory") || has("could not translate host name")
             || has("timeout expired") || has("network is unreachable") || has("no route to host")
             || has("could not connect"))
        reason = QStringLiteral("无法连到服务器：服务器没有运行，或地址、端口不对，或网络不通。请检查后重试。");
    else
        reason = QStringLiteral("无法连接。");
    QString sentence = QStringLiteral("无法连接数据库服务器 %1：%2").arg(serverName, reason);
    const QString detail = libpqText.trimmed();
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n详细信息：") + detail;
}

Connection::~Connection() { close(); }

void Connection::close()
{
    // Prepared statements live on the server's side of the link, so prepared_ is emptied with it.
    // channels_ is kept so that open can listen again.
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    depth_ = 0;
    lost_ = lostInTx_ = false;
}

Status Connection::connect(const QString& conninfo)
{
    // A fresh connect starts with no channels, while open, which reconnectIfLost also uses, keeps
    // them.
    channels_.clear();
    return open(conninfo);
}

Status Connection::open(const QString& conninfo)
{
    close();
    conninfo_ = conninfo;
    // A connection string libpq cannot read is refused before any attempt;
    // libpq's complaint may quote part of it (a password, perhaps), so it
    // is not repeated.
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.toUtf8().constData(), &parseError);
    PQfreemem(parseError);
    if (!parsed)
        return Status::failure(QStringLiteral("数据库服务器的连接设置写得不对，请检查设置 database/server。"));
    PQconninfoFree(parsed);

    // PQconnectdb returns null only when memory runs out. That text matches no connectionFailure
    // pattern, so the general reason is given.
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    serverName_ = c ? nameOf(c) : QString();
    if (!c || PQstatus(c) != CONNECTION_OK) {
        const QString text = c ? QString::fromUtf8(PQerrorMessage(c)) : QStringLiteral("out of memory");
        if (c)
            PQfinish(c);
        return Status::failure(connectionFailure(serverName_, text));
    }
    serverVersion_ = PQserverVersion(c);
    if (const QString problem = versionProblem(serverVersion_, serverName_); !problem.isEmpty()) {
        PQfinish(c);
        return Status::failure(problem);
    }
    PQsetClientEncoding(c, "UTF8");
    // The server's notices (and the farewell of a server shutting down)
    // are no business of the operator's; failures come back as statuses.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    // Our text is UTF-8, bytea comes back as hex, and backslashes in
    // literals are plain characters as in the file's statements.
    ResultPtr set(PQexec(c, "SET bytea_output = 'hex'; SET standard_conforming_strings = on"));
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return Status::failure(connectionFailure(serverName_, text));
    }
    // conn_ is set only once every check has passed, so a failed open leaves it null and the next
    // command tries again.
    conn_ = c;
    // Channels listened to before the connection broke are listened to
    // again.
    for (const QString& ch : channels_)
        if (Status s = run(QStringLiteral("LISTEN ") + quotedIdentifier(ch), {}, nullptr); !s)
            return s;
    return {};
}

Status Connection::lostSentence() const
{
    return Status::failure(QStringLiteral("与数据库服务器 %1 的连接断开了，本次操作没有完成，也没有保存任何内容。"
                                          "请检查网络或服务器后再做一次；下一次操作时会重新连接。")
                               .arg(serverName_));
}

// Reopens only when the link is known lost or absent. Inside a transaction a reopen would run the
// remaining steps outside it, so lostSentence is returned until the transaction is unwound.
Status Connection::reconnectIfLost()
{
    if (!lost_ && conn_)
        return {};
    if (lostInTx_)
        return lostSentence();
    if (conninfo_.isEmpty())
        return Status::failure(QStringLiteral("数据库未打开"));
    return open(conninfo_);
}

Status Connection::run(const QString& sql, const QVariantList& params, Result* out)
{
    observeStatement(sql, params);
    StatementClock clock;
    const QByteArray text = sql.toUtf8();
    const Bound b(params);
    // The last argument asks for results in text form, which cell decodes.
    ResultPtr res(PQexecParams(conn_, text.constData(), int(params.size()), b.types.data(), b.pointers.data(),
                               b.lengths.data(), b.formats.data(), 0));
    const ExecStatusType st = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
        if (out) {
            *out = {};
            const int cols = PQnfields(res.get());
            for (int c = 0; c < cols; ++c) {
                out->columns << QString::fromUtf8(PQfname(res.get(), c));
                out->types << unsigned(PQftype(res.get(), c));
            }
            const int rows = PQntuples(res.get());
            out->rows.reserve(rows);
            for (int r = 0; r < rows; ++r) {
                QVariantList row;
                row.reserve(cols);
                for (int c = 0; c < cols; ++c)
                    row << cell(res.get(), r, c);
                out->rows << row;
            }
            // PQcmdTuples gives an empty string for commands that report no count, which
            // toLongLong turns into 0. command keeps the first word, e.g. "INSERT 0 1" gives
            // "INSERT"; commit looks there for ROLLBACK.
            out->affected = QByteArray(PQcmdTuples(res.get())).toLongLong();
            out->command = QString::fromUtf8(PQcmdStatus(res.get())).section(QLatin1Char(' '), 0, 0);
        }
        return {};
    }
    return failed(res.get());
}

Status Connection::markLost()
{
    lost_ = true;
    // The server undoes an open transaction when its link drops, so lostInTx_ records that the
    // caller's transaction is gone.
    lostInTx_ = depth_ > 0;
    return lostSentence();
}

Status Connection::failed(const PGresult* res)
{
    // The connection is looked at before the result, so a broken link always reads as lost,
    // whatever the statement's own error.
    if (PQstatus(conn_) == CONNECTION_BAD)
        return markLost();
    const QString failure = statementFailure(res, QString::fromUtf8(PQerrorMessage(conn_)));
    // A unique violation gets its own kind of failure so callers can tell a duplicate from other
    // errors.
    if (res && qstrcmp(PQresultErrorField(res, PG_DIAG_SQLSTATE), "23505") == 0)
        return Status::uniqueFailure(failure);
    return Status::failure(failure);
}

Status Connection::pipeline(const QList<QPair<QString, QVariantList>>& statements, qint64* lastAffected)
{
    if (lastAffected)
        *lastAffected = 0;
    if (Status s = reconnectIfLost(); !s)
        return s;
    for (const auto& [sql, params] : statements)
        observeStatement(sql, params);
    StatementClock clock;
    // Each text is prepared once, under a name made from it.
    QList<QByteArray> names;
    std::vector<Bound> bound;
    for (const auto& [sql, params] : statements) {
        const QByteArray text = sql.toUtf8();
        // "rm_" plus the first 24 hex digits of the text's SHA-1: the same text always gives the
        // same name, so prepared_ lets each text be prepared once per connection.
        const QByteArray name = "rm_" + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(24);
        bound.emplace_back(params);
        if (!prepared_.contains(name)) {
            // Values not bytea are declared text, so a text can use one
            // wherever a text goes.
            std::vector<Oid> declared = bound.back().types;
            for (Oid& t : declared)
                if (t == 0)
                    t = textOid;
            // PQprepare runs before pipeline mode is entered, one round trip for each text not yet
            // prepared.
            ResultPtr res(PQprepare(conn_, name.constData(), text.constData(), int(params.size()), declared.data()));
            if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK)
                return failed(res.get());
            prepared_.insert(name);
        }
        names << name;
    }
    if (!PQenterPipelineMode(conn_))
        return failed(nullptr);
    bool sent = true;
    // Sending stops at the first statement libpq refuses to queue.
    for (qsizetype i = 0; i < names.size() && sent; ++i) {
        const Bound& b = bound[size_t(i)];
        sent = PQsendQueryPrepared(conn_, names[i].constData(), int(b.pointers.size()), b.pointers.data(),
                                   b.lengths.data(), b.formats.data(), 0) == 1;
    }
    // A flight that cannot be sent whole or read back whole leaves the
    // connection in a state not known: it is made again at the next command
    // (and a transaction around it is undone by the server).
    if (!sent || !PQpipelineSync(conn_))
        return markLost();
    // One result and its end per statement (an aborted one for each after a
    // failure), then the sync.
    Status outcome;
    // Only the first failure is kept; the statements after it come back aborted and do not replace
    // it. lastAffected reads the count of the last statement, e.g. 1 or 0 for the record insert in
    // appendOnServer, whose WHERE may write nothing.
    for (qsizetype i = 0; i < names.size(); ++i) {
        ResultPtr res(PQgetResult(conn_));
        if (!res)
            return markLost();
        const ExecStatusType st = PQresultStatus(res.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && outcome)
            outcome = failed(res.get());
        else if (lastAffected && i == names.size() - 1)
            *lastAffected = QByteArray(PQcmdTuples(res.get())).toLongLong();
        // Each statement's results end with a null from PQgetResult; draining up to it is needed
        // before the next statement's result can be read.
        while (ResultPtr rest{PQgetResult(conn_)})
            ;
    }
    ResultPtr sync(PQgetResult(conn_));
    // The flight ends with the sync result. Leaving pipeline mode fails while results are still
    // unread, so any mismatch marks the link lost.
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(conn_))
        return markLost();
    return outcome;
}

Status Connection::exec(const QString& sql, const QVariantList& params, Result* out)
{
    if (Status s = reconnectIfLost(); !s)
        return s;
    return run(sql, params, out);
}

Status Connection::scalar(const QString& sql, const QVariantList& params, QVariant* out)
{
    Result r;
    Status s = exec(sql, params, &r);
    *out = s && !r.rows.isEmpty() && !r.rows.first().isEmpty() ? r.rows.first().first() : QVariant();
    return s;
}

Status Connection::begin()
{
    // Savepoints are numbered by the depth before the increment: begin at depth 1 makes sp1 and
    // brings the depth to 2.
    Status s = exec(depth_ == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT sp%1").arg(depth_));
    if (s)
        ++depth_;
    return s;
}

Status Connection::commit()
{
    if (depth_ == 0)
        return Status::failure(QStringLiteral("没有进行中的事务可以提交。"));
    if (lostInTx_)
        return lostSentence();
    if (depth_ > 1) {
        // Releases the savepoint of this level: at depth 2 that is sp1, the one begin made when it
        // raised the depth from 1 to 2.
        Status s = exec(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_ - 1));
        if (s)
            --depth_;
        return s;
    }
    // The outermost transaction ends either way; a transaction a failed
    // step aborted answers COMMIT with ROLLBACK.
    Result r;
    Status s = exec(QStringLiteral("COMMIT"), {}, &r);
    // depth_ goes to 0 even when COMMIT fails, since the transaction is over either way.
    depth_ = 0;
    lostInTx_ = false;
    if (s && r.command == QLatin1String("ROLLBACK"))
        return Status::failure(QStringLiteral("本次操作中有一步没有完成，整个操作没有保存。"));
    return s;
}

Status Connection::rollback()
{
    if (depth_ == 0)
        return {};
    --depth_;
    // A transaction whose connection broke is already undone by the
    // server; only the count is unwound.
    if (lostInTx_) {
        if (depth_ == 0)
            lostInTx_ = false;
        return {};
    }
    // With no connection loss, depth 1 ends the transaction and a deeper level rolls back to its
    // savepoint.
    if (depth_ == 0)
        return exec(QStringLiteral("ROLLBACK"));
    // At depth 2 this rolls back to sp1 and then releases it, so the next begin at that depth can
    // make sp1 again.
    Status s = exec(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(depth_));
    if (s)
        s = exec(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(depth_));
    return s;
}

Status Connection::listen(const QString& channel)
{
    Status s = exec(QStringLiteral("LISTEN ") + quotedIdentifier(channel));
    // A channel is recorded once, and only after LISTEN succeeded, so open listens again only to
    // channels that worked.
    if (s && !channels_.contains(channel))
        channels_ << channel;
    return s;
}

Status Connection::notify(const QString& channel, const QString& payload)
{
    // pg_notify takes channel and payload as bound values, so neither needs quoting.
    return exec(QStringLiteral("SELECT pg_notify($1, $2)"), {channel, payload});
}

// -1 when there is no link or it is known lost, so a caller waiting on the socket stops watching a
// dead one.
int Connection::socket() const { return conn_ && !lost_ ? PQsocket(conn_) : -1; }

QList<QPair<QString, QString>> Connection::consumeNotifications()
{
    QList<QPair<QString, QString>> got;
    if (!conn_ || lost_)
        return got;
    // Reads whatever has arrived without blocking. A broken link is marked lost and yields
    // nothing, so the next command reconnects.
    if (!PQconsumeInput(conn_) || PQstatus(conn_) == CONNECTION_BAD) {
        if (PQstatus(conn_) == CONNECTION_BAD)
            markLost();
        return got;
    }
    while (PGnotify* n = PQnotifies(conn_)) {
        // Channel and payload are copied before libpq's notification struct is freed.
        got.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra)});
        PQfreemem(n);
    }
    return got;
}

} // namespace store::pg
