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

// A new database on the shared server with the schema and seed rows, laid
// out in one transaction.
void TempInstall::createOnServer()
{
    const QString shared = sharedServer();
    if (shared.isEmpty()) {
        std::fprintf(stderr, "SKIP: these suites run on a database server, but RENTALMGR_TEST_SERVER is not set "
                             "(./test.sh starts one).\n");
        std::exit(kSkipped);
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
    admin.close();
    server_ = shared + QStringLiteral(" dbname=") + serverDatabase_;

    QStringList ddl;
    QList<store::pg::Statement> seeds;
    store::pg::Connection c;
    s = store::pg::schemaStatements(&ddl);
    if (s)
        s = store::pg::seedStatements(&seeds);
    if (s)
        s = c.connect(server_);
    if (s)
        s = c.begin();
    for (int i = 0; s && i < ddl.size(); ++i)
        s = c.exec(ddl[i]);
    for (int i = 0; s && i < seeds.size(); ++i)
        s = c.exec(seeds[i].sql, seeds[i].params);
    if (s)
        s = c.commit();
    if (!s)
        qFatal("cannot lay out the test database on the server: %s", qPrintable(s.error()));
}

TempInstall::~TempInstall()
{
    db_.close();
    if (serverDatabase_.isEmpty())
        return;
    store::pg::Connection admin;
    if (admin.connect(sharedServer()))
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(serverDatabase_));
}

QString TempInstall::settingsFile() const { return store::Settings::fileIn(dataPath()); }

QString TempInstall::password() const { return store::Settings(settingsFile()).databasePassword(); }

int TempInstall::count(const QString& table)
{
    QVariant n;
    db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table, {}, &n);
    return n.toInt();
}
