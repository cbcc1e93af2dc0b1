/*
 * Makes and restores copies of the server database by running the installed pg_dump and pg_restore
 * as child processes. prepareTools gathers what both directions need: serverFacts opens a
 * connection for the server's version, database and schema, clientTools picks a client folder at
 * least as new as the server, and connectionEnvironment moves the connection settings into the
 * children's environment. dumpServer writes into a ".part" file, flushes it, checks it with
 * verifyDump and only then renames it into place. restoreServer checks the archive the same way
 * and hands pg_restore only the lines acceptedEntries let through. runTool is the one place a
 * child runs, polled so that a stop flag can end it.
 */
#include "pgbackup.h"

#include "backup.h"

#include "pgconnection.h"
#include "pgsql.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store::pg {

namespace {

// The tables without which a copy is no copy of this program's database.
const QStringList kCoreTables = {QStringLiteral("cheliangxinxi"), QStringLiteral("zucherenxinxi"),
                                 QStringLiteral("zuchejilu")};

// The outcome of one child run. started false means it never began and stopped means the stop flag
// ended it. exit stays -1 unless the program ended normally, so a crash fails every exit != 0 test
// just as a nonzero code does.
struct Ran {
    bool started = false;
    bool stopped = false;
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one of the server's programs to its end (or until stop is set),
// with the connection in its environment.
Ran runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const std::atomic<bool>* stop = nullptr)
{
    Ran r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A program that is missing or cannot be run leaves started false and out and err empty, so
    // callers report it through complaint with exit -1.
    r.started = p.waitForStarted(30000);
    if (!r.started)
        return r;
    // Polling every 200 ms, rather than one blocking wait, lets the stop flag be looked at while
    // pg_dump runs. The run has no overall time limit.
    while (!p.waitForFinished(200)) {
        // waitForFinished returns false for a process that is already gone, so without this test a
        // process that ended between polls would keep the loop turning.
        if (p.state() == QProcess::NotRunning)
            break;
        if (stop && stop->load()) {
            // After the kill, the process gets up to 5 s to end. Its output is not read and exit
            // stays -1, so callers must test stopped before exit.
            p.kill();
            p.waitForFinished(5000);
            r.stopped = true;
            return r;
        }
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The program's complaint, a few lines of it, for the detail line.
QString complaint(const Ran& r)
{
    // Keeps at most the first four non-empty lines of standard error. With none, the exit code is
    // shown instead, e.g. "（退出码 -1）" for a program that never started or crashed.
    QStringList lines = QString::fromUtf8(r.err).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 4)
        lines = lines.mid(0, 4);
    return lines.isEmpty() ? QStringLiteral("（退出码 %1）").arg(r.exit) : lines.join(QLatin1Char('\n'));
}

// The environment of the server's programs: the user's, with every
// setting of the connection string in the variable libpq reads it from.
// The connection string (and its password) never appears on a command
// line, where other users of the machine could read it.
bool connectionEnvironment(const QString& conninfo, QProcessEnvironment* env)
{
    char* error = nullptr;
    // PQconninfoParse returns null for a string it cannot read. Its error text is freed unread, so
    // no part of the string (a password, perhaps) reaches a message.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return false;
    }
    *env = QProcessEnvironment::systemEnvironment();
    // Each option libpq knows carries the name of its environment variable (host has PGHOST,
    // password has PGPASSWORD). Only options that are set in the string and have such a variable
    // are copied, and they override the user's own values.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && o->envvar)
            env->insert(QString::fromLatin1(o->envvar), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return true;
}

// What a connection tells the copy: the server's version, its database and
// the schema our tables live in.
struct ServerFacts {
    // version is the number PQserverVersion gives, e.g. 160002; name is the text
    // Connection::serverName gives, used in restore messages.
    int version = 0;
    QString database;
    QString schema;
    QString name;
};

// Uses a connection of its own, which closes when c goes out of scope. An empty result leaves
// database and schema empty, because value() on a missing row or column gives a null QVariant.
Status serverFacts(const QString& conninfo, ServerFacts* out)
{
    Connection c;
    if (Status s = c.connect(conninfo); !s)
        return s;
    Result r;
    if (Status s = c.exec(QStringLiteral("SELECT current_database()::text, current_schema()::text"), {}, &r); !s)
        return s;
    out->version = c.serverVersion();
    out->name = c.serverName();
    out->database = r.rows.value(0).value(0).toString();
    out->schema = r.rows.value(0).value(1).toString();
    return {};
}

} // namespace

QString dumpName(const QDateTime& moment, const QString& suffix)
{
    // The name has second resolution: two copies made in the same second with the same suffix get
    // the same name, and the later rename replaces the earlier file.
    return QStringLiteral("xuesheng-") + moment.toString(QStringLiteral("yyyyMMdd-hhmmss")) + suffix + QLatin1String(dumpExtension);
}

Status clientTools(int serverVersion, QString* folder)
{
    // A numeric sort puts "9" before "16", so walking backwards starts at the newest installed
    // version.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        // Only a folder holding both programs counts. The first such folder from the top decides,
        // so an older folder is never used in its place.
        if (!QFileInfo(bin + QStringLiteral("/pg_dump")).isExecutable() || !QFileInfo(bin + QStringLiteral("/pg_restore")).isExecutable())
            continue;
        // The newest installed: it must be at least the server's version.
        if (it->toInt() < serverVersion / 10000)
            return Status::failure(QStringLiteral("本机的 PostgreSQL 客户端程序（版本 %1）比数据库服务器（版本 %2）旧，不能备份或恢复。"
                                                  "请安装版本 %2 或更新的 postgresql-client。")
                                       .arg(*it)
                                       .arg(serverVersion / 10000));
        *folder = bin;
        // Example: server 160002 gives 16; a newest client folder "15" is refused, while "16" or
        // "17" is taken.
        return {};
    }
    return Status::failure(QStringLiteral("本机没有安装 PostgreSQL 客户端程序（pg_dump、pg_restore），不能备份或恢复服务器上的数据库。"
                                          "请安装 postgresql-client。"));
}

// Every line that is not blank or a ";" comment must match "id; n n KIND schema name owner" and
// name one of tables. The first failing line is returned and no later line is read. Sequences are
// accepted by the "table_" prefix of their name and indexes by schema alone. Other known kinds
// (constraint, trigger, default) carry their table as the name. A line of an unknown kind, or one
// that does not match the pattern, leaves words empty and is refused.
bool acceptedEntries(const QString& listing, const QStringList& tables, QStringList* accepted, QString* refused)
{
    // Object kinds in pg_restore's list, the longer names first.
    static const QStringList kinds = {QStringLiteral("TABLE DATA"),  QStringLiteral("SEQUENCE OWNED BY"),
                                      QStringLiteral("SEQUENCE SET"), QStringLiteral("SEQUENCE"),
                                      QStringLiteral("TABLE"),        QStringLiteral("INDEX"),
                                      QStringLiteral("CONSTRAINT"),   QStringLiteral("TRIGGER"),
                                      QStringLiteral("DEFAULT")};
    // The capture holds everything after the two numbers following "id;", i.e. kind, schema, name
    // and owner.
    static const QRegularExpression head(QStringLiteral("^\\d+; \\d+ \\d+ (.*)$"));
    accepted->clear();
    refused->clear();
    QSet<QString> defined, filled;
    QString schema;
    for (const QString& raw : listing.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch m = head.match(line);
        QString kind;
        if (m.hasMatch())
            for (const QString& k : kinds)
                if (m.captured(1).startsWith(k + QLatin1Char(' '))) {
                    // The kinds list puts longer names first, so "TABLE DATA public t owner" is
                    // taken as TABLE DATA and not TABLE. Each kind must be followed by a space.
                    kind = k;
                    break;
                }
        // Example: "TABLE DATA public zuchejilu owner" gives words public, zuchejilu, owner.
        // Splitting on single spaces assumes the names hold no spaces.
        const QStringList words = kind.isEmpty() ? QStringList() : m.captured(1).mid(kind.size() + 1).split(QLatin1Char(' '));
        // schema, the object's name (for a constraint, trigger or default
        // its table first), owner.
        bool ok = words.size() >= 2 && (schema.isEmpty() || words[0] == schema);
        const QString name = ok ? words[1] : QString();
        if (ok) {
            if (kind == QLatin1String("TABLE") || kind == QLatin1String("TABLE DATA"))
                ok = tables.contains(name);
            else if (kind.startsWith(QLatin1String("SEQUENCE")))
                ok = std::any_of(tables.begin(), tables.end(), [&](const QString& t) { return name.startsWith(t + QLatin1Char('_')); });
            else if (kind != QLatin1String("INDEX"))
                ok = tables.contains(name);
        }
        if (!ok) {
            *refused = line;
            return false;
        }
        // The schema of the first accepted line binds every later line, so a copy that spans two
        // schemas is refused.
        schema = words[0];
        if (kind == QLatin1String("TABLE"))
            defined << name;
        if (kind == QLatin1String("TABLE DATA"))
            filled << name;
        *accepted << raw;
    }
    // The three core tables must each have both a definition and its data.
    for (const QString& t : kCoreTables)
        if (!defined.contains(t) || !filled.contains(t)) {
            *refused = QStringLiteral("（缺少表 %1）").arg(t);
            return false;
        }
    // Every defined table needs data and all data needs a definition; e.g. a TABLE line for a
    // table without TABLE DATA refuses the copy.
    if (defined != filled) {
        *refused = QStringLiteral("（表与数据不相配）");
        return false;
    }
    return true;
}

// pg_restore --list reads only the file and needs no connection, so the user's own environment is
// enough. serverVersion serves only to choose the tools.
Status verifyDump(const QString& path, int serverVersion, QStringList* entries)
{
    QString bin;
    if (Status s = clientTools(serverVersion, &bin); !s)
        return s;
    const Ran r = runTool(bin + QStringLiteral("/pg_restore"), {QStringLiteral("--list"), path},
                          QProcessEnvironment::systemEnvironment());
    if (!r.started || r.exit != 0)
        return Status::failure(QStringLiteral("备份文件 %1 无法读出，已损坏或不是数据库备份：\n%2").arg(path, complaint(r)));
    QStringList accepted;
    QString refused;
    // A refused copy names its first offending line, or the bracketed reason for a missing table
    // or an unmatched table and data.
    if (!acceptedEntries(QString::fromUtf8(r.out), serverTables(), &accepted, &refused))
        return Status::failure(QStringLiteral("备份文件 %1 不是本程序数据库的备份，含有不属于本程序的内容：\n%2").arg(path, refused));
    if (entries)
        *entries = accepted;
    return {};
}

namespace {

// What the server's tools need: the server's facts, the folder of client
// tools as new as the server, and the connection in their environment.
Status prepareTools(const QString& conninfo, ServerFacts* facts, QString* bin, QProcessEnvironment* env)
{
    // The order follows need: clientTools takes the version that serverFacts reads, and the
    // environment is built last, once the tools are known.
    if (Status s = serverFacts(conninfo, facts); !s)
        return s;
    if (Status s = clientTools(facts->version, bin); !s)
        return s;
    if (!connectionEnvironment(conninfo, env))
        return Status::failure(QStringLiteral("数据库服务器的连接设置无法读出。"));
    return {};
}

} // namespace

Status dumpServer(const QString& conninfo, const QString& folder, const QDateTime& moment, QString* made,
                  const std::atomic<bool>* stop, const QString& suffix)
{
    ServerFacts facts;
    QString bin;
    QProcessEnvironment env;
    if (Status s = prepareTools(conninfo, &facts, &bin, &env); !s)
        return s;
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("无法建立备份文件夹 %1").arg(folder));
    const QString target = QDir(folder).filePath(dumpName(moment, suffix));
    // The archive is written under ".part", and the final name appears only by the rename after it
    // has been checked. Any leftover ".part" from an earlier failed run is removed first.
    const QString staged = target + QStringLiteral(".part");
    QFile::remove(staged);
    // Owner-only before pg_dump writes its first byte into it.
    if (!createOwnerOnly(staged))
        return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    // The custom format is what pg_restore --list can read back. With no owner and no privileges,
    // a restore does not depend on the roles that exist on the server. --dbname carries only the
    // name; host, user and password come from env.
    QStringList args = {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                        QStringLiteral("--dbname=") + facts.database, QStringLiteral("--file=") + staged};
    // Double quotes make each schema and table name match exactly, with its case kept, so only the
    // listed tables are dumped.
    for (const QString& t : serverTables())
        args << QStringLiteral("--table=\"%1\".\"%2\"").arg(facts.schema, t);
    const Ran r = runTool(bin + QStringLiteral("/pg_dump"), args, env, stop);
    // A default Status is success; each step below runs only while every earlier one has
    // succeeded.
    Status status;
    if (r.stopped)
        status = Status::failure(QStringLiteral("备份已中止"));
    else if (!r.started || r.exit != 0)
        status = Status::failure(QStringLiteral("备份失败：pg_dump 没有完成。\n%1").arg(complaint(r)));
    if (status && !flushFile(staged))
        status = Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    // Only a copy that reads back as ours counts.
    if (status)
        status = verifyDump(staged, facts.version);
    // rename within one folder replaces the target in one step, so the final name never holds a
    // half-written or unchecked file.
    if (status && ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        status = Status::failure(QStringLiteral("无法写入 %1").arg(target));
    if (!status) {
        // On any failure the staged file goes, so a failed or stopped backup leaves no file
        // behind.
        QFile::remove(staged);
        return status;
    }
    if (made)
        *made = target;
    return {};
}

Status restoreServer(const QString& path, const QString& conninfo)
{
    ServerFacts facts;
    QString bin;
    QProcessEnvironment env;
    if (Status s = prepareTools(conninfo, &facts, &bin, &env); !s)
        return s;
    QStringList entries;
    // The archive is checked against the live server's version, and the accepted lines become the
    // restore list.
    if (Status s = verifyDump(path, facts.version, &entries); !s)
        return s;
    // Only the entries checked above are restored.
    QTemporaryFile list(QDir::tempPath() + QStringLiteral("/rentalmgr-restore-XXXXXX.list"));
    // The list gets a final newline and is flushed so that pg_restore reads all of it while the
    // file is still open. QTemporaryFile deletes it when list goes out of scope.
    if (!list.open() || list.write(entries.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !list.flush())
        return Status::failure(QStringLiteral("无法写入临时文件 %1").arg(list.fileName()));
    // One transaction: the old tables dropped, the copy's made and filled;
    // any error rolls all of it back.
    const Ran r = runTool(bin + QStringLiteral("/pg_restore"),
                          {QStringLiteral("--single-transaction"), QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                           QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                           QStringLiteral("--use-list=") + list.fileName(), QStringLiteral("--dbname=") + facts.database,
                           path},
                          env);
    // With --single-transaction, any failure rolls the restore back, which is why the message can
    // say the database did not change.
    if (!r.started || r.exit != 0)
        return Status::failure(QStringLiteral("恢复没有完成，服务器 %1 上的数据库没有改变。\n%2").arg(facts.name, complaint(r)));
    return {};
}

} // namespace store::pg
