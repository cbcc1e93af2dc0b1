// A temporary installation folder with a fresh database, removed at the end.
// With RENTALMGR_TEST_BACKEND=server the database is a fresh one of its own
// on the server RENTALMGR_TEST_SERVER names (dropped at the end), and the
// installation's settings point at it.
#pragma once

#include "database.h"

#include <QTemporaryDir>

class TempInstall {
public:
    // Lays data/ with settings and a fresh database. With fullLayout, also
    // every folder and file a started program checks for.
    explicit TempInstall(bool fullLayout = false);
    ~TempInstall();
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;

    // The suites of this run use a database server.
    static bool onServer();

    QString path() const { return dir_.path(); }
    QString dataPath() const { return dir_.filePath(QStringLiteral("data")); }
    QString dbFile() const { return dir_.filePath(QStringLiteral("data/xuesheng.mdb")); }
    QString settingsFile() const;
    QString password() const;
    // The connection string of the installation's server database (empty
    // for the file).
    const QString& server() const { return server_; }
    // The open database of the installation.
    store::Database& db() { return db_; }
    // Number of rows of a table.
    int count(const QString& table);
    // A trigger named name makes every event (INSERT, UPDATE or DELETE) on
    // table fail with message, until dropped: a fault in the middle of a
    // command.
    store::Status refuse(const QString& name, const QString& event, const QString& table, const QString& message);
    store::Status dropRefusal(const QString& name, const QString& table);

private:
    void createOnServer();

    QTemporaryDir dir_;
    store::Database db_;
    QString server_;
    QString serverDatabase_;
};
