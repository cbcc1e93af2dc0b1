// The system menu's "备份数据库" and "恢复数据库", and the automatic copy at
// the first start of each day. Copies live in data/backup/.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class Clock;
class Dialogs;
namespace store { class Database; class Settings; }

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
    // How many copies the daily backup keeps (setting backup/keep, 30).
    int keep() const;

    ~BackupCommands() override;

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

    store::Database* db_;
    store::Settings* settings_;
    Dialogs* dialogs_;
    Clock* clock_;
    QString data_;
    std::function<void()> closeDesks_;
    std::function<bool()> reopen_;
    std::shared_ptr<Daily> daily_;
};
