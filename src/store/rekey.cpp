#include "rekey.h"
#include "backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

const QString kPending = QStringLiteral("database/pendingPassword");
const QString kPrevious = QStringLiteral("database/previousPassword");

bool syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool opensWith(const QString& file, const QString& key)
{
    Database db;
    return QFileInfo::exists(file) && db.open(file, key, false).ok();
}

// Copies file to staged (owner-only from the start), checks the copy with
// oldKey, re-keys it to newKey and checks it again with the new key.
Status rekeyCopy(const QString& file, const QString& staged, const QString& oldKey, const QString& newKey)
{
    for (const char* suffix : {"", "-journal"})
        QFile::remove(staged + QLatin1String(suffix));
    {
        const int fd = ::open(QFile::encodeName(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0)
            return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
        ::close(fd);
        QFile in(file), out(staged);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Status::failure(QStringLiteral("无法复制 %1").arg(file));
        QByteArray chunk;
        while (!(chunk = in.read(4 << 20)).isEmpty())
            if (out.write(chunk) != chunk.size())
                return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    }
    if (Status s = verifyDatabase(staged, oldKey); !s)
        return s;
    {
        Database db;
        if (Status s = db.open(staged, oldKey, false); !s)
            return s;
        const QByteArray k = newKey.toUtf8();
        if (sqlite3_rekey(db.handle(), k.constData(), int(k.size())) != SQLITE_OK)
            return Status::failure(QStringLiteral("无法更换数据库口令：%1").arg(db.lastError()));
    }
    if (Status s = verifyDatabase(staged, newKey); !s)
        return s;
    if (!syncPath(staged))
        return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    return {};
}

// Puts staged in place of file; the folder's entry is flushed as well.
Status replaceBy(const QString& staged, const QString& file)
{
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(file).constData()) != 0)
        return Status::failure(QStringLiteral("无法写入 %1").arg(file));
    syncPath(QFileInfo(file).absolutePath());
    return {};
}

QString stagedFor(const QString& file) { return file + QStringLiteral(".rekey"); }

// Re-keys every copy in folder that opens with oldKey and not with newKey.
Status rekeyBackups(const QString& folder, const QString& oldKey, const QString& newKey, QStringList* said,
                    const std::function<bool(RekeyStep)>& proceed, bool* stopped)
{
    int done = 0;
    QStringList failed;
    const QFileInfoList copies = QDir(folder).entryInfoList({QStringLiteral("xuesheng-*.mdb")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : copies) {
        const QString path = f.absoluteFilePath();
        QFile::remove(stagedFor(path));
        if (opensWith(path, newKey) || !opensWith(path, oldKey))
            continue;
        Status s = rekeyCopy(path, stagedFor(path), oldKey, newKey);
        if (s)
            s = replaceBy(stagedFor(path), path);
        if (!s) {
            QFile::remove(stagedFor(path));
            failed << f.fileName();
            continue;
        }
        ++done;
        if (proceed && !proceed(RekeyStep::BackupRekeyed)) {
            *stopped = true;
            return {};
        }
    }
    if (done)
        *said << QStringLiteral("re-keyed %1 backup copies").arg(done);
    if (!failed.isEmpty())
        return Status::failure(QStringLiteral("these backup copies keep the old key: %1").arg(failed.join(QStringLiteral(", "))));
    return {};
}

} // namespace

Status settleKey(Settings& settings, const QString& dbFile, const QString& backupFolder, QStringList* said)
{
    const QString pending = settings.text(kPending);
    if (!pending.isEmpty()) {
        const QString current = settings.databasePassword();
        // databasePassword() already answers with the key that opens the file.
        if (current == pending) {
            // Interrupted after the rename: the new key is the file's.
            settings.setText(kPrevious, settings.storedDatabasePassword());
            settings.setDatabasePassword(pending);
            *said << QStringLiteral("finished the change of the database key");
        } else {
            *said << QStringLiteral("dropped an unfinished change of the database key");
        }
        settings.remove(kPending);
        if (Status s = settings.save(); !s)
            return s;
    }
    QFile::remove(stagedFor(dbFile));
    QFile::remove(stagedFor(dbFile) + QStringLiteral("-journal"));
    const QString previous = settings.text(kPrevious);
    if (previous.isEmpty())
        return {};
    bool stopped = false;
    Status s = rekeyBackups(backupFolder, previous, settings.databasePassword(), said, {}, &stopped);
    // Copies that could not be re-keyed are told; the old key is no longer
    // kept once every copy that opened with it has been done.
    settings.remove(kPrevious);
    if (Status saved = settings.save(); !saved)
        return saved;
    return s;
}

Status rekeyInstallation(Settings& settings, const QString& dbFile, const QString& backupFolder, QStringList* said,
                         const std::function<bool(RekeyStep)>& proceed)
{
    if (Status s = settleKey(settings, dbFile, backupFolder, said); !s)
        said->append(s.error());
    if (settings.hasOwnDatabaseKey() || !QFileInfo::exists(dbFile))
        return {};
    const QString oldKey = settings.databasePassword();
    const QString newKey = Settings::newDatabaseKey();
    auto go = [&proceed](RekeyStep step) { return !proceed || proceed(step); };

    // 1. The new key is recorded as pending.
    settings.setText(kPending, newKey);
    if (Status s = settings.save(); !s)
        return s;
    if (!go(RekeyStep::PendingSaved))
        return {};
    // 2. A checked copy is re-keyed under a temporary name.
    const QString staged = stagedFor(dbFile);
    Status s = rekeyCopy(dbFile, staged, oldKey, newKey);
    if (!s) {
        QFile::remove(staged);
        settings.remove(kPending);
        settings.save();
        return s;
    }
    if (!go(RekeyStep::CopyRekeyed))
        return {};
    // 3. It replaces the database.
    if (s = replaceBy(staged, dbFile); !s) {
        QFile::remove(staged);
        settings.remove(kPending);
        settings.save();
        return s;
    }
    if (!go(RekeyStep::Renamed))
        return {};
    // 4. The settings name the new key; the old one is kept for the copies.
    settings.setDatabasePassword(newKey);
    settings.setText(kPrevious, oldKey);
    settings.remove(kPending);
    if (s = settings.save(); !s)
        return s;
    *said << QStringLiteral("the database had the key published with the first versions; it now has a random key of its own");
    if (!go(RekeyStep::SettingsSaved))
        return {};
    // 5. The backup copies follow.
    bool stopped = false;
    s = rekeyBackups(backupFolder, oldKey, newKey, said, proceed, &stopped);
    if (stopped)
        return {};
    settings.remove(kPrevious);
    if (Status saved = settings.save(); !saved)
        return saved;
    return s;
}

} // namespace store
