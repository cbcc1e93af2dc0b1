// Fills an installation's database with realistic business at a given
// scale, for measuring the desks on years of data.
// Usage: gendata <installation folder> [--scale F] [--old-layout] [vehicles] [renters] [rentals]
//                [photos per vehicle]
// Defaults: 10000 vehicles with 7 camera photos (5 MP, about 1.5 MB each),
// 20000 renters, 100000 rentals; --scale multiplies the vehicles and the
// renters, the rows that carry photos (0.01: about 1 GB).
// Photos are stored as the program stores them: in the photo table beside
// their rows, each with its preview. With --old-layout they go into the rows
// themselves, without previews, as earlier versions wrote them: a database
// on which the install step's photo move and preview build can be measured.
#include "conventions.h"
#include "database.h"
#include "photostore.h"
#include "schema.h"
#include "settings.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>

namespace {

// A prepared insert of the given columns, bound row by row.
class Inserter {
public:
    // Builds INSERT INTO table ("c1","c2",...) VALUES (?,?,...), with each column name quoted as
    // an identifier and one placeholder per column. It prepares this once, and every row() reuses
    // the same statement. For columns {a, b} on t it gives INSERT INTO t ("a","b") VALUES (?,?).
    Inserter(store::Database& db, const QString& table, const QStringList& columns) : db_(db)
    {
        QStringList cols, marks;
        for (const QString& c : columns) {
            cols << QLatin1Char('"') + c + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                   .toUtf8();
        sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st_, nullptr);
    }
    // Frees the statement prepared in the constructor, which this Inserter owns.
    ~Inserter() { sqlite3_finalize(st_); }
    // Binds values by position from 1, so they must come in the order and number of the
    // constructor's columns. It steps once, then resets so the next call can bind again. Returns
    // true only on SQLITE_DONE; every caller here ignores the result, so a failed row is printed
    // and generation goes on.
    bool row(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            store::bindValue(st_, i + 1, values[i]);
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE)
            std::fprintf(stderr, "gendata: %s\n", sqlite3_errmsg(db_.handle()));
        return rc == SQLITE_DONE;
    }
    // The row id of the row inserted last.
    qint64 lastRowId() const { return sqlite3_last_insert_rowid(db_.handle()); }

private:
    // Borrowed: the Database must outlive this Inserter, which reads its handle for error messages
    // and row ids.
    store::Database& db_;
    // Owned, and finalized by the destructor.
    sqlite3_stmt* st_ = nullptr;
};

// A picture of shapes; with grain, at camera size, it encodes to the
// 1.5 MB of a real 5 MP camera photo.
QByteArray photo(int seed, int width, int height, bool grain)
{
    // Every random choice below comes from r, seeded by seed, so one seed always draws the same
    // picture.
    QImage img(width, height, QImage::Format_RGB32);
    QRandomGenerator r{quint32(seed)};
    img.fill(QColor(r.bounded(256), r.bounded(256), r.bounded(256)));
    QPainter p(&img);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor(r.bounded(256), r.bounded(256), r.bounded(256)));
        // Each ellipse is at least width/32 by height/24 and grows by up to a fifth of the width
        // and a quarter of the height. At 2592 by 1944 that is 81 to 598 pixels wide and 81 to 566
        // high.
        p.drawEllipse(r.bounded(width), r.bounded(height), width / 32 + r.bounded(width / 5),
                      height / 24 + r.bounded(height / 4));
    }
    p.end();
    // Grain shifts all three channels of each pixel by the same d in -9..9 (bounded(19) gives
    // 0..18), clamped to 0..255. Without this noise the flat shapes would compress to a small
    // file.
    if (grain) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int d = int(r.bounded(19u)) - 9;
                const QRgb c = line[x];
                line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
            }
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Quality 90 for the grained camera photos, 60 for the small plain portraits.
    img.save(&buf, "JPG", grain ? 90 : 60);
    return bytes;
}

QString moment(const QDateTime& t) { return store::dateTimeText(t); }

} // namespace

int main(int argc, char** argv)
{
    // Set before the application is made, so the tool runs with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    double scale = 1;
    // The option and its value are removed so the rest stay positional: folder, vehicles, renters,
    // rentals, photos. A value that is not a number reads as 0 and ends in the usage message
    // below.
    if (const qsizetype at = args.indexOf(QStringLiteral("--scale")); at >= 0 && at + 1 < args.size()) {
        scale = args[at + 1].toDouble();
        args.remove(at, 2);
    }
    const bool oldLayout = args.removeAll(QStringLiteral("--old-layout")) > 0;
    if (args.isEmpty() || scale <= 0) {
        std::fprintf(stderr, "usage: gendata <installation folder> [--scale F] [--old-layout] [vehicles] [renters] "
                             "[rentals] [photos]\n");
        return 2;
    }
    const QString data = QDir(args[0]).filePath(QStringLiteral("data"));
    // Reads the positional count at index at (or the default) times factor, and never gives less
    // than 1. With --scale 0.01, 10000 vehicles become 100; a non-numeric count reads as 0 and
    // becomes 1.
    auto count = [&](int at, int fallback, double factor) {
        const int n = args.size() > at ? args[at].toInt() : fallback;
        return qMax(1, int(n * factor));
    };
    const int vehicles = count(1, 10000, scale);
    const int renters = count(2, 20000, scale);
    // Rentals are not scaled; only vehicles and renters, the rows that carry photos, are.
    const int rentals = count(3, 100000, 1);
    // Clamped to 0..7, default 7: up to six vehicle photos plus the owner's.
    const int photos = qBound(0, args.size() > 4 ? args[4].toInt() : 7, 7);

    store::Database db;
    store::Settings settings(store::Settings::fileIn(data));
    if (store::Status s = db.open(QDir(data).filePath(QStringLiteral("xuesheng.mdb")), settings.databasePassword()); !s) {
        std::fprintf(stderr, "gendata: %s\n", qPrintable(s.error()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    // Vehicles and owners carry camera photos; renters a small portrait.
    QList<QByteArray> pictures, portraits, picturePreviews, portraitPreviews;
    // Sixteen photos and portraits are drawn and encoded once, then reused by index modulo 16, so
    // drawing costs 16 rounds and not one per row. In the old layout the preview lists stay empty;
    // value() then yields an empty array, which storePhoto returns before using.
    for (int i = 0; i < 16; ++i) {
        pictures << photo(i, 2592, 1944, true);
        portraits << photo(100 + i, 640, 480, false);
        if (!oldLayout) {
            picturePreviews << store::photostore::makePreview(pictures.last());
            portraitPreviews << store::photostore::makePreview(portraits.last());
        }
    }
    // A photo of a row: into the photo table with its preview, or (older
    // layout) already in the row.
    bool written = true;
    auto storePhoto = [&](qint64 rowId, const QString& table, const QString& column, const QByteArray& bytes,
                          const QByteArray& preview) {
        // After the first failed write no more are tried, and main returns 1 at the check before
        // the commit.
        if (oldLayout || !written)
            return;
        if (store::Status s = store::photostore::writePhoto(db, table, rowId, column, bytes, &preview); !s) {
            std::fprintf(stderr, "gendata: %s\n", qPrintable(s.error()));
            written = false;
        }
    };
    // The value of a photo column in the row itself.
    auto inRow = [&](bool has, const QByteArray& bytes) { return oldLayout && has ? QVariant(bytes) : QVariant(); };

    // Fixed seed, so names, sexes, consignment counts and rental picks repeat from run to run.
    // Only the due times of open rentals follow the clock.
    QRandomGenerator r(20081201);
    const QStringList regions = {"苏CA", "苏CB", "苏CD", "苏CE", "苏CG"};
    const QStringList types = {"轿车", "越野车", "商务车", "面包车"};
    const QStringList brands = {"大众", "三菱", "别克", "五菱"};
    const QStringList models = {"桑塔纳", "帕杰罗", "GL8", "五菱之光"};
    const QStringList colours = {"黑色", "白色", "红色", "银灰"};
    const QStringList surnames = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const QStringList given = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰"};
    const QDateTime origin(QDate(2021, 1, 1), QTime(8, 0));

    // Every row below goes in under this one transaction, which is committed only after all tables
    // are filled.
    store::Transaction tx(db);
    // Renters.
    Inserter renter(db, QStringLiteral("zucherenxinxi"),
                    {"租车人编号", "姓名", "性别", "身份证号", "驾驶证号", "现居地点", "联系电话_区号",
                     "联系电话_电话", "联系电话", "本人手机", "租车人照片", "初次登记日期", "最后登记日期"});
    QStringList renterNumbers, renterNames;
    for (int i = 0; i < renters; ++i) {
        // First registrations spread evenly over 1400 days from origin: with 20000 renters, renter
        // 10000 starts 700 days in. The product is taken in 64 bits because 19999 * 86400 * 1400
        // overflows an int.
        const QDateTime first = origin.addSecs(qint64(i) * 86400LL * 1400 / qMax(1, renters));
        const QString number = store::recordNumber(store::RecordKind::Renter, i, first.date());
        const QString name = surnames[r.bounded(surnames.size())] + given[r.bounded(given.size())];
        // 3208 followed by 10000000000000 + i in 14 digits, so renter 5 gets 320810000000000005
        // (18 characters). The same number fills both the ID card and the licence column.
        const QString card = QStringLiteral("3208%1").arg(10000000000000LL + i, 14, 10, QLatin1Char('0'));
        renter.row({number, name, r.bounded(2) ? "男" : "女", card, card, QStringLiteral("淮安市清河区%1号").arg(i % 300),
                    "0517", QString::number(80000000 + i), QStringLiteral("0517-%1").arg(80000000 + i),
                    QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                    inRow(photos > 0, portraits[i % 16]), moment(first), moment(first.addDays(30))});
        // The photo is tied to the renter's row id, read straight after its insert and before
        // storePhoto adds rows of its own.
        if (photos > 0)
            storePhoto(renter.lastRowId(), QStringLiteral("zucherenxinxi"), QStringLiteral("租车人照片"), portraits[i % 16],
                       portraitPreviews.value(i % 16));
        // Kept in insert order, so a rental can take a renter's number and name with one index.
        renterNumbers << number;
        renterNames << name;
    }

    // Vehicles and their consignments; a few are handed back, some are out.
    Inserter vehicle(db, QStringLiteral("cheliangxinxi"),
                     {"车牌号码", "车牌号_前", "车牌号_后", "行驶证号", "行驶证_随车", "发动机号", "汽车类型", "汽车品牌",
                      "汽车型号", "车身主色", "燃油类型", "使用年限", "保单证号", "保单证_随车", "运营证号", "运营证_随车",
                      "车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6", "车主照片", "车主姓名",
                      "车主性别", "车主身份证号", "车主驾驶证号", "车主家庭电话_区号", "车主家庭电话_电话", "车主家庭电话",
                      "车主手机", "授权_时租", "时租价", "时_ItemIndex", "时_km", "时_km_ItemIndex", "授权_日租", "日租价",
                      "日_ItemIndex", "日_km", "日_km_ItemIndex", "授权_超程", "超程价", "超程_ItemIndex", "授权_超时",
                      "超时价", "超时_ItemIndex", "存车", "存车价", "存车_ItemIndex", "结算方式", "提取比例",
                      "提取_ItemIndex", "状态", "当前租车人编号", "当前合同编号", "最后登记时码表数字", "最终码表数字",
                      "初始登记时间", "最后登记时间", "最后取走时间"});
    Inserter consignment(db, QStringLiteral("cunquchejilu"),
                         {"序号", "车牌号码", "送车时间", "起点码表数", "取走时间", "终点码表数", "租赁里程", "租赁金额",
                          "提取比例", "结算费用"});
    QStringList plates;
    int consignments = 0;
    for (int i = 0; i < vehicles; ++i) {
        // Regions cycle through five prefixes, and the tail is 10000 + i in at least five digits,
        // so every plate is distinct. For example, vehicle 3 gets 苏CE10003.
        const QString region = regions[i % regions.size()];
        const QString tail = QStringLiteral("%1").arg(10000 + i, 5, 10, QLatin1Char('0'));
        const QString plate = region + tail;
        plates << plate;
        // Registrations spread over 1200 days, in the same way as the renters'.
        const QDateTime registered = origin.addSecs(qint64(i) * 86400LL * 1200 / qMax(1, vehicles));
        // One to three consignments, each 120 days after the last. All but the last close 100 days
        // after delivery with fixed figures; the last has no pick-up time and so stands open.
        const int periods = 1 + r.bounded(3);
        for (int c = 0; c < periods; ++c) {
            const QDateTime from = registered.addDays(c * 120);
            const bool closed = c < periods - 1;
            // consignments numbers every consignment across all vehicles in one sequence, and ends
            // as their count in the summary.
            consignment.row({store::recordNumber(store::RecordKind::Consignment, consignments++, from.date()), plate,
                             moment(from), QString::number(20000 + c * 3000), closed ? QVariant(moment(from.addDays(100))) : QVariant(),
                             closed ? QVariant(QString::number(23000 + c * 3000)) : QVariant(), closed ? "3000" : QVariant(),
                             closed ? "4500" : QVariant(), closed ? "20" : QVariant(), closed ? "3600" : QVariant()});
        }
        QVariantList v = {plate, region, tail, plate, "是", QStringLiteral("E%1").arg(i), types[i % 4], brands[i % 4],
                          models[i % 4], colours[i % 4], "93#汽油", "2-3年", QStringLiteral("P%1").arg(i), "是",
                          QStringLiteral("Y%1").arg(i), "否"};
        // The six vehicle photo columns: in the old layout, picture (i + k) % 16 for each k below
        // photos; null otherwise.
        for (int k = 0; k < 6; ++k)
            v << inRow(k < photos, pictures[(i + k) % 16]);
        // Owner photo, picture (i + 7) % 16, only when photos is above 1.
        v << inRow(photos > 1, pictures[(i + 7) % 16]);
        const QString owner = surnames[i % 10] + given[i % 12];
        // The remaining values follow the column list in order. The vehicle starts as WAITTING
        // with no current renter or contract; the open rentals below change that.
        v << owner << "男" << QStringLiteral("320811197001%1").arg(i % 1000000, 6, 10, QLatin1Char('0'))
          << QStringLiteral("D%1").arg(i) << "0517" << "83000000" << "0517-83000000"
          << QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')) << "是" << "30" << "5" << "20" << "3" << "是"
          << "300" << "25" << "300" << "10" << "是" << "0.5" << "1" << "是" << "20" << "2" << "否" << "0" << "0" << "2"
          << "20" << "4" << "WAITTING" << "" << "" << "20000" << "26000" << moment(registered)
          << moment(registered.addDays((periods - 1) * 120)) << QVariant();
        vehicle.row(v);
        // Taken before the photos are written: their inserts move the last row id.
        const qint64 vehicleRow = vehicle.lastRowId();
        // In the order of the photo columns, so columns[k] gets the same picture that the old
        // layout puts in the row.
        static const QStringList columns = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};
        for (int k = 0; k < qMin(6, photos); ++k)
            storePhoto(vehicleRow, QStringLiteral("cheliangxinxi"), columns[k], pictures[(i + k) % 16],
                       picturePreviews.value((i + k) % 16));
        if (photos > 1)
            storePhoto(vehicleRow, QStringLiteral("cheliangxinxi"), QStringLiteral("车主照片"), pictures[(i + 7) % 16],
                       picturePreviews.value((i + 7) % 16));
    }

    // Rentals: all returned but the last few hundred, which are out with alarms.
    Inserter rental(db, QStringLiteral("zuchejilu"),
                    {"合同编号", "车牌号码", "租车人编号", "租车人姓名", "开走时间", "应回时间", "开始码表数",
                     "行驶证_随车", "运营证_随车", "保单证_随车", "码表指数_提醒", "燃油类型_提醒", "计费单位", "租用时间",
                     "单位计费", "规定里程", "超程单价", "超时单价", "预收租金", "规则_时", "规则_分", "应收租金",
                     "实收租金", "应补租金", "应退押金", "结束码表数", "归还时间", "结算时间"});
    Inserter alarm(db, QStringLiteral("baojing"), {"设定报警时间", "设定报警提示", "标志"});
    // One open rental per 20 vehicles, at least 1 and at most every rental: 10000 vehicles give
    // 500. Open never exceeds vehicles, so each open rental takes its own plate from plates[0]
    // onward and no vehicle is out twice.
    const int open = qMin(rentals, qMax(1, vehicles / 20));
    for (int i = 0; i < rentals; ++i) {
        const bool isOpen = i >= rentals - open;
        const QString plate = isOpen ? plates[i - (rentals - open)] : plates[r.bounded(plates.size())];
        const int who = r.bounded(renterNumbers.size());
        // Starts spread over 1440 days, so the open rentals are the latest ones.
        const QDateTime start = origin.addSecs(qint64(i) * 86400LL * 1440 / qMax(1, rentals));
        // Open rentals fall due 1 to 72 hours from now (i % 72 + 1), so their alarms lie in the
        // coming days. Returned rentals were due two days after their start.
        const QDateTime due = isOpen ? QDateTime::currentDateTime().addSecs(3600 * (1 + i % 72)) : start.addDays(2);
        const QString contract = store::recordNumber(store::RecordKind::Contract, i, start.date());
        // Settlement figures and the return and settlement times stay null on open rentals.
        rental.row({contract, plate, renterNumbers[who], renterNames[who], moment(start), moment(due), "26000", "是",
                    "是", "是", "是", "是", "天", "2", "300", "300", "0.5", "20", "600", "6", "30",
                    isOpen ? QVariant() : "600", isOpen ? QVariant() : "600", isOpen ? QVariant() : "0",
                    isOpen ? QVariant() : "0", isOpen ? QVariant() : "26400",
                    isOpen ? QVariant() : QVariant(moment(due)), isOpen ? QVariant() : QVariant(moment(due))});
        if (isOpen) {
            alarm.row({moment(due), QStringLiteral("请联系%1（%2）收回车辆%3").arg(renterNames[who], "13900000000", plate),
                       "等待"});
            // Marks the vehicle as out with this renter and contract.
            db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态='RUNNING', 当前租车人编号=?, 当前合同编号=? WHERE 车牌号码=?"),
                    {renterNumbers[who], contract, plate});
        }
    }
    // A failed photo write ends the run before the commit.
    if (!written)
        return 1;
    if (store::Status s = tx.commit(); !s) {
        std::fprintf(stderr, "gendata: %s\n", qPrintable(s.error()));
        return 1;
    }
    // The installation then looks like one of an earlier version: the
    // install step has the photos to move and the previews to make.
    if (oldLayout) {
        // Without this key, mkinstall's photo step does not find the work recorded as done, so it
        // moves the photos and makes the previews.
        settings.remove(QStringLiteral("database/photos"));
        if (store::Status s = settings.save(); !s) {
            std::fprintf(stderr, "gendata: %s\n", qPrintable(s.error()));
            return 1;
        }
    }
    // The timer started before the photos were drawn, so the time shown includes drawing and
    // encoding them.
    std::printf("gendata: %d vehicles (%d photos each), %d consignments, %d renters, %d rentals (%d open) in %.1f s%s\n",
                vehicles, photos, consignments, renters, rentals, open, timer.elapsed() / 1000.0,
                oldLayout ? " (photos in their rows, no previews, as earlier versions wrote them)" : "");
    return 0;
}
