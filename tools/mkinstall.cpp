// Completes an installation folder: writes the settings file with its
// defaults where none exists and creates a fresh database where none
// exists. An existing database or settings file is never touched.
// Usage: mkinstall <installation folder>
#include "database.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkinstall <installation folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("data"))) {
        std::fprintf(stderr, "mkinstall: cannot make %s/data\n", argv[1]);
        return 1;
    }
    const QString data = root.filePath(QStringLiteral("data"));
    store::Settings settings(store::Settings::fileIn(data));
    if (store::Status s = settings.save(); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    const QString dbFile = QDir(data).filePath(QStringLiteral("xuesheng.mdb"));
    if (QFileInfo::exists(dbFile)) {
        std::printf("mkinstall: keeping the existing database %s\n", qPrintable(dbFile));
        return 0;
    }
    store::Database db;
    if (store::Status s = db.create(dbFile, settings.databasePassword()); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    std::printf("mkinstall: created a fresh database %s\n", qPrintable(dbFile));
    return 0;
}
