/*
 * Holds the rental database's table list and builds it: creating tables, indexes, the archive
 * table and seed rows, and reordering older files so photo columns come last. tables() is the
 * single source that storedColumns(), createTable() and the layout checks all read, so a column
 * added there reaches creation, the checks and rebuilds alike. storePhotosLast() reads each
 * table's file layout with columnsInFile(), then rebuilds the mismatched ones inside one
 * transaction. createTables() needs an empty database and ends by calling createIndexes(), which
 * is also safe to run on an existing one.
 */
#include "schema.h"

#include "photostore.h"
#include "query.h"

#include <QSet>

namespace store::schema {

namespace {

// The name lists below are separated by single spaces, so each gap yields exactly one column name.
QStringList split(const char* names) { return QString::fromUtf8(names).split(QLatin1Char(' ')); }

} // namespace

const QList<Table>& tables()
{
    // Built once on the first call and then shared by reference; the order of entries is the order
    // createTables() creates them in.
    static const QList<Table> all = {
        {QStringLiteral("cheliangxinxi"),
         split("车牌号码 车牌号_前 车牌号_后 行驶证号 行驶证_随车 发动机号 汽车类型 汽车品牌 汽车型号 车身主色 "
               "燃油类型 使用年限 保单证号 保单证_随车 运营证号 运营证_随车 车辆照片 车辆照片2 车辆照片3 "
               "车辆照片4 车辆照片5 车辆照片6 车辆备注 租借备注 说明1 说明2 车主照片 车主姓名 车主性别 "
               "车主身份证号 车主驾驶证号 车主家庭电话_区号 车主家庭电话_电话 车主家庭电话 车主手机 "
               "授权_时租 时租价 时_ItemIndex 时_km 时_km_ItemIndex 授权_日租 日租价 日_ItemIndex 日_km "
               "日_km_ItemIndex 授权_超程 超程价 超程_ItemIndex 授权_超时 超时价 超时_ItemIndex 存车 存车价 "
               "存车_ItemIndex 结算方式 提取比例 提取_ItemIndex 状态 当前租车人编号 当前合同编号 "
               "最后登记时码表数字 最终码表数字 初始登记时间 最后登记时间 最后取走时间")},
        {QStringLiteral("zucherenxinxi"),
         split("租车人编号 姓名 性别 身份证号 驾驶证号 现居地点 联系电话_区号 联系电话_电话 联系电话 本人手机 "
               "租车人照片 初次登记日期 最后登记日期")},
        {QStringLiteral("zuchejilu"),
         split("合同编号 车牌号码 租车人编号 租车人姓名 开走时间 应回时间 开始码表数 行驶证_随车 运营证_随车 "
               "保单证_随车 码表指数_提醒 燃油类型_提醒 计费单位 租用时间 单位计费 规定里程 超程单价 超时单价 "
               "预收租金 规则_时 规则_分 行驶证_交回 运营证_交回 保单证_交回 超限里程 超程计费 超限时间 超时计费 "
               "优惠金额 违章扣款 车损扣款 应收租金 实收租金 应补租金 应退押金 结束码表数 归还时间 说明事项 结算时间")},
        {QStringLiteral("cunquchejilu"),
         split("序号 车牌号码 送车时间 起点码表数 取走时间 终点码表数 租赁里程 租赁金额 提取比例 结算费用 备注1 备注2")},
        {QStringLiteral("baojing"), split("设定报警时间 设定报警提示 标志")},
        {QStringLiteral("weizhang"), split("类型 违章名称 金额")},
        {QStringLiteral("jishi"), split("工作随笔 重要记事")},
        {QStringLiteral("datatimeimage"), split("编号 内容 类型")},
        {QStringLiteral("qc_yb"), split("车牌域标")},
        {QStringLiteral("qc_lx"), split("类型")},
        {QStringLiteral("qc_pp"), split("所属类型 品牌")},
        {QStringLiteral("qc_xh"), split("所属品牌 型号")},
        {QStringLiteral("qc_zs"), split("车身主色")},
        {QStringLiteral("qc_rylx"), split("燃油类型")},
        {QStringLiteral("qc_nx"), split("汽车年限")},
    };
    return all;
}

bool isPhotoColumn(const QString& table, const QString& column)
{
    // In datatimeimage only 内容 is a blob; its other columns are text whatever their names.
    if (table == QLatin1String("datatimeimage"))
        return column == QStringLiteral("内容");
    // Elsewhere any column whose name contains 照片 is a blob, e.g. 车辆照片2 or 车主照片.
    return column.contains(QStringLiteral("照片"));
}

QStringList storedColumns(const Table& table)
{
    QStringList text, photos;
    for (const QString& c : table.columns)
        (isPhotoColumn(table.name, c) ? photos : text) << c;
    // Keeps each group's own order; for datatimeimage (编号 内容 类型) this gives 编号 类型 内容.
    return text + photos;
}

int tableCount() { return int(tables().size()); }

QString tableNameList()
{
    QStringList quoted;
    for (const Table& t : tables())
        quoted << QLatin1Char('\'') + t.name + QLatin1Char('\'');
    // Gives 'cheliangxinxi','zucherenxinxi',… with no spaces, ready to sit inside IN (…).
    return quoted.join(QLatin1Char(','));
}

namespace {

// name is separate from t.name so rebuild() can create the new layout under a temporary name while
// taking the columns and types from t.
Status createTable(Database& db, const Table& t, const QString& name)
{
    QStringList defs;
    for (const QString& c : storedColumns(t))
        defs << QStringLiteral("\"%1\" %2").arg(c, isPhotoColumn(t.name, c) ? QStringLiteral("BLOB") : QStringLiteral("TEXT"));
    return db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", "))));
}

// The columns of a table in the order the file stores them.
Status columnsInFile(Database& db, const QString& table, QStringList* out)
{
    out->clear();
    Query q(&db);
    q.setSql(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (Status s = q.open(); !s)
        return s;
    for (q.first(); !q.eof(); q.next())
        *out << q.text(QStringLiteral("name"));
    return {};
}

// The index definitions of a table, to be made again after a rebuild.
Status indexesOf(Database& db, const QString& table, QStringList* out)
{
    Query q(&db);
    // SQLite's automatic indexes have no sql text, so only indexes made by a statement are
    // collected and replayed.
    q.setSql(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
             {table});
    Status s = q.open();
    *out = s ? q.firstColumn() : QStringList();
    return s;
}

Status rebuild(Database& db, const Table& t)
{
    QStringList indexes;
    if (Status s = indexesOf(db, t.name, &indexes); !s)
        return s;
    // The rebuilt table is filled under this name and takes the real name only after the old table
    // is dropped.
    const QString building = t.name + QStringLiteral("__photoslast");
    if (Status s = createTable(db, t, building); !s)
        return s;
    QStringList quoted;
    for (const QString& c : storedColumns(t))
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    const QString cols = quoted.join(QStringLiteral(", "));
    const QString next = QStringLiteral("SELECT min(_rowid_) FROM %1").arg(t.name);
    // Copying _rowid_ explicitly keeps every row id, so references to row ids stay valid after the
    // rebuild.
    const QString move = QStringLiteral("INSERT INTO %1 (_rowid_, %2) SELECT _rowid_, %2 FROM %3 WHERE _rowid_ = ?")
                             .arg(building, cols, t.name);
    const QString drop = QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?").arg(t.name);
    // One row at a time (a row with its photos is up to a few MB): the
    // pages it leaves are taken by the next one.
    for (;;) {
        QVariant last;
        if (Status s = db.scalar(next, {}, &last); !s)
            return s;
        // min() over an empty table gives NULL, which ends the loop once every row has been moved.
        if (last.isNull())
            break;
        // The insert comes before the delete, so a row is never absent from both tables; a failure
        // returns before the commit.
        if (Status s = db.exec(move, {last}); !s)
            return s;
        if (Status s = db.exec(drop, {last}); !s)
            return s;
    }
    // Dropping the old table also drops its indexes, which is why they were read first and are
    // made again below.
    if (Status s = db.exec(QStringLiteral("DROP TABLE %1").arg(t.name)); !s)
        return s;
    if (Status s = db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(building, t.name)); !s)
        return s;
    for (const QString& sql : indexes)
        if (Status s = db.exec(sql); !s)
            return s;
    return {};
}

} // namespace

Status storePhotosLast(Database& db, QStringList* rebuilt)
{
    QList<const Table*> pending;
    for (const Table& t : tables()) {
        QStringList inFile;
        if (Status s = columnsInFile(db, t.name, &inFile); !s)
            return s;
        // Only an older layout of our own columns is rebuilt; anything else
        // is left as it is.
        const QStringList wanted = storedColumns(t);
        // Only the order may differ: for example, a file layout of A 照片 B against the wanted A B
        // 照片 is rebuilt. A missing or extra column, or a table that is absent (empty list), is
        // skipped.
        if (inFile != wanted && QSet<QString>(inFile.begin(), inFile.end()) == QSet<QString>(wanted.begin(), wanted.end()))
            pending << &t;
    }
    if (pending.isEmpty())
        return {};
    // All rebuilds share one transaction and return before the commit at the first failure.
    Transaction tx(db);
    if (Status s = tx.begun(); !s)
        return s;
    for (const Table* t : pending)
        if (Status s = rebuild(db, *t); !s)
            return s;
    if (Status s = tx.commit(); !s)
        return s;
    // Names are reported only after a successful commit.
    if (rebuilt)
        for (const Table* t : pending)
            *rebuilt << t->name;
    return {};
}

bool hasCurrentLayout(Database& db)
{
    for (const Table& t : tables()) {
        QStringList inFile;
        // A table that cannot be read, is missing, or stores its columns in a different order
        // makes the answer false.
        if (!columnsInFile(db, t.name, &inFile) || inFile != storedColumns(t))
            return false;
    }
    return true;
}

Status createTables(Database& db)
{
    // The business tables come first, then the photo store's tables; the indexes come last because
    // they need the tables to exist.
    for (const Table& t : tables())
        if (Status s = createTable(db, t, t.name); !s)
            return s;
    if (Status s = photostore::createTables(db); !s)
        return s;
    return createIndexes(db);
}

Status createIndexes(Database& db)
{
    // Lookups the desks make by key or state, and the orders the combined
    // queries list rentals in; they keep searches, counts and lists fast on
    // years of business.
    static const char* const indexes[] = {
        "CREATE INDEX IF NOT EXISTS ix_cheliang_plate ON cheliangxinxi(车牌号码)",
        "CREATE INDEX IF NOT EXISTS ix_cheliang_state ON cheliangxinxi(状态)",
        "CREATE INDEX IF NOT EXISTS ix_renter_number ON zucherenxinxi(租车人编号)",
        "CREATE INDEX IF NOT EXISTS ix_renter_card ON zucherenxinxi(身份证号)",
        "CREATE INDEX IF NOT EXISTS ix_rental_number ON zuchejilu(合同编号)",
        "CREATE INDEX IF NOT EXISTS ix_rental_plate ON zuchejilu(车牌号码, 开走时间)",
        "CREATE INDEX IF NOT EXISTS ix_rental_return ON zuchejilu(归还时间)",
        "CREATE INDEX IF NOT EXISTS ix_rental_renter ON zuchejilu(租车人编号)",
        // The settlement's sum of a plate's rent over a period reads this
        // index alone, not every rental row of the plate.
        "CREATE INDEX IF NOT EXISTS ix_rental_settled ON zuchejilu(车牌号码, 结算时间, 实收租金)",
        "CREATE INDEX IF NOT EXISTS ix_consign_number ON cunquchejilu(序号)",
        "CREATE INDEX IF NOT EXISTS ix_consign_plate ON cunquchejilu(车牌号码, 序号)",
        "CREATE INDEX IF NOT EXISTS ix_alarm_time ON baojing(设定报警时间)",
        "CREATE INDEX IF NOT EXISTS ix_snapshot_number ON datatimeimage(编号)",
        "CREATE INDEX IF NOT EXISTS ix_snapshot_kind ON datatimeimage(类型, 编号)",
    };
    // IF NOT EXISTS in each statement keeps indexes a database already has, so only the missing
    // ones are created.
    Transaction tx(db);
    if (Status s = tx.begun(); !s)
        return s;
    for (const char* sql : indexes)
        if (Status s = db.exec(QString::fromUtf8(sql)); !s)
            return s;
    return tx.commit();
}

Status createArchiveTable(Database& db)
{
    Status s = db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS hetongcundang "
                                      "(名称 TEXT NOT NULL, 打印时间 TEXT NOT NULL, 页面 BLOB NOT NULL)"));
    // The index is only attempted when the table statement succeeded; there is no transaction
    // here.
    if (s)
        s = db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_archive_name ON hetongcundang(名称, 打印时间)"));
    return s;
}

Status seed(Database& db)
{
    // Inserts one row per value into a single column and stops at the first failed insert.
    auto fill = [&db](const char* table, const char* column, const QStringList& values) -> Status {
        const QString sql = QStringLiteral("INSERT INTO %1 (\"%2\") VALUES (?)")
                                .arg(QString::fromUtf8(table), QString::fromUtf8(column));
        for (const QString& v : values)
            if (Status s = db.exec(sql, {v}); !s)
                return s;
        return {};
    };

    QStringList bands;
    // Produces fifteen bands, from 0-1年 up to 14-15年.
    for (int y = 0; y < 15; ++y)
        bands << QStringLiteral("%1-%2年").arg(y).arg(y + 1);

    // Each later fill runs only while s is still successful, so the first failure skips the rest.
    Status s = fill("qc_yb", "车牌域标",
                    split("苏CA 苏CB 苏CD 苏CE 苏CG 苏CH 苏CK 苏CL 苏CN 苏CP 苏CR 苏CS 苏CU 苏CV 苏CZ"));
    if (s) s = fill("qc_zs", "车身主色", split("黑色 白色 红色 黄色 蓝色 绿色 银灰 银白"));
    if (s) s = fill("qc_rylx", "燃油类型", split("97#汽油 93#汽油 90#汽油 -10#柴油 0#柴油"));
    if (s) s = fill("qc_nx", "汽车年限", bands);
    if (s) s = fill("qc_lx", "类型", split("轿车 越野车 商务车 面包车"));
    if (!s)
        return s;

    struct Brand { const char* type; const char* brand; const char* models; };
    static const Brand brands[] = {
        {"轿车", "大众", "桑塔纳 捷达 帕萨特"},
        {"轿车", "丰田", "卡罗拉 凯美瑞"},
        {"轿车", "本田", "雅阁 思域"},
        {"越野车", "三菱", "帕杰罗"},
        {"越野车", "吉普", "切诺基"},
        {"商务车", "别克", "GL8"},
        {"面包车", "五菱", "五菱之光"},
    };
    // Each brand gets one qc_pp row, then one qc_xh row per model listed in its string, keyed by
    // the brand name.
    for (const Brand& b : brands) {
        s = db.exec(QStringLiteral("INSERT INTO qc_pp (所属类型, 品牌) VALUES (?, ?)"),
                    {QString::fromUtf8(b.type), QString::fromUtf8(b.brand)});
        // The check on s inside the loop skips the remaining models after a failed insert, and the
        // test after the loop returns that failure.
        for (const QString& m : split(b.models))
            if (s)
                s = db.exec(QStringLiteral("INSERT INTO qc_xh (所属品牌, 型号) VALUES (?, ?)"),
                            {QString::fromUtf8(b.brand), m});
        if (!s)
            return s;
    }

    struct Item { const char* kind; const char* name; const char* amount; };
    static const Item items[] = {
        {"0", "闯红灯", "200"},         {"0", "超速行驶", "200"},
        {"0", "违章停车", "100"},       {"0", "不按导向车道行驶", "100"},
        {"1", "前保险杠刮擦", "300"},   {"1", "后视镜损坏", "200"},
        {"1", "车门凹陷", "500"},       {"1", "挡风玻璃破裂", "800"},
    };
    // Kind and amount are inserted as text, matching the TEXT type that createTable() gives every
    // non-photo column.
    for (const Item& i : items)
        if (s = db.exec(QStringLiteral("INSERT INTO weizhang (类型, 违章名称, 金额) VALUES (?, ?, ?)"),
                        {QString::fromUtf8(i.kind), QString::fromUtf8(i.name), QString::fromUtf8(i.amount)});
            !s)
            return s;
    return {};
}

} // namespace store::schema
