// Two desks over one installation race for one vehicle: desk A fills its
// desk, desk B completes a command on the same vehicle first, then A
// confirms. A is refused with a sentence naming what changed, writes
// nothing, and keeps what its operator typed.

#include "deskdrive.h"
#include "oprecord.h"

#include <QtTest>

namespace {

// Every business row that a command writes, as one text.
QString snapshot(store::Database& db)
{
    QStringList out;
    for (const char* sql :
         {"SELECT 车牌号码 || ':' || 状态 || ':' || COALESCE(当前合同编号, '') FROM cheliangxinxi ORDER BY 车牌号码",
          "SELECT 合同编号 || ':' || COALESCE(归还时间, '') FROM zuchejilu ORDER BY 合同编号",
          "SELECT 序号 || ':' || COALESCE(取走时间, '') FROM cunquchejilu ORDER BY 序号",
          "SELECT 租车人编号 FROM zucherenxinxi ORDER BY 租车人编号", "SELECT COUNT(*) FROM caozuojilu"}) {
        store::Rows rows;
        if (store::Status s = db.select(QString::fromUtf8(sql), {}, &rows); !s)
            qFatal("%s", qPrintable(s.error()));
        for (const QVariantList& r : std::as_const(rows.rows))
            out << r.value(0).toString();
        out << QStringLiteral("--");
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestRaces : public QObject {
    Q_OBJECT
private slots:
    void loserRefused_data();
    void loserRefused();
};

void TestRaces::loserRefused_data()
{
    QTest::addColumn<QString>("before"); // what is done first, by desk B
    QTest::addColumn<QString>("a");      // what desk A fills
    QTest::addColumn<QString>("b");      // what desk B completes meanwhile
    QTest::addColumn<QString>("message");

    QTest::newRow("rent against rent") << "" << "rent" << "rent" << "车辆苏CA10000刚被其他柜台租出，本次租车没有保存";
    QTest::newRow("rent against settlement")
        << "" << "rent" << "settle" << "车辆苏CA10000刚被其他柜台办理了车主结算，已不在待租状态，本次租车没有保存";
    QTest::newRow("settlement against rent") << "" << "settle" << "rent" << "车辆苏CA10000刚被其他柜台租出，本次结算没有保存";
    QTest::newRow("settlement against settlement")
        << "" << "settle" << "settle" << "车辆苏CA10000刚被其他柜台办理了车主结算，本次结算没有保存";
    // The return desk looks at the vehicle again when its confirm is
    // clicked, before the question; a return made meanwhile is found there.
    QTest::newRow("return against return") << "rent" << "return" << "return" << "车辆苏CA10000不在租赁状态，不能还车";
    QTest::newRow("recall against recall")
        << "settle" << "recall" << "recall" << "车辆苏CA10000刚被其他柜台重新登记，本次登记没有保存";
}

void TestRaces::loserRefused()
{
    QFETCH(QString, before);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, message);

    TempInstall install(true);
    if (TempInstall::onServer())
        QVERIFY(store::addOperator(install.db(), kTestManager, store::Role::Manager, kTestManagerPassword));
    install.db().close();
    Desk deskA(install.path(), 1);
    Desk deskB(install.path(), 2);
    const QString plate0 = plate(0);
    store::setRecordOperator(QStringLiteral("B"));
    deskB.registerNew(0);
    if (!before.isEmpty()) {
        const QString done = before == "rent" ? deskB.rent(QStringLiteral("乙"), plate0) : deskB.settle(plate0);
        QCOMPARE(done, plate0);
    }

    auto fill = [&](Desk& d, const QString& kind, const QString& tag, bool go) {
        if (kind == "rent")
            return d.rent(tag, plate0, go);
        if (kind == "settle")
            return d.settle(plate0, go);
        if (kind == "return")
            return d.giveBack(plate0, go);
        return d.recall(plate0, go);
    };
    QCOMPARE(fill(deskA, a, QStringLiteral("甲"), false), plate0);
    deskB.dialogs.calls.clear();
    QCOMPARE(fill(deskB, b, QStringLiteral("乙"), true), plate0);
    QVERIFY2(deskB.dialogs.texts().join('|').contains(QStringLiteral("成功")) ||
                 deskB.dialogs.texts().join('|').contains(QStringLiteral("完成")) ||
                 deskB.dialogs.texts().join('|').contains(QStringLiteral("欢迎")),
             qPrintable(deskB.dialogs.texts().join('|')));

    store::Database& db = deskA.window->database();
    const QString stored = snapshot(db);
    store::setRecordOperator(QStringLiteral("A"));
    deskA.dialogs.calls.clear();
    deskA.confirm();
    const QString told = deskA.dialogs.texts().join('|');
    QVERIFY2(told.contains(message), qPrintable(told));
    QCOMPARE(snapshot(db), stored);
    QVariant byA;
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM caozuojilu WHERE 操作员 = 'A'"), {}, &byA));
    QCOMPARE(byA.toInt(), 0);
    if (a == "rent") {
        // The renter's details stay; the vehicle lists show the fleet as it is.
        QCOMPARE(deskA.e("Edit30")->text(), QStringLiteral("甲"));
        QCOMPARE(deskA.w<QComboBox>("ComboBox9")->findText(plate0), -1);
    } else if (a == "return" || a == "settle") {
        // The vehicle taken elsewhere leaves the desk's plate list and choice.
        auto* plates = deskA.w<QComboBox>(a == "return" ? "ComboBox23" : "ComboBox18");
        QCOMPARE(plates->findText(plate0), -1);
        QCOMPARE(plates->currentIndex(), -1);
    }
    store::setRecordOperator({});
}

QTEST_MAIN(TestRaces)
#include "tst_races.moc"
