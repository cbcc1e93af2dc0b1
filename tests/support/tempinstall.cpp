#include "tempinstall.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QTest>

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

} // namespace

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
    settings.save();
    const store::Status s = db_.create(dbFile(), settings.databasePassword());
    if (!s)
        qFatal("cannot create a test database: %s", qPrintable(s.error()));
}

QString TempInstall::settingsFile() const { return store::Settings::fileIn(dataPath()); }

QString TempInstall::password() const { return store::Settings(settingsFile()).databasePassword(); }

int TempInstall::count(const QString& table)
{
    QVariant n;
    db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table, {}, &n);
    return n.toInt();
}
