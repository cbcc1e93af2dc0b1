// Completes an installation folder: writes every setting with its default
// where none is set, and creates a fresh database where none exists. An
// existing database keeps its data (and is rebuilt once when an earlier
// version stored its photos before text); one still under the key that the
// first versions shared gets a random key of its own, and so do its backup
// copies. The data folder, the
// settings file and the database are readable by their owner only.
// Usage: mkinstall [--quick | --photos | --server CONNINFO [--from-file]] <installation folder>
#include "backup.h"
#include "database.h"
#include "links.h"
#include "operators.h"
#include "pages.h"
#include "pgconnection.h"
#include "pgsql.h"
#include "photostore.h"
#include "rekey.h"
#include "schema.h"
#include "servercopy.h"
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
    // Sign-in stays as it is (off on a new installation; a server asks for
    // it whatever this says).
    settings.setText(store::signInSetting(), settings.text(store::signInSetting(), QStringLiteral("0")));
    // Which backup copies are kept and how much disk they may take.
    const store::Schedule schedule;
    const std::pair<const char*, int> backup[] = {{"backup/daily", schedule.daily},
                                                  {"backup/weekly", schedule.weekly},
                                                  {"backup/monthly", schedule.monthly},
                                                  {"backup/keep", schedule.cap},
                                                  {"backup/keepFreePercent", store::kDefaultKeepFreePercent},
                                                  {"backup/maxMegabytes", store::kDefaultMaxMegabytes}};
    for (const auto& [key, fallback] : backup)
        settings.setText(QString::fromLatin1(key), settings.text(QString::fromLatin1(key), QString::number(fallback)));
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

// The setting that records a database whose photos all live in the photo
// table with their previews.
const QString kPhotosKey = QStringLiteral("database/photos");
// Its value once the photos are moved and both sizes of preview made ("1":
// an earlier install made the large previews only).
const QString kPhotosDone = QStringLiteral("2");

// Moves photos out of the rows of an earlier version and makes the missing
// previews, slice by slice (resumable), telling the progress; records the
// work done in the settings when complete.
bool finishPhotos(store::Database& db, store::Settings& settings)
{
    if (settings.text(kPhotosKey, QString()) == kPhotosDone)
        return true;
    qint64 lastShown = -1;
    auto tell = [&lastShown](const char* what) {
        return [what, &lastShown](qint64 done, qint64 total) {
            const qint64 percent = total > 0 ? done * 100 / total : 100;
            if (percent / 10 != lastShown / 10) {
                std::printf("mkinstall: %s %lld%%\n", what, static_cast<long long>(percent));
                std::fflush(stdout);
                lastShown = percent;
            }
        };
    };
    qint64 moved = 0, made = 0;
    if (store::Status s = store::photostore::movePhotosOutOfRows(db, tell("moving photos out of their rows"), &moved); !s) {
        std::fprintf(stderr, "mkinstall: the photos stay where they are for now: %s\n", qPrintable(s.error()));
        return false;
    }
    if (moved > 0)
        std::printf("mkinstall: moved %lld photos into the photo table\n", static_cast<long long>(moved));
    lastShown = -1;
    if (store::Status s = store::photostore::buildPreviews(db, tell("making photo previews"), &made); !s) {
        std::fprintf(stderr, "mkinstall: the previews are not complete: %s\n", qPrintable(s.error()));
        return false;
    }
    if (made > 0)
        std::printf("mkinstall: made %lld photo previews\n", static_cast<long long>(made));
    lastShown = -1;
    made = 0;
    if (store::Status s = store::photostore::buildSmallPreviews(db, tell("making small previews"), &made); !s) {
        std::fprintf(stderr, "mkinstall: the small previews are not complete: %s\n", qPrintable(s.error()));
        return false;
    }
    if (made > 0)
        std::printf("mkinstall: made %lld small previews\n", static_cast<long long>(made));
    settings.setText(kPhotosKey, kPhotosDone);
    if (store::Status s = settings.save(); !s)
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
    return true;
}

// Adds the tables of ours that a database laid out by an earlier version
// lacks (store::pg::addMissingTables) and tells what it did.
bool addTablesSince(store::pg::Connection& c, const QStringList& missing)
{
    if (const store::Status s = store::pg::addMissingTables(c, missing); !s) {
        std::fprintf(stderr, "mkinstall: the tables %s could not be added on %s; nothing was changed: %s\n",
                     qPrintable(missing.join(QStringLiteral(", "))), qPrintable(c.serverName()), qPrintable(s.error()));
        return false;
    }
    std::printf("mkinstall: added the tables %s on %s\n", qPrintable(missing.join(QStringLiteral(", "))),
                qPrintable(c.serverName()));
    return true;
}

// Lays out the schema and the seed lists on an empty server database in one
// transaction and points the installation's settings at it. A database
// that holds tables already is refused and left as it is.
int layOutServer(const QString& conninfo, store::Settings& settings)
{
    store::pg::Connection c;
    if (store::Status s = c.connect(conninfo); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    if (const QString problem = store::pg::versionProblem(c.serverVersion(), c.serverName()); !problem.isEmpty()) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(problem));
        return 1;
    }
    store::pg::Inspection found;
    if (store::Status s = store::pg::inspect(c, &found); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    // A database of ours laid out by an earlier version lacks only the
    // tables added since: they and every missing index are added in one
    // transaction.
    if (found.contents == store::pg::Contents::Foreign && found.foreignTables.isEmpty() && found.alteredTables.isEmpty()
        && !found.missingTables.isEmpty() && !found.missingTables.contains(QStringLiteral("cheliangxinxi"))) {
        if (!addTablesSince(c, found.missingTables))
            return 1;
        found.contents = store::pg::Contents::Ours;
    }
    if (found.contents == store::pg::Contents::Foreign) {
        std::fprintf(stderr, "mkinstall: the database on %s holds tables of another program (%s); nothing was changed\n",
                     qPrintable(c.serverName()), qPrintable(found.foreignTables.join(QStringLiteral(", "))));
        return 1;
    }
    if (found.contents == store::pg::Contents::Empty) {
        store::Status s = c.begin();
        if (s)
            s = store::pg::layOutFresh(c);
        if (s)
            s = c.commit();
        if (!s) {
            if (c.depth() > 0)
                c.rollback();
            std::fprintf(stderr, "mkinstall: the database on %s was left empty: %s\n", qPrintable(c.serverName()),
                         qPrintable(s.error()));
            return 1;
        }
        std::printf("mkinstall: laid out the tables and seed lists on %s\n", qPrintable(c.serverName()));
    } else {
        std::printf("mkinstall: the database on %s already holds this program's tables; it is kept\n",
                    qPrintable(c.serverName()));
    }
    settings.setText(QStringLiteral("database/server"), conninfo);
    if (store::Status s = settings.save(); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    std::printf("mkinstall: the desks of this installation now work on %s\n", qPrintable(c.serverName()));
    return 0;
}

// Copies every row of the installation's file onto an empty server
// database in one transaction, checks it, and only then points the
// settings at the server. A failed copy leaves the server empty and the
// settings as they were.
int copyToServer(const QString& conninfo, const QString& dbFile, store::Settings& settings)
{
    if (const QString current = settings.text(QStringLiteral("database/server")).trimmed(); !current.isEmpty()) {
        std::fprintf(stderr, "mkinstall: this installation already works on a server (database/server is set); "
                             "its file may be out of date and is not copied; nothing was changed\n");
        return 1;
    }
    if (!QFileInfo(dbFile).isFile()) {
        std::fprintf(stderr, "mkinstall: there is no database file %s to copy; nothing was changed\n", qPrintable(dbFile));
        return 1;
    }
    store::Database file;
    if (store::Status s = file.open(dbFile, settings.databasePassword(), false); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    store::pg::CopyReport report;
    const store::Status s = store::pg::copyFileToServer(file, conninfo, [](const QString& line) {
        std::printf("mkinstall: %s\n", qPrintable(line));
        std::fflush(stdout);
    }, &report);
    file.close();
    if (!s) {
        std::fprintf(stderr, "mkinstall: %s\nmkinstall: the settings still name the database file\n", qPrintable(s.error()));
        return 1;
    }
    std::printf("mkinstall: copied %lld rows (%.1f MB of values; the server database takes %.1f MB) to %s in %.1f s\n",
                static_cast<long long>(report.rows), double(report.bytes) / 1e6, double(report.serverBytes) / 1e6,
                qPrintable(report.serverName), double(report.milliseconds) / 1e3);
    settings.setText(QStringLiteral("database/server"), conninfo);
    if (store::Status saved = settings.save(); !saved) {
        std::fprintf(stderr, "mkinstall: the copy is on the server, but the settings could not be changed: %s\n",
                     qPrintable(saved.error()));
        return 1;
    }
    std::printf("mkinstall: the desks of this installation now work on %s; the file stays as it was\n",
                qPrintable(report.serverName));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --quick (the packaged program's start): an existing database is not
    // opened, so a start never waits for a rebuild.
    const bool quick = argc == 3 && !qstrcmp(argv[1], "--quick");
    // --photos (started in the background by the packaged program): only the
    // move of an older database's photos and the making of previews.
    const bool photosOnly = argc == 3 && !qstrcmp(argv[1], "--photos");
    // --server CONNINFO: the installation's desks work on that PostgreSQL
    // database, laid out here when it is empty.
    // --server CONNINFO --from-file: the installation's file is copied there
    // first (the database must be empty).
    const bool fromFile = argc == 5 && !qstrcmp(argv[1], "--server") && !qstrcmp(argv[3], "--from-file");
    const bool server = (argc == 4 && !qstrcmp(argv[1], "--server")) || fromFile;
    // A folder is never taken from an option: "--help" or a mistyped option
    // gets the usage, not a new installation of that name.
    const bool plain = argc == 2 && argv[1][0] != '-';
    if (!plain && !quick && !photosOnly && !server) {
        std::fprintf(stderr, "usage: mkinstall [--quick | --photos | --server CONNINFO [--from-file]] <installation folder>\n");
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
    if (fromFile)
        return copyToServer(QString::fromLocal8Bit(argv[2]), dbFile, settings);
    if (server) {
        writeDefaults(settings);
        return layOutServer(QString::fromLocal8Bit(argv[2]), settings);
    }
    if (photosOnly) {
        if (fresh || settings.text(kPhotosKey, QString()) == kPhotosDone)
            return 0;
        store::runBehindTheDesk();
        store::Database db;
        if (store::Status s = db.open(dbFile, settings.databasePassword(), false); !s) {
            std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
            return 1;
        }
        return finishPhotos(db, settings) ? 0 : 1;
    }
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
        if (quick || (settings.text(kLayoutKey, QString()) == kLayout && settings.text(kPhotosKey, QString()) == kPhotosDone))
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
        finishPhotos(db, settings);
        return 0;
    }
    store::Database db;
    if (store::Status s = db.create(dbFile, settings.databasePassword()); !s) {
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
        return 1;
    }
    markLayout(settings);
    settings.setText(kPhotosKey, kPhotosDone);
    if (store::Status s = settings.save(); !s)
        std::fprintf(stderr, "mkinstall: %s\n", qPrintable(s.error()));
    std::printf("mkinstall: created a fresh database %s\n", qPrintable(dbFile));
    return 0;
}
