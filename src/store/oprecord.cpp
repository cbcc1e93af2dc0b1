#include "oprecord.h"
#include "changefeed.h"
#include "conventions.h"
#include "query.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSysInfo>

namespace store {

namespace {

QString& operatorName()
{
    static QString name;
    return name;
}

// The columns the hash covers, in the order it covers them.
const QStringList& contentColumns()
{
    static const QStringList columns = {QStringLiteral("序号"),   QStringLiteral("时间"),   QStringLiteral("操作员"),
                                        QStringLiteral("工作站"), QStringLiteral("操作"),   QStringLiteral("单号"),
                                        QStringLiteral("车牌号码"), QStringLiteral("金额")};
    return columns;
}

// The server lock that orders the appends of all desks.
constexpr qint64 kRecordLock = 0x63616f7a6a696c75; // "caozjilu"

// "第3号" or "第3号至第5号".
QString numbersText(qint64 from, qint64 to)
{
    return from == to ? QStringLiteral("第%1号").arg(from) : QStringLiteral("第%1号至第%2号").arg(from).arg(to);
}

QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << QLatin1Char('"') + n + QLatin1Char('"');
    return out.join(QStringLiteral(", "));
}

} // namespace

QString recordTable() { return QStringLiteral("caozuojilu"); }

QStringList recordColumns() { return contentColumns() + QStringList{QStringLiteral("前一散列"), QStringLiteral("本行散列")}; }

QString recordTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS caozuojilu (\"序号\" INTEGER PRIMARY KEY, \"时间\" TEXT NOT NULL, "
                          "\"操作员\" TEXT NOT NULL, \"工作站\" TEXT NOT NULL, \"操作\" TEXT NOT NULL, \"单号\" TEXT NOT NULL, "
                          "\"车牌号码\" TEXT NOT NULL, \"金额\" TEXT NOT NULL, \"前一散列\" TEXT NOT NULL, "
                          "\"本行散列\" TEXT NOT NULL)");
}

Status createRecordTable(Database& db) { return db.exec(recordTableSql()); }

void setRecordOperator(const QString& name) { operatorName() = name; }
QString recordOperator() { return operatorName(); }
QString recordDesk() { return QSysInfo::machineHostName(); }

QString recordAmount(const QString& name, const QString& amount) { return name + QStringLiteral("：") + amount; }

QString recordHash(const QString& previous, const QStringList& fields)
{
    // Unit and record separators cannot be typed into a field, so no two
    // different rows give the same text.
    const QString canonical = previous + QChar(0x1e) + fields.join(QChar(0x1f));
    return QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex());
}

namespace {

// The row's fields after its sequence number, as the hash covers them.
QStringList entryFields(const RecordEntry& entry)
{
    const QDateTime moment = entry.moment.isValid() ? entry.moment : QDateTime::currentDateTime();
    return {dateTimeText(moment),
            recordOperator(),
            recordDesk(),
            entry.command,
            entry.numbers.join(QStringLiteral("，")),
            entry.plate,
            entry.amounts.join(QStringLiteral("；"))};
}

// Commands whose row is written whoever signed in: a restore or reset
// brings other operators' rows, and a manager may stop their own use.
bool bindsNoOperator(const RecordEntry& entry)
{
    // A restore and a reset are the commands that change everything.
    return changeTopics(entry.command) == Change::Everything
           || (entry.command == QStringLiteral("停用操作员") && entry.numbers.contains(recordOperator()));
}

// On a server, the append is one flight of two prepared statements. Desks
// appending at the same moment queue on a lock of the transaction
// (released when it ends); the same statement announces the command to the
// other desks, delivered only when the transaction commits. The insert,
// a statement of its own and so reading after the lock is held, numbers the
// row after the last one and computes its hash on the server the same way
// recordHash does: the previous hash, a record separator, the fields
// joined by unit separators, as UTF-8, SHA-256 in lowercase hex. It writes
// nothing when the signed-in operator was deactivated at another desk
// since signing in: the command is then refused whole. (A name the table
// does not hold, after a restore of an older database, is not refused.)
Status appendOnServer(Database& db, const RecordEntry& entry)
{
    static const QString lock = QStringLiteral(
        "SELECT pg_advisory_xact_lock(CAST($1 AS bigint)), pg_notify($2, CAST(pg_backend_pid() AS text) || $3)");
    // The values are typed where they enter, so the text also runs
    // unprepared (the bench replays it so).
    static const QString insert = QStringLiteral(
        "INSERT INTO caozuojilu (\"序号\", \"时间\", \"操作员\", \"工作站\", \"操作\", \"单号\", \"车牌号码\", \"金额\", "
        "\"前一散列\", \"本行散列\") "
        "SELECT next.n, f.t, f.o, f.d, f.c, f.u, f.p, f.a, next.h, "
        "encode(sha256(convert_to(next.h || chr(30) || "
        "concat_ws(chr(31), CAST(next.n AS text), f.t, f.o, f.d, f.c, f.u, f.p, f.a), 'UTF8')), 'hex') "
        "FROM (SELECT CAST($1 AS text) AS t, CAST($2 AS text) AS o, CAST($3 AS text) AS d, CAST($4 AS text) AS c, "
        "CAST($5 AS text) AS u, CAST($6 AS text) AS p, CAST($7 AS text) AS a, CAST($8 AS text) AS bound) AS f, "
        "(SELECT coalesce(last.s, 0) + 1 AS n, coalesce(last.h, '') AS h FROM (SELECT 1) AS one "
        "LEFT JOIN (SELECT \"序号\" AS s, \"本行散列\" AS h FROM caozuojilu ORDER BY \"序号\" DESC LIMIT 1) AS last "
        "ON true) AS next "
        "WHERE NOT EXISTS (SELECT 1 FROM caozuoyuan WHERE \"姓名\" = f.bound AND \"在用\" <> '1')");
    QVariantList fields;
    for (const QString& f : entryFields(entry))
        fields << f;
    const QString bound = bindsNoOperator(entry) ? QString() : recordOperator();
    fields << bound;
    qint64 written = 0;
    if (Status s = db.serverPipeline({{lock, {QString::number(kRecordLock), changeChannel(), changePayload(entry)}},
                                      {insert, fields}},
                                     &written);
        !s)
        return s;
    if (written != 1)
        return Status::failure(
            QStringLiteral("操作员“%1”已被停用，本次操作没有保存。请由经理重新启用后再登录。").arg(bound));
    return {};
}

} // namespace

Status appendRecord(Database& db, const RecordEntry& entry)
{
    if (db.onServer())
        return appendOnServer(db, entry);
    if (Status s = createRecordTable(db); !s)
        return s;
    Query last(&db);
    last.setSql(QStringLiteral("SELECT \"序号\", \"本行散列\" FROM caozuojilu ORDER BY \"序号\" DESC LIMIT 1"));
    if (Status s = last.open(); !s)
        return s;
    qint64 sequence = 1;
    QString previous;
    if (!last.eof()) {
        sequence = last.text(QStringLiteral("序号")).toLongLong() + 1;
        previous = last.text(QStringLiteral("本行散列"));
    }
    const QStringList fields = QStringList{QString::number(sequence)} + entryFields(entry);
    QVariantList params;
    for (const QString& f : fields)
        params << f;
    params << previous << recordHash(previous, fields);
    return db.exec(QStringLiteral("INSERT INTO caozuojilu (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(quotedList(recordColumns())),
                   params);
}

Status verifyRecord(Database& db, QString* where, int* rows)
{
    QString tail;
    return verifyRecord(db, {}, where, rows, &tail);
}

Status verifyRecord(Database& db, const QString& checkedBefore, QString* where, int* rows, QString* tail)
{
    tail->clear();
    where->clear();
    if (rows)
        *rows = 0;
    if (Status s = createRecordTable(db); !s)
        return s;
    Query q(&db);
    q.setSql(QStringLiteral("SELECT %1 FROM caozuojilu ORDER BY \"序号\"").arg(quotedList(recordColumns())));
    if (Status s = q.open(); !s)
        return s;
    if (rows)
        *rows = q.rowCount();
    // Every row's own hash, to tell a row moved from one that lost its
    // predecessor.
    QHash<QString, qint64> bySum;
    for (q.first(); !q.eof(); q.next())
        bySum.insert(q.text(QStringLiteral("本行散列")), q.text(QStringLiteral("序号")).toLongLong());

    qint64 expected = 1;
    QString previous;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 sequence = q.text(QStringLiteral("序号")).toLongLong();
        if (sequence != expected) {
            *where = sequence > expected
                         ? QStringLiteral("操作记录在第%1号处断开：%2记录已被删除。").arg(sequence).arg(numbersText(expected, sequence - 1))
                         : QStringLiteral("操作记录在第%1号处断开：序号重复或倒退。").arg(sequence);
            return {};
        }
        const QString linked = q.text(QStringLiteral("前一散列"));
        if (linked != previous) {
            if (bySum.contains(linked) && bySum.value(linked) != sequence - 1)
                *where = QStringLiteral("操作记录在第%1号处断开：记录的先后次序被调换过（该行原本接在第%2号之后）。")
                             .arg(sequence)
                             .arg(bySum.value(linked));
            else
                *where = QStringLiteral("操作记录在第%1号处断开：该行与前一行不相接，前面的记录被删除或改动过。").arg(sequence);
            return {};
        }
        QStringList fields;
        for (const QString& c : contentColumns())
            fields << q.text(c);
        const QString sum = q.text(QStringLiteral("本行散列"));
        if (recordHash(previous, fields) != sum) {
            *where = QStringLiteral("操作记录在第%1号处断开：第%1号记录的内容被改动过。").arg(sequence);
            return {};
        }
        previous = sum;
        ++expected;
    }
    const qint64 last = expected - 1;
    if (last > 0)
        *tail = QString::number(last) + QLatin1Char(':') + previous;
    // The end of the record against what this desk found there before.
    const qsizetype colon = checkedBefore.indexOf(QLatin1Char(':'));
    bool number = false;
    const qint64 before = checkedBefore.left(colon).toLongLong(&number);
    if (colon < 0 || !number || before <= 0)
        return {};
    if (before > last) {
        *where = QStringLiteral("操作记录在第%1号之后断开：本终端上次核对时已记录到第%2号，%3记录已被删除。")
                     .arg(last)
                     .arg(before)
                     .arg(numbersText(last + 1, before));
        return {};
    }
    // The row found last time must be the same row.
    for (q.first(); !q.eof(); q.next())
        if (q.text(QStringLiteral("序号")).toLongLong() == before) {
            if (q.text(QStringLiteral("本行散列")) != checkedBefore.mid(colon + 1))
                *where = QStringLiteral("操作记录在第%1号处断开：第%1号及以前的记录与本终端上次核对时不同，已被改动过。").arg(before);
            break;
        }
    return {};
}

} // namespace store
