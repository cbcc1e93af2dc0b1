/*
 * Builds the fixed statements of the combined query panel as ResultQuery values for ResultModel to
 * run. standingQuery() picks a branch by code and fills in the tables with their aliases, the
 * aliases whose rowids identify a row, the conditions with bound parameters, an order that ends in
 * a rowid tie-break, and the shown columns. Small helpers turn aliases and names into quoted
 * column expressions, mark photo columns and give them length expressions, and add correlated
 * subqueries for the operator of a command. The remaining functions map panel choices to codes,
 * tell which codes read the record of operations, create that record's table and index, and name
 * the renter and plate columns of each code.
 */
#include "standingqueries.h"
#include "conventions.h"
#include "oprecord.h"
#include "photostore.h"
#include "schema.h"

namespace queries {

namespace {

// The table behind each alias of the statements below.
QString tableOf(const QString& alias)
{
    // Any alias other than v, r and z, including c, maps to the consignment table.
    if (alias == QLatin1String("v"))
        return QStringLiteral("cheliangxinxi");
    if (alias == QLatin1String("r"))
        return QStringLiteral("zucherenxinxi");
    if (alias == QLatin1String("z"))
        return QStringLiteral("zuchejilu");
    return QStringLiteral("cunquchejilu");
}

ResultColumn column(const QString& alias, const QString& name, bool photo)
{
    // The expression quotes the name after the alias, e.g. v."车牌号码", and the title is the bare
    // name.
    ResultColumn c{alias + QStringLiteral(".\"") + name + QLatin1Char('"'), name, photo, {}};
    // A photo's length tells whether it is there, without reading it.
    if (photo)
        c.lengthExpr = store::photostore::lengthSql(tableOf(alias), alias + QStringLiteral("._rowid_"), name, c.expr);
    return c;
}

ResultColumn col(const QString& alias, const QString& name)
{
    // A name is taken as a photo when it contains 照片; allColumns asks the schema instead.
    return column(alias, name, name.contains(QStringLiteral("照片")));
}

QList<ResultColumn> cols(const QString& alias, const char* names)
{
    QList<ResultColumn> out;
    // Names are split on single spaces, so adjacent string literals must keep a space where they
    // join or two names would merge into one.
    for (const QString& n : QString::fromUtf8(names).split(QLatin1Char(' ')))
        out << col(alias, n);
    return out;
}

// Every column of a table, in the table's order.
QList<ResultColumn> allColumns(const QString& alias, const QString& table)
{
    QList<ResultColumn> out;
    // An unknown table name gives no columns.
    for (const store::schema::Table& t : store::schema::tables())
        if (t.name == table)
            for (const QString& n : t.columns)
                out << column(alias, n, store::schema::isPhotoColumn(table, n));
    return out;
}

QString q(const QString& alias, const char* name)
{
    // Unlike column(), this takes the name as a UTF-8 C string and returns only the expression.
    return alias + QStringLiteral(".\"") + QString::fromUtf8(name) + QLatin1Char('"');
}

// Who did a command to a record: the operator of the newest row of the
// record of operations with that command and number. A rental's row holds
// the contract and the renter number ("合同编号，租车人编号"), so it is
// found by the contract as a prefix (a range, which the index serves).
ResultColumn operatorColumn(const QString& title, const QString& command, const QString& number, bool prefix)
{
    // number is SQL text such as z."合同编号", not a value, so the subquery is correlated with the
    // outer row. With prefix, the bounds take every 单号 that starts with the number followed by
    // '，', because '－' is the code point right after '，'; otherwise the match is exact.
    const QString match = prefix ? QStringLiteral("jl.\"单号\" >= (%1 || '，') AND jl.\"单号\" < (%1 || '－')").arg(number)
                                 : QStringLiteral("jl.\"单号\" = %1").arg(number);
    // Sorting by 序号 descending with LIMIT 1 takes the newest matching operation; when none
    // matches, the subquery gives NULL.
    return {QStringLiteral("(SELECT jl.\"操作员\" FROM caozuojilu jl WHERE jl.\"操作\" = '%1' AND %2 "
                           "ORDER BY jl.\"序号\" DESC LIMIT 1)")
                .arg(command, match),
            title, false, {}};
}

// These are the aliases used by the statements below, and tableOf maps each back to its table.
const QString V = QStringLiteral("v");
const QString R = QStringLiteral("r");
const QString Z = QStringLiteral("z");
const QString C = QStringLiteral("c");

} // namespace

QString queryCode(int group, int item)
{
    static const QStringList codes[] = {
        {QStringLiteral("T10_1_1"), QStringLiteral("T10_1_2"), QStringLiteral("T10_1_3")},
        {QStringLiteral("T10_2_1"), QStringLiteral("T10_2_2"), QStringLiteral("T10_2_3")},
        {QStringLiteral("T10_3_1"), QStringLiteral("T10_3_2"), QStringLiteral("T10_3_3")},
        {QStringLiteral("T10_4_1"), QStringLiteral("T10_4_2"), QStringLiteral("T10_4_3")},
    };
    // Groups outside 0..3 give an empty code.
    if (group < 0 || group > 3)
        return {};
    // queryCode(1, 2) gives T10_2_3, and an item out of range gives an empty string through
    // value().
    return codes[group].value(item);
}

QString periodCode(int businessItem)
{
    // Only business items 0 to 2 have a period code; any other gives an empty string.
    if (businessItem == 0)
        return QStringLiteral("T10_4_1_1");
    if (businessItem == 1)
        return QStringLiteral("T10_4_2_1");
    if (businessItem == 2)
        return QStringLiteral("T10_4_3_1");
    return {};
}

ResultQuery standingQuery(const QString& code, const QString& period, const QDateTime& now)
{
    const QString vehicles = QStringLiteral("cheliangxinxi ") + V;
    const QString consignments = QStringLiteral("cunquchejilu ") + C;
    const QString rentals = QStringLiteral("zuchejilu ") + Z;
    const QString renters = QStringLiteral("zucherenxinxi ") + R;
    // Ties keep the order in which the rows were written.
    auto order = [](const QString& alias, const QStringList& names) {
        // order(V, {车牌号码}) gives v."车牌号码", v._rowid_.
        QStringList out;
        for (const QString& n : names)
            out << alias + QStringLiteral(".\"") + n + QLatin1Char('"');
        out << alias + QStringLiteral("._rowid_");
        return out.join(QStringLiteral(", "));
    };

    ResultQuery r;
    r.code = code;
    // Each branch sets from, keys and columns; where, params and the filter stay empty unless a
    // branch sets them.
    if (code == QLatin1String("T10_1_1")) {
        r.from = vehicles;
        r.keys = {V};
        r.where = q(V, "状态") + QStringLiteral(" = ?");
        // The state is a bound parameter, not text in the statement.
        r.params = {store::stateWaiting()};
        r.orderBy = order(V, {QStringLiteral("车牌号码")});
        r.columns = cols(V, "车牌号码 车主姓名 车主手机 车主家庭电话 车辆照片 车主照片");
    } else if (code == QLatin1String("T10_1_2")) {
        r.from = vehicles + QStringLiteral(" JOIN ") + renters + QStringLiteral(" ON ") + q(V, "当前租车人编号")
                 + QStringLiteral(" = ") + q(R, "租车人编号");
        // With two keys, each row is the pair of a vehicle's rowid and its renter's rowid.
        r.keys = {V, R};
        r.where = q(V, "状态") + QStringLiteral(" = ?");
        r.params = {store::stateRunning()};
        r.orderBy = order(V, {QStringLiteral("车牌号码")});
        r.columns = cols(V, "车牌号码 当前租车人编号") + cols(R, "姓名 本人手机 联系电话")
                    + cols(V, "车主姓名 车主手机 车主家庭电话 车辆照片 车主照片");
    } else if (code == QLatin1String("T10_1_3")) {
        r.from = rentals + QStringLiteral(" JOIN ") + renters + QStringLiteral(" ON ") + q(Z, "租车人编号")
                 + QStringLiteral(" = ") + q(R, "租车人编号");
        r.keys = {Z, R};
        // Rentals without a return time are the open ones; the filter below keeps only the overdue
        // ones.
        r.where = q(Z, "归还时间") + QStringLiteral(" IS NULL");
        r.orderBy = order(Z, {QStringLiteral("车牌号码")});
        r.columns = cols(Z, "车牌号码 租车人姓名") + cols(R, "本人手机 联系电话")
                    + cols(Z, "应回时间 开走时间 归还时间 租车人编号 合同编号");
        // The due time is compared as a moment, not as text; a due time
        // that is no date-time is never overdue.
        r.filterExpr = q(Z, "应回时间");
        // Read as on the wall clock, like the time the desk wrote: no time
        // zone is consulted for each row.
        r.filter = [today = now.date(), time = now.time()](const QString& due) {
            QDate date;
            QTime at;
            // A due time strictly before now counts: with now at 10:00 on some day, a due time of
            // 09:59 that day is overdue and one of 10:00 is not.
            return store::parseWallClock(due, &date, &at) && (date < today || (date == today && at < time));
        };
    } else if (code == QLatin1String("T10_2_1")) {
        r.from = vehicles;
        r.keys = {V};
        r.orderBy = order(V, {QStringLiteral("车牌号码")});
        r.columns = cols(V, "车牌号码 车主姓名 行驶证号 汽车类型 汽车品牌 汽车型号 车身主色 燃油类型 使用年限 保单证号 "
                            "车辆照片 车主照片");
    } else if (code == QLatin1String("T10_2_2") || code == QLatin1String("T10_2_3")) {
        r.from = consignments;
        r.keys = {C};
        // Both codes list every consignment column, and only the first sort column differs.
        r.orderBy = order(C, {code == QLatin1String("T10_2_2") ? QStringLiteral("车牌号码") : QStringLiteral("序号")});
        r.columns = allColumns(C, QStringLiteral("cunquchejilu"));
    } else if (code == QLatin1String("T10_3_1")) {
        r.from = renters;
        r.keys = {R};
        r.orderBy = order(R, {QStringLiteral("租车人编号")});
        r.columns = cols(R, "租车人编号 姓名 性别 身份证号 驾驶证号 现居地点 联系电话 本人手机 租车人照片 初次登记日期 "
                            "最后登记日期");
    } else if (code == QLatin1String("T10_3_2")) {
        r.from = rentals;
        r.keys = {Z};
        r.orderBy = order(Z, {QStringLiteral("租车人编号")});
        r.columns = cols(Z, "租车人编号 租车人姓名 车牌号码 开走时间 归还时间 行驶证_随车 行驶证_交回 运营证_随车 "
                            "运营证_交回 保单证_随车 保单证_交回 合同编号");
    } else if (code == QLatin1String("T10_3_3")) {
        r.from = rentals;
        r.keys = {Z};
        r.orderBy = order(Z, {QStringLiteral("车牌号码"), QStringLiteral("开走时间")});
        r.columns = cols(Z, "车牌号码 租车人姓名 开走时间 归还时间 合同编号 租车人编号 行驶证_随车 行驶证_交回 "
                            "运营证_随车 运营证_交回 保单证_随车 保单证_交回");
    } else if (code == QLatin1String("T10_4_1") || code == QLatin1String("T10_4_1_1")) {
        r.from = rentals;
        r.keys = {Z};
        // The period code keeps contracts whose number contains the period anywhere and sorts by
        // plate; the plain code sorts by contract.
        const bool byPeriod = code == QLatin1String("T10_4_1_1");
        if (byPeriod) {
            r.where = q(Z, "合同编号") + QStringLiteral(" LIKE ?");
            r.params = {QLatin1Char('%') + period + QLatin1Char('%')};
        }
        r.orderBy = order(Z, {byPeriod ? QStringLiteral("车牌号码") : QStringLiteral("合同编号")});
        // The renting operator is found by contract prefix, because a rental's row holds both the
        // contract and the renter number; the returning operator's row is matched exactly.
        r.columns = allColumns(Z, QStringLiteral("zuchejilu"))
                    << operatorColumn(QStringLiteral("经办人"), QStringLiteral("租车"), q(Z, "合同编号"), true)
                    << operatorColumn(QStringLiteral("还车经办人"), QStringLiteral("还车"), q(Z, "合同编号"), false);
    } else if (code == QLatin1String("T10_4_2") || code == QLatin1String("T10_4_2_1")) {
        r.from = consignments;
        r.keys = {C};
        // In SQL a NULL 取走时间 also fails <> '', so only consignments with a non-empty time are
        // listed.
        r.where = q(C, "取走时间") + QStringLiteral(" <> ''");
        if (code == QLatin1String("T10_4_2_1")) {
            // The period narrows the rows by a substring of 序号 and adds the statement's only
            // parameter.
            r.where += QStringLiteral(" AND ") + q(C, "序号") + QStringLiteral(" LIKE ?");
            r.params = {QLatin1Char('%') + period + QLatin1Char('%')};
        }
        r.orderBy = order(C, {QStringLiteral("车牌号码")});
        r.columns = allColumns(C, QStringLiteral("cunquchejilu"))
                    << operatorColumn(QStringLiteral("结算经办人"), QStringLiteral("车主结算"), q(C, "序号"), false);
    } else if (code == QLatin1String("T10_4_3") || code == QLatin1String("T10_4_3_1")) {
        // The record of operations, oldest first; a period compares its
        // moments ("yyyy-MM-dd hh:mm:ss") with the month or day chosen.
        const QString O = QStringLiteral("o");
        r.from = store::recordTable() + QLatin1Char(' ') + O;
        r.keys = {O};
        if (code == QLatin1String("T10_4_3_1")) {
            // A period 123456 becomes 1234-56 and 12345678 becomes 1234-56-78; the LIKE then
            // matches moments that start with it.
            QString start = period.left(4) + QLatin1Char('-') + period.mid(4, 2);
            if (period.size() == 8)
                start += QLatin1Char('-') + period.mid(6, 2);
            r.where = q(O, "时间") + QStringLiteral(" LIKE ?");
            r.params = {start + QLatin1Char('%')};
        }
        // The record is ordered by 序号 alone, with no rowid tie-break.
        r.orderBy = q(O, "序号");
        // q takes a C string, so each name goes to UTF-8 and back.
        for (const QString& n : store::recordColumns())
            r.columns << ResultColumn{q(O, n.toUtf8().constData()), n, false, {}};
        // Moment, operator, desk, command, numbers, plate and amounts are
        // read whole; the two hashes show their first digits.
        const QHash<QString, QString> samples = {
            {QStringLiteral("序号"), QStringLiteral("0000000")},
            {QStringLiteral("时间"), QStringLiteral("2000-00-00 00:00:00")},
            {QStringLiteral("操作员"), QStringLiteral("欧阳晓经理")},
            {QStringLiteral("工作站"), QStringLiteral("front-desk-0000")},
            {QStringLiteral("操作"), QStringLiteral("删除抓拍图片（车主）")},
            {QStringLiteral("单号"), QStringLiteral("【租】200000000000，R00000000")},
            {QStringLiteral("车牌号码"), QStringLiteral("苏CA123456")},
            {QStringLiteral("金额"), QStringLiteral("实收租金：00000.00；应补租金：0000.00；应退押金：00000.00；违章扣款：0000.00；车损扣款：0000.00")},
            {QStringLiteral("前一散列"), QStringLiteral("0000000000")},
            {QStringLiteral("本行散列"), QStringLiteral("0000000000")}};
        // There is one sample per record column, in column order, and a column missing from the
        // table gets an empty sample.
        for (const QString& n : store::recordColumns())
            r.widthSamples << samples.value(n);
    } else {
        // An unknown code leaves a query whose code is empty, which is what callers can test for.
        r.code.clear();
    }
    return r;
}

bool readsRecord(const QString& code)
{
    // This covers every T10_4_ code, the two period codes included.
    return code.startsWith(QLatin1String("T10_4_"));
}

store::Status prepareRecord(store::Database& db)
{
    // The table must exist before its index.
    if (store::Status s = store::createRecordTable(db); !s)
        return s;
    // The server's database has the index from its creation.
    if (db.onServer())
        return {};
    // The index on (操作, 单号) serves the operator subqueries, which test 操作 for equality and then 单号
    // for equality or a range.
    return db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_record_number ON caozuojilu(\"操作\", \"单号\")"));
}

QString renterColumnOf(const QString& code)
{
    // T10_1_2 names 当前租车人编号, the column its vehicles join renters on.
    if (code == QLatin1String("T10_1_2"))
        return QStringLiteral("当前租车人编号");
    static const QStringList withRenter = {QStringLiteral("T10_1_3"), QStringLiteral("T10_3_1"),
                                           QStringLiteral("T10_3_2"), QStringLiteral("T10_3_3"),
                                           QStringLiteral("T10_4_1"), QStringLiteral("T10_4_1_1")};
    // Codes not in the list, such as T10_1_1 and T10_2_1, give an empty string.
    return withRenter.contains(code) ? QStringLiteral("租车人编号") : QString();
}

QString plateColumnOf(const QString& code)
{
    static const QStringList withPlate = {
        QStringLiteral("T10_1_1"), QStringLiteral("T10_1_2"), QStringLiteral("T10_1_3"), QStringLiteral("T10_2_1"),
        QStringLiteral("T10_2_2"), QStringLiteral("T10_2_3"), QStringLiteral("T10_3_2"), QStringLiteral("T10_3_3"),
        QStringLiteral("T10_4_1"), QStringLiteral("T10_4_2"), QStringLiteral("T10_4_1_1"), QStringLiteral("T10_4_2_1"),
        QStringLiteral("T10_4_3"), QStringLiteral("T10_4_3_1")};
    // Codes not in the list, like T10_3_1, whose columns have no 车牌号码, give an empty string.
    return withPlate.contains(code) ? QStringLiteral("车牌号码") : QString();
}

} // namespace queries
