// The files of the backup copies: which copies a schedule keeps, the space
// they may take, owner-only partial files, the leftovers of failed copies,
// and copies taken while another connection writes.
#include "backup.h"
#include "damage.h"
#include "tempinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace store;

namespace {

// Copies made on the given dates ("yyyy-MM-dd", 100 bytes each), newest first.
QList<BackupFile> copiesOn(const QStringList& dates)
{
    QList<BackupFile> files;
    for (const QString& d : dates) {
        BackupFile f;
        f.made = QDateTime(QDate::fromString(d, Qt::ISODate), QTime(9, 0));
        f.path = backupName(f.made);
        f.size = 100;
        files << f;
    }
    std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) { return a.made > b.made; });
    return files;
}

QStringList datesOf(const QList<BackupFile>& files)
{
    QStringList out;
    for (const BackupFile& f : files)
        out << f.made.date().toString(Qt::ISODate);
    return out;
}

// Every day from first to last (inclusive), as dates.
QStringList everyDay(const QString& first, const QString& last)
{
    QStringList out;
    for (QDate d = QDate::fromString(first, Qt::ISODate); d <= QDate::fromString(last, Qt::ISODate); d = d.addDays(1))
        out << d.toString(Qt::ISODate);
    return out;
}

} // namespace

class TestBackupFiles : public QObject {
    Q_OBJECT
private slots:
    void scheduleKeepsDaysWeeksMonths_data()
    {
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("shortOfBudget");
        // 2024-03-31 is a Sunday.
        QTest::newRow("fewer than the schedule: all stay")
            << QStringList{"2024-03-29", "2024-03-30", "2024-03-31"} << qint64(-1)
            << QStringList{"2024-03-31", "2024-03-30", "2024-03-29"} << false;
        QTest::newRow("a copy every day for half a year")
            << everyDay("2023-10-01", "2024-03-31") << qint64(-1)
            << QStringList{// the last 7 days
                           "2024-03-31", "2024-03-30", "2024-03-29", "2024-03-28", "2024-03-27", "2024-03-26", "2024-03-25",
                           // the Sundays of the 3 weeks before
                           "2024-03-24", "2024-03-17", "2024-03-10",
                           // the last days of the 5 months before
                           "2024-02-29", "2024-01-31", "2023-12-31", "2023-11-30", "2023-10-31"}
            << false;
        QTest::newRow("two copies on one day: the later stays")
            << QStringList{"2024-03-31", "2024-03-31", "2024-03-30"} << qint64(-1)
            << QStringList{"2024-03-31", "2024-03-30"} << false;
        QTest::newRow("gaps: days with copies count, not calendar days")
            << QStringList{"2024-01-02", "2024-02-10", "2024-02-11", "2024-03-31"} << qint64(-1)
            << QStringList{"2024-03-31", "2024-02-11", "2024-02-10", "2024-01-02"} << false;
        QTest::newRow("budget for three: the oldest go")
            << everyDay("2024-03-20", "2024-03-31") << qint64(300)
            << QStringList{"2024-03-31", "2024-03-30", "2024-03-29"} << true;
        QTest::newRow("budget below one copy: the newest stays")
            << everyDay("2024-03-29", "2024-03-31") << qint64(50) << QStringList{"2024-03-31"} << true;
        QTest::newRow("budget for all the schedule keeps")
            << everyDay("2024-03-20", "2024-03-31") << qint64(1000)
            << QStringList{"2024-03-31", "2024-03-30", "2024-03-29", "2024-03-28", "2024-03-27", "2024-03-26",
                           "2024-03-25", "2024-03-24"}
            << false;
    }
    void scheduleKeepsDaysWeeksMonths()
    {
        QFETCH(QStringList, copies);
        QFETCH(qint64, budget);
        QFETCH(QStringList, kept);
        QFETCH(bool, shortOfBudget);
        const QList<BackupFile> files = copiesOn(copies);
        const KeepPlan plan = planCopies(files, Schedule{}, budget);
        QCOMPARE(datesOf(plan.keep), kept);
        QCOMPARE(plan.keep.size() + plan.drop.size(), files.size());
        QCOMPARE(plan.budgetShort, shortOfBudget);
    }

    // A copy is owner-only while it is written, whatever the umask; the
    // leftovers of a killed or failed copy go with the next copy.
    void partialFilesOwnerOnlyAndCleared()
    {
        TempInstall inst;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backup"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList leftovers = {QStringLiteral("xuesheng-20240101-000000.mdb.part"),
                                       QStringLiteral("xuesheng-20240101-000000.mdb.part-journal"),
                                       QStringLiteral("xuesheng-20240102-000000.mdb.part-wal"),
                                       QStringLiteral("xuesheng-20240102-000000.mdb.part-shm")};
        for (const QString& name : leftovers) {
            QFile f(QDir(folder).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left by a killed copy");
        }
        const mode_t old = ::umask(022);
        // The mode of the partial file, seen while the copy is under way.
        std::atomic<bool> stop{false};
        QString seenMode;
        const QDateTime moment(QDate(2024, 3, 5), QTime(10, 0));
        const QString part = QDir(folder).filePath(backupName(moment) + QStringLiteral(".part"));
        // Enough pages for several steps of a background copy.
        for (int i = 0; i < 30; ++i)
            QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(60000, QChar(0x8BB0))}));
        std::thread watcher([&] {
            for (int i = 0; i < 20000 && seenMode.isEmpty(); ++i) {
                struct stat st {};
                if (::stat(QFile::encodeName(part).constData(), &st) == 0)
                    seenMode = QString::number(st.st_mode & 0777, 8);
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        QString made;
        const Status s = backupDatabase(inst.db(), inst.password(), folder, moment, &made, &stop);
        watcher.join();
        ::umask(old);
        QVERIFY2(s, qPrintable(s.error()));
        QCOMPARE(seenMode, QStringLiteral("600"));
        QCOMPARE(QString::number(QFileInfo(made).permissions() & 0x7777, 16), QStringLiteral("6600"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{backupName(moment)});
    }

    // A copy is the live file's bytes as they are: a copy of a database
    // nobody writes is the same file, in the background as at the desk's
    // command.
    void idleCopyIsTheSameFile_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("in the background") << true;
        QTest::newRow("at the desk's command") << false;
    }
    void idleCopyIsTheSameFile()
    {
        QFETCH(bool, background);
        TempInstall inst;
        // Several megabytes: the copy takes more than one read.
        for (int i = 0; i < 40; ++i)
            QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(60000, QChar(0x8BB0 + i))}));
        QTemporaryDir dir;
        std::atomic<bool> stop{false};
        QString made;
        const Status s = backupDatabase(inst.db(), inst.password(), dir.path(), QDateTime(QDate(2024, 3, 5), QTime(10, 0)),
                                        &made, background ? &stop : nullptr);
        QVERIFY2(s, qPrintable(s.error()));
        QFile live(inst.dbFile()), copy(made);
        QVERIFY(live.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QVERIFY(live.size() > 5 * 1024 * 1024);
        QVERIFY(live.readAll() == copy.readAll());
    }

    // Copies made while another connection commits without a pause are each
    // one committed state: they open with the key, pass the integrity check
    // and their counters add up to the total written in the same
    // transaction.
    void copyWhileAnotherConnectionCommits()
    {
        TempInstall inst;
        Database& db = inst.db();
        constexpr int kRows = 40;
        constexpr int kPad = 300000; // spreads the rows over several megabytes
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE counters (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, pad BLOB)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO counters (id, n) VALUES (0, 0)")));
        for (int i = 1; i <= kRows; ++i)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO counters (id, n, pad) VALUES (?, 0, randomblob(%1))").arg(kPad),
                            {QString::number(i)}));

        // The writer: two counters and their photos-sized pads change, and
        // the total with them, in one transaction after another.
        std::atomic<bool> done{false};
        std::atomic<int> commits{0};
        std::atomic<bool> failed{false};
        std::thread writer([&] {
            sqlite3* c = nullptr;
            const QByteArray file = QFile::encodeName(inst.dbFile()), key = inst.password().toUtf8();
            bool ok = sqlite3_open_v2(file.constData(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                      && sqlite3_key(c, key.constData(), int(key.size())) == SQLITE_OK
                      && sqlite3_exec(c, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_busy_timeout(c, 60000);
            for (int i = 0; ok && !done; ++i) {
                const QByteArray sql = QStringLiteral("BEGIN IMMEDIATE;"
                                                      "UPDATE counters SET n = n + 1, pad = randomblob(%1) WHERE id IN (%2, %3);"
                                                      "UPDATE counters SET n = (SELECT sum(n) FROM counters WHERE id > 0) WHERE id = 0;"
                                                      "COMMIT;")
                                           .arg(kPad)
                                           .arg(i % kRows + 1)
                                           .arg((i * 7 + kRows / 2) % kRows + 1)
                                           .toUtf8();
                ok = sqlite3_exec(c, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
                commits += ok ? 1 : 0;
            }
            failed = !ok;
            sqlite3_close_v2(c);
        });
        while (commits == 0 && !failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        QTemporaryDir dir;
        QStringList copies;
        std::atomic<bool> stop{false};
        for (int i = 0; i < 3; ++i) {
            const int before = commits;
            QString made;
            const Status s = backupDatabase(db, inst.password(), dir.path(),
                                            QDateTime(QDate(2024, 3, 5), QTime(10, i)), &made, &stop);
            QVERIFY2(s, qPrintable(s.error()));
            QVERIFY(commits > before);
            copies << made;
        }
        done = true;
        writer.join();
        QVERIFY(!failed);

        for (const QString& made : copies) {
            QVERIFY(verifyDatabase(made, inst.password()));
            Database copy;
            QVERIFY(copy.open(made, inst.password(), false));
            QVariant total, sum, pads;
            QVERIFY(copy.scalar(QStringLiteral("SELECT n FROM counters WHERE id = 0"), {}, &total));
            QVERIFY(copy.scalar(QStringLiteral("SELECT sum(n) FROM counters WHERE id > 0"), {}, &sum));
            QVERIFY(copy.scalar(QStringLiteral("SELECT count(*) FROM counters WHERE id > 0 AND length(pad) = %1").arg(kPad), {}, &pads));
            QVERIFY(total.toInt() > 0);
            QCOMPARE(total.toInt(), sum.toInt());
            QCOMPARE(pads.toInt(), kRows);
        }
    }

    // A copy that cannot be finished (the disk is full) leaves nothing.
    void failedCopyLeavesNothing()
    {
        TempInstall inst;
        QTemporaryDir dir;
        for (int i = 0; i < 20; ++i)
            QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(60000, QChar(0x8BB0))}));
        // Writes past 256 KB fail as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 256 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Status s = backupDatabase(inst.db(), inst.password(), dir.path(), QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        ::setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!s);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList());
    }

    // A page of the rentals is damaged after the copy was made: what was
    // written since is read from the pages that still open and named.
    void damagedFileNamesWhatTheCopyLacks()
    {
        TempInstall inst;
        Database& db = inst.db();
        auto rent = [&db](int i, const QString& plate) {
            return db.exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人姓名, 说明事项) VALUES (?, ?, '张三', ?)"),
                           {QStringLiteral("20240102%1").arg(i, 4, 10, QLatin1Char('0')), plate, QString(700, QChar(0x8BF4))});
        };
        for (int i = 1; i <= 200; ++i)
            QVERIFY(rent(i, QStringLiteral("苏A%1").arg(10000 + i)));
        QTemporaryDir dir;
        const QDateTime made(QDate(2024, 1, 2), QTime(18, 0));
        QString copy;
        QVERIFY(backupDatabase(db, inst.password(), dir.path(), made, &copy));
        // Since the copy: two new rentals, a changed one, a new renter.
        QVERIFY(rent(201, QStringLiteral("苏B00201")));
        QVERIFY(rent(202, QStringLiteral("苏B00202")));
        QVERIFY(db.exec(QStringLiteral("UPDATE zuchejilu SET 实收租金='300' WHERE 合同编号='202401020001'")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO zucherenxinxi (租车人编号, 姓名) VALUES ('202401030001', '李四')")));
        db.close();
        QFile f(inst.dbFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((f.size() / 4096) / 2 * 4096 + 200));
        f.write(QByteArray(64, 'x'));
        f.close();

        const WrittenSince since = writtenSince(inst.dbFile(), copy, inst.password());
        QStringList named;
        for (const WrittenRecord& r : since.records)
            named << QStringLiteral("%1 %2 %3 %4").arg(r.kind, r.number, r.plate, r.changed ? QStringLiteral("changed") : QStringLiteral("new"));
        QCOMPARE(named, (QStringList{QStringLiteral("租车合同 202401020001 苏A10001 changed"),
                                     QStringLiteral("租车合同 202401020201 苏B00201 new"),
                                     QStringLiteral("租车合同 202401020202 苏B00202 new"),
                                     QStringLiteral("租车人 202401030001  new")}));
        QVERIFY(!since.unreadable.isEmpty());
        for (const QString& u : since.unreadable)
            QVERIFY2(u.startsWith(QStringLiteral("租车合同")), qPrintable(since.unreadable.join(QLatin1Char('|'))));

        const QString text = writtenSinceText(since, made);
        QVERIFY(text.startsWith(QStringLiteral("2024-01-02 18:00:00 的备份以后写入的记录")));
        QVERIFY(text.contains(QStringLiteral("（新增）租车合同 202401020202 车牌号码 苏B00202 张三")));
        QVERIFY(text.contains(QStringLiteral("（新增）租车人 202401030001 李四")));

        // A long list goes whole into an owner-only file the text names.
        const QString list = dir.filePath(QStringLiteral("records.txt"));
        QVERIFY(writtenSinceText(since, made, list, 2).contains(list));
        QCOMPARE(QFileInfo(list).permissions() & 0x0077, QFileDevice::Permissions());
        QFile l(list);
        QVERIFY(l.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(l.readAll()).count(QLatin1Char(0x0A)), 5); // the heading and four records
    }

    // The space the copies may take: none when the disk must stay wholly
    // free, at most the set maximum otherwise.
    void budgetFollowsTheSettings()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(backupName(QDateTime(QDate(2024, 3, 5), QTime(10, 0)))));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QCOMPARE(backupBudget(dir.path(), 100, 0), qint64(0));
        QCOMPARE(backupBudget(dir.path(), 0, 10000), qint64(10000));
        QVERIFY(backupBudget(dir.path(), 0, 0) >= 4096);
    }
};

QTEST_GUILESS_MAIN(TestBackupFiles)
#include "tst_backupfiles.moc"
