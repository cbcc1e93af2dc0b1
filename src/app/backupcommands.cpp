/*
 * Carries out the backup commands: a copy on demand, the day's automatic copy on a worker thread,
 * and restoring a chosen copy, either of a local database file or of a server through dumps. A
 * copy first goes through makeRoomFor, which drops older copies by the keep plan and the disk
 * budget, then makeCopy, then prune and a row in the record of operations. A restore stops the
 * daily thread, checks the chosen copy, closes the desks through closeDesks_, restores, and
 * reopens through reopen_. shortBeforeCopy_ carries a budget shortage found in makeRoomFor over to
 * prune.
 */
#include "backupcommands.h"
#include "roles.h"
#include "backup.h"
#include "clock.h"
#include "damage.h"
#include "dialogs.h"
#include "oprecord.h"
#include "pgbackup.h"
#include "settings.h"

#include <atomic>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QInputDialog>
#include <QLocale>

namespace {

const QString kTitle = QStringLiteral("提示信息");

// Uses 1024-based units with one decimal, so 1572864 bytes reads as 1.5 of the megabyte unit.
QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Appends the command's row to the record of operations in a transaction
// of its own; the operator's sentence when that failed.
QString record(store::Database& db, const store::RecordEntry& entry)
{
    // Each step runs only when the one before succeeded. The returned text starts with a newline,
    // so callers append it straight to their own message; it is empty on success.
    store::Transaction tx(db);
    store::Status s = tx.begun();
    if (s)
        s = store::appendRecord(db, entry);
    if (s)
        s = tx.commit();
    return s ? QString() : QStringLiteral("\n但没有记入操作记录：%1").arg(s.error());
}

} // namespace

BackupCommands::BackupCommands(store::Database* db, store::Settings* settings, Dialogs* dialogs, Clock* clock,
                               const QString& dataFolder, std::function<void()> closeDesks,
                               std::function<bool()> reopen, QObject* parent)
    : QObject(parent), db_(db), settings_(settings), dialogs_(dialogs), clock_(clock), data_(dataFolder),
      closeDesks_(std::move(closeDesks)), reopen_(std::move(reopen))
{
    // The picked text is mapped back through indexOf, so two identical item texts both give the
    // first one's index; a cancelled dialog gives -1.
    chooser = [](const QStringList& items) {
        bool ok = false;
        const QString picked = QInputDialog::getItem(QApplication::activeWindow(), QStringLiteral("恢复数据库"),
                                                     QStringLiteral("请选择要恢复的备份："), items, 0, false, &ok);
        return ok ? int(items.indexOf(picked)) : -1;
    };
}

// The day's copy under way: its thread and the flag that stops it.
struct BackupCommands::Daily {
    // Passed by address into the copy routine and checked again after it returns, to tell a
    // deliberate stop from a finished copy.
    std::atomic<bool> stop{false};
    std::thread thread;

    // The flag is set before the join so that a running copy can see it and return. A joined
    // thread is no longer joinable, so calling end again does nothing.
    void end()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// Joins the worker before the members it captured through this are destroyed.
BackupCommands::~BackupCommands() { stopDaily(); }

// The thread stays joinable after its work ends until stopDaily joins it, so this stays true until
// dailyDone has run.
bool BackupCommands::dailyRunning() const { return daily_ && daily_->thread.joinable(); }

void BackupCommands::stopDaily()
{
    if (daily_)
        daily_->end();
}

QString BackupCommands::backupFolder() const { return QDir(data_).filePath(QStringLiteral("backup")); }

// Falls back to the schedule's default cap when the setting is missing, not a number, or not
// positive: "abc" and "0" both give the default.
int BackupCommands::keep() const
{
    bool ok = false;
    const int cap = store::Schedule{}.cap;
    const int n = settings_->text(QStringLiteral("backup/keep"), QString::number(cap)).toInt(&ok);
    return ok && n > 0 ? n : cap;
}

namespace {

// Same rule with a chosen lowest value: with lowest 0, "0" is kept and "-1" gives the fallback.
int number(const store::Settings* settings, const char* key, int fallback, int lowest)
{
    bool ok = false;
    const int n = settings->text(QString::fromLatin1(key), QString::number(fallback)).toInt(&ok);
    return ok && n >= lowest ? n : fallback;
}

// Holds "1" while the operator has been told of a shortage, so each shortage is told only once.
const QString kBudgetTold = QStringLiteral("backup/budgetTold");

} // namespace

store::Schedule BackupCommands::schedule() const
{
    store::Schedule s;
    // A count of 0 is accepted here, while the cap from keep() must be at least 1.
    s.daily = number(settings_, "backup/daily", s.daily, 0);
    s.weekly = number(settings_, "backup/weekly", s.weekly, 0);
    s.monthly = number(settings_, "backup/monthly", s.monthly, 0);
    s.cap = keep();
    return s;
}

qint64 BackupCommands::budget() const
{
    // The percent is clamped to 100. The megabytes are widened to 64 bits before multiplying, so
    // 4096 gives 4294967296 bytes without int overflow.
    const int percent = qMin(number(settings_, "backup/keepFreePercent", store::kDefaultKeepFreePercent, 0), 100);
    const qint64 maxBytes = qint64(number(settings_, "backup/maxMegabytes", store::kDefaultMaxMegabytes, 0)) * 1024 * 1024;
    return store::backupBudget(backupFolder(), percent, maxBytes, extension());
}

bool BackupCommands::makeRoomFor(qint64 bytes, QString* refusal)
{
    const QString folder = backupFolder();
    QDir().mkpath(folder);
    store::removeUnfinished(folder);
    QList<store::BackupFile> files = store::listBackups(folder, extension());
    store::BackupFile planned;
    // The plan counts the new copy, stamped now with its expected size, as if it were already
    // among the files, so older copies make way for it.
    planned.made = clock_->now();
    planned.size = bytes;
    const store::KeepPlan plan = store::planCopies(QList<store::BackupFile>{planned} + files, schedule(), budget());
    // The newest copy stays until the new one is verified.
    QList<store::BackupFile> drop;
    // Only the planned copy has an empty path. files.first() is the newest existing copy, since
    // listBackups lists newest first, as pickBackup and expectedSize also rely on.
    for (const store::BackupFile& f : plan.drop)
        if (!f.path.isEmpty() && (files.isEmpty() || f.path != files.first().path))
            drop << f;
    store::removeCopies(drop);
    shortBeforeCopy_ = plan.budgetShort;
    // kept is what the budget allows; wanted is the plan's size with a budget of -1, so the
    // message can read, for example, 3 of 9.
    if (plan.budgetShort)
        noteBudget(true, int(plan.keep.size()), int(store::planCopies(QList<store::BackupFile>{planned} + files, schedule(), -1).keep.size()));
    // What the copies may still take after those went.
    const qint64 room = budget();
    qint64 used = 0;
    for (const store::BackupFile& f : store::listBackups(folder, extension()))
        used += f.size;
    const store::DiskSpace space = store::diskSpace(folder);
    // With a negative budget, free disk space limits the copy, or the copy's own size when that is
    // unknown, which lets it pass. Otherwise the budget minus what the remaining copies use,
    // capped by known free space: room 500 MB, used 420 MB and free 2 GB leave 80 MB, so a 100 MB
    // copy is refused.
    const qint64 left = room < 0 ? (space.known ? space.free : bytes) : qMin(room - used, space.known ? space.free : room);
    if (bytes <= left)
        return true;
    *refusal = QStringLiteral("备份文件夹所在的磁盘空间不够，这次备份没有进行：备份约需 %1，按设置备份还能使用 %2。\n"
                              "请清理磁盘，或在设置文件中调整 backup/keepFreePercent、backup/maxMegabytes。    ")
                   .arg(sizeText(bytes), sizeText(qMax<qint64>(0, left)));
    return false;
}

void BackupCommands::noteBudget(bool isShort, int kept, int wanted)
{
    const bool told = settings_->text(kBudgetTold) == QLatin1String("1");
    // Told only on the change into a shortage. The flag is saved only when it changes, so a later
    // run without a shortage clears it, and the next shortage is told again.
    if (isShort && !told)
        dialogs_->message(kTitle, QStringLiteral("备份可用的磁盘空间只够保留 %1 份备份（按日、周、月应保留 %2 份），较早的备份已删除。\n"
                                                 "需要保留更多备份时，请清理磁盘或调整设置 backup/keepFreePercent、backup/maxMegabytes。    ")
                                      .arg(kept)
                                      .arg(wanted),
                          Dialogs::Icon::Information);
    if (isShort != told) {
        settings_->setText(kBudgetTold, isShort ? QStringLiteral("1") : QStringLiteral("0"));
        settings_->save();
    }
}

void BackupCommands::prune()
{
    // Runs after a copy is made, on the real files only, the new copy among them.
    const QList<store::BackupFile> files = store::listBackups(backupFolder(), extension());
    const store::KeepPlan plan = store::planCopies(files, schedule(), budget());
    store::removeCopies(plan.drop);
    const int wanted = int(store::planCopies(files, schedule(), -1).keep.size());
    // A shortage found before this copy was told then.
    noteBudget(plan.budgetShort || shortBeforeCopy_, int(plan.keep.size()), wanted);
    // Reset so a shortage counts for one prune only.
    shortBeforeCopy_ = false;
}

QString BackupCommands::writtenSince(const store::BackupFile& copy) const
{
    // The list file is named after the copy's time, so each copy compared gets its own file.
    const QString list = QDir(backupFolder())
                             .filePath(QStringLiteral("records-since-%1.txt").arg(copy.made.toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    return store::writtenSinceText(store::writtenSince(db_->path(), copy.path, settings_->databasePassword()), copy.made,
                                   QDir::toNativeSeparators(list));
}

QString BackupCommands::writtenSinceNewestCopy() const
{
    // The file's comparison with a copy; a server's copies are dumps.
    if (db_->onServer())
        return {};
    const store::BackupFile copy = store::newestVerified(backupFolder(), settings_->databasePassword());
    if (copy.path.isEmpty())
        return QStringLiteral("没有通过完整性检查的备份。");
    return writtenSince(copy);
}

void BackupCommands::backupNow()
{
    // The daily copy's thread counts as running until dailyDone joins it.
    if (dailyRunning()) {
        dialogs_->message(kTitle, QStringLiteral("今天的自动备份正在进行，请稍后再备份数据库。    "));
        return;
    }
    if (QString refusal; !makeRoomFor(expectedSize(), &refusal)) {
        dialogs_->message(kTitle, refusal);
        return;
    }
    QString made;
    const store::Status s = makeCopy(clock_->now(), &made);
    if (!s) {
        dialogs_->message(kTitle, QStringLiteral("数据库备份失败，原有备份未受影响。\n%1").arg(s.error()));
        return;
    }
    // Pruned only after the copy succeeded, so a failed copy never costs an older one.
    prune();
    // The copy is made: its row goes into the live database (the copy, taken
    // before, does not hold it).
    const QString unrecorded =
        record(*db_, {QStringLiteral("备份数据库"), {QFileInfo(made).fileName()}, {}, {}, clock_->now()});
    const QString done = db_->onServer() ? QStringLiteral("服务器上的数据库已备份，备份文件已读回检查：\n%1    ")
                                         : QStringLiteral("数据库已备份并通过完整性检查：\n%1    ");
    dialogs_->message(kTitle, done.arg(QDir::toNativeSeparators(made)) + unrecorded,
                      unrecorded.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}

void BackupCommands::dailyBackup()
{
    const QDateTime now = clock_->now();
    // Skips silently when the database is closed or the folder already holds a copy dated today.
    if (dailyRunning() || !db_->isOpen() || store::hasBackupOf(backupFolder(), now.date(), extension()))
        return;
    if (QString refusal; !makeRoomFor(expectedSize(), &refusal)) {
        dialogs_->message(kTitle, QStringLiteral("今天的自动备份没有进行。\n%1").arg(refusal));
        // Emitted on a refusal too, so whatever waits on the daily copy is not left waiting.
        emit dailyFinished();
        return;
    }
    auto daily = std::make_shared<Daily>();
    daily_ = daily;
    // The connection stops the copy before it closes (a restore, the end of
    // the program), so the thread never outlives the handle it reads.
    db_->setCloseGuard([daily] { daily->end(); });
    // Values are captured by copy, so the thread never reads the settings; an empty conninfo
    // selects the file copy, otherwise a server dump.
    daily->thread = std::thread([this, daily, db = db_, key = settings_->databasePassword(), folder = backupFolder(), now,
                                 conninfo = db_->onServer() ? server() : QString()] {
        store::runBehindTheDesk();
        const store::Status s = conninfo.isEmpty() ? store::backupDatabase(*db, key, folder, now, nullptr, &daily->stop)
                                                   : store::pg::dumpServer(conninfo, folder, now, nullptr, &daily->stop);
        if (daily->stop)
            return; // stopped on purpose: nothing to tell
        // Posted back to the object's thread. With this as the context object, Qt discards the
        // queued call if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, made = s.ok(), error = s.error()] { dailyDone(made, error); }, Qt::QueuedConnection);
    });
}

void BackupCommands::dailyDone(bool made, const QString& error)
{
    // Runs after the thread's last step, the posting, so the join returns without waiting long.
    stopDaily(); // the thread has ended: join it
    if (!made)
        dialogs_->message(kTitle, QStringLiteral("今天的自动备份没有完成。\n%1").arg(error));
    else
        prune();
    emit dailyFinished();
}

QString BackupCommands::extension() const
{
    return db_->onServer() ? QString::fromLatin1(store::pg::dumpExtension) : QStringLiteral(".mdb");
}

QString BackupCommands::server() const { return settings_->text(QStringLiteral("database/server")).trimmed(); }

// When no dump exists yet this asks for zero bytes, so the size check can only fail when the
// copies already use more than the budget allows.
qint64 BackupCommands::expectedSize() const
{
    if (!db_->onServer())
        return QFileInfo(db_->path()).size();
    // A dump is about as large as the one before it.
    const QList<store::BackupFile> dumps = store::listBackups(backupFolder(), extension());
    return dumps.isEmpty() ? 0 : dumps.first().size;
}

store::Status BackupCommands::makeCopy(const QDateTime& moment, QString* made)
{
    // On success, made receives the path of the new copy.
    if (db_->onServer())
        return store::pg::dumpServer(server(), backupFolder(), moment, made);
    return store::backupDatabase(*db_, settings_->databasePassword(), backupFolder(), moment, made);
}

void BackupCommands::restore()
{
    if (!desk::requireManager(dialogs_, QStringLiteral("恢复数据库")))
        return;
    // Stopped before anything else, so no copy runs while the database is being replaced.
    stopDaily();
    if (db_->onServer()) {
        restoreOnServer();
        return;
    }
    const QList<store::BackupFile> files = store::listBackups(backupFolder());
    const int picked = pickBackup(files);
    if (picked < 0)
        return;
    const store::BackupFile& file = files[picked];
    const QString key = settings_->databasePassword();
    // The copy is checked before anything is touched.
    if (store::Status s = store::verifyDatabase(file.path, key); !s) {
        dialogs_->message(kTitle, QStringLiteral("该备份不能使用，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    // What the copy lacks is named before the operator answers.
    const QString lost = writtenSince(file);
    if (!dialogs_->question(kTitle, QStringLiteral("用 %1 的备份恢复数据库吗？\n当前数据库将另存为一份备份。    %2")
                                        .arg(file.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                             lost.isEmpty() ? QString() : QStringLiteral("\n\n") + lost)))
        return;
    const QString live = db_->path();
    // The desks are closed so the live database is not in use. reopen_ is called whatever the
    // result, so a failed restore also returns the desks to the unchanged database.
    closeDesks_();
    QString aside;
    const store::Status s = store::restoreDatabase(file.path, live, key, backupFolder(), clock_->now(), &aside);
    const bool reopened = reopen_();
    if (!s) {
        dialogs_->message(kTitle, QStringLiteral("数据库恢复失败，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    // The set-aside path is shown so the operator can pick it in the next restore.
    if (!reopened) {
        dialogs_->message(kTitle, QStringLiteral("恢复后的数据库无法打开，请用“恢复数据库”选择另存的当前数据库：\n%1")
                                      .arg(QDir::toNativeSeparators(aside)));
        return;
    }
    // The restored database records its restore, after it is in place; the
    // rows written since the copy stay in the database set aside.
    const QString unrecorded = record(*db_, {QStringLiteral("恢复数据库"), {QFileInfo(file.path).fileName()}, {}, {},
                                             clock_->now()});
    dialogs_->message(kTitle, QStringLiteral("数据库已恢复为 %1 的备份。\n原数据库已另存为：%2    ")
                                  .arg(file.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                       QDir::toNativeSeparators(aside))
                                  + unrecorded,
                      unrecorded.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}

// The operator picks one of the copies (newest first); -1 when there is
// none (they are told) or nothing was picked.
int BackupCommands::pickBackup(const QList<store::BackupFile>& files)
{
    if (files.isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("没有可以恢复的备份（%1）。    ").arg(QDir::toNativeSeparators(backupFolder())));
        return -1;
    }
    QStringList items;
    for (const store::BackupFile& f : files)
        items << QStringLiteral("%1    %2").arg(f.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), sizeText(f.size));
    const int picked = chooser(items);
    // An out-of-range answer from a replaced chooser is treated as nothing picked.
    return picked >= 0 && picked < files.size() ? picked : -1;
}

// The server's restore: the dump is checked, the operator told that every
// desk on the server is affected, the current state dumped aside, and the
// dump restored in one transaction (a failure changes nothing).
void BackupCommands::restoreOnServer()
{
    const QList<store::BackupFile> files = store::listBackups(backupFolder(), extension());
    const int picked = pickBackup(files);
    if (picked < 0)
        return;
    const store::BackupFile& file = files[picked];
    if (store::Status s = store::pg::verifyDump(file.path, 0); !s) {
        dialogs_->message(kTitle, QStringLiteral("该备份不能使用，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    const QString name = db_->serverName();
    if (!dialogs_->question(kTitle, QStringLiteral("用 %1 的备份恢复数据库服务器 %2 上的数据库吗？\n"
                                                   "这台服务器上的数据由所有工作站共用，恢复后每一台工作站看到的都是备份时的数据，"
                                                   "备份之后各工作站录入的内容都将不再存在。\n"
                                                   "恢复前，当前数据库将另存为一份备份。请先让其他工作站停止录入。    ")
                                        .arg(file.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), name)))
        return;
    // The current state is kept as a copy of its own first, named so it
    // never replaces a regular copy of the same second.
    QString aside;
    if (store::Status s = store::pg::dumpServer(server(), backupFolder(), clock_->now(), &aside, nullptr, QStringLiteral("-0")); !s) {
        dialogs_->message(kTitle, QStringLiteral("当前数据库没能另存为备份，没有恢复，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    // The desks are closed only after the current state was dumped aside, so a failed dump leaves
    // them working.
    closeDesks_();
    const store::Status s = store::pg::restoreServer(file.path, server());
    const bool reopened = reopen_();
    if (!s) {
        dialogs_->message(kTitle, QStringLiteral("数据库恢复失败，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    if (!reopened) {
        // No row goes into the record of operations here, because there is no connection to write
        // it through.
        dialogs_->message(kTitle, QStringLiteral("数据库已恢复，但现在连接不上数据库服务器 %1，请稍后重新启动系统。").arg(name));
        return;
    }
    const QString unrecorded = record(*db_, {QStringLiteral("恢复数据库"), {QFileInfo(file.path).fileName()}, {}, {},
                                             clock_->now()});
    dialogs_->message(kTitle, QStringLiteral("数据库服务器 %1 上的数据库已恢复为 %2 的备份。\n原数据库已另存为：%3    ")
                                  .arg(name, file.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                       QDir::toNativeSeparators(aside))
                                  + unrecorded,
                      unrecorded.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}
