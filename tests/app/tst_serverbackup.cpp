// "备份数据库" and "恢复数据库" on a database server: the server's dumps in
// the backup folder, a restore round trip, and dumps that are refused or fail
// and change nothing.
#include "appfixture.h"
#include "backup.h"
#include "backupcommands.h"
#include "pgbackup.h"

#include <QFile>
#include <QProcess>

namespace {

const QString kDump = QString::fromLatin1(store::pg::dumpExtension);

QByteArray photoBytes()
{
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 100000; ++i)
        b.append(char(i * 31 % 251));
    return b;
}

QStringList plates(store::Database& db)
{
    store::Rows r;
    db.select(QStringLiteral("SELECT 车牌号码 FROM cheliangxinxi ORDER BY 车牌号码"), {}, &r);
    QStringList out;
    for (const QVariantList& row : r.rows)
        out << row.value(0).toString();
    return out;
}

qint64 count(store::Database& db, const QString& sql, const QVariantList& params = {})
{
    QVariant n;
    db.scalar(sql, params, &n);
    return n.toLongLong();
}

} // namespace

class ServerBackupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TempInstall::onServer())
            QSKIP("the server's copies; the file's are tested in tst_backup");
    }

    void backupAndRestoreRoundTrip()
    {
        AppFixture f;
        store::Database& db = f.window->database();
        BackupCommands* b = f.window->backups();
        QVERIFY(b);
        // The day's copy of the start-up is a dump too.
        QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 60000);
        QCOMPARE(store::listBackups(b->backupFolder(), kDump).size(), 1);

        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES (?, ?)"),
                        {QStringLiteral("苏A12345"), photoBytes()}));
        f.clock.moment = f.clock.moment.addSecs(60);
        b->backupNow();
        QVERIFY2(f.dialogs.texts().last().startsWith(QStringLiteral("服务器上的数据库已备份")), qPrintable(f.dialogs.texts().last()));
        // The newest copy of the day replaces the day's earlier one.
        const QList<store::BackupFile> made = store::listBackups(b->backupFolder(), kDump);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().made, f.clock.moment);
        QCOMPARE(QFile::permissions(made.first().path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM caozuojilu WHERE 操作 = '备份数据库'")), 1);

        // Later changes are undone by the restore; the live state is kept aside.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 = '苏A12345'")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码) VALUES ('苏B99999')")));
        f.clock.moment = f.clock.moment.addSecs(60);
        b->chooser = [](const QStringList& items) { return items.size() == 1 ? 0 : -1; };
        b->restore();
        QVERIFY2(f.dialogs.texts(QStringLiteral("question")).last().contains(QStringLiteral("所有工作站")),
                 qPrintable(f.dialogs.texts(QStringLiteral("question")).join(QLatin1Char('|'))));
        QVERIFY2(f.dialogs.texts().last().contains(QStringLiteral("已恢复为")), qPrintable(f.dialogs.texts().last()));
        QVERIFY(db.isOpen());
        QCOMPARE(plates(db), QStringList{QStringLiteral("苏A12345")});
        store::Query q(&db);
        q.setSql(QStringLiteral("SELECT 车辆照片 FROM cheliangxinxi WHERE 车牌号码 = '苏A12345'"), {});
        q.open();
        QCOMPARE(q.blob(QStringLiteral("车辆照片")), photoBytes());
        // The restored database records its restore; new rows get new ids.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM caozuojilu WHERE 操作 = '恢复数据库'")), 1);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码) VALUES ('苏C00001')")));
        // The state before the restore is kept as a dump of its own.
        QCOMPARE(store::listBackups(b->backupFolder(), kDump).size(), 2);
        f.openBusiness(0);
        QVERIFY(f.window->panel(QStringLiteral("Panel21"))->isVisible());
    }

    void refusedOrFailedRestoreChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::newRow("cut short") << "cut" << QString();
        QTest::newRow("not a dump") << "garbage" << QStringLiteral("该备份不能使用");
        // A dump of the whole database holds the server's function too: no
        // SQL outside our tables is run from a copy.
        QTest::newRow("more than our tables") << "whole" << QStringLiteral("不属于本程序");
    }
    void refusedOrFailedRestoreChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        AppFixture f;
        store::Database& db = f.window->database();
        BackupCommands* b = f.window->backups();
        QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 60000);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES (?, ?)"),
                        {QStringLiteral("苏A00001"), photoBytes()}));
        const QList<store::BackupFile> files = store::listBackups(b->backupFolder(), kDump);
        QCOMPARE(files.size(), 1);
        const QString copy = files.first().path;
        if (damage == QLatin1String("whole")) {
            QFile::remove(copy);
            QString bin;
            QVERIFY(store::pg::clientTools(0, &bin));
            QProcess p;
            p.start(bin + QStringLiteral("/pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), copy, QStringLiteral("-d"), f.install.server()});
            QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        } else {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == QLatin1String("cut")) {
                QVERIFY(file.resize(file.size() * 2 / 3));
            } else {
                file.write(QByteArray(4096, 'x'));
            }
        }
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码) VALUES ('苏B00001')")));
        const QStringList before = plates(db);
        b->chooser = [](const QStringList&) { return 0; };
        b->restore();
        const QString told = f.dialogs.texts().last();
        // A copy cut short may pass its list and fail while its rows are
        // read: the one transaction is rolled back either way.
        QVERIFY2(told.startsWith(QStringLiteral("该备份不能使用，数据库没有改变。"))
                     || told.startsWith(QStringLiteral("数据库恢复失败，数据库没有改变。")),
                 qPrintable(told));
        QVERIFY2(told.contains(said), qPrintable(told));
        QVERIFY(db.isOpen());
        QCOMPARE(plates(db), before);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM caozuojilu WHERE 操作 = '恢复数据库'")), 0);
    }
};

QTEST_MAIN(ServerBackupTest)
#include "tst_serverbackup.moc"
