// An installation of the first versions gets a key of its own: whatever
// step the change is interrupted at, the database opens with the key the
// settings give, and the next run finishes the change.
#include "backup.h"
#include "rekey.h"
#include "settings.h"
#include "tempinstall.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <sqlite3.h>

using namespace store;

Q_DECLARE_METATYPE(store::RekeyStep)

namespace {

const QString kShared = QStringLiteral("kmwpdhu57xqlvbgoz");

// Turns inst into an installation of the first versions: its database and
// two backup copies under the shared key, and no key in the settings.
void makeOld(TempInstall& inst, const QString& backups)
{
    Database& db = inst.db();
    QVERIFY(db.exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码) VALUES ('202401020001', '苏A12345')")));
    const QByteArray k = kShared.toUtf8();
    QCOMPARE(sqlite3_rekey(db.handle(), k.constData(), int(k.size())), SQLITE_OK);
    QVERIFY(backupDatabase(db, kShared, backups, QDateTime(QDate(2024, 1, 2), QTime(9, 0))));
    QVERIFY(backupDatabase(db, kShared, backups, QDateTime(QDate(2024, 1, 3), QTime(9, 0))));
    db.close();
    QSettings s(inst.settingsFile(), QSettings::IniFormat);
    s.remove(QStringLiteral("database/password"));
    s.sync();
}

bool opens(const QString& file, const QString& key)
{
    Database db;
    if (!db.open(file, key, false))
        return false;
    QVariant n;
    return db.scalar(QStringLiteral("SELECT count(*) FROM zuchejilu WHERE 合同编号='202401020001'"), {}, &n) && n.toInt() == 1;
}

} // namespace

class TestRekey : public QObject {
    Q_OBJECT
private slots:
    void interruptedAtEveryStep_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("after the pending key is saved") << int(RekeyStep::PendingSaved);
        QTest::newRow("after the copy is re-keyed") << int(RekeyStep::CopyRekeyed);
        QTest::newRow("after the rename") << int(RekeyStep::Renamed);
        QTest::newRow("after the settings name the new key") << int(RekeyStep::SettingsSaved);
        QTest::newRow("after the first backup copy") << int(RekeyStep::BackupRekeyed);
        QTest::newRow("not interrupted") << -1;
    }
    void interruptedAtEveryStep()
    {
        QFETCH(int, stopAt);
        TempInstall inst;
        const QString backups = inst.dataPath() + QStringLiteral("/backup");
        makeOld(inst, backups);
        QVERIFY(opens(inst.dbFile(), kShared));
        {
            Settings settings(inst.settingsFile());
            QVERIFY(!settings.hasOwnDatabaseKey());
            QStringList said;
            QVERIFY(rekeyInstallation(settings, inst.dbFile(), backups, &said,
                                      [stopAt](RekeyStep step) { return int(step) != stopAt; }));
        }
        // What a start of the program reads now opens the database.
        QVERIFY(opens(inst.dbFile(), Settings(inst.settingsFile()).databasePassword()));

        // The next install finishes the change.
        {
            Settings settings(inst.settingsFile());
            QStringList said;
            QVERIFY(rekeyInstallation(settings, inst.dbFile(), backups, &said));
        }
        Settings settings(inst.settingsFile());
        const QString key = settings.databasePassword();
        QVERIFY(settings.hasOwnDatabaseKey());
        QVERIFY(key.startsWith(QStringLiteral("x'")));
        QCOMPARE(settings.storedDatabasePassword(), key);
        QVERIFY(settings.text(QStringLiteral("database/pendingPassword")).isEmpty());
        QVERIFY(settings.text(QStringLiteral("database/previousPassword")).isEmpty());
        QVERIFY(opens(inst.dbFile(), key));
        QVERIFY(!opens(inst.dbFile(), kShared));
        const QList<BackupFile> copies = listBackups(backups);
        QCOMPARE(copies.size(), 2);
        for (const BackupFile& c : copies) {
            QVERIFY2(verifyDatabase(c.path, key), qPrintable(c.path));
            QVERIFY(!opens(c.path, kShared));
            QCOMPARE(QFileInfo(c.path).permissions() & 0x0077, QFileDevice::Permissions());
        }
        QVERIFY(!QFile::exists(inst.dbFile() + QStringLiteral(".rekey")));
        QCOMPARE(QFileInfo(inst.dbFile()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QDir(backups).entryList(QDir::Files).size(), 2);
    }

    // An installation with a key of its own is left alone.
    void ownKeyStays()
    {
        TempInstall inst;
        inst.db().close();
        const QString key = inst.password();
        QStringList said;
        Settings settings(inst.settingsFile());
        QVERIFY(rekeyInstallation(settings, inst.dbFile(), inst.dataPath() + QStringLiteral("/backup"), &said));
        QVERIFY(said.isEmpty());
        QCOMPARE(Settings(inst.settingsFile()).databasePassword(), key);
    }
};

QTEST_GUILESS_MAIN(TestRekey)
#include "tst_rekey.moc"
