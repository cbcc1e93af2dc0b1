#include "tempinstall.h"
#include "pgconnection.h"
#include "pgsql.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir())
            copyTree(fi.filePath(), target);
        else
            QFile::copy(fi.filePath(), target);
    }
}

// The server the test run shares; every installation makes a database of
// its own on it.
QString sharedServer()
{
    return qEnvironmentVariable("RENTALMGR_TEST_SERVER");
}

// Exit status ctest reads as a skipped suite.
constexpr int kSkipped = 77;

} // namespace

bool TempInstall::onServer()
{
    return qEnvironmentVariable("RENTALMGR_TEST_BACKEND") == QLatin1String("server");
}

TempInstall::TempInstall(bool fullLayout)
{
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("data"));
    if (fullLayout) {
        // Pictures drawn by the build and the files shipped with the sources.
        copyTree(qEnvironmentVariable("RENTALMGR_ASSETS"), dir_.path());
        const QString inst = qEnvironmentVariable("RENTALMGR_SOURCE") + QStringLiteral("/installation");
        copyTree(inst + QStringLiteral("/data"), dataPath());
        copyTree(inst + QStringLiteral("/Music"), root.filePath(QStringLiteral("Music")));
    }
    store::Settings settings(settingsFile());
    settings.setDatabasePassword(store::Settings::newDatabaseKey());
    // The day's copy must not depend on how full the test machine's disk
    // is; the tests of the disk budget set their own limits.
    settings.setText(QStringLiteral("backup/keepFreePercent"), QStringLiteral("0"));
    if (onServer()) {
        createOnServer();
        settings.setText(QStringLiteral("database/server"), server_);
    }
    settings.save();
    if (onServer()) {
        const store::Status s = db_.openServer(server_);
        if (!s)
            qFatal("cannot open the test database on the server: %s", qPrintable(s.error()));
        return;
    }
    const store::Status s = db_.create(dbFile(), settings.databasePassword());
    if (!s)
        qFatal("cannot create a test database: %s", qPrintable(s.error()));
}

namespace {

// Databases of this process on the shared server that no installation uses
// at the moment. Making and dropping a database costs the server a copy of
// its catalogue; a database given back is laid out afresh instead.
QStringList& idleDatabases()
{
    static QStringList idle;
    return idle;
}

// Drops this process's databases when it ends.
struct DropIdleDatabases {
    ~DropIdleDatabases()
    {
        if (idleDatabases().isEmpty())
            return;
        store::pg::Connection admin;
        if (!admin.connect(sharedServer()))
            return;
        for (const QString& name : std::as_const(idleDatabases()))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
};

// Everything of a previous user of the database goes (every schema of
// ours, with what a test added to it), then the schema and the seed rows
// of a fresh installation are laid out, in one transaction.
store::Status layOut(const QString& conninfo)
{
    store::pg::Connection c;
    store::Status s = c.connect(conninfo);
    // Connections a previous user left open to the database end first.
    if (s)
        s = c.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    if (s)
        s = c.exec(QStringLiteral("SET lock_timeout = '10s'"));
    if (s)
        s = c.begin();
    store::pg::Result schemas;
    if (s)
        s = c.exec(QStringLiteral("SELECT nspname::text FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                                  "AND nspname <> 'information_schema'"),
                   {}, &schemas);
    for (int i = 0; s && i < schemas.rows.size(); ++i)
        s = c.exec(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schemas.rows[i].value(0).toString()));
    if (s)
        s = c.exec(QStringLiteral("CREATE SCHEMA public"));
    if (s)
        s = store::pg::layOutFresh(c);
    if (s)
        s = c.commit();
    return s;
}

} // namespace

// A database of its own on the shared server with the schema and seed rows
// of a fresh installation: one this process used before, or a new one.
void TempInstall::createOnServer()
{
    const QString shared = sharedServer();
    if (shared.isEmpty()) {
        std::fprintf(stderr, "SKIP: these suites run on a database server, but RENTALMGR_TEST_SERVER is not set "
                             "(./test.sh starts one).\n");
        std::exit(kSkipped);
    }
    idleDatabases();
    static DropIdleDatabases dropAtExit; // made after the list, so it runs before the list goes
    // A database given back is used again; one that cannot be laid out
    // again (a connection of its last user still holds it) is dropped.
    while (!idleDatabases().isEmpty()) {
        const QString name = idleDatabases().takeLast();
        server_ = shared + QStringLiteral(" dbname=") + name;
        if (layOut(server_)) {
            serverDatabase_ = name;
            return;
        }
        store::pg::Connection admin;
        if (admin.connect(shared))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
    static int made = 0;
    serverDatabase_ = QStringLiteral("rmtest_%1_%2_%3")
                          .arg(::getpid())
                          .arg(++made)
                          .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
    store::pg::Connection admin;
    store::Status s = admin.connect(shared);
    if (s)
        s = admin.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(serverDatabase_));
    if (!s)
        qFatal("cannot create a test database on the server: %s", qPrintable(s.error()));
    server_ = shared + QStringLiteral(" dbname=") + serverDatabase_;
    if (s = layOut(server_); !s)
        qFatal("cannot lay out the test database on the server: %s", qPrintable(s.error()));
}

TempInstall::~TempInstall()
{
    db_.close();
    if (serverDatabase_.isEmpty())
        return;
    idleDatabases() << serverDatabase_;
}

QString TempInstall::settingsFile() const { return store::Settings::fileIn(dataPath()); }

QString TempInstall::password() const { return store::Settings(settingsFile()).databasePassword(); }

int TempInstall::count(const QString& table)
{
    QVariant n;
    db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table, {}, &n);
    return n.toInt();
}

store::Status TempInstall::refuse(const QString& name, const QString& event, const QString& table, const QString& message)
{
    const QString text = QString(message).replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!onServer())
        return db_.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                            .arg(name, event, table, text));
    store::Status s = db_.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                                              "RAISE EXCEPTION '%2'; END $body$")
                                   .arg(name, text));
    if (s)
        s = db_.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                         .arg(name, event, table));
    return s;
}

store::Status TempInstall::dropRefusal(const QString& name, const QString& table)
{
    if (!onServer())
        return db_.exec(QStringLiteral("DROP TRIGGER %1").arg(name));
    store::Status s = db_.exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    if (s)
        s = db_.exec(QStringLiteral("DROP FUNCTION %1()").arg(name));
    return s;
}
