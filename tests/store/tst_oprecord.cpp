/*
 * Checks the operation record in caozuojilu, whose rows appendRecord adds inside a Transaction and
 * verifyRecord walks, returning through `where` the first break it finds (empty when whole) and
 * through `rows` how many rows it read. Each test makes its own TempInstall, appends rows through
 * appendOne, and then either verifies the chain as written or changes rows by plain SQL and
 * compares the exact message verifyRecord gives. The concurrent-desk and deactivation tests need a
 * server and skip on the file. setSignedIn changes who later appends are written as, so the last
 * test sets it back to empty.
 */
#include "operators.h"
#include "oprecord.h"
#include "query.h"
#include "tempinstall.h"

#include <QTest>

#include <mutex>
#include <thread>

using namespace store;

namespace {

// Appends one row in a transaction of its own, as a command does.
void appendOne(Database& db, const QString& command, const QString& number)
{
    // Nothing is committed unless commit is called. Leaving the scope without it discards the
    // appended row, which rollbackLeavesNoRow relies on. A failing QVERIFY here returns from this
    // helper only, so the calling test still records the failure and goes on.
    Transaction tx(db);
    QVERIFY(tx.begun());
    // Every row gets the same fixed time and a single amount. The column checks in
    // rowsChainAndKeepTheirFields compare against exactly these values.
    QVERIFY(appendRecord(db, {command, {number}, QStringLiteral("苏A0001"),
                              {recordAmount(QStringLiteral("实收租金"), QStringLiteral("300"))},
                              QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0))}));
    QVERIFY(tx.commit());
}

// Gives -1 when the count query itself fails, so a comparison with a real row count fails instead
// of passing by chance.
int rowsOf(Database& db)
{
    QVariant n;
    if (!db.scalar(QStringLiteral("SELECT COUNT(*) FROM caozuojilu"), {}, &n))
        return -1;
    return n.toInt();
}

} // namespace

class TestOpRecord : public QObject {
    Q_OBJECT
private slots:
    void rowsChainAndKeepTheirFields();
    void rollbackLeavesNoRow();
    void tamperingIsFound_data();
    void tamperingIsFound();
    void rewrittenHashIsFoundAtTheNextRow();
    void desksAppendingAtOnceKeepOneChain();
    void deactivatedOperatorWritesNothing();
};

void TestOpRecord::rowsChainAndKeepTheirFields()
{
    TempInstall inst;
    QString where;
    int rows = -1;
    // An empty record counts as whole: no break is reported and zero rows are read.
    QVERIFY(verifyRecord(inst.db(), &where, &rows));
    QVERIFY(where.isEmpty());
    QCOMPARE(rows, 0);

    // The number is the prefix with the loop index added, so i = 3 gives the 【租】…0003 number that
    // is checked on the last row.
    for (int i = 1; i <= 3; ++i)
        appendOne(inst.db(), QStringLiteral("租车"), QStringLiteral("【租】20240305000%1").arg(i));
    QVERIFY(verifyRecord(inst.db(), &where, &rows));
    QVERIFY2(where.isEmpty(), qPrintable(where));
    QCOMPARE(rows, 3);

    Query q(&inst.db());
    q.setSql(QStringLiteral("SELECT * FROM caozuojilu ORDER BY 序号"));
    QVERIFY(q.open());
    // The table's columns must come back in exactly the order recordColumns gives.
    QCOMPARE(q.columnNames(), recordColumns());
    q.last();
    QCOMPARE(q.text(QStringLiteral("序号")), QStringLiteral("3"));
    QCOMPARE(q.text(QStringLiteral("时间")), QStringLiteral("2024-03-05 09:00:00"));
    // No operator is signed in, so the operator column stays empty.
    QCOMPARE(q.text(QStringLiteral("操作员")), QString()); // sign-in off
    QCOMPARE(q.text(QStringLiteral("工作站")), recordDesk());
    QCOMPARE(q.text(QStringLiteral("单号")), QStringLiteral("【租】202403050003"));
    // Amounts are stored as name, full-width colon, value.
    QCOMPARE(q.text(QStringLiteral("金额")), QStringLiteral("实收租金：300"));
    QCOMPARE(q.text(QStringLiteral("本行散列")).size(), 64);
    // Each row carries the hash of the row before it. The third row's previous hash must equal the
    // second row's own hash, and moveTo(1) reaches that row in this ordering.
    const QString third = q.text(QStringLiteral("前一散列"));
    q.moveTo(1);
    QCOMPARE(third, q.text(QStringLiteral("本行散列")));
}

void TestOpRecord::rollbackLeavesNoRow()
{
    TempInstall inst;
    appendOne(inst.db(), QStringLiteral("存车登记"), QStringLiteral("【存】202403050001"));
    {
        // The command's own write fails after its row was appended: the
        // row goes with the rollback.
        Transaction tx(inst.db());
        QVERIFY(tx.begun());
        // A row with only a command name is enough here; the statement after it fails and leaves
        // the transaction without a commit.
        QVERIFY(appendRecord(inst.db(), {QStringLiteral("租车"), {}, {}, {}, {}}));
        QVERIFY(!inst.db().exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)")));
    }
    // Only the row from the first, committed command remains.
    QCOMPARE(rowsOf(inst.db()), 1);
    appendOne(inst.db(), QStringLiteral("还车"), QStringLiteral("【租】202403050001"));
    QString where;
    // A row appended after the rollback still links to the last committed row, so the discarded
    // row left no gap in the chain.
    QVERIFY(verifyRecord(inst.db(), &where));
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

void TestOpRecord::tamperingIsFound_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("found");

    // Each row of data gives the statements run by hand on a chain of four rows and the exact
    // message expected. Deleting row 3 shows up as a break at row 4.
    QTest::newRow("a row deleted") << QStringList{QStringLiteral("DELETE FROM caozuojilu WHERE 序号 = 3")}
                                   << QStringLiteral("操作记录在第4号处断开：第3号记录已被删除。");
    QTest::newRow("the first row deleted") << QStringList{QStringLiteral("DELETE FROM caozuojilu WHERE 序号 = 1")}
                                           << QStringLiteral("操作记录在第2号处断开：第1号记录已被删除。");
    QTest::newRow("an amount altered")
        << QStringList{QStringLiteral("UPDATE caozuojilu SET 金额 = '实收租金：30' WHERE 序号 = 2")}
        << QStringLiteral("操作记录在第2号处断开：第2号记录的内容被改动过。");
    // Row 2 is first moved to the spare number 99 so that the two numbers can be exchanged without
    // a clash.
    QTest::newRow("two rows swapped")
        << QStringList{QStringLiteral("UPDATE caozuojilu SET 序号 = 99 WHERE 序号 = 2"),
                       QStringLiteral("UPDATE caozuojilu SET 序号 = 2 WHERE 序号 = 3"),
                       QStringLiteral("UPDATE caozuojilu SET 序号 = 3 WHERE 序号 = 99")}
        << QStringLiteral("操作记录在第2号处断开：记录的先后次序被调换过（该行原本接在第3号之后）。");
    // Renumbering hides the gap in the numbers, so the break appears as a row that does not link
    // to the one before it.
    QTest::newRow("a row deleted and the rest renumbered")
        << QStringList{QStringLiteral("DELETE FROM caozuojilu WHERE 序号 = 2"),
                       QStringLiteral("UPDATE caozuojilu SET 序号 = 序号 - 1 WHERE 序号 > 2")}
        << QStringLiteral("操作记录在第2号处断开：该行与前一行不相接，前面的记录被删除或改动过。");
    // Found against the last row the desk's previous check saw.
    QTest::newRow("the last row deleted") << QStringList{QStringLiteral("DELETE FROM caozuojilu WHERE 序号 = 4")}
                                          << QStringLiteral("操作记录在第3号之后断开：本终端上次核对时已记录到第4号，第4号记录已被删除。");
    // Deleting from the end leaves a chain that is still whole. Only the last row seen by the
    // earlier check exposes the loss, here rows 3 to 4.
    QTest::newRow("the last two rows deleted")
        << QStringList{QStringLiteral("DELETE FROM caozuojilu WHERE 序号 > 2")}
        << QStringLiteral("操作记录在第2号之后断开：本终端上次核对时已记录到第4号，第3号至第4号记录已被删除。");
}

void TestOpRecord::tamperingIsFound()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, found);
    TempInstall inst;
    for (int i = 1; i <= 4; ++i)
        appendOne(inst.db(), QStringLiteral("租车"), QStringLiteral("【租】20240305000%1").arg(i));
    // A check before: whole, its last row kept.
    QString where;
    QString checked;
    int rows = 0;
    // The fifth argument receives what this check saw last, which begins with the last row's
    // number (4). Passing it to the next check lets that check find rows removed from the tail.
    QVERIFY(verifyRecord(inst.db(), {}, &where, &rows, &checked));
    QVERIFY2(where.isEmpty(), qPrintable(where));
    QVERIFY(checked.startsWith(QStringLiteral("4:")));
    // By hand, as someone with the key could.
    for (const QString& sql : statements)
        QVERIFY(inst.db().exec(sql));
    // tail receives the new check's own last-seen value, which this test does not compare.
    QString tail;
    QVERIFY(verifyRecord(inst.db(), checked, &where, &rows, &tail));
    QCOMPARE(where, found);
}

void TestOpRecord::rewrittenHashIsFoundAtTheNextRow()
{
    // An altered row given a hash that fits its new content still breaks
    // the link of the row after it.
    TempInstall inst;
    for (int i = 1; i <= 3; ++i)
        appendOne(inst.db(), QStringLiteral("租车"), QStringLiteral("【租】20240305000%1").arg(i));
    Query q(&inst.db());
    q.setSql(QStringLiteral("SELECT * FROM caozuojilu WHERE 序号 = 2"));
    QVERIFY(q.open());
    QStringList fields;
    // The first eight columns are the fields that are hashed. The amount is swapped for the
    // altered one so that the new hash fits the changed row.
    for (const QString& c : recordColumns().mid(0, 8))
        fields << (c == QStringLiteral("金额") ? QStringLiteral("实收租金：30") : q.text(c));
    // Row 2 now verifies on its own, but row 3 still holds the old hash of row 2 as its previous
    // hash, so the break is reported at row 3.
    const QString sum = recordHash(q.text(QStringLiteral("前一散列")), fields);
    QVERIFY(inst.db().exec(QStringLiteral("UPDATE caozuojilu SET 金额 = '实收租金：30', 本行散列 = ? WHERE 序号 = 2"), {sum}));
    QString where;
    QVERIFY(verifyRecord(inst.db(), &where));
    QCOMPARE(where, QStringLiteral("操作记录在第3号处断开：该行与前一行不相接，前面的记录被删除或改动过。"));
}


void TestOpRecord::desksAppendingAtOnceKeepOneChain()
{
    TempInstall inst;
    if (inst.server().isEmpty())
        QSKIP("the file has one desk; desks appending at once share a server");
    // Four desks append at once, each in transactions of its own that hold
    // a little after their row: each row must follow the one committed last.
    constexpr int desks = 4, each = 15;
    QStringList failures;
    std::mutex failuresLock;
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d)
        threads.emplace_back([&, d] {
            // Each thread opens a connection of its own to the same server, as a separate desk
            // would.
            Database db;
            Status s = db.openServer(inst.server());
            // A thread stops at its first failure, so at most one error per thread is collected.
            for (int i = 0; s && i < each; ++i) {
                Transaction tx(db);
                s = tx.begun();
                if (s)
                    s = appendRecord(db, {QStringLiteral("租车"), {QStringLiteral("%1-%2").arg(d).arg(i)}, {}, {}, {}});
                if (s)
                    s = db.exec(QStringLiteral("SELECT pg_sleep(0.002)"));
                if (s)
                    s = tx.commit();
            }
            if (!s) {
                // The shared failure list is guarded because the threads append to it at the same
                // time.
                std::lock_guard<std::mutex> hold(failuresLock);
                failures << s.error();
            }
        });
    for (std::thread& t : threads)
        t.join();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QString where;
    int rows = 0;
    QVERIFY(verifyRecord(inst.db(), &where, &rows));
    QVERIFY2(where.isEmpty(), qPrintable(where));
    // Four desks times fifteen appends: all 60 rows must form one unbroken chain.
    QCOMPARE(rows, desks * each);
}

void TestOpRecord::deactivatedOperatorWritesNothing()
{
    TempInstall inst;
    if (inst.server().isEmpty())
        QSKIP("on the file the one desk that deactivates is the one signed in");
    Database& db = inst.db();
    QVERIFY(addOperator(db, QStringLiteral("王经理"), Role::Manager, QStringLiteral("mgr-pass-1")));
    // A second manager is needed so that the first manager may deactivate their own account later
    // on.
    QVERIFY(addOperator(db, QStringLiteral("赵经理"), Role::Manager, QStringLiteral("mgr-pass-2")));
    QVERIFY(addOperator(db, QStringLiteral("李店员"), Role::Clerk, QStringLiteral("clerk-pass")));
    // Another desk deactivates the clerk while the clerk is signed in here:
    // the clerk's next command is refused whole and leaves no row.
    {
        Database other;
        QVERIFY(other.openServer(inst.server()));
        QVERIFY(deactivateOperator(other, QStringLiteral("李店员")));
    }
    // The local sign-in still marks the clerk as active. The refusal must therefore come from the
    // state stored in the database, not from the sign-in.
    setSignedIn({QStringLiteral("李店员"), Role::Clerk, true});
    const int before = rowsOf(db);
    {
        Transaction tx(db);
        QVERIFY(tx.begun());
        const Status s = appendRecord(db, {QStringLiteral("租车"), {QStringLiteral("1")}, {}, {}, {}});
        QVERIFY(!s);
        QVERIFY2(s.error().contains(QStringLiteral("操作员“李店员”已被停用")), qPrintable(s.error()));
    }
    // The refused command left no row behind.
    QCOMPARE(rowsOf(db), before);
    // A manager may stop their own use while another manager remains; the
    // restore of a backup is recorded whoever is signed in.
    setSignedIn({QStringLiteral("王经理"), Role::Manager, true});
    const Status own = deactivateOperator(db, QStringLiteral("王经理"));
    QVERIFY2(own, qPrintable(own.error()));
    appendOne(db, QStringLiteral("恢复数据库"), QStringLiteral("backup.sql"));
    // The self-deactivation and the restore each add one row, even though the signed-in manager is
    // now deactivated.
    QCOMPARE(rowsOf(db), before + 2);
    // Clears the sign-in before the final check.
    setSignedIn({});
    QString where;
    QVERIFY(verifyRecord(db, &where));
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

QTEST_GUILESS_MAIN(TestOpRecord)
#include "tst_oprecord.moc"
