#include "backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

namespace store {

namespace {

const QString kPrefix = QStringLiteral("xuesheng-");
const QString kFormat = QStringLiteral("yyyyMMdd-hhmmss");

QString sqliteText(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// fsync of a written file, so a rename never exposes unwritten pages.
bool flushFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Makes an empty file readable and writable by its owner only, before any
// byte of it is written (SQLite gives its journals the same mode).
bool createOwnerOnly(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

// Removes a staged file and whatever SQLite kept beside it.
void removeStaged(const QString& staged)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(staged + QLatin1String(suffix));
}

// Copies the bytes of from into the owner-only file staged.
bool copyInto(const QString& from, const QString& staged)
{
    removeStaged(staged);
    if (!createOwnerOnly(staged))
        return false;
    QFile in(from), out(staged);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(4 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return false;
    return in.error() == QFileDevice::NoError && out.flush() && ::fsync(out.handle()) == 0;
}

// Copies a closed file to target through a staged name.
Status copyFile(const QString& from, const QString& to)
{
    const QString staged = to + QStringLiteral(".part");
    if (!copyInto(from, staged)) {
        removeStaged(staged);
        return Status::failure(QStringLiteral("无法复制 %1 到 %2").arg(from, to));
    }
    if (!flushFile(staged)) {
        QFile::remove(staged);
        return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    }
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(staged);
        return Status::failure(QStringLiteral("无法写入 %1").arg(to));
    }
    return {};
}

} // namespace

QString backupName(const QDateTime& moment)
{
    return kPrefix + moment.toString(kFormat) + QStringLiteral(".mdb");
}

Status verifyDatabase(const QString& path, const QString& key)
{
    Database copy;
    if (Status s = copy.open(path, key, false); !s)
        return s;
    QVariant result;
    if (Status s = copy.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &result); !s)
        return s;
    if (result.toString() != QLatin1String("ok"))
        return Status::failure(QStringLiteral("数据库文件 %1 已损坏：%2").arg(path, result.toString()));
    return {};
}

Status backupDatabase(Database& db, const QString& key, const QString& folder, const QDateTime& moment,
                      QString* made, const std::atomic<bool>* stop)
{
    if (!db.isOpen())
        return Status::failure(QStringLiteral("数据库没有打开"));
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("无法建立备份文件夹 %1").arg(folder));
    const QString target = QDir(folder).filePath(backupName(moment));
    const QString staged = target + QStringLiteral(".part");
    // A copy that was under way when the program ended is never finished.
    removeUnfinished(folder);
    removeStaged(staged);
    // Owner-only from its first byte.
    if (!createOwnerOnly(staged))
        return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    auto stopped = [stop] { return stop && stop->load(); };

    // The copy gets the key and page size of the live file, which the
    // backup of an encrypted database needs.
    // (Read straight from the connection: a background copy runs on a
    // thread of its own and leaves the desk's statement log alone.)
    QVariant pageSize;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db.handle(), "PRAGMA cipher_page_size", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            pageSize = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(staged).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Status status;
    if (rc == SQLITE_OK) {
        const QByteArray k = key.toUtf8();
        rc = sqlite3_key(dest, k.constData(), int(k.size()));
    }
    if (rc == SQLITE_OK && pageSize.toInt() > 0)
        rc = sqlite3_exec(dest, QStringLiteral("PRAGMA cipher_page_size = %1").arg(pageSize.toInt()).toUtf8(), nullptr,
                          nullptr, nullptr);
    // The copy is a new file that is checked, flushed and renamed only when
    // complete: it needs no journal of its own and no flush per step.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(dest, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -16384",
                          nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", db.handle(), "main");
        if (!b) {
            rc = sqlite3_errcode(dest);
        } else {
            // In the background, steps of a few megabytes with a pause
            // between them: the connection is the desk's, each step holds
            // it, and a statement of the desk runs in the pause.
            const int pages = stop ? 1024 : 4096;
            do {
                rc = sqlite3_backup_step(b, pages);
                if (stop && rc != SQLITE_DONE)
                    sqlite3_sleep(1);
            } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !stopped());
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? sqlite3_errcode(dest) : rc;
        }
    }
    if (stopped())
        status = Status::failure(QStringLiteral("备份已中止"));
    else if (rc != SQLITE_OK)
        status = Status::failure(QStringLiteral("备份失败：%1").arg(sqliteText(dest, rc)));
    sqlite3_close_v2(dest);
    if (status)
        status = verifyDatabase(staged, key);
    if (status && !flushFile(staged))
        status = Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    if (status) {
        QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
            status = Status::failure(QStringLiteral("无法写入 %1").arg(target));
    }
    if (!status) {
        removeStaged(staged);
        return status;
    }
    if (made)
        *made = target;
    return {};
}

QList<BackupFile> listBackups(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^xuesheng-(\\d{8}-\\d{6})(?:-\\d+)?\\.mdb$"));
    QList<BackupFile> files;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("xuesheng-*.mdb")}, QDir::Files);
    for (const QFileInfo& f : entries) {
        const QRegularExpressionMatch m = name.match(f.fileName());
        if (!m.hasMatch())
            continue;
        BackupFile b;
        b.path = f.absoluteFilePath();
        b.made = QDateTime::fromString(m.captured(1), kFormat);
        b.size = f.size();
        files << b;
    }
    std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.made != b.made ? a.made > b.made : a.path > b.path;
    });
    return files;
}

BackupFile newestVerified(const QString& folder, const QString& key)
{
    for (const BackupFile& b : listBackups(folder))
        if (verifyDatabase(b.path, key))
            return b;
    return {};
}

void pruneBackups(const QString& folder, int keep)
{
    const QList<BackupFile> files = listBackups(folder);
    for (int i = qMax(keep, 1); i < files.size(); ++i)
        QFile::remove(files[i].path);
}

void removeUnfinished(const QString& folder)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList({kPrefix + QStringLiteral("*.mdb.part*")}, QDir::Files))
        QFile::remove(f.absoluteFilePath());
}

KeepPlan planCopies(const QList<BackupFile>& files, const Schedule& schedule, qint64 budget)
{
    KeepPlan plan;
    if (files.isEmpty())
        return plan;
    QList<bool> chosen(files.size(), false);
    chosen[0] = true;
    // The newest copy of each of the most recent periods that have copies
    // (files come newest first, so a period's first copy is its newest).
    auto pick = [&](int count, auto period) {
        QList<qint64> seen;
        for (int i = 0; i < files.size() && seen.size() < count; ++i) {
            const qint64 p = period(files[i].made.date());
            if (seen.contains(p))
                continue;
            seen << p;
            chosen[i] = true;
        }
    };
    pick(schedule.daily, [](const QDate& d) { return d.toJulianDay(); });
    pick(schedule.weekly, [](const QDate& d) { return d.toJulianDay() - d.dayOfWeek(); });
    pick(schedule.monthly, [](const QDate& d) { return qint64(d.year()) * 12 + d.month(); });
    QList<BackupFile> wanted;
    for (int i = 0; i < files.size(); ++i)
        (chosen[i] ? wanted : plan.drop) << files[i];
    const int cap = qMax(schedule.cap, 1);
    while (wanted.size() > cap)
        plan.drop << wanted.takeLast();
    qint64 total = 0;
    for (const BackupFile& f : wanted)
        total += f.size;
    while (budget >= 0 && total > budget && wanted.size() > 1) {
        total -= wanted.last().size;
        plan.drop << wanted.takeLast();
        plan.budgetShort = true;
    }
    plan.keep = wanted;
    return plan;
}

DiskSpace diskSpace(const QString& folder)
{
    DiskSpace space;
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return space;
    space.total = qint64(st.f_blocks) * qint64(st.f_frsize);
    space.free = qint64(st.f_bavail) * qint64(st.f_frsize);
    space.known = true;
    return space;
}

qint64 backupBudget(const QString& folder, int keepFreePercent, qint64 maxBytes)
{
    qint64 used = 0;
    for (const BackupFile& f : listBackups(folder))
        used += f.size;
    qint64 budget = -1;
    const DiskSpace space = diskSpace(QDir(folder).exists() ? folder : QFileInfo(folder).absolutePath());
    if (space.known)
        budget = qMax<qint64>(0, used + space.free - space.total / 100 * qBound(0, keepFreePercent, 100));
    if (maxBytes > 0)
        budget = budget < 0 ? maxBytes : qMin(budget, maxBytes);
    return budget;
}

int removeCopies(const QList<BackupFile>& files)
{
    int removed = 0;
    for (const BackupFile& f : files)
        removed += QFile::remove(f.path) ? 1 : 0;
    return removed;
}

bool hasBackupOf(const QString& folder, const QDate& date)
{
    for (const BackupFile& b : listBackups(folder))
        if (b.made.date() == date)
            return true;
    return false;
}

Status restoreDatabase(const QString& source, const QString& livePath, const QString& key,
                       const QString& backupFolder, const QDateTime& moment, QString* keptAside)
{
    if (Status s = verifyDatabase(source, key); !s)
        return s;
    if (!QDir().mkpath(backupFolder))
        return Status::failure(QStringLiteral("无法建立备份文件夹 %1").arg(backupFolder));
    // The current file is kept aside as a copy of its own, named so it never
    // replaces a regular copy of the same second.
    QString aside;
    if (QFileInfo::exists(livePath)) {
        aside = QDir(backupFolder).filePath(kPrefix + moment.toString(kFormat) + QStringLiteral("-0.mdb"));
        if (Status s = copyFile(livePath, aside); !s)
            return s;
    }
    const QString staged = livePath + QStringLiteral(".restore");
    if (!copyInto(source, staged)) {
        removeStaged(staged);
        return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    }
    // A journal left by the old file must not be applied to the restored one.
    QFile::remove(livePath + QStringLiteral("-journal"));
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(livePath).constData()) != 0) {
        QFile::remove(staged);
        return Status::failure(QStringLiteral("无法写入 %1").arg(livePath));
    }
    if (keptAside)
        *keptAside = aside;
    return {};
}

} // namespace store
