// The harness's check after a run: the business rules over the database the
// desks shared, the record of operations against what each desk reported,
// and nothing left held on the server by a killed desk.

#include "database.h"
#include "oprecord.h"
#include "pgconnection.h"
#include "query.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Each line is flushed at once, so the output stays in order even if the process stops later.
void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Gathers every broken rule as text instead of stopping at the first. A failed query is recorded
// by count and returns -1. The nonzero -1 then also makes none report that rule with (-1).
struct Checker {
    store::Database db;
    QStringList violations;

    qint64 count(const QString& sql, const QVariantList& params = {})
    {
        QVariant v;
        if (store::Status s = db.scalar(sql, params, &v); !s) {
            violations << "check query failed: " + s.error() + " in " + sql;
            return -1;
        }
        return v.toLongLong();
    }
    // A query counting the rows that break a rule: none expected.
    void none(const QString& rule, const QString& sql)
    {
        if (const qint64 n = count(sql))
            violations << QStringLiteral("%1 (%2)").arg(rule).arg(n);
    }
};

// One action as its desk logged it: the last word wins.
struct Action {
    // The fields are filled from the tab-separated log columns in the order id, kind, outcome,
    // subject, ms and statement ms.
    QString kind, outcome, subject;
    double ms = 0;          // the whole confirmation
    double statementMs = 0; // its statements on the server
};

// A record row's command for each action kind.
const QHash<QString, QString> kCommands = {{"register", QStringLiteral("存车登记")},
                                           {"recall", QStringLiteral("存车登记")},
                                           {"rent", QStringLiteral("租车")},
                                           {"return", QStringLiteral("还车")},
                                           {"settle", QStringLiteral("车主结算")}};

// Picks by rank: the index is p times the size, rounded down and clamped to the last element. With
// 20 values, 0.5 gives index 10 and 0.95 gives index 19. The list is taken by value, so sorting
// leaves the caller's copy untouched.
QString percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return "-";
    std::sort(v.begin(), v.end());
    return QString::number(v[qMin(v.size() - 1, int(p * double(v.size())))], 'f', 1);
}

} // namespace

// Returns 2 when the database cannot be opened, 1 when any violation was found, and 0 otherwise.
int checkRun(const QString& conninfo, const QStringList& logs)
{
    Checker c;
    if (store::Status s = c.db.openServer(conninfo); !s) {
        say("cannot open the database: " + s.error());
        return 2;
    }
    // A rental counts as open when its return time is NULL or empty. COALESCE makes both cases
    // compare the same way.
    const QString open = "COALESCE(r.归还时间, '') = ''";
    c.none("vehicle in two open rentals",
           "SELECT COUNT(*) FROM (SELECT r.车牌号码 FROM zuchejilu r WHERE " + open +
               " GROUP BY r.车牌号码 HAVING COUNT(*) > 1) t");
    c.none("RUNNING vehicle without exactly one open rental under its contract number",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE v.状态 = 'RUNNING' AND ((SELECT COUNT(*) FROM zuchejilu r "
           "WHERE r.车牌号码 = v.车牌号码 AND " + open + ") != 1 OR NOT EXISTS (SELECT 1 FROM zuchejilu r WHERE "
           "r.车牌号码 = v.车牌号码 AND " + open + " AND r.合同编号 = v.当前合同编号))");
    c.none("open rental of a vehicle not RUNNING",
           "SELECT COUNT(*) FROM zuchejilu r WHERE " + open + " AND NOT EXISTS (SELECT 1 FROM cheliangxinxi v "
           "WHERE v.车牌号码 = r.车牌号码 AND v.状态 = 'RUNNING')");
    c.none("rental without its renter",
           "SELECT COUNT(*) FROM zuchejilu r WHERE NOT EXISTS (SELECT 1 FROM zucherenxinxi p WHERE p.租车人编号 = r.租车人编号)");
    c.none("returned rental without its account",
           "SELECT COUNT(*) FROM zuchejilu r WHERE COALESCE(r.归还时间, '') != '' AND (COALESCE(r.结算时间, '') = '' "
           "OR COALESCE(r.结束码表数, '') = '')");
    // Vehicles in either stock status must have exactly one consignment whose collection time is
    // NULL or empty.
    c.none("vehicle in stock without exactly one open consignment",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE v.状态 IN ('WAITTING', 'RUNNING') AND (SELECT COUNT(*) FROM "
           "cunquchejilu k WHERE k.车牌号码 = v.车牌号码 AND COALESCE(k.取走时间, '') = '') != 1");
    c.none("settled vehicle with an open consignment",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE v.状态 = 'STOPPING' AND EXISTS (SELECT 1 FROM cunquchejilu k "
           "WHERE k.车牌号码 = v.车牌号码 AND COALESCE(k.取走时间, '') = '')");
    c.none("consignment row without its vehicle",
           "SELECT COUNT(*) FROM cunquchejilu k WHERE NOT EXISTS (SELECT 1 FROM cheliangxinxi v WHERE v.车牌号码 = k.车牌号码)");
    c.none("plate stored twice",
           "SELECT COUNT(*) FROM (SELECT 车牌号码 FROM cheliangxinxi GROUP BY 车牌号码 HAVING COUNT(*) > 1) t");
    c.none("dictionary entry stored twice",
           "SELECT COUNT(*) FROM (SELECT 类型 FROM qc_lx GROUP BY 类型 HAVING COUNT(*) > 1) t");

    // Record numbers: unique and in their formats.
    const struct {
        QString table, column;
        QRegularExpression format;
    } numbers[] = {
        {"cunquchejilu", QStringLiteral("序号"), QRegularExpression(QStringLiteral("^【存】\\d{8}\\d{4,}$"))},
        {"zuchejilu", QStringLiteral("合同编号"), QRegularExpression(QStringLiteral("^【租】\\d{8}\\d{4,}$"))},
        {"zucherenxinxi", QStringLiteral("租车人编号"), QRegularExpression(QStringLiteral("^\\d{8}\\d{4,}$"))},
    };
    for (const auto& n : numbers) {
        c.none(n.column + " stored twice", QStringLiteral("SELECT COUNT(*) FROM (SELECT \"%2\" FROM %1 GROUP BY \"%2\" "
                                                          "HAVING COUNT(*) > 1) t").arg(n.table, n.column));
        store::Rows rows;
        // The status of this select is not checked, so a failed read yields no rows and no format
        // violations.
        c.db.select(QStringLiteral("SELECT \"%2\" FROM %1").arg(n.table, n.column), {}, &rows);
        for (const QVariantList& r : std::as_const(rows.rows))
            if (!n.format.match(r.value(0).toString()).hasMatch())
                c.violations << QStringLiteral("%1 not in its format: %2").arg(n.column, r.value(0).toString());
    }

    QString broken;
    int recordRows = 0;
    if (store::Status s = store::verifyRecord(c.db, &broken, &recordRows); !s)
        c.violations << "record walk failed: " + s.error();
    else if (!broken.isEmpty())
        c.violations << "record chain: " + broken;

    // The record's rows by the action (operator) that wrote them.
    QHash<QString, QList<QStringList>> written;
    {
        store::Rows rows;
        // The record rows are grouped by their operator column, which is matched against the
        // action ids from the desks' logs.
        c.db.select(QStringLiteral("SELECT \"操作员\", \"操作\", \"单号\", \"车牌号码\" FROM caozuojilu"), {}, &rows);
        for (const QVariantList& r : std::as_const(rows.rows))
            written[r.value(0).toString()] << QStringList{r.value(1).toString(), r.value(2).toString(), r.value(3).toString()};
    }

    // What each desk reported against what is stored.
    QMap<QString, QMap<QString, int>> tally; // kind -> outcome -> count
    QMap<QString, QList<double>> times;      // kind -> confirmation ms of done actions
    QMap<QString, QList<double>> statementTimes; // kind -> the same confirmations' statements
    int inDoubtStored = 0;
    for (const QString& path : logs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            c.violations << "no log " + path;
            continue;
        }
        QMap<QString, Action> actions;
        // Lines with fewer than three fields are skipped. A later line for the same id overwrites
        // the earlier one, so an action whose last line is "start" is counted as killed.
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QStringList p = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (p.size() < 3)
                continue;
            Action& a = actions[p[0]];
            a.kind = p[1];
            a.outcome = p[2] == "start" ? "killed" : p[2];
            a.subject = p.value(3);
            a.ms = p.value(4).toDouble();
            a.statementMs = p.value(5).toDouble();
        }
        for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
            const Action& a = it.value();
            const QList<QStringList> rows = written.value(it.key());
            tally[a.kind][a.outcome] += 1;
            // Only these outcomes are certain. A done action needs exactly one record row, the
            // other certain outcomes need none, and an uncertain action may have stored at most
            // one.
            const bool sure = a.outcome == "done" || a.outcome == "lost" || a.outcome == "refused" || a.outcome == "idle";
            if (a.outcome == "done" && rows.size() != 1)
                c.violations << QStringLiteral("%1 (%2 %3) reported done, %4 record rows").arg(it.key(), a.kind, a.subject).arg(rows.size());
            else if (sure && a.outcome != "done" && !rows.isEmpty())
                c.violations << QStringLiteral("%1 (%2 %3) reported %4, yet stored: %5")
                                    .arg(it.key(), a.kind, a.subject, a.outcome, rows.first().join(QLatin1Char('|')));
            else if (!sure && rows.size() > 1)
                c.violations << QStringLiteral("%1 (%2) stored %3 times").arg(it.key(), a.kind).arg(rows.size());
            if (!sure && !rows.isEmpty()) {
                ++inDoubtStored;
                // A delete says nothing either way; the others are worth a line.
                if (a.outcome != "issued")
                    say(QStringLiteral("in doubt and stored: %1 %2 %3 (%4)").arg(it.key(), a.kind, a.subject, a.outcome));
            }
            // Only done actions contribute times, and only their record row is checked against its
            // command, its subject and the business row it names.
            if (a.outcome == "done") {
                times[a.kind] << a.ms;
                statementTimes[a.kind] << a.statementMs;
                const QStringList& row = rows.value(0);
                if (kCommands.contains(a.kind) && row.value(0) != kCommands[a.kind])
                    c.violations << QStringLiteral("%1 stored as %2").arg(it.key(), row.value(0));
                if (kCommands.contains(a.kind) && row.value(2) != a.subject)
                    c.violations << QStringLiteral("%1 worked on %2, stored for %3").arg(it.key(), a.subject, row.value(2));
                // The business rows carry the numbers the record names.
                const QString number = row.value(1).section(QStringLiteral("，"), 0, 0);
                if ((a.kind == "register" || a.kind == "recall")
                    && c.count("SELECT COUNT(*) FROM cunquchejilu WHERE 序号 = ? AND 车牌号码 = ?", {number, a.subject}) != 1)
                    c.violations << QStringLiteral("%1: consignment %2 of %3 missing").arg(it.key(), number, a.subject);
                if (a.kind == "rent"
                    && c.count("SELECT COUNT(*) FROM zuchejilu WHERE 合同编号 = ? AND 车牌号码 = ?", {number, a.subject}) != 1)
                    c.violations << QStringLiteral("%1: rental %2 of %3 missing").arg(it.key(), number, a.subject);
            }
        }
    }
    c.db.close();

    // Nothing held on the server once every desk is gone: killed desks'
    // sessions end with their sockets, and no lock outlives them.
    store::pg::Connection admin;
    if (store::Status s = admin.connect(conninfo); !s) {
        c.violations << "cannot connect for the session check: " + s.error();
    } else {
        QElapsedTimer waited;
        waited.start();
        QVariant sessions, locks;
        // Polls every 200 ms for up to 15 seconds, giving the server time to end the sessions and
        // locks of desks that were killed.
        for (;;) {
            admin.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND pid <> pg_backend_pid()"), {}, &sessions);
            admin.scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' OR pid <> pg_backend_pid() AND pid IN "
                                        "(SELECT pid FROM pg_stat_activity WHERE backend_type = 'client backend')"),
                         {}, &locks);
            if ((sessions.toInt() == 0 && locks.toInt() == 0) || waited.elapsed() > 15000)
                break;
            QThread::msleep(200);
        }
        if (sessions.toInt() != 0)
            c.violations << QStringLiteral("%1 sessions still open after every desk ended").arg(sessions.toInt());
        if (locks.toInt() != 0)
            c.violations << QStringLiteral("%1 locks still held after every desk ended").arg(locks.toInt());
    }

    for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
        QStringList parts;
        for (auto o = it.value().cbegin(); o != it.value().cend(); ++o)
            parts << QStringLiteral("%1 %2").arg(o.key()).arg(o.value());
        // The field width of -8 left-aligns the kind in eight characters. The add kind gets no
        // timing figures.
        QString line = QStringLiteral("%1: %2").arg(it.key(), -8).arg(parts.join(", "));
        if (times.contains(it.key()) && it.key() != "add")
            line += QStringLiteral("; confirmation ms median %1, p95 %2; its statements median %3, p95 %4")
                        .arg(percentile(times[it.key()], 0.5), percentile(times[it.key()], 0.95),
                             percentile(statementTimes[it.key()], 0.5), percentile(statementTimes[it.key()], 0.95));
        say(line);
    }
    // The closing lines list every violation and their total, and the exit code follows from that
    // total.
    say(QStringLiteral("record rows %1; in doubt (killed, cut off, or a delete) and stored: %2").arg(recordRows).arg(inDoubtStored));
    for (const QString& v : std::as_const(c.violations))
        say("VIOLATION " + v);
    say(QStringLiteral("violations %1").arg(c.violations.size()));
    return c.violations.isEmpty() ? 0 : 1;
}
