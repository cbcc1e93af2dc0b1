#include "backup.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace store {

namespace {

const QString kPrefix = QStringLiteral("xuesheng-");
const QString kFormat = QStringLiteral("yyyyMMdd-hhmmss");

QString sqliteText(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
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

// The live file read as it lies on disk, through a connection of its own:
// each read happens under a read transaction of that connection, which
// keeps every writer (the desk's connection, another program) from changing
// the file meanwhile. The bytes are read through the connection's own file
// handle: closing a second descriptor of the file would drop the locks the
// desk's connection holds on it.
class LiveFile {
public:
    ~LiveFile()
    {
        sqlite3_finalize(touch_);
        sqlite3_finalize(version_);
        sqlite3_close_v2(c_);
    }

    int open(const QString& path, const QString& key, int pageSize, const std::atomic<bool>* stop)
    {
        int rc = sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &c_,
                                 SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray k = key.toUtf8();
            rc = sqlite3_key(c_, k.constData(), int(k.size()));
        }
        if (rc == SQLITE_OK && pageSize > 0)
            rc = sqlite3_exec(c_, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSize)).constData(),
                              nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_busy_handler(c_, waitForWriter, const_cast<std::atomic<bool>*>(stop));
        // The first read of the schema takes the lock (and fails on a key
        // that does not open the file); data_version tells whether another
        // connection has committed since the last read transaction.
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(c_, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &touch_, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(c_, "PRAGMA data_version", -1, &version_, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_file_control(c_, "main", SQLITE_FCNTL_FILE_POINTER, &file_);
        if (rc == SQLITE_OK && !(file_ && file_->pMethods))
            rc = SQLITE_CANTOPEN;
        return rc;
    }

    // Begins a read transaction: the file holds one committed state until
    // unlock(); version and size are those of that state.
    int lock()
    {
        int rc = sqlite3_exec(c_, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(touch_);
        sqlite3_reset(touch_);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            rc = sqlite3_step(version_);
            if (rc == SQLITE_ROW) {
                version = sqlite3_column_int64(version_, 0);
                rc = SQLITE_OK;
            }
            sqlite3_reset(version_);
        }
        if (rc == SQLITE_OK)
            rc = file_->pMethods->xFileSize(file_, &size);
        if (rc != SQLITE_OK)
            sqlite3_exec(c_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    void unlock() { sqlite3_exec(c_, "COMMIT", nullptr, nullptr, nullptr); }

    int read(char* into, qint64 bytes, qint64 offset) { return file_->pMethods->xRead(file_, into, int(bytes), offset); }

    QString error(int rc) const { return sqliteText(c_, rc); }

    sqlite3_int64 version = 0;
    sqlite3_int64 size = 0;

private:
    // A commit of a writer is waited for (up to half a minute) unless the
    // copy is stopped.
    static int waitForWriter(void* stop, int count)
    {
        if ((stop && static_cast<std::atomic<bool>*>(stop)->load()) || count >= 3000)
            return 0;
        sqlite3_sleep(10);
        return 1;
    }

    sqlite3* c_ = nullptr;
    sqlite3_stmt* touch_ = nullptr;
    sqlite3_stmt* version_ = nullptr;
    sqlite3_file* file_ = nullptr;
};

// Bytes read under one read transaction: a few milliseconds of the lock
// from the page cache, a few tens from a disk.
constexpr qint64 kChunk = 4 << 20;
// Passes that compare chunk by chunk before one pass holds its read
// transaction throughout.
constexpr int kComparePasses = 3;
// How long the pass that holds its read transaction throughout may keep a
// save of the desk waiting (the desk waits up to 3 s for a lock before it
// gives up); a longer pass is abandoned and tried again after a pause.
constexpr qint64 kHoldMs = 1000;
constexpr int kPauseMs = 30000;
constexpr int kRounds = 10;

enum class Pass { Consistent, Changed, TooLong, Stopped, Failed };

// One pass over the live file into the copy open at out. Every chunk is read
// under a read transaction of its own (whole: one transaction for the pass,
// abandoned after holdMs when holdMs > 0); with compare, a chunk is written
// only where the copy differs. Consistent when no commit came between the
// first chunk and the last: the copy is then that committed state.
Pass copyPass(LiveFile& live, int out, bool compare, bool whole, qint64 holdMs, const std::atomic<bool>* stop,
              const QString& staged, Status* error)
{
    auto stopped = [stop] { return stop && stop->load(); };
    QByteArray from(kChunk, Qt::Uninitialized), there(compare ? kChunk : 0, Qt::Uninitialized);
    QElapsedTimer held;
    bool locked = false;
    bool changed = false;
    bool first = true;
    sqlite3_int64 version = 0;
    qint64 offset = 0;
    auto release = [&] {
        if (locked)
            live.unlock();
        locked = false;
    };
    for (;;) {
        if (stopped()) {
            release();
            return Pass::Stopped;
        }
        if (!locked) {
            if (const int rc = live.lock(); rc != SQLITE_OK) {
                if (stopped())
                    return Pass::Stopped;
                *error = Status::failure(QStringLiteral("备份失败：%1").arg(live.error(rc)));
                return Pass::Failed;
            }
            locked = true;
            held.start();
            if (first)
                version = live.version;
            changed = changed || live.version != version;
            first = false;
        }
        if (offset >= live.size)
            break;
        const qint64 bytes = qMin(kChunk, live.size - offset);
        const int rc = live.read(from.data(), bytes, offset);
        if (!whole)
            release();
        if (rc != SQLITE_OK) {
            release();
            *error = Status::failure(QStringLiteral("备份失败：%1").arg(live.error(rc)));
            return Pass::Failed;
        }
        const bool same = compare && ::pread(out, there.data(), size_t(bytes), offset) == bytes
                          && std::memcmp(from.constData(), there.constData(), size_t(bytes)) == 0;
        if (!same && ::pwrite(out, from.constData(), size_t(bytes), offset) != bytes) {
            release();
            *error = Status::failure(QStringLiteral("无法写入 %1").arg(staged));
            return Pass::Failed;
        }
        offset += bytes;
        if (whole && holdMs > 0 && held.elapsed() > holdMs) {
            release();
            return Pass::TooLong;
        }
    }
    const qint64 size = live.size;
    release();
    struct stat st {};
    if (::fstat(out, &st) != 0 || (st.st_size != size && ::ftruncate(out, size) != 0)) {
        *error = Status::failure(QStringLiteral("无法写入 %1").arg(staged));
        return Pass::Failed;
    }
    return changed ? Pass::Changed : Pass::Consistent;
}

// Copies the bytes of the live file into staged, the same key and page
// size as they are, until a pass over the file sees no commit of a writer.
// The first pass copies; the next ones rewrite only the chunks that differ.
// When writes keep coming, one pass holds its read transaction throughout:
// in the background only as long as a save of the desk can wait for it,
// else the copy pauses and tries again, and after kRounds gives up.
Status copyLive(Database& db, const QString& key, const QString& staged, const std::atomic<bool>* stop)
{
    auto stopped = [stop] { return stop && stop->load(); };
    // The live file's cipher page size (read straight from the connection:
    // a background copy runs on a thread of its own and leaves the desk's
    // statement log alone).
    int pageSize = 0;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db.handle(), "PRAGMA cipher_page_size", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            pageSize = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    LiveFile live;
    if (const int rc = live.open(db.path(), key, pageSize, stop); rc != SQLITE_OK)
        return Status::failure(QStringLiteral("备份失败：%1").arg(live.error(rc)));
    const int out = ::open(QFile::encodeName(staged).constData(), O_RDWR | O_CLOEXEC);
    if (out < 0)
        return Status::failure(QStringLiteral("无法写入 %1").arg(staged));
    Status error;
    const qint64 holdMs = stop ? kHoldMs : 0; // in the foreground the desk is this thread
    Pass pass = copyPass(live, out, false, false, 0, stop, staged, &error);
    for (int round = 1; pass == Pass::Changed; ++round) {
        for (int i = 0; i < kComparePasses && pass == Pass::Changed; ++i)
            pass = copyPass(live, out, true, false, 0, stop, staged, &error);
        if (pass == Pass::Changed)
            pass = copyPass(live, out, true, true, holdMs, stop, staged, &error);
        if (pass == Pass::TooLong) {
            if (round == kRounds)
                break;
            for (int ms = 0; ms < kPauseMs && !stopped(); ms += 20)
                sqlite3_sleep(20);
            pass = Pass::Changed;
        }
    }
    ::close(out);
    switch (pass) {
    case Pass::Consistent:
        return {};
    case Pass::Stopped:
        return Status::failure(QStringLiteral("备份已中止"));
    case Pass::Failed:
        return error;
    default:
        return Status::failure(QStringLiteral("备份期间数据库一直在写入，没能得到一份完整的副本，备份没有完成。请稍后用“备份数据库”再试。"));
    }
}

} // namespace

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

    // The live file's bytes as they are: the copy opens with the same key.
    Status status = copyLive(db, key, staged, stop);
    // The copy goes to disk while its check reads it from memory.
    bool flushed = false;
    std::thread flusher;
    if (status)
        flusher = std::thread([&flushed, staged] { flushed = flushFile(staged); });
    if (status)
        status = verifyDatabase(staged, key);
    if (flusher.joinable())
        flusher.join();
    if (status && !(flushed && flushFile(staged)))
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

QList<BackupFile> listBackups(const QString& folder, const QString& extension)
{
    const QRegularExpression name(QStringLiteral("^xuesheng-(\\d{8}-\\d{6})(?:-\\d+)?") + QRegularExpression::escape(extension)
                                  + QLatin1Char('$'));
    QList<BackupFile> files;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("xuesheng-*") + extension}, QDir::Files);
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
    for (const QFileInfo& f :
         QDir(folder).entryInfoList({kPrefix + QStringLiteral("*.mdb.part*"), kPrefix + QStringLiteral("*.dump.part")}, QDir::Files))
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

qint64 backupBudget(const QString& folder, int keepFreePercent, qint64 maxBytes, const QString& extension)
{
    qint64 used = 0;
    for (const BackupFile& f : listBackups(folder, extension))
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

bool hasBackupOf(const QString& folder, const QDate& date, const QString& extension)
{
    for (const BackupFile& b : listBackups(folder, extension))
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
