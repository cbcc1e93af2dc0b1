// A temporary installation folder with a fresh database, removed at the end.
#pragma once

#include "database.h"

#include <QTemporaryDir>

class TempInstall {
public:
    // Lays data/ with settings and a fresh database. With fullLayout, also
    // every folder and file a started program checks for.
    explicit TempInstall(bool fullLayout = false);

    QString path() const { return dir_.path(); }
    QString dataPath() const { return dir_.filePath(QStringLiteral("data")); }
    QString dbFile() const { return dir_.filePath(QStringLiteral("data/xuesheng.mdb")); }
    QString settingsFile() const;
    QString password() const;
    // The open database of the installation.
    store::Database& db() { return db_; }
    // Number of rows of a table.
    int count(const QString& table);

private:
    QTemporaryDir dir_;
    store::Database db_;
};
