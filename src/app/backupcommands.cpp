#include "backupcommands.h"
#include "backup.h"
#include "clock.h"
#include "dialogs.h"
#include "settings.h"

#include <atomic>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QInputDialog>
#include <QLocale>

namespace {

const QString kTitle = QStringLiteral("提示信息");

QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

BackupCommands::BackupCommands(store::Database* db, store::Settings* settings, Dialogs* dialogs, Clock* clock,
                               const QString& dataFolder, std::function<void()> closeDesks,
                               std::function<bool()> reopen, QObject* parent)
    : QObject(parent), db_(db), settings_(settings), dialogs_(dialogs), clock_(clock), data_(dataFolder),
      closeDesks_(std::move(closeDesks)), reopen_(std::move(reopen))
{
    chooser = [](const QStringList& items) {
        bool ok = false;
        const QString picked = QInputDialog::getItem(QApplication::activeWindow(), QStringLiteral("恢复数据库"),
                                                     QStringLiteral("请选择要恢复的备份："), items, 0, false, &ok);
        return ok ? int(items.indexOf(picked)) : -1;
    };
}

// The day's copy under way: its thread and the flag that stops it.
struct BackupCommands::Daily {
    std::atomic<bool> stop{false};
    std::thread thread;

    void end()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

BackupCommands::~BackupCommands() { stopDaily(); }

bool BackupCommands::dailyRunning() const { return daily_ && daily_->thread.joinable(); }

void BackupCommands::stopDaily()
{
    if (daily_)
        daily_->end();
}

QString BackupCommands::backupFolder() const { return QDir(data_).filePath(QStringLiteral("backup")); }

int BackupCommands::keep() const
{
    bool ok = false;
    const int n = settings_->text(QStringLiteral("backup/keep"), QStringLiteral("30")).toInt(&ok);
    return ok && n > 0 ? n : 30;
}

void BackupCommands::backupNow()
{
    if (dailyRunning()) {
        dialogs_->message(kTitle, QStringLiteral("今天的自动备份正在进行，请稍后再备份数据库。    "));
        return;
    }
    QString made;
    const store::Status s =
        store::backupDatabase(*db_, settings_->databasePassword(), backupFolder(), clock_->now(), &made);
    if (!s) {
        dialogs_->message(kTitle, QStringLiteral("数据库备份失败，原有备份未受影响。\n%1").arg(s.error()));
        return;
    }
    dialogs_->message(kTitle, QStringLiteral("数据库已备份并通过完整性检查：\n%1    ").arg(QDir::toNativeSeparators(made)),
                      Dialogs::Icon::Information);
}

void BackupCommands::dailyBackup()
{
    const QDateTime now = clock_->now();
    if (dailyRunning() || !db_->isOpen() || store::hasBackupOf(backupFolder(), now.date()))
        return;
    auto daily = std::make_shared<Daily>();
    daily_ = daily;
    // The connection stops the copy before it closes (a restore, the end of
    // the program), so the thread never outlives the handle it reads.
    db_->setCloseGuard([daily] { daily->end(); });
    daily->thread = std::thread([this, daily, db = db_, key = settings_->databasePassword(), folder = backupFolder(), now] {
        store::runBehindTheDesk();
        const store::Status s = store::backupDatabase(*db, key, folder, now, nullptr, &daily->stop);
        if (daily->stop)
            return; // stopped on purpose: nothing to tell
        QMetaObject::invokeMethod(
            this, [this, made = s.ok(), error = s.error()] { dailyDone(made, error); }, Qt::QueuedConnection);
    });
}

void BackupCommands::dailyDone(bool made, const QString& error)
{
    stopDaily(); // the thread has ended: join it
    if (!made)
        dialogs_->message(kTitle, QStringLiteral("今天的自动备份没有完成。\n%1").arg(error));
    else
        store::pruneBackups(backupFolder(), keep());
    emit dailyFinished();
}

void BackupCommands::restore()
{
    stopDaily();
    const QList<store::BackupFile> files = store::listBackups(backupFolder());
    if (files.isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("没有可以恢复的备份（%1）。    ").arg(QDir::toNativeSeparators(backupFolder())));
        return;
    }
    QStringList items;
    for (const store::BackupFile& f : files)
        items << QStringLiteral("%1    %2").arg(f.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), sizeText(f.size));
    const int picked = chooser(items);
    if (picked < 0 || picked >= files.size())
        return;
    const store::BackupFile& file = files[picked];
    const QString key = settings_->databasePassword();
    // The copy is checked before anything is touched.
    if (store::Status s = store::verifyDatabase(file.path, key); !s) {
        dialogs_->message(kTitle, QStringLiteral("该备份不能使用，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    if (!dialogs_->question(kTitle, QStringLiteral("用 %1 的备份恢复数据库吗？\n当前数据库将另存为一份备份。    ")
                                        .arg(file.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))))
        return;
    const QString live = db_->path();
    closeDesks_();
    QString aside;
    const store::Status s = store::restoreDatabase(file.path, live, key, backupFolder(), clock_->now(), &aside);
    const bool reopened = reopen_();
    if (!s) {
        dialogs_->message(kTitle, QStringLiteral("数据库恢复失败，数据库没有改变。\n%1").arg(s.error()));
        return;
    }
    if (!reopened) {
        dialogs_->message(kTitle, QStringLiteral("恢复后的数据库无法打开，请用“恢复数据库”选择另存的当前数据库：\n%1")
                                      .arg(QDir::toNativeSeparators(aside)));
        return;
    }
    dialogs_->message(kTitle, QStringLiteral("数据库已恢复为 %1 的备份。\n原数据库已另存为：%2    ")
                                  .arg(file.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                       QDir::toNativeSeparators(aside)),
                      Dialogs::Icon::Information);
}
