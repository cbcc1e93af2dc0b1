// Backups that restore, and the archive of printed pages.
#include "appfixture.h"
#include "backup.h"
#include "backupcommands.h"
#include "pageprinter.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>

// Each test builds its own AppFixture; most wait until the start-up daily copy has finished before
// they back up or restore.
class BackupTest : public QObject {
    Q_OBJECT

    static QByteArray photoBytes()
    {
        // Four fixed bytes, then 200000 bytes of i*31 mod 251 (0, 31, 62, …, and at i = 9, 279 mod
        // 251 = 28): deterministic, so two calls compare equal byte for byte, and large enough to
        // make rows span many pages.
        QByteArray b("\xFF\xD8\xFF\xE0", 4);
        for (int i = 0; i < 200000; ++i)
            b.append(char(i * 31 % 251));
        return b;
    }
    // Returns an empty array when no row has the plate.
    static QByteArray storedPhoto(store::Database& db, const QString& plate)
    {
        store::Query q(&db);
        q.setSql(QStringLiteral("SELECT 车辆照片 FROM cheliangxinxi WHERE 车牌号码=?"), {plate});
        q.open();
        return q.eof() ? QByteArray() : q.blob(QStringLiteral("车辆照片"));
    }

private slots:
    void backupRestoresRowsByteIdentical()
    {
        AppFixture f;
        store::Database& db = f.window->database();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES (?, ?)"),
                        {QStringLiteral("苏A12345"), photoBytes()}));
        BackupCommands* b = f.window->backups();
        QVERIFY(b);
        // The day's copy of the start-up runs first (a backup meanwhile is refused).
        QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 60000);
        b->backupNow();
        QCOMPARE(store::listBackups(b->backupFolder()).size(), 1);
        QVERIFY(f.dialogs.texts().last().startsWith(QStringLiteral("数据库已备份并通过完整性检查")));

        // Later changes are undone by the restore; the live state is kept aside.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码=?"), {QStringLiteral("苏A12345")}));
        // The clock moves on a minute so that the copy kept aside at the restore is stamped later
        // than the backup and comes first in the list read below.
        f.clock.moment = f.clock.moment.addSecs(60);
        // The restore must offer exactly one backup; with any other count the chooser returns -1
        // and the checks after it fail.
        b->chooser = [](const QStringList& items) { return items.size() == 1 ? 0 : -1; };
        b->restore();
        QVERIFY2(f.dialogs.texts().last().startsWith(QStringLiteral("数据库已恢复为")), qPrintable(f.dialogs.texts().last()));
        QVERIFY(db.isOpen());
        QCOMPARE(storedPhoto(db, QStringLiteral("苏A12345")), photoBytes());
        const QList<store::BackupFile> files = store::listBackups(b->backupFolder());
        // The backup plus the copy of the live database kept aside by the restore.
        QCOMPARE(files.size(), 2);
        // The kept-aside copy holds the state before the restore.
        store::Database aside;
        QVERIFY(aside.open(files.first().path, f.install.password()));
        QVERIFY(storedPhoto(aside, QStringLiteral("苏A12345")).isEmpty());
        // A desk opened after the restore works on the restored database.
        f.openBusiness(0);
        QVERIFY(f.window->panel(QStringLiteral("Panel21"))->isVisible());
    }

    void damagedBackupChangesNothing_data()
    {
        QTest::addColumn<int>("damage");
        // damage 0 cuts the backup to half its size; damage 1 overwrites its first 4096 bytes with
        // 'x'.
        QTest::newRow("truncated") << 0;
        QTest::newRow("foreign bytes") << 1;
    }
    void damagedBackupChangesNothing()
    {
        QFETCH(int, damage);
        AppFixture f;
        store::Database& db = f.window->database();
        BackupCommands* b = f.window->backups();
        QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 60000);
        b->backupNow();
        QVERIFY(!store::listBackups(b->backupFolder()).isEmpty());
        const QString copy = store::listBackups(b->backupFolder()).first().path;
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (damage == 0) {
            QVERIFY(file.resize(file.size() / 2));
        } else {
            file.seek(0);
            file.write(QByteArray(4096, 'x'));
        }
        file.close();
        // A row written after the backup, so that any restore would change the live file; its
        // bytes are read in full for an exact comparison.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码) VALUES ('苏B00001')")));
        const QByteArray before = [&] {
            QFile live(db.path());
            live.open(QIODevice::ReadOnly);
            return live.readAll();
        }();
        b->chooser = [](const QStringList&) { return 0; };
        b->restore();
        QVERIFY(f.dialogs.texts().last().startsWith(QStringLiteral("该备份不能使用，数据库没有改变。")));
        QVERIFY(db.isOpen());
        QFile live(db.path());
        QVERIFY(live.open(QIODevice::ReadOnly));
        QCOMPARE(live.readAll(), before);
        // A refused restore keeps no copy aside.
        QCOMPARE(store::listBackups(b->backupFolder()).size(), 1);
    }

    void dailyBackupOncePerDayAndPruned()
    {
        AppFixture f;
        BackupCommands* b = f.window->backups();
        // The start-up copy is made asynchronously, hence the waiting checks.
        QTRY_COMPARE(store::listBackups(b->backupFolder()).size(), 1); // made after start-up
        QTRY_VERIFY(!b->dailyRunning());
        // A second daily backup on the same day does nothing.
        b->dailyBackup();
        QVERIFY(!b->dailyRunning());
        QCOMPARE(store::listBackups(b->backupFolder()).size(), 1);
        f.window->settings().setText(QStringLiteral("backup/keep"), QStringLiteral("2"));
        for (int day = 1; day <= 3; ++day) {
            f.clock.moment = f.clock.moment.addDays(1);
            b->dailyBackup();
            QTRY_VERIFY(!b->dailyRunning());
        }
        const QList<store::BackupFile> files = store::listBackups(b->backupFolder());
        // With backup/keep at 2, three more days leave only the two newest copies, the newest from
        // today.
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.first().made.date(), f.clock.moment.date());
    }

    void dailyCopyRunsBehindTheDesk()
    {
        AppFixture f;
        store::Database& db = f.window->database();
        BackupCommands* b = f.window->backups();
        QTRY_COMPARE(store::listBackups(b->backupFolder()).size(), 1);
        QTRY_VERIFY(!b->dailyRunning());
        // Enough pages that the copy takes many steps.
        for (int i = 0; i < 100; ++i)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES (?, ?)"),
                            {QStringLiteral("苏A%1").arg(10000 + i), photoBytes()}));
        // What a program killed mid-copy left behind.
        const QString leftover = b->backupFolder() + QStringLiteral("/xuesheng-20000101-000000.mdb.part");
        {
            QFile part(leftover);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write(QByteArray(5000, 'x'));
        }
        auto parts = [b] { return QDir(b->backupFolder()).entryList({QStringLiteral("*.part")}, QDir::Files); };

        // The next day's copy: the desk writes on while it is made, and
        // what it writes is in the copy.
        f.clock.moment = f.clock.moment.addDays(1);
        b->dailyBackup();
        QVERIFY(b->dailyRunning());
        // Written while the copy runs; the check below finds it in the copy.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES ('备份时写入')")));
        QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 30000);
        const QList<store::BackupFile> files = store::listBackups(b->backupFolder());
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.first().made.date(), f.clock.moment.date());
        {
            store::Database copy;
            QVERIFY(copy.open(files.first().path, f.install.password(), false));
            QVariant n;
            QVERIFY(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM jishi WHERE 工作随笔 = '备份时写入'"), {}, &n));
            QCOMPARE(n.toInt(), 1);
            QVERIFY(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM cheliangxinxi"), {}, &n));
            QCOMPARE(n.toInt(), 100);
        }
        // The leftover partial file is gone after the next copy.
        QVERIFY(parts().isEmpty());

        // Stopped mid-copy (the program ends): no copy and no partial file.
        f.clock.moment = f.clock.moment.addDays(1);
        b->dailyBackup();
        QVERIFY(b->dailyRunning());
        // Destroying the window stops the running copy; the folder is then taken from the
        // leftover's path because the backup commands went with the window.
        f.window.reset();
        QCOMPARE(store::listBackups(QFileInfo(leftover).absolutePath()).size(), 2);
        QVERIFY(QDir(QFileInfo(leftover).absolutePath()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    }

    // A copy that would not fit in what the budget leaves is never started.
    void copyThatWouldNotFitIsNotStarted()
    {
        AppFixture f;
        BackupCommands* b = f.window->backups();
        QTRY_COMPARE(store::listBackups(b->backupFolder()).size(), 1);
        QTRY_VERIFY(!b->dailyRunning());
        // The whole disk is to stay free: no room for any copy.
        f.window->settings().setText(QStringLiteral("backup/keepFreePercent"), QStringLiteral("100"));
        b->backupNow();
        QVERIFY2(f.dialogs.texts().last().startsWith(QStringLiteral("备份文件夹所在的磁盘空间不够，这次备份没有进行")),
                 qPrintable(f.dialogs.texts().last()));
        f.clock.moment = f.clock.moment.addDays(1);
        b->dailyBackup();
        QVERIFY(!b->dailyRunning());
        QVERIFY(f.dialogs.texts().last().startsWith(QStringLiteral("今天的自动备份没有进行。")));
        // The copy there was stays; nothing partial is left.
        QCOMPARE(store::listBackups(b->backupFolder()).size(), 1);
        QCOMPARE(QDir(b->backupFolder()).entryList(QDir::Files).size(), 1);
    }

    // A budget that holds fewer copies than the schedule keeps the newest
    // and says so once.
    void shortBudgetIsToldOnce()
    {
        AppFixture f;
        store::Database& db = f.window->database();
        BackupCommands* b = f.window->backups();
        QTRY_COMPARE(store::listBackups(b->backupFolder()).size(), 1);
        QTRY_VERIFY(!b->dailyRunning());
        for (int i = 0; i < 6; ++i)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES (?, ?)"),
                            {QStringLiteral("苏A%1").arg(20000 + i), photoBytes()}));
        // Worked: for a 3 MiB file, (6 MiB + 1.5 MiB) / 1 MiB truncates to 7, plus 1 gives 8 MiB,
        // room for two copies but not three and a half.
        const qint64 size = QFileInfo(db.path()).size();
        // Room for two copies of this size.
        f.window->settings().setText(QStringLiteral("backup/maxMegabytes"),
                                     QString::number((2 * size + size / 2) / (1024 * 1024) + 1));
        const qint64 budget = b->budget();
        QVERIFY(budget >= 2 * size && budget < 3 * size + size / 2);
        const int told = int(f.dialogs.texts().size());
        // Four daily copies of this size overrun the budget, which forces pruning.
        for (int day = 1; day <= 4; ++day) {
            f.clock.moment = f.clock.moment.addDays(1);
            b->dailyBackup();
            QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 30000);
        }
        const QList<store::BackupFile> files = store::listBackups(b->backupFolder());
        qint64 total = 0;
        for (const store::BackupFile& c : files)
            total += c.size;
        QVERIFY(total <= budget);
        QVERIFY(files.size() >= 2);
        QCOMPARE(files.first().made.date(), f.clock.moment.date());
        const QStringList said = f.dialogs.texts().mid(told);
        // Exactly one message over the four days, and it is the one about the room left.
        QCOMPARE(said.filter(QStringLiteral("备份可用的磁盘空间只够保留")).size(), 1);
        QCOMPARE(said.size(), 1);
    }

    // "恢复数据库" names what the chosen copy lacks before the operator answers.
    void restoreNamesWhatTheCopyLacks()
    {
        AppFixture f;
        store::Database& db = f.window->database();
        BackupCommands* b = f.window->backups();
        QTRY_VERIFY(!b->dailyRunning());
        b->backupNow();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人姓名) VALUES ('202612160009', '苏E77777', '王五')")));
        // The question is answered no, so nothing is restored and the database stays open.
        f.dialogs.answers << false;
        b->chooser = [](const QStringList&) { return 0; };
        b->restore();
        const QString question = f.dialogs.texts("question").last();
        // The contract added after the backup is named as new, i.e. lost if the copy were
        // restored.
        QVERIFY2(question.contains(QStringLiteral("（新增）租车合同 202612160009 车牌号码 苏E77777 王五")), qPrintable(question));
        QVERIFY(db.isOpen());
    }

    void damagedDatabaseAtStartOffersTheNewestCopy()
    {
        // Without the window started, so the database can be seeded, backed up an hour earlier and
        // damaged before start-up.
        AppFixture f(false);
        store::Database& db = f.install.db();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES (?, ?)"),
                        {QStringLiteral("苏A12345"), photoBytes()}));
        const QString folder = f.install.dataPath() + QStringLiteral("/backup");
        QVERIFY(store::backupDatabase(db, f.install.password(), folder, f.clock.moment.addSecs(-3600)));
        db.close();
        QFile live(f.install.dbFile());
        QVERIFY(live.open(QIODevice::ReadWrite));
        // Cutting 1000 bytes from the end of the live file damages it.
        QVERIFY(live.resize(live.size() - 1000));
        live.close();

        // The start-up question offering the newest copy is answered yes.
        f.dialogs.answers << true;
        QVERIFY(f.window->startUp());
        QCOMPARE(f.dialogs.texts("question").size(), 1);
        QVERIFY(f.dialogs.texts("question").first().startsWith(QStringLiteral("是否用")));
        QCOMPARE(storedPhoto(f.window->database(), QStringLiteral("苏A12345")), photoBytes());
        // The backup plus the damaged file kept aside.
        QCOMPARE(store::listBackups(folder).size(), 2); // the damaged file kept aside
    }

    void printedPagesLandInTheArchive()
    {
        // The archive is a table of the encrypted database: no plain file
        // of the page is left in the installation.
        AppFixture f;
        FakeDialogs dialogs;
        FakePagePrinter printer;
        // The first answer prints; the second declines a second copy.
        dialogs.answers << true << false; // print; no second copy
        printing::printSequence(&dialogs, &printer, QStringLiteral("打印吗？"), QStringLiteral("合同"),
                                [](QPainter& p, double k) { p.drawText(QPointF(20 * k, 20 * k), QStringLiteral("合同")); },
                                QStringLiteral("【租】202612160001_车辆租赁合同书"));
        const QList<printing::ArchivedPage> found = printing::findArchived(QStringLiteral("【租】202612160001"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().name, QStringLiteral("【租】202612160001_车辆租赁合同书"));
        // The stored page is read back as a PDF document.
        QVERIFY(printing::archivedPdf(found.first().id).startsWith("%PDF"));
        QDirIterator files(f.install.path(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!files.hasNext());
        QCOMPARE(printer.printed, 1);

        // An archive that cannot be written is told once; the print goes on.
        store::Database closed;
        printing::openArchive(&closed, f.install.dataPath());
        dialogs.answers << true << false;
        printing::printSequence(&dialogs, &printer, QStringLiteral("打印吗？"), QStringLiteral("合同"),
                                [](QPainter&, double) {}, QStringLiteral("x"));
        QCOMPARE(dialogs.texts().filter(QStringLiteral("本页未能存入合同存档")).size(), 1);
        QCOMPARE(printer.printed, 2);
        // Detaches the archive, so later printing in this process does not use the local database
        // object.
        printing::openArchive(nullptr, {});
    }
};

QTEST_MAIN(BackupTest)
#include "tst_backup.moc"
