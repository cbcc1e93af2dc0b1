// Completes an installation folder: writes every setting with its default
// where none is set, and creates a fresh database where none exists. An
// existing database keeps its data (and is rebuilt once when an earlier
// version stored its photos before text); one still under the key that the
// first versions shared gets a random key of its own, and so do its backup
// copies. The data folder, the
// settings file and the database are readable by their owner only.
// Usage: mkinstall <installation folder>
#include "database.h"
#include "links.h"
#include "pages.h"
#include "rekey.h"
#include "schema.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Every setting an installer may change, written out with its current value
// or default so that the file shows them all.
void writeDefaults(store::Settings& settings)
{
    const pages::CompanyTexts c = pages::CompanyTexts::from(settings);
    settings.setText(QStringLiteral("company/fullName"), c.fullName);
    settings.setText(QStringLiteral("company/shortName"), c.shortName);
    settings.setText(QStringLiteral("company/address"), c.address);
    settings.setText(QStringLiteral("company/phones"), c.phones);
    settings.setText(QStringLiteral("company/mobile"), c.mobile);
    settings.setText(QStringLiteral("company/credit"), c.credit);
    QList<links::Link> all = links::mailLinks() + links::referenceLinks();
    all << links::mapLink() << links::homePage() << links::pictureLink();
    for (const links::Link& l : all)
        settings.setText(l.key, links::address(settings, l));
    settings.setText(QStringLiteral("photos/maxMegapixels"), QString::number(settings.pictureLimit() / 1000000));
}

// The setting that records a database already in the current layout with
// the current indexes.
const QString kLayoutKey = QStringLiteral("database/layout");
const QString kLayout = QStringLiteral("2");

void markLayout(store::Settings& settings)
{
    settings.setText(kLayoutKey, kLayout);
    if (store::Status s = settings.save(); !s)
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --quick (the packaged program's start): an existing database is not
    // opened, so a start never waits for a rebuild.
    const bool quick = argc == 3 && !qstrcmp(argv[1], "--quick");
    if (argc != 2 && !quick) {
        std::fprintf(stderr, "usage: mkinstall [--quick] <installation folder>\n");
        return 2;
    }
    const char* folder = argv[argc - 1];
    const QDir root(QString::fromLocal8Bit(folder));
    if (!root.mkpath(QStringLiteral("data"))) {
        std::fprintf(stderr, "mkinstall: cannot make %s/data\n", folder);
        return 1;
    }
    const QString data = root.filePath(QStringLiteral("data"));
    if (!QFile::setPermissions(data, kOwnerFolder)) {
        std::fprintf(stderr, "mkinstall: cannot make %s owner-only\n", qPrintable(data));
        return 1;
    }
    const QString dbFile = QDir(data).filePath(QStringLiteral("xuesheng.mdb"));
    // An empty file is what an interrupted creation of earlier versions left:
    // it holds nothing and is replaced.
    if (QFileInfo(dbFile).isFile() && QFileInfo(dbFile).size() == 0) {
        QFile::remove(dbFile);
        QFile::remove(dbFile + QStringLiteral("-journal"));
    }
    const bool fresh = !QFileInfo::exists(dbFile);

    store::Settings settings(store::Settings::fileIn(data));
    writeDefaults(settings);
    // A fresh database gets a key of its own; an existing one keeps the key
    // it was made with (the first installations' shared key included).
    if (fresh && !settings.hasOwnDatabaseKey())
        settings.setDatabasePassword(store::Settings::newDatabaseKey());
    if (store::Status s = settings.save(); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    if (!fresh) {
        QFile::setPermissions(dbFile, kOwnerFile);
        std::printf("mkinstall: keeping the existing database %s\n", qPrintable(dbFile));
        // A change of key that was interrupted is finished (or dropped)
        // first; a database under the shared key is re-keyed (not on the
        // packaged program's quick start, which never waits for it).
        const QString backups = QDir(data).filePath(QStringLiteral("backup"));
        QStringList said;
        const store::Status keyed = quick ? store::settleKey(settings, dbFile, backups, &said)
                                          : store::rekeyInstallation(settings, dbFile, backups, &said);
        for (const QString& line : said)
            std::printf("mkinstall: %s\n", qPrintable(line));
        if (!keyed)
            std::fprintf(stderr, "mkinstall: the database key was not changed: %s\n", qPrintable(keyed.error()));
        if (quick || settings.text(kLayoutKey, QString()) == kLayout)
            return 0;
        // Databases of earlier versions store photos in the middle of a
        // row; they are rebuilt once with the photos last. A database that
        // cannot be opened or rebuilt is left as it was: the program still
        // works with it and tells the operator what is wrong at start-up.
        store::Database db;
        if (store::Status s = db.open(dbFile, settings.databasePassword(), false); !s) {
            std::fprintf(stderr, "mkinstall: not rebuilding the database: %s\n", qPrintable(s.error()));
            return 0;
        }
        QStringList rebuilt;
        if (store::Status s = store::schema::storePhotosLast(db, &rebuilt); !s)
            std::fprintf(stderr, "mkinstall: the database keeps its layout: %s\n", qPrintable(s.error()));
        else if (!rebuilt.isEmpty())
            std::printf("mkinstall: stored the photos of %s after their text\n", qPrintable(rebuilt.join(QStringLiteral(", "))));
        store::Status s = store::schema::createIndexes(db);
        if (!s)
            std::fprintf(stderr, "mkinstall: the database keeps its indexes: %s\n", qPrintable(s.error()));
        // Done: later installs leave the database closed.
        if (s && store::schema::hasCurrentLayout(db))
            markLayout(settings);
        return 0;
    }
    store::Database db;
    if (store::Status s = db.create(dbFile, settings.databasePassword()); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    markLayout(settings);
    std::printf("mkinstall: created a fresh database %s\n", qPrintable(dbFile));
    return 0;
}
