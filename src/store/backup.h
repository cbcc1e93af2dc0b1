// Verified copies of the open database: made from the live file's bytes
// while the program runs, checked by opening them with the same key and
// running the integrity check, listed, pruned, and restored in place.
#pragma once

#include "database.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>

namespace store {

// fsync of a written file, so a rename never exposes unwritten pages.
bool flushFile(const QString& path);
// Makes an empty file readable and writable by its owner only, before any
// byte of it is written.
bool createOwnerOnly(const QString& path);

struct BackupFile {
    QString path;
    QDateTime made;   // from the file name
    qint64 size = 0;
};

// A copy's file name for the moment it is made: xuesheng-yyyyMMdd-hhmmss.mdb.
QString backupName(const QDateTime& moment);

// Copies the open database db into folder (made when missing) under the name
// of moment, and verifies the copy. Only a verified copy is left in the
// folder; *made receives its path.
// The copy is the file's encrypted bytes as they are (key must open the
// file; the copy opens with it too), read on a connection of its own in
// chunks of a few megabytes, each under a short read transaction that keeps
// writers out meanwhile. Commits of any connection during a pass over the
// file are noticed, and further passes rewrite the chunks that changed,
// until a pass saw none: the copy is then one committed state of the file.
// Unfinished copies (.part) that an ended program left are removed first.
// With stop, the copy runs as background work: a save of the desk waits at
// most for one chunk (for about a second when the desk saves without a
// pause), and the copy ends without a copy (and without its partial file)
// as soon as *stop is set.
Status backupDatabase(Database& db, const QString& key, const QString& folder, const QDateTime& moment,
                      QString* made = nullptr, const std::atomic<bool>* stop = nullptr);

// Opens a copy with key and checks that it is one of ours and intact.
Status verifyDatabase(const QString& path, const QString& key);

// The copies in folder, newest first: the file's (.mdb), or with extension
// those of another kind (the server's .dump).
QList<BackupFile> listBackups(const QString& folder, const QString& extension = QStringLiteral(".mdb"));

// The newest copy in folder that opens with key and passes the integrity
// check; an empty path when there is none.
BackupFile newestVerified(const QString& folder, const QString& key);

// Deletes the oldest copies so that at most keep remain.
void pruneBackups(const QString& folder, int keep);

// How many copies are kept: the newest copy of each of the most recent
// days, weeks (Monday to Sunday) and months that have copies, at most cap
// copies in all, and no more than the budget of bytes holds.
struct Schedule {
    int daily = 7;
    int weekly = 4;
    int monthly = 6;
    int cap = 30;
};

// The defaults of the copies' disk budget: the share of the disk that stays
// free, and the most the copies may take in MB (0: no fixed budget).
constexpr int kDefaultKeepFreePercent = 20;
constexpr int kDefaultMaxMegabytes = 0;

// The outcome of a schedule over a list of copies (newest first).
struct KeepPlan {
    QList<BackupFile> keep;  // newest first
    QList<BackupFile> drop;
    // The schedule asked for more copies than the budget holds.
    bool budgetShort = false;
};

// Plans which copies stay: the schedule's choice, then the oldest of it
// dropped until the rest fits in budget bytes (budget < 0: no limit). The
// newest copy always stays.
KeepPlan planCopies(const QList<BackupFile>& files, const Schedule& schedule, qint64 budget);

// The space of the disk that holds folder, in bytes.
struct DiskSpace {
    qint64 total = 0;
    qint64 free = 0;  // available to this user
    bool known = false;
};
DiskSpace diskSpace(const QString& folder);

// The bytes the copies of folder may take: what they take now plus the free
// space above keepFreePercent of the disk, and no more than maxBytes when
// that is above zero.
qint64 backupBudget(const QString& folder, int keepFreePercent, qint64 maxBytes,
                    const QString& extension = QStringLiteral(".mdb"));

// Removes the copies the plan drops; returns how many went.
int removeCopies(const QList<BackupFile>& files);

// Removes what a killed or failed copy left in folder: the partial file
// and its journals (of either kind of copy).
void removeUnfinished(const QString& folder);

// True when folder holds a copy made on date.
bool hasBackupOf(const QString& folder, const QDate& date, const QString& extension = QStringLiteral(".mdb"));

// Replaces the database file at livePath by the verified copy source: the
// copy is checked, the current file is kept in backupFolder as a copy of its
// own (its path in *keptAside), and the restored file is renamed over the
// live one. The caller closes its connection before and reopens it after.
// A failed check changes nothing.
Status restoreDatabase(const QString& source, const QString& livePath, const QString& key,
                       const QString& backupFolder, const QDateTime& moment, QString* keptAside = nullptr);

} // namespace store
