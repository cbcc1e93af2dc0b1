// The system menu's "备份数据库" and "恢复数据库", and the automatic copy at
// the first start of each day. Copies live in data/backup/.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class Clock;
class Dialogs;
#include "backup.h"

namespace store { class Settings; }

class BackupCommands : public QObject {
    Q_OBJECT
public:
    // closeDesks hides and resets every desk and closes the connection;
    // reopen opens the live file again and rebuilds what depends on it
    // (false: it could not be opened).
    BackupCommands(store::Database* db, store::Settings* settings, Dialogs* dialogs, Clock* clock,
                   const QString& dataFolder, std::function<void()> closeDesks, std::function<bool()> reopen,
                   QObject* parent = nullptr);

    QString backupFolder() const;
    // How many copies the daily backup keeps at most (setting backup/keep, 30).
    int keep() const;
    // Which copies are kept: the newest of each of the last backup/daily (7)
    // days, backup/weekly (4) weeks and backup/monthly (6) months.
    store::Schedule schedule() const;
    // The bytes the copies may take: the disk keeps backup/keepFreePercent
    // (20) of its size free, and the copies take at most
    // backup/maxMegabytes when that is set above 0.
    qint64 budget() const;

    ~BackupCommands() override;

    // The records of the live database that the newest copy passing its
    // check lacks, as a text for the operator (what a restore would drop);
    // empty when there is nothing to name. A long list is written in full
    // to an owner-only file in the backup folder, which the text names.
    QString writtenSinceNewestCopy() const;
    // The same against a given copy.
    QString writtenSince(const store::BackupFile& copy) const;

    // The day's copy is being made in the background.
    bool dailyRunning() const;
    // Stops the day's copy (its partial file is removed) and waits for it.
    void stopDaily();

    // Picks a copy to restore from a list; -1 when cancelled. Tests replace it.
    std::function<int(const QStringList& items)> chooser;

public slots:
    void backupNow();
    // Makes the day's copy when none exists yet, in the background through
    // the desk's connection (a copy of a large database takes minutes); a
    // failure is told once.
    void dailyBackup();
    void restore();

signals:
    // The day's copy has ended, made or not.
    void dailyFinished();

private:
    struct Daily;
    void dailyDone(bool made, const QString& error);
    // Before a copy of bytes: drops the copies the schedule will not keep
    // (the newest stays until the new one is made) and tells whether the
    // copy fits; *refusal says why not.
    bool makeRoomFor(qint64 bytes, QString* refusal);
    // After a copy: keeps what the schedule and the budget keep, and tells
    // the operator once when the budget holds fewer copies than the schedule.
    void prune();
    // Tells the operator once that the budget keeps kept copies where the
    // schedule asks for wanted; the setting backup/budgetTold remembers it
    // until the budget suffices again.
    void noteBudget(bool isShort, int kept, int wanted);
    bool shortBeforeCopy_ = false;
    // On a database server: the copies are the server's dumps (.dump), made
    // with the connection string of the setting database/server.
    QString extension() const;
    QString server() const;
    // The size a new copy is reckoned at before it is made.
    qint64 expectedSize() const;
    store::Status makeCopy(const QDateTime& moment, QString* made);
    void restoreOnServer();
    int pickBackup(const QList<store::BackupFile>& files);

    store::Database* db_;
    store::Settings* settings_;
    Dialogs* dialogs_;
    Clock* clock_;
    QString data_;
    std::function<void()> closeDesks_;
    std::function<bool()> reopen_;
    std::shared_ptr<Daily> daily_;
};
