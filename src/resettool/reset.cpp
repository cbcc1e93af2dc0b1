/*
 * Defines the nine groups of delete statements that the reset tool offers, and runs the ticked
 * groups inside one transaction after an integrity check. groups() builds its list once and
 * returns the same instance each time. runReset reads the ticks by position in that list, so the
 * order of entries decides both what each tick means and the order in which the statements run.
 */
#include "reset.h"
#include "oprecord.h"

namespace resettool {

namespace {

QStringList emptying(std::initializer_list<const char*> tables)
{
    QStringList out;
    for (const char* t : tables)
        out << QStringLiteral("delete from ") + QString::fromUtf8(t);
    return out;
}

} // namespace

const QList<Group>& groups()
{
    // Two groups share the table weizhang, and each deletes only the rows with its own 类型 value,
    // so ticking one leaves the other's rows in place.
    static const QList<Group> all = {
        {QStringLiteral("CheckBox1"), QStringLiteral("业务信息"),
         emptying({"cheliangxinxi", "cunquchejilu", "zuchejilu", "zucherenxinxi", "baojing", "datatimeimage"})},
        {QStringLiteral("CheckBox2"), QStringLiteral("地域标志"), emptying({"qc_yb"})},
        {QStringLiteral("CheckBox3"), QStringLiteral("车身主色"), emptying({"qc_zs"})},
        {QStringLiteral("CheckBox4"), QStringLiteral("燃油类型"), emptying({"qc_rylx"})},
        {QStringLiteral("CheckBox5"), QStringLiteral("使用年限"), emptying({"qc_nx"})},
        {QStringLiteral("CheckBox6"), QStringLiteral("车损信息"), {QStringLiteral("delete from weizhang where 类型='1' ")}},
        {QStringLiteral("CheckBox7"), QStringLiteral("汽车类型"), emptying({"qc_lx", "qc_pp", "qc_xh"})},
        {QStringLiteral("CheckBox8"), QStringLiteral("工作记事"), emptying({"jishi"})},
        {QStringLiteral("CheckBox9"), QStringLiteral("违章信息"), {QStringLiteral("delete from weizhang where 类型='0' ")}},
    };
    return all;
}

store::Status runReset(store::Database& db, const QList<bool>& ticked)
{
    // A damaged file is told as such and nothing is deleted: a reset
    // would only make its restore lose more.
    QVariant check;
    const store::Status checked = db.scalar(QStringLiteral("PRAGMA quick_check"), {}, &check);
    // A failed check call and a result other than ok are both refused. The detail is appended only
    // when the call itself failed.
    if (!checked || check.toString() != QLatin1String("ok"))
        return store::Status::failure(
            QStringLiteral("数据库文件已损坏，没有删除任何数据。\n请先在主程序中用“恢复数据库”从备份恢复数据库文件，再进行初始化。%1")
                .arg(checked ? QString() : QStringLiteral("\n详细信息：") + checked.error()));
    store::Transaction tx(db);
    if (!tx.begun())
        return tx.begun();
    const QList<Group>& all = groups();
    QStringList emptied;
    // Stopping at the smaller size ignores extra ticks, and it also ignores groups beyond a
    // shorter ticked list.
    for (int i = 0; i < all.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        emptied << all[i].caption;
        // A failing statement returns before commit, so nothing from this run is committed.
        for (const QString& sql : all[i].statements)
            if (store::Status s = db.exec(sql); !s)
                return s;
    }
    // The reset records itself; the record of operations is no group and is
    // never emptied.
    if (emptied.isEmpty())
        return tx.commit();
    if (store::Status s = store::appendRecord(db, {QStringLiteral("系统初始化"), emptied, {}, {}, {}}); !s)
        return s;
    return tx.commit();
}

} // namespace resettool
